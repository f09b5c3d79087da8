// The model's tests use the toolkit without windows: its assertions fail the test that raised them.
#include "ToolkitAssertions.h"

static ::testing::Environment* const g_pAssertions = ::testing::AddGlobalTestEnvironment(new CToolkitAssertionsFail);
