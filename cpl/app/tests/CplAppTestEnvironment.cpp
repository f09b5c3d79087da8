// One application under Xvfb for the whole test program.
#include "CplAppHarness.h"

static ::testing::Environment* const g_pAppEnvironment = ::testing::AddGlobalTestEnvironment(new CCplAppEnvironment);
