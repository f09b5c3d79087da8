// The create-profile dialog (dialog 239): asks for an application, typed, chosen with Browse, or
// found by dragging the Application Finder picture onto one of its windows. Its caller reads the
// application's path and profile name after OK (5100); Cancel gives 5101, close 0.
#pragma once

#include "ConfigDialog.h"

#include <wx/bitmap.h>

#include <memory>
#include <string>

class CCursorWindow;

class CNewProfileDlg : public CConfigDialog
{
public:
    static constexpr int32_t kDialogId = 239;
    static constexpr int32_t kPathField = 1034;
    static constexpr int32_t kBrowseButton = 1035;
    static constexpr int32_t kNameField = 1036;
    static constexpr int32_t kFinderPicture = 1038;
    // The drag window: shaped, simple border, on top, floating on its parent, not in the task bar.
    static constexpr long kDragWindowStyle = 0x200801A;
    static constexpr uint32_t kDragTransparentColour = 0xFFFFFF;
    static constexpr int32_t kDragImageSize = 32;

    // Set while a create-profile dialog is open: a second one initialises nothing.
    static int32_t s_lCreateDialogOpen;

    CNewProfileDlg();
    ~CNewProfileDlg() override;

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;

    // The path becomes the application; its base name, when there is one, the profile name.
    void SetApplication();
    // The application of the window under the pointer, when it is another program's.
    void OnFinderDrop();

    const std::wstring& GetApplicationPath() const { return m_sApplicationPath; }
    const std::wstring& GetApplicationProfileName() const { return m_sApplicationProfileName; }
    void SetApplicationPath(const std::wstring& path) { m_sApplicationPath = path; }
    bool IsDragging() const { return m_bDragging; }
    CCursorWindow* GetDragWindow() const { return m_pDragWindow.get(); }

private:
    void OnInitDialog(HWND window);
    void OnBrowse(HWND window);
    void StartDrag();
    void EndDrag();
    void MoveDragWindowToPointer();
    void EndWith(HWND window, int32_t result);

    bool m_bDragging;
    bool m_bSetOpenMark;
    HWND m_hFinderPicture;
    std::unique_ptr<CCursorWindow> m_pDragWindow;
    wxBitmap m_DragImage;
    std::wstring m_sApplicationPath;
    std::wstring m_sApplicationProfileName;
};

// The last component of the path (narrowed, cut to 4096 characters) by the POSIX basename rule,
// widened a byte a character, in one buffer that the next call overwrites. GUI thread only.
const wchar_t* GetExecutableBaseName(const std::wstring& path);
// The finder's target: rings and a cross in greys on white, white being see-through.
wxBitmap MakeFinderDragImage();
