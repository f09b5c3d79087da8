#include "PopupMenu.h"

#include "Localizer.h"
#include "Profile.h"
#include "RegistryEx.h"
#include "StringMgr.h"
#include "TrayLibrary.h"
#include "WinEmu.h"

#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
// The expandable string type of the Windows registry, which counts as a string here.
constexpr uint32_t kExpandStringType = 2;
}  // namespace

// ---- wxMenuEx ----

wxMenuItem* wxMenuEx::DoAppend(wxMenuItem* item)
{
    wxMenuItem* appended = wxMenu::DoAppend(item);
    if (appended && appended->IsSubMenu() && m_bDetachSubMenus)
        m_SubMenuItems.push_back(appended);
    return appended;
}

wxMenuEx::~wxMenuEx()
{
    if (!m_bDetachSubMenus)
        return;
    // Unlinked, the entry no longer names its submenu, so deleting it leaves the submenu alone.
    for (auto item = m_SubMenuItems.rbegin(); item != m_SubMenuItems.rend(); ++item)
    {
        if (Remove(*item))
        {
            (*item)->SetSubMenu(nullptr);
            delete *item;
        }
    }
    m_SubMenuItems.clear();
}

// ---- CStringedMenuItem ----

CStringedMenuItem::~CStringedMenuItem() { std::free(m_pszCommand); }

int CStringedMenuItem::Matches(void* key)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)) == m_ulCommandId ? 1 : 0;
}

// ---- CPopupMenu ----

CPopupMenu::CPopupMenu() : m_ulNextCommandId(0), m_pMenu(nullptr) {}

CPopupMenu::~CPopupMenu() { Destroy(); }

void CPopupMenu::Destroy()
{
    DestroyMenu(m_pMenu);
    m_pMenu = nullptr;
    m_Items.Clear();
}

int CPopupMenu::Create(uint32_t firstId)
{
    Destroy();
    m_pMenu = new wxMenuEx;
    m_ulNextCommandId = firstId;
    return 1;
}

wchar_t* CPopupMenu::CopyCommandText(const wchar_t* text) { return wcsdup(text); }

uint32_t CPopupMenu::AppendItem(const wchar_t* text, const wchar_t* command, uint32_t commandId)
{
    const bool automatic = commandId == 0;
    if (automatic)
        commandId = m_ulNextCommandId++;
    if (command)
    {
        wchar_t* copy = CopyCommandText(command);
        if (!copy)
        {
            if (automatic)
                --m_ulNextCommandId;
            return 0;
        }
        m_Items.Add(new CStringedMenuItem(commandId, copy));
    }
    AppendMenu(m_pMenu, MF_STRING, commandId, text);
    return commandId;
}

uint32_t CPopupMenu::AppendItemById(void* module, uint32_t textId, const wchar_t* command, uint32_t commandId)
{
    const std::wstring text = LoadResourceString(textId, 0, module).ToStdWstring();
    if (text.empty())
        return 0;
    return AppendItem(text.c_str(), command, commandId);
}

int CPopupMenu::AppendSubMenu(void* module, uint32_t textId, CPopupMenu* other)
{
    const std::wstring text = LoadResourceString(textId, 0, module).ToStdWstring();
    if (text.empty() || !other || !other->m_pMenu)
        return 0;
    return AppendMenu(m_pMenu, MF_POPUP, reinterpret_cast<uintptr_t>(other->m_pMenu), text.c_str());
}

void CPopupMenu::AppendSeparator() { AppendMenu(m_pMenu, MF_SEPARATOR, 0, nullptr); }

void CPopupMenu::CheckItem(uint32_t commandId, int checked)
{
    CheckMenuItem(m_pMenu, commandId, checked ? MF_CHECKED : MF_UNCHECKED);
}

void CPopupMenu::CheckItemAt(uint32_t position, int checked)
{
    CheckMenuItem(m_pMenu, position, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void CPopupMenu::EnableItem(uint32_t commandId, int enabled)
{
    EnableMenuItem(m_pMenu, commandId, enabled ? MF_ENABLED : MF_GRAYED);
}

void CPopupMenu::EnableItemAt(uint32_t position, int enabled)
{
    EnableMenuItem(m_pMenu, position, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
}

const wchar_t* CPopupMenu::FindItemCommand(uint32_t commandId)
{
    m_Items.Lock();
    CStringedMenuItem* item = m_Items.Find(reinterpret_cast<void*>(static_cast<uintptr_t>(commandId)));
    const wchar_t* command = item ? item->GetCommand() : nullptr;
    m_Items.Unlock();
    return command;
}

uint32_t CPopupMenu::AppendExtensionItems(CRegistryEx& key, uint32_t textId)
{
    std::wstring name(kExtensionNameChars, L'\0');
    std::wstring data(kExtensionDataBytes / sizeof(wchar_t), L'\0');
    uint32_t last = 0;
    key.StartEnumerating();
    for (;;)
    {
        uint32_t nameLength = UINT32_MAX;
        uint32_t type = 0;
        uint32_t dataLength = 0;
        data[0] = L'\0';
        const int read = key.EnumerateNextValue(&name[0], kExtensionNameChars, &nameLength, &type, &data[0],
                                                kExtensionDataBytes, &dataLength);
        // A value that did not fit still moves the walk on (its name was given); the end gives none.
        if (!read && nameLength == UINT32_MAX)
            break;
        if (!read || (type != REG_SZ && type != kExpandStringType) || data[0] == L'\0')
            continue;

        CTrayLibrary library;
        if (!library.Open(data.c_str()))
        {
            last = AppendItem(name.c_str(), data.c_str(), 0);
            continue;
        }
        std::wstring text = CStringMgr::GetInstance()->LoadString(textId);
        if (text.size() > kMaxExtensionText)
            text.resize(kMaxExtensionText);
        last = AppendItem(text.empty() ? name.c_str() : text.c_str(), data.c_str(), 0);
        library.CallDllMain(0);
        library.Close();
    }
    return last;
}

uint32_t CPopupMenu::AppendProfileItems(const std::vector<CProfile*>& profiles)
{
    uint32_t last = 0;
    for (CProfile* profile : profiles)
    {
        if (!profile)
            continue;
        std::wstring text = profile->GetDescription();
        if (text.size() > kMaxProfileText)
            text = text.substr(0, kProfileTextKept) + L"...";
        last = AppendItem(text.c_str(), profile->GetName().c_str(), 0);
    }
    return last;
}
