#include "TPFilter.h"

// Stand-in until the pipeline's modifier-key state comes: every key passes on.
int CTPFilter::KeyboardHook(uint32_t /*scanCode*/, uint32_t /*flags*/, uint32_t /*time*/, void* /*userData*/) { return 1; }
