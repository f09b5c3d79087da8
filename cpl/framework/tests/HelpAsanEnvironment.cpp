// The toolkit under Xvfb for the help pane's sanitizer program, which has no application object of
// the panel's.
#include "WxXvfb.h"

static ::testing::Environment* const g_pWxEnvironment = ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment);
