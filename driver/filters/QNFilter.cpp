#include "QNFilter.h"

CQNFilter::CQNFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device) {}

CQNFilter::~CQNFilter() {}

