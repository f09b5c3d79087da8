#include "NewProfileDlg.h"

#include "CursorManager.h"
#include "Localizer.h"
#include "OsUtil.h"
#include "RavlinEnhXlib.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "UserFiles.h"

#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/window.h>

#include <gdk/gdk.h>

#include <libgen.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <sys/stat.h>

int32_t CNewProfileDlg::s_lCreateDialogOpen = 0;

namespace
{
constexpr uint32_t kPathLabelText = 222;
constexpr uint32_t kNameLabelText = 234;
constexpr uint32_t kInstructionsText = 235;
constexpr uint32_t kBrowseText = 232;
constexpr uint32_t kCreateProfileText = 233;
constexpr uint32_t kAddProgramText = 1231;
constexpr uint32_t kListNameLabelText = 1232;
constexpr uint32_t kAllFilesText = 30;
constexpr int32_t kInstructions = 1037;
constexpr int32_t kBox = 1039;
constexpr int32_t kPathLabel = 1040;
constexpr int32_t kNameLabel = 1041;
constexpr size_t kChosenPathChars = 1040;
constexpr size_t kResultChars = 4095;
constexpr size_t kBaseNameBytes = 4096;
constexpr uint32_t kExePathChars = 4096;

bool IsExistingFile(const std::wstring& path)
{
    struct stat status;
    return QelStatPath(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::wstring FieldText(HWND window, int32_t id)
{
    std::wstring text(kResultChars + 1, L'\0');
    const int copied = GetDlgItemText(window, id, &text[0], static_cast<int32_t>(text.size()));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}
}  // namespace

const wchar_t* GetExecutableBaseName(const std::wstring& path)
{
    static wchar_t s_szBaseName[kBaseNameBytes + 1];
    // The path's own bytes, cut to 4096 of them before the last component is taken; a path that
    // has no such bytes has no base name.
    std::string narrow;
    if (!WideToSystem(path, narrow))
        narrow.clear();
    narrow = narrow.substr(0, kBaseNameBytes);
    narrow.push_back('\0');
    const std::wstring base = SystemToWide(basename(&narrow[0]));
    const size_t length = std::min(base.size(), kBaseNameBytes);
    std::wmemcpy(s_szBaseName, base.data(), length);
    s_szBaseName[length] = L'\0';
    return s_szBaseName;
}

wxBitmap MakeFinderDragImage()
{
    const int size = CNewProfileDlg::kDragImageSize;
    wxBitmap image(size, size, 24);
    wxMemoryDC dc(image);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxColour dark(64, 64, 64);
    const wxColour light(160, 160, 160);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(dark, 2));
    dc.DrawCircle(size / 2, size / 2, 14);
    dc.DrawCircle(size / 2, size / 2, 6);
    dc.SetPen(wxPen(light, 1));
    dc.DrawCircle(size / 2, size / 2, 10);
    dc.SetPen(wxPen(dark, 2));
    dc.DrawLine(size / 2, 2, size / 2, size - 2);
    dc.DrawLine(2, size / 2, size - 2, size / 2);
    dc.SelectObject(wxNullBitmap);
    return image;
}

CNewProfileDlg::CNewProfileDlg() : m_bDragging(false), m_bSetOpenMark(false), m_hFinderPicture(nullptr) {}

CNewProfileDlg::~CNewProfileDlg()
{
    if (m_bSetOpenMark)
        s_lCreateDialogOpen = 0;
    if (m_pDragWindow)
        m_pDragWindow->Destroy();
}

void CNewProfileDlg::OnInitDialog(HWND window)
{
    if (s_lCreateDialogOpen)
        return;
    s_lCreateDialogOpen = 1;
    m_bSetOpenMark = true;
    MirrorIfRTL(window);
    SetWindowTextFromId(GetDlgItem(window, kPathLabel), kPathLabelText);
    SetWindowTextFromId(GetDlgItem(window, kNameLabel), kNameLabelText);
    SetWindowTextFromId(GetDlgItem(window, kInstructions), kInstructionsText);
    SetWindowTextFromId(GetDlgItem(window, kBrowseButton), kBrowseText);
    const bool forProgramList = GetInitParam() == 1;
    const uint32_t title = forProgramList ? kAddProgramText : kCreateProfileText;
    SetWindowTextFromId(window, title);
    SetWindowTextFromId(GetDlgItem(window, kBox), title);
    if (forProgramList)
        SetWindowTextFromId(GetDlgItem(window, kNameLabel), kListNameLabelText);
    m_DragImage = MakeFinderDragImage();
    m_pDragWindow = std::make_unique<CCursorWindow>(WindowOf(window), &m_DragImage, kDragTransparentColour,
                                                    kDragWindowStyle, 0);
    m_pDragWindow->Show(false);
    m_hFinderPicture = GetDlgItem(window, kFinderPicture);
}

void CNewProfileDlg::OnBrowse(HWND window)
{
    const wxString filter = LoadResourceString(kAllFilesText) + " (*)|*";
    wxFileDialog chooser(WindowOf(window), wxEmptyString, wxEmptyString, wxEmptyString, filter,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const std::wstring chosen = chooser.GetPath().ToStdWstring().substr(0, kChosenPathChars);
    // A file that is not there leaves the fields as they were.
    if (!IsExistingFile(chosen))
        return;
    m_sApplicationPath = chosen;
    SetApplication();
}

void CNewProfileDlg::SetApplication()
{
    m_sApplicationProfileName = GetExecutableBaseName(m_sApplicationPath);
    SetDlgItemText(m_hWnd, kPathField, m_sApplicationPath.c_str());
    if (!m_sApplicationProfileName.empty())
        SetDlgItemText(m_hWnd, kNameField, m_sApplicationProfileName.c_str());
}

void CNewProfileDlg::MoveDragWindowToPointer()
{
    wxWindow* frame = m_pDragWindow ? m_pDragWindow->GetWindow() : nullptr;
    POINT pointer = {};
    if (!frame || !CRavlinEnhXlib::GetInstance()->GetCursorPos(&pointer))
        return;
    const wxSize size = frame->GetSize();
    m_pDragWindow->MoveTo(pointer.x - size.x / 2, pointer.y - size.y / 2, 1);
}

void CNewProfileDlg::StartDrag()
{
    if (m_bDragging)
        return;
    m_bDragging = true;
    if (m_pDragWindow)
        m_pDragWindow->Show(true);
    if (!HasCapture())
        CaptureMouse();
    MoveDragWindowToPointer();
    ShowWindow(m_hFinderPicture, SW_HIDE);
}

void CNewProfileDlg::EndDrag()
{
    m_bDragging = false;
    if (m_pDragWindow)
        m_pDragWindow->Show(false);
    if (HasCapture())
        ReleaseMouse();
    ShowWindow(m_hFinderPicture, SW_SHOW);
}

void CNewProfileDlg::OnFinderDrop()
{
    CRavlinEnhXlib* x11 = CRavlinEnhXlib::GetInstance();
    const uint64_t window = x11->GetWindowUnderPointer();
    if (window == 0 || window == CRavlinEnhXlib::kNoWindow)
        return;
    const int32_t pid = x11->GetWindowPid(window);
    if (pid <= 0 || pid == static_cast<int32_t>(getpid()))
        return;
    wchar_t path[kExePathChars] = {};
    if (!GetFullPathExeName(static_cast<uint32_t>(pid), path, kExePathChars) || !path[0])
        return;
    m_sApplicationPath = path;
    SetApplication();
}

void CNewProfileDlg::EndWith(HWND window, int32_t result)
{
    if (m_bDragging)
        EndDrag();
    if (m_bSetOpenMark)
        s_lCreateDialogOpen = 0;
    m_bSetOpenMark = false;
    ::EndDialog(window, result);
}

int CNewProfileDlg::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t)
{
    switch (message)
    {
    case WM_INITDIALOG:
        OnInitDialog(window);
        return 1;
    case WM_COMMAND:
    {
        const uint32_t control = static_cast<uint32_t>(wParam) & 0xFFFF;
        const uint32_t notification = static_cast<uint32_t>(wParam >> 16) & 0xFFFF;
        switch (control)
        {
        case kBrowseButton:
            OnBrowse(window);
            return 1;
        case kFinderPicture:
            if (notification != 0)
                return 0;
            StartDrag();
            return 1;
        case wxID_OK:
            m_sApplicationPath = FieldText(window, kPathField);
            m_sApplicationProfileName = FieldText(window, kNameField);
            EndWith(window, wxID_OK);
            return 1;
        case wxID_CANCEL:
            EndWith(window, wxID_CANCEL);
            return 1;
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!m_bDragging)
            return 0;
        if (wParam == MK_LBUTTON)
            MoveDragWindowToPointer();
        else
            EndDrag();
        return 1;
    case WM_LBUTTONUP:
        if (!m_bDragging)
            return 0;
        // The drag window sits centred on the pointer: out of the way first, or the drop would
        // always land on the daemon's own window.
        if (m_pDragWindow)
            m_pDragWindow->Show(false);
        gdk_display_sync(gdk_display_get_default());
        OnFinderDrop();
        EndDrag();
        return 1;
    case WM_QEL_CAPTURELOST:
        if (!m_bDragging)
            return 0;
        EndDrag();
        return 1;
    case WM_CLOSE:
        EndWith(window, 0);
        return 1;
    }
    return 0;
}
