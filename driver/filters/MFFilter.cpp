#include "MFFilter.h"

CMFFilter::CMFFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device) {}

CMFFilter::~CMFFilter() {}

int CMFFilter::IsMultiFingerFilter() { return 1; }
