#include "CBFilter.h"

CCBFilter::CCBFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device) {}

CCBFilter::~CCBFilter() {}

