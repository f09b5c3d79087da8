// What the program sets up when it is loaded, before its application object exists: the owner of
// the GUI lock (the loading thread, which runs the toolkit), the toolkit's start without a GL
// driver, the engine, and the factory through which the toolkit makes the one application object.
#include "GuiLocker.h"
#include "RavlinEnh.h"
#include "RavlinEnhApp.h"
#include "ToolkitGl.h"

#include <pthread.h>

namespace
{
// The GUI thread owns the GUI lock until a feed thread takes it.
const bool g_bGuiLockOwnerSet = (wxGuiLocker::m_pthreadID = pthread_self(), true);

// The toolkit loads no GL driver: the program draws without one.
const bool g_bToolkitOffGl = (KeepToolkitOffGl(), true);

// The engine of the process; its destructor runs at the process's end.
CRavlinEnh g_Engine;
}  // namespace

wxIMPLEMENT_APP(CRavlinEnhApp);
