#include "TPFilter.h"

CTPFilter::CTPFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device) {}

CTPFilter::~CTPFilter() {}

