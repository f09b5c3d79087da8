// The configuration of a plug-in action code: the zone's parameter is loaded and the code's dialog
// runs modally with it (program or URL, key macro, mouse macro, sound), one configuration at a time
// and never a second parameter dialog while one is open.
#include "PluginAction.h"

#include "ActionServices.h"
#include "EngineServices.h"
#include "GuiLocker.h"
#include "ZoneDevice.h"
#include "RegistryKey.h"
#include "WinEmu.h"

#include <wx/thread.h>
#include <wx/toplevel.h>

namespace
{
// Text identifiers of the program and URL dialogs.
constexpr uint32_t kRunAppCaption = 27;
constexpr uint32_t kRunAppListCaption = 1230;
constexpr uint32_t kRunAppGroup = 38;
constexpr uint32_t kRunAppListGroup = 1227;
constexpr uint32_t kBrowseURLCaption = 28;
constexpr uint32_t kBrowseURLGroup = 66;

// The window given by the last plug-in value message when it is one of the daemon's own windows;
// none otherwise. The value comes from any bus client, so it is never used as a window unchecked.
HWND OwnParent(CEngineServices* engine)
{
    if (!engine || engine->m_llPlugInValue == 0)
        return nullptr;
    const HWND candidate = reinterpret_cast<HWND>(static_cast<uintptr_t>(engine->m_llPlugInValue));
    if (candidate == engine->GetEngineWindow())
        return candidate;
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext())
        if (HwndOf(node->GetData()) == candidate)
            return candidate;
    return nullptr;
}

// Sets a flag for the scope.
class CFlagScope
{
public:
    explicit CFlagScope(int32_t& flag) : m_Flag(flag), m_lWas(flag) { flag = 1; }
    ~CFlagScope() { m_Flag = m_lWas; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    int32_t& m_Flag;
    int32_t m_lWas;
};
}  // namespace

int32_t CPluginAction::s_bMacroDialogOpen = 0;

int CPluginAction::ConfigureAction(int device, uint32_t zone, int action, bool defaults)
{
    // Dialogs belong to the GUI thread: a request from a feed thread is run there, in order.
    if (!wxThread::IsMain())
    {
        wxGuiLocker::CallAfter([this, device, zone, action, defaults] { ConfigureAction(device, zone, action, defaults); });
        return 1;
    }
    Record("ConfigureAction", device, zone, action, defaults ? 1 : 0);
    if (m_bConfigureGuard)
        return 0;
    CFlagScope configuring(m_bConfigureGuard);
    if (!FindDevice(device))
        return 0;

    CEngineServices* engine = CEngineServices::Current();
    const int defaultsOnly = defaults ? 1 : 0;
    SConfigDialogRequest request{0, device, zone, L"", L"", 0, 0, 0, nullptr};
    bool macro = false;
    switch (action)
    {
    case 5:
    case 16:
    {
        request.actionName = GetActionName(action);
        request.loadResult = LoadActionParameter(device, zone, request.actionName.c_str(), defaultsOnly);
        const bool list = zone == kProgramListZone;
        request.dialogId = list ? kProgramListDialog : kProgramDialog;
        if (action == 5)
        {
            uint32_t caption = list ? kRunAppListCaption : kRunAppCaption;
            const uint32_t fallback = caption;
            CRegistryKey key;
            if (key.Open(HKEY_LOCAL_MACHINE, kPlugInConfigKey, 0))
                key.GetDWORD(L"RunAppConfigCaptionID", &caption, &fallback);
            request.captionTextId = caption;
            request.groupTextId = list ? kRunAppListGroup : kRunAppGroup;
        }
        else
        {
            request.captionTextId = kBrowseURLCaption;
            request.groupTextId = kBrowseURLGroup;
        }
        break;
    }
    case 28:
    case 57:
        macro = true;
        request.actionName = GetActionName(action);
        request.loadResult = LoadActionParameter(device, zone, request.actionName.c_str(), defaultsOnly);
        if (action == 28)
        {
            const bool oem = engine && (engine->m_ulUIStyle == CEngineServices::kOemUIStyle ||
                                        engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle);
            request.dialogId = oem ? kOemKeyMacroDialog : kKeyMacroDialog;
        }
        else
        {
            request.dialogId = kMouseMacroDialog;
        }
        break;
    default:
        if (!m_bSoundConfigEnabled)
            return 1;
        request.actionName = L"Sound";
        request.loadResult = LoadActionParameter(device, zone, L"Sound", defaultsOnly);
        request.dialogId = kSoundDialog;
        request.parent = engine ? engine->GetEngineWindow() : nullptr;
        break;
    }
    request.initialText = CachedText(device, zone, request.actionName.c_str());

    if (request.dialogId != kSoundDialog)
    {
        if (m_bDialogGuard || s_bMacroDialogOpen)
        {
            Services().Bell();
            return 0;
        }
        request.parent = OwnParent(engine);
        // The parent given counts for this dialog only.
        if (engine)
            engine->m_llPlugInValue = 0;
    }

    int32_t unusedBusy = 0;
    CFlagScope dialogOpen(m_bDialogGuard);
    CFlagScope engineBusy(engine ? engine->m_bDialogBusy : unusedBusy);
    int32_t unusedMacro = 0;
    CFlagScope macroOpen(macro ? s_bMacroDialogOpen : unusedMacro);
    if (s_pfnOpenConfigDialog)
        s_pfnOpenConfigDialog(*this, request);
    return 1;
}
