// What the program sets up when it is loaded, before its application object exists: the owner of
// the GUI lock (the loading thread, which runs the toolkit), the toolkit's start without a GL
// driver and the factory through which the toolkit makes the one application object, after
// checking that it is the toolkit the program was built for.
#include "GuiLocker.h"
#include "RavlinCplApp.h"
#include "ToolkitGl.h"

#include <pthread.h>

namespace
{
const bool g_bGuiLockOwnerSet = (wxGuiLocker::m_pthreadID = pthread_self(), true);

// The toolkit loads no GL driver: the program draws without one.
const bool g_bToolkitOffGl = (KeepToolkitOffGl(), true);
}  // namespace

wxIMPLEMENT_APP(CRavlinCplApp);
