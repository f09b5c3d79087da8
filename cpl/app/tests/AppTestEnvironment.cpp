// The application layer's tests without windows: a toolkit assertion fails the test that raised it.
#include "ToolkitAssertions.h"

static ::testing::Environment* const g_pAssertions = ::testing::AddGlobalTestEnvironment(new CToolkitAssertionsFail);
