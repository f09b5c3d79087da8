#include "PSFilter.h"

CPSFilter::CPSFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device) {}

CPSFilter::~CPSFilter() {}

