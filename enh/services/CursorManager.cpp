#include "CursorManager.h"

#include "EngineServices.h"
#include "GuiLocker.h"
#include "ImageMgr.h"
#include "InputInjection.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "WinEmu.h"
#include "WxShapedFrame.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/region.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// After the toolkit's headers, which use words Xlib defines as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <cwchar>
#include <deque>
#include <mutex>

const wchar_t* const CCursorManager::kProductKey = L"Software\\Qelvaro\\RavlinEnh";
const wchar_t* const CCursorManager::kBitmapCursorsKey = L"BitmapCursors";

const CCursorManager::SCursorKindValue CCursorManager::s_aKindValues[kCursorKinds - 1] = {
    {0, L"CursorScrollVertResourceID", 148},
    {1, L"CursorScrollHorzResourceID", 176},
    {10, L"CursorStickScrollVertResourceID", 148},
    {11, L"CursorStickScrollHorzResourceID", 176},
    {2, L"CursorVortanVertCWResourceID", 231},
    {3, L"CursorVortanVertCCWResourceID", 231},
    {4, L"CursorVortanHorzCWResourceID", 231},
    {5, L"CursorVortanHorzCCWResourceID", 231},
    {6, L"CursorZoomResourceID", -32646},
    {7, L"CursorRotateResourceID", 247},
    {8, L"CursorGesturePendingResourceID", 0},
    {9, L"FreeScrollResourceID", 262},
};

const char* const CWxShapedFrame::kWindowClassName = "QelShapedFrameWindowClass";

namespace
{
// Characters of the class hint that are set.
constexpr size_t kMaxClassNameChars = 4095;

// Sets instance and class name of the frame's X window on the toolkit's own connection, so that
// the request follows the window's creation.
void SetWindowClassHint(wxWindow* frame, const char* name)
{
    GtkWidget* widget = static_cast<GtkWidget*>(frame->GetHandle());
    if (!widget)
        return;
    gtk_widget_realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !GDK_IS_X11_WINDOW(window))
        return;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    std::string text(name, strnlen(name, kMaxClassNameChars));
    XClassHint hint;
    hint.res_name = &text[0];
    hint.res_class = &text[0];
    XSetClassHint(display, GDK_WINDOW_XID(window), &hint);
    XFlush(display);
}
}  // namespace

// ---- The frame ----

CWxShapedFrame::CWxShapedFrame(wxWindow* parent, const wxBitmap& picture, const wxColour& maskColour, long style)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style, wxFrameNameStr),
      m_Picture(picture),
      m_MaskColour(maskColour),
      m_ulFocusWindow(CRavlinEnhXlib::GetInstance()->GetFocusWindow())
{
    SetWindowClassHint(this, kWindowClassName);
    SetSize(wxDefaultCoord, wxDefaultCoord, m_Picture.GetWidth(), m_Picture.GetHeight());
    Bind(wxEVT_CREATE, &CWxShapedFrame::OnWindowCreate, this);
    Bind(wxEVT_PAINT, &CWxShapedFrame::OnPaint, this);
}

CWxShapedFrame::~CWxShapedFrame() = default;

void CWxShapedFrame::OnWindowCreate(wxWindowCreateEvent& event)
{
    event.Skip();
    // The event also comes for windows made inside the frame.
    if (event.GetWindow() != this)
        return;
    SetShape(wxRegion(m_Picture, m_MaskColour, 0));
}

void CWxShapedFrame::OnPaint(wxPaintEvent&)
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    if (xlib->GetFocusWindow() != m_ulFocusWindow)
        xlib->SetFocusWindow(m_ulFocusWindow);
    wxPaintDC dc(this);
    dc.DrawBitmap(m_Picture, 0, 0, true);
}

// ---- The overlay window ----

struct CCursorWindow::STracker
{
    wxWeakRef<CWxShapedFrame> frame;
};

CCursorWindow::CCursorWindow(wxWindow* parent, const wxBitmap* picture, uint32_t maskColour, long style, long extraStyle)
    : m_pFrame(nullptr), m_pPicture(picture), m_uMaskColour(maskColour), m_pTracker(new STracker)
{
    // wxColour reads a number as Windows does: red in the low byte.
    m_pFrame = new CWxShapedFrame(parent, picture ? *picture : wxNullBitmap, wxColour(static_cast<unsigned long>(maskColour)),
                                  style | extraStyle);
    m_pTracker->frame = m_pFrame;
}

CCursorWindow::~CCursorWindow() = default;

wxWindow* CCursorWindow::GetWindow() const
{
    return m_pTracker->frame.get();
}

void CCursorWindow::Show(bool show)
{
    CWxShapedFrame* frame = m_pTracker->frame.get();
    if (!frame)
        return;
    // Showing must not take the keyboard focus from the window the user works in.
    if (show)
        frame->ShowWithoutActivating();
    else
        frame->Hide();
}

void CCursorWindow::MoveTo(int32_t x, int32_t y, int32_t repaint)
{
    MoveWindow(HwndOf(GetWindow()), x, y, -1, -1, repaint);
}

void CCursorWindow::Destroy()
{
    wxWindow* frame = GetWindow();
    m_pFrame = nullptr;
    if (!frame || !wxTheApp)
        return;
    frame->Hide();
    frame->Destroy();
}

// ---- The manager ----

struct CCursorManager::SWindowWork
{
    typedef std::function<void(SWindowWork&)> CWork;

    std::mutex lock;
    std::deque<CWork> pending;
    bool bRunning = false;
    // The overlay as the work done so far left it.
    CCursorWindow* pOverlay = nullptr;

    // Runs what waits, in order; work added meanwhile runs in the same pass.
    void RunPending()
    {
        if (bRunning)
            return;
        bRunning = true;
        for (;;)
        {
            CWork work;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (pending.empty())
                    break;
                work = std::move(pending.front());
                pending.pop_front();
            }
            work(*this);
        }
        bRunning = false;
    }

    void DestroyOverlay()
    {
        if (!pOverlay)
            return;
        pOverlay->Destroy();
        delete pOverlay;
        pOverlay = nullptr;
    }
};

CCursorManager::CCursorManager()
    : m_pOwner(nullptr), m_uOverlayBitmapID(0), m_rcLastPos{0, 0, 0, 0}, m_lCurrentKind(kNoCursor),
      m_pWindowWork(std::make_shared<SWindowWork>())
{
    std::memset(m_aCursors, 0, sizeof m_aCursors);
}

CCursorManager::~CCursorManager()
{
    // Work still on its way would use the pictures deleted below.
    {
        std::lock_guard<std::mutex> guard(m_pWindowWork->lock);
        m_pWindowWork->pending.clear();
    }
    m_pWindowWork->DestroyOverlay();
    for (SCursorEntry& entry : m_aCursors)
    {
        delete entry.pBitmap;
        entry.pBitmap = nullptr;
    }
}

void CCursorManager::DoWindowWork(std::function<void(SWindowWork&)> work)
{
    {
        std::lock_guard<std::mutex> guard(m_pWindowWork->lock);
        m_pWindowWork->pending.push_back(std::move(work));
    }
    if (wxThread::IsMain())
    {
        m_pWindowWork->RunPending();
        return;
    }
    // Without an application the work waits for the GUI thread's next call.
    if (!wxTheApp)
        return;
    std::weak_ptr<SWindowWork> windowWork = m_pWindowWork;
    wxTheApp->CallAfter([windowWork] {
        // The work reads the manager's pictures, which feed threads use under the GUI lock.
        wxGuiLocker::CShellHold hold;
        if (std::shared_ptr<SWindowWork> alive = windowWork.lock())
            alive->RunPending();
    });
}

CCursorWindow* CCursorManager::GetOverlayWindow()
{
    m_pWindowWork->RunPending();
    return m_pWindowWork->pOverlay;
}

int CCursorManager::LoadCursors()
{
    m_pOwner = nullptr;
    CRegistryKey productKey;
    productKey.Open(HKEY_LOCAL_MACHINE, kProductKey, 0);
    for (const SCursorKindValue& kind : s_aKindValues)
        LoadCursorKind(kind.kind, productKey, kind.valueName, kind.defaultResource);
    productKey.Close();
    m_rcLastPos = RECT{0, 0, 0, 0};
    return 1;
}

void CCursorManager::LoadCursorKind(uint32_t kind, CRegistryEx& productKey, const wchar_t* valueName,
                                    int32_t defaultResource)
{
    if (kind >= kNoCursor)
        return;
    int64_t resource = defaultResource;
    if (productKey.IsOpen())
    {
        uint32_t value = 0;
        const uint32_t fallback = static_cast<uint32_t>(defaultResource);
        productKey.GetDWORD(valueName, &value, &fallback);
        resource = static_cast<int32_t>(value);
    }
    if (resource < 0)
        resource = -resource;
    SCursorEntry& entry = m_aCursors[kind];
    if (resource == 0 || entry.pBitmap)
        return;

    wchar_t path[256];
    std::swprintf(path, sizeof path / sizeof path[0], L"%ls\\%ls\\%lld", kProductKey, kBitmapCursorsKey,
                  static_cast<long long>(resource));
    CRegistryKey cursorKey;
    if (!cursorKey.Open(HKEY_LOCAL_MACHINE, path, 0))
        return;
    const uint32_t zero = 0;
    uint32_t bitmapId = 0;
    cursorKey.GetDWORD(L"BitmapID", &bitmapId, &zero);
    if (bitmapId == 0)
        return;
    std::unique_ptr<wxBitmap> picture(new wxBitmap);
    if (!CImageMgr::GetInstance()->LoadImage(bitmapId, *picture))
        return;

    const int32_t width = picture->GetWidth();
    const int32_t height = picture->GetHeight();
    entry.pBitmap = picture.release();
    entry.uBitmapID = bitmapId;

    uint32_t anchor = 0;
    cursorKey.GetDWORD(L"Anchor", &anchor, &zero);
    int32_t x = 0;
    int32_t y = 0;
    switch (anchor)
    {
    case 0:
    {
        uint32_t offset = 0;
        cursorKey.GetDWORD(L"XOffset", &offset, &zero);
        x = static_cast<int32_t>(offset);
        offset = 0;
        cursorKey.GetDWORD(L"YOffset", &offset, &zero);
        y = static_cast<int32_t>(offset);
        break;
    }
    case 1:  // below and right
        x = 1;
        y = 1;
        break;
    case 2:  // below, centred
        x = -(width / 2);
        y = 1;
        break;
    case 3:  // below and left
        x = -width - 1;
        y = 1;
        break;
    case 4:  // left, centred
        x = -width - 1;
        y = -(height / 2);
        break;
    case 5:  // above and left
        x = -width - 1;
        y = -height - 1;
        break;
    case 6:  // above, centred
        x = -(width / 2);
        y = -height - 1;
        break;
    case 7:  // above and right
        x = 1;
        y = -height - 1;
        break;
    case 8:  // right, centred
        x = 1;
        y = -(height / 2);
        break;
    default:  // its top-left corner on the pointer
        break;
    }
    entry.lOffsetX = x;
    entry.lOffsetY = y;
}

void CCursorManager::SetCursor(void* owner, uint32_t /*flags*/, uint32_t kind)
{
    if (static_cast<int32_t>(kind) == m_lCurrentKind)
        return;
    if (kind == kNoCursor)
    {
        RestoreCursor(owner);
        return;
    }
    if (kind > kNoCursor)
        return;
    const SCursorEntry& entry = m_aCursors[kind];
    if (!entry.pBitmap)
        return;

    if (m_uOverlayBitmapID != 0 && m_uOverlayBitmapID != entry.uBitmapID)
    {
        DoWindowWork([](SWindowWork& work) { work.DestroyOverlay(); });
        m_uOverlayBitmapID = 0;
        m_rcLastPos = RECT{0, 0, 0, 0};
    }
    if (m_uOverlayBitmapID == 0)
    {
        const wxBitmap* picture = entry.pBitmap;
        DoWindowWork([picture](SWindowWork& work) {
            work.DestroyOverlay();
            work.pOverlay = new CCursorWindow(nullptr, picture, kMaskColour, kOverlayStyle, 0);
        });
        m_uOverlayBitmapID = entry.uBitmapID;
    }
    m_lCurrentKind = static_cast<int32_t>(kind);
    m_pOwner = owner;

    POINT pointer{0, 0};
    CRavlinEnhXlib::GetInstance()->GetCursorPos(&pointer);
    MoveTo(pointer);
    DoWindowWork([](SWindowWork& work) {
        if (work.pOverlay)
            work.pOverlay->Show(true);
    });
}

void CCursorManager::RestoreCursor(void* owner)
{
    if (!m_pOwner || (owner && owner != m_pOwner))
        return;
    RemoveOverlay();
}

void CCursorManager::RemoveOverlay()
{
    m_lCurrentKind = kNoCursor;
    DoWindowWork([](SWindowWork& work) { work.DestroyOverlay(); });
    m_uOverlayBitmapID = 0;
    m_pOwner = nullptr;
}

void CCursorManager::MoveTo(POINT point)
{
    if (!m_pOwner || m_lCurrentKind < 0 || m_lCurrentKind >= static_cast<int32_t>(kNoCursor))
        return;
    const SCursorEntry& entry = m_aCursors[m_lCurrentKind];
    const int32_t x = point.x + entry.lOffsetX;
    const int32_t y = point.y + entry.lOffsetY;
    DoWindowWork([x, y](SWindowWork& work) {
        if (work.pOverlay)
            work.pOverlay->MoveTo(x, y, 0);
    });
    m_rcLastPos = RECT{point.x, point.y, point.x + 1, point.y + 1};
}

int CCursorManager::PtInCursorRect(POINT point)
{
    if (m_uOverlayBitmapID == 0)
        return 0;
    return PtInRect(&m_rcLastPos, point) ? 1 : 0;
}

int CCursorManager::SetCursorPos(POINT point)
{
    return CRavlinEnhXlib::GetInstance()->WarpPointer(point.x, point.y) ? 1 : 0;
}

int CCursorManager::Click(int right)
{
    const uint32_t flags[2] = {right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN,
                               right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP};
    for (uint32_t flag : flags)
    {
        SInputRecord record;
        std::memset(&record, 0, sizeof record);
        record.type = INPUT_MOUSE;
        record.mi.dwFlags = flag;
        if (CEngineServices::Current())
            CEngineServices::Current()->SendInput(1, &record, sizeof record);
    }
    return 1;
}

int CCursorManager::ClipCursor(const RECT* /*rect*/)
{
    return 1;
}

int CCursorManager::ReleaseClip()
{
    return 1;
}
