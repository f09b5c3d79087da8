// The panel's application object under Xvfb, once for the zone pictures' test program: the settings
// model reads the application's interface style.
#include "CplAppHarness.h"

static ::testing::Environment* const g_pAppEnvironment = ::testing::AddGlobalTestEnvironment(new CCplAppEnvironment);
