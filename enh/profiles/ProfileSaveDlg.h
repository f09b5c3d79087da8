// The save dialog (dialog 1254): asks for the description under which the current settings are
// kept. The text is trimmed; blanks only, and a description that another profile already has, are
// refused with a box and the dialog stays open. OK leaves the description in the caller's buffer
// (result 5100); Cancel and close empty it (5101).
#pragma once

#include "ConfigDialog.h"

#include <string>

class CProfileSaveDlg : public CConfigDialog
{
public:
    static constexpr int32_t kDialogId = 1254;
    // Wide characters of the caller's buffer, its terminator included.
    static constexpr size_t kDescriptionChars = 1024;
    static constexpr int32_t kDescriptionField = 1257;
    static constexpr int32_t kExplanationText = 1255;

    // description: the caller's buffer of kDescriptionChars characters; savedOverName: the name of
    // the profile saved over, empty for a new profile.
    CProfileSaveDlg(wchar_t* description, const std::wstring& savedOverName);

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;

private:
    void OnInitDialog(HWND window);
    void OnOk(HWND window);
    void EmptyDescription();

    wchar_t* m_pszDescription;
    std::wstring m_sSavedOverName;
};

// The text without white space at either end.
std::wstring TrimWhiteSpace(const std::wstring& text);
