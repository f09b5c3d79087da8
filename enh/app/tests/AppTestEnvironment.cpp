// One application under Xvfb for the whole test program.
#include "EnhAppHarness.h"

static ::testing::Environment* const g_pAppEnvironment = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);
