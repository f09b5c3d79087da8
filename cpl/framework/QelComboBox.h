// A described drop-down list. Its entries are fixed values of the control's setting ("Entries" with
// their "Associations"), the plug-ins of its zone (choosing one makes it the zone's active plug-in),
// or the list entries below it (choosing one shows that entry's controls). Linked buttons, pictures
// and combo boxes are kept in step with the choice.
#pragma once

#include "QelCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/combobox.h>

#include <vector>

class CQelComboBox : public wxComboBox, public CQelCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 3;
    static constexpr uint32_t kDefaultWarningStringId = 1521;
    // ContainerType bits.
    static constexpr uint32_t kFixedEntries = 0x01;
    static constexpr uint32_t kPlugInChoice = 0x02;
    static constexpr uint32_t kChildSwitching = 0x04;
    static constexpr uint32_t kIndexWithQuestion = 0x08;
    static constexpr uint32_t kChildIndexValue = 0x10;
    static constexpr uint32_t kIndexStoredAtOnce = 0x20;
    // What a linked picture receives besides the image number.
    static constexpr uint32_t kPictureFlag = 0x80000000;
    // Types of linked controls kept in step.
    static constexpr uint32_t kTypeButton = 1;
    static constexpr uint32_t kTypePicture = 19;
    static constexpr uint32_t kTypeTapCornerPicture = 23;

    // Reads "UseLongName", "WarningStringId", "Entries", "Associations", "RegionValues",
    // "ImageIDs", "ContainerType" and "lfHeight".
    CQelComboBox(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelComboBox() override;

    int CreateWindow(wxWindow* parent) override;
    int Show(int flag) override;
    int UpdateEnableState() override;
    void ValueToWindow() override;
    // 0 configures the zone's plug-in, 3 sets the value, 4 the zone's plug-in, 5 selects an entry.
    void OnLinkNotify(int code, void* value) override;
    int LoadValue(CSettingsProps* settings) override;
    int StoreValue(CSettingsProps* settings) override;
    int LoadDefault(CSettingsProps* settings) override;
    wxWindow* GetWindow() override;
    void SetFocus() override;
    int IsEnabled() override;

    void OnSelChange(wxCommandEvent& event);
    void UpdateLinked();
    // Hides the old entry's child controls and shows the new one's (child switching only); whether
    // either entry carries a child control.
    int SelectEntry(int32_t oldIndex, int32_t newIndex);
    // The child control an entry carries, or none.
    CQelCtrl* EntryChild(int32_t index);

    int m_bUseLongName = 0;
    std::vector<int32_t> m_Entries;
    std::vector<int32_t> m_Associations;
    std::vector<int32_t> m_RegionValues;
    std::vector<int32_t> m_ImageIDs;
    uint32_t m_dwContainerType = kPlugInChoice;
    uint32_t m_dwLfHeight = 0;
    int32_t m_lCurrentIndex = 0;

private:
    void Select(int32_t index);

    bool m_bCreated = false;
};

// Called by a list-holding control whose window was never made, just before the toolkit's own
// destructor empties that window: the toolkit would report the missing window once, which is no
// fault here, so exactly that one report is let pass.
void ExpectUncreatedListClear();

// The text of a fixed entry: a text with exactly one integer conversion takes the association,
// any other text is shown as it stands.
wxString FormatEntryText(const wxString& text, int32_t association);
