// The tray's menus. A CPopupMenu owns one wxMenuEx and the command texts of its items, and appends
// through the window emulation's menu calls, so that items are addressed by command identifier or
// by position as on Windows. Two generators fill a menu: one item per string value of a registry
// key (extension programs), one per setting profile. Used on the GUI thread only.
#pragma once

#include "QelList.h"

#include <wx/menu.h>

#include <cstdint>
#include <vector>

class CProfile;
class CRegistryEx;

// A menu that leaves its submenus alive when it goes: each stays owned by the CPopupMenu that made
// it, so rebuilding one menu never deletes another's.
class wxMenuEx : public wxMenu
{
public:
    wxMenuEx() : m_bDetachSubMenus(1) {}
    ~wxMenuEx() override;

    size_t GetDetachedSubMenuCount() const { return m_SubMenuItems.size(); }

protected:
    wxMenuItem* DoAppend(wxMenuItem* item) override;

private:
    int32_t m_bDetachSubMenus;
    std::vector<wxMenuItem*> m_SubMenuItems;
};

// The command text of one item: what choosing the item runs.
class CStringedMenuItem : public CListObjectBase
{
public:
    // Takes over text, which was made with wcsdup (released with free).
    CStringedMenuItem(uint32_t commandId, wchar_t* text) : m_ulCommandId(commandId), m_pszCommand(text) {}
    ~CStringedMenuItem() override;
    CStringedMenuItem(const CStringedMenuItem&) = delete;
    CStringedMenuItem& operator=(const CStringedMenuItem&) = delete;

    // Non-zero when the key, taken as a command identifier, is this item's.
    int Matches(void* key) override;

    uint32_t GetCommandId() const { return m_ulCommandId; }
    const wchar_t* GetCommand() const { return m_pszCommand; }

private:
    uint32_t m_ulCommandId;
    wchar_t* m_pszCommand;
};

class CPopupMenu
{
public:
    // Longest menu text of an extension item, and of a profile item before it is cut.
    static constexpr size_t kMaxExtensionText = 511;
    static constexpr size_t kMaxProfileText = 80;
    static constexpr size_t kProfileTextKept = 77;
    // Buffers of the extension walk: value names in characters, data in bytes.
    static constexpr uint32_t kExtensionNameChars = 4096;
    static constexpr uint32_t kExtensionDataBytes = 4096;

    CPopupMenu();
    virtual ~CPopupMenu();
    CPopupMenu(const CPopupMenu&) = delete;
    CPopupMenu& operator=(const CPopupMenu&) = delete;

    // A new empty menu and item list; items appended with identifier 0 count up from firstId. 1.
    int Create(uint32_t firstId);
    // Destroys the menu and forgets the items; a menu that holds this one as its submenu must go
    // (or be rebuilt) first.
    void Destroy();
    // Appends a plain item; identifier 0 takes the next automatic one. With a command text the text
    // is kept for FindItemCommand; when it cannot be copied nothing is appended, an automatic
    // identifier is given back and the answer is 0. Otherwise the identifier.
    uint32_t AppendItem(const wchar_t* text, const wchar_t* command, uint32_t commandId);
    // The same with UI text textId as the item's text; an empty text appends nothing: 0. The module
    // is not used.
    uint32_t AppendItemById(void* module, uint32_t textId, const wchar_t* command, uint32_t commandId);
    // Appends other's menu as a submenu labelled with UI text textId: 1, or 0 (nothing appended)
    // for an empty text or another menu without its menu.
    int AppendSubMenu(void* module, uint32_t textId, CPopupMenu* other);
    void AppendSeparator();
    void CheckItem(uint32_t commandId, int checked);
    void CheckItemAt(uint32_t position, int checked);
    void EnableItem(uint32_t commandId, int enabled);
    void EnableItemAt(uint32_t position, int enabled);
    // The command text of the item with the identifier; null when it has none.
    const wchar_t* FindItemCommand(uint32_t commandId);

    // One item per string value of the open key, whose data names a shared library: labelled with
    // UI text textId (cut to 511 characters) when the library loads, else (or when the text is
    // empty) with the value's name; the library's path is the command text. A library that loads
    // gets DllMain (0, 0, 0) when it has one and is closed. Values of other types, empty ones and
    // ones too long to read are skipped. The identifier of the last append, 0 when none.
    uint32_t AppendExtensionItems(CRegistryEx& key, uint32_t textId);
    // One item per profile, in list order: its description (more than 80 characters: the first 77
    // and "..."), its name as command text, an automatic identifier. The last identifier, 0 for none.
    uint32_t AppendProfileItems(const std::vector<CProfile*>& profiles);

    wxMenuEx* GetMenu() const { return m_pMenu; }
    uint32_t GetNextCommandId() const { return m_ulNextCommandId; }
    int32_t GetItemRecordCount() const { return m_Items.GetCount(); }

protected:
    // The copy of a command text that an item record keeps (wcsdup); null when it cannot be made.
    virtual wchar_t* CopyCommandText(const wchar_t* text);

private:
    uint32_t m_ulNextCommandId;
    wxMenuEx* m_pMenu;
    CQelList<CStringedMenuItem> m_Items;
};
