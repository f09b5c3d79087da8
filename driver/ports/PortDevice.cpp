#include "PortDevice.h"

// The parameter backend is the driver object constructed last and still alive.
CPortDriver* CPortDriver::Current() { return dynamic_cast<CPortDriver*>(CParameter::s_pTPDriver); }
