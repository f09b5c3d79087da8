// The layout checker's passes over a dialog's top-level controls. They find nothing yet: the
// overlap and mnemonic checks come with the checker itself.
#include "QelCtlMgr.h"

void CQelCtlMgr::CheckOverlaps(CQelList<CQelCtrl>& /*children*/)
{
}

void CQelCtlMgr::CheckMnemonics(CQelList<CQelCtrl>& /*children*/)
{
}
