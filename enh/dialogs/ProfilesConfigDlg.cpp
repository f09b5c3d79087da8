#include "ProfilesConfigDlg.h"

#include "RavlinEnh.h"

void CProfilesConfigDlg::OnInitDialog() { CRavlinEnh::s_lProfilesDialogOpen = 1; }

void CProfilesConfigDlg::OnDestroy() { CRavlinEnh::s_lProfilesDialogOpen = 0; }
