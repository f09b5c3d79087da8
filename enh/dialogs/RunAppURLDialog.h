// The program-or-URL dialog of the "RunApp" and "BrowseURL" actions. Dialog 112 edits one command
// line or address in field 1004; dialog 113 (the "3FingerPress" trigger) edits a list of at most
// ten applications, kept in the parameter as "path;name*" per entry. Both carry the plug-in
// action's sound group. Only OK stores; GUI thread only.
#pragma once

#include "ConfigDialog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPluginAction;

class CRunAppURLDialog : public CConfigDialog
{
public:
    // Controls.
    static constexpr int32_t kBrowseButton = 3;
    static constexpr int32_t kGroupText = 1001;
    static constexpr int32_t kCommandField = 1004;
    static constexpr int32_t kCaptionBox = 1020;
    static constexpr int32_t kSoundBrowseButton = 1021;
    static constexpr int32_t kSoundTestButton = 1022;
    static constexpr int32_t kApplicationList = 1224;
    static constexpr int32_t kAddButton = 1225;
    static constexpr int32_t kRemoveButton = 1226;
    // Texts: Browse, the all-files filter's label, Add and Remove.
    static constexpr uint32_t kBrowseText = 40;
    static constexpr uint32_t kAllFilesText = 30;
    static constexpr uint32_t kAddText = 1228;
    static constexpr uint32_t kRemoveText = 1229;
    // The group text that gives the dialog its program Browse button.
    static constexpr uint32_t kProgramGroupText = 38;
    // The dialogs.
    static constexpr int32_t kSingleDialogId = 112;
    static constexpr int32_t kListDialogId = 113;
    // Field 1004 takes this many characters.
    static constexpr uint64_t kCommandLimit = 81919;
    // A program chosen with Browse fits this many characters with its terminator.
    static constexpr uint32_t kBrowseFileChars = 2048;
    // The list: entries shown, and the characters of a path or a name without its terminator.
    static constexpr int kMaxApplications = 10;
    static constexpr size_t kMaxEntryChars = 4095;

    struct SApplication
    {
        std::wstring path;
        std::wstring name;
    };

    // The dialog of the device's zone for the action ("RunApp" or "BrowseURL"), with the text ids of
    // static 1001 (group) and of the title and box 1020 (caption).
    CRunAppURLDialog(CPluginAction* owner, int32_t device, uint32_t zone, const wchar_t* actionName,
                     uint32_t groupTextId, uint32_t captionTextId);

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;

    // Remove enabled with items, Add below ten; OK takes the focus when the one that may have held it
    // has just been disabled.
    void UpdateListButtons();

    // The parameter dialog 112 stores for a typed text: trimmed; for "BrowseURL" given "http://"
    // unless it starts with "www." or holds "://" already, and empty when nothing is left.
    static std::wstring CommandParameter(const std::wstring& typed, const std::wstring& actionName);
    // The list of a parameter of dialog 113: at most ten entries, up to the first empty one; an
    // entry without a path is skipped, one without a name is named after its path's last
    // component, and one whose path or name is longer than kMaxEntryChars is dropped.
    static std::vector<SApplication> ParseApplicationList(const wchar_t* text);
    // Every entry as path, ";", name, "*", in order.
    static std::wstring FormatApplicationList(const std::vector<SApplication>& applications);
    // The last component of the path, trailing slashes ignored; "/" for a path of slashes only.
    static std::wstring BaseName(const std::wstring& path);

    const std::vector<SApplication>& GetApplications() const { return m_Applications; }
    const std::wstring& GetActionName() const { return m_sActionName; }

private:
    void OnInitDialog(HWND window);
    void OnBrowseProgram(HWND window);
    void OnAdd(HWND window);
    void OnRemove(HWND window);
    void OnOk(HWND window);
    // Appends the entry to the list and its name to the list box: the box's index, or -1 when the
    // box refused it (the list is then unchanged).
    int AppendApplication(HWND window, const SApplication& application);

    std::vector<SApplication> m_Applications;
    int32_t m_lZoneCode;
    int32_t m_lDeviceIndex;
    uint32_t m_ulGroupTextId;
    uint32_t m_ulCaptionTextId;
    std::wstring m_sActionName;
    CPluginAction* m_pOwner;
};
