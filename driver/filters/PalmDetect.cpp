#include "PalmDetect.h"

int32_t CPalmDetect::s_bEnableSysKeyComboFilter = 0;
