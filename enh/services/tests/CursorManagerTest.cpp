// The cursor manager under Xvfb: the kinds' pictures from hive files (the shipped machine data or
// the test's own) and the pictures of the daemon's resource directory, the overlay as a real X
// window (its class hint, its shape, where it sits, the focus it leaves alone, what a screenshot
// shows), the pointer services, and the hand-over of window work from a feed thread.
#include "CursorManager.h"

#include "ImageMgr.h"
#include "MachineHives.h"
#include "Paths.h"
#include "RavlinEnh.h"
#include "Screenshot.h"
#include "StringMgr.h"
#include "WxShapedFrame.h"
#include "WxXvfb.h"

#include <wx/thread.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

static ::testing::Environment* const g_pWx =
    ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment(nullptr, "enh_cursor_tests"));

namespace
{
// Owners are opaque to the manager: any two addresses.
int g_OwnerA;
int g_OwnerB;
void* const kOwnerA = &g_OwnerA;
void* const kOwnerB = &g_OwnerB;

// The shipped pictures: 32 x 32, a blue sign on white.
constexpr int kPictureSize = 32;
const SScreenColour kSignBlue = {32, 96, 192};

// The shipped cursor resources' pictures.
constexpr uint32_t kVertical = 1001;
constexpr uint32_t kHorizontal = 1002;
constexpr uint32_t kCircular = 1003;

const POINT kPointer = {400, 300};

class CursorManagerTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        // The daemon's pictures as built, in this test's root.
        const std::string folder = RavlinEnhResourceDir();
        std::filesystem::create_directories(folder);
        for (const auto& file : std::filesystem::directory_iterator(QEL_ENH_RESOURCE_STAGING_DIR))
        {
            if (file.path().extension() == ".png" || file.path().filename() == CImageMgr::kIndexFileName)
                std::filesystem::copy_file(file.path(), folder + "/" + file.path().filename().string());
        }
        CImageMgr::GetInstance()->LoadResourceFile(folder + "/" + CImageMgr::kIndexFileName, folder);

        m_pDisplay = XOpenDisplay(WxXvfbEnvironmentDisplay().c_str());
        ASSERT_NE(nullptr, m_pDisplay);
        WarpTo(kPointer);
        m_pManager.reset(new CCursorManager);
    }

    void TearDown() override
    {
        m_pManager.reset();
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
        ForgetRegistryHives();
        WxXvfbTest::TearDown();
    }

    static std::string WxXvfbEnvironmentDisplay() { return CWxXvfbEnvironment::DisplayName(); }

    // The shipped machine data as the current hive.
    void UseShippedHive()
    {
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
    }

    // The daemon's machine hive with these lines, as the current hive.
    void UseHive(const std::string& lines)
    {
        WriteWholeFile(Prepare(pszLINUX_FILE_REGISTRY_HKLM_ENHANCE), lines);
        ASSERT_TRUE(LoadEnhancementHive());
    }

    void WarpTo(POINT point)
    {
        XWarpPointer(m_pDisplay, None, DefaultRootWindow(m_pDisplay), 0, 0, 0, 0, point.x, point.y);
        XSync(m_pDisplay, False);
    }

    // The overlay's X window as the GUI thread has it now; 0 when there is none.
    Window OverlayXid()
    {
        CCursorWindow* overlay = m_pManager->GetOverlayWindow();
        wxWindow* frame = overlay ? overlay->GetWindow() : nullptr;
        if (!frame)
            return 0;
        GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(frame->GetHandle()));
        return window ? GDK_WINDOW_XID(window) : 0;
    }

    bool IsOnScreen(Window window)
    {
        XWindowAttributes attributes;
        return window && XGetWindowAttributes(m_pDisplay, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    // Where the window's top-left corner is on the screen.
    POINT ScreenPosition(Window window)
    {
        int x = -1;
        int y = -1;
        Window child;
        XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &child);
        return POINT{x, y};
    }

    // Runs the loop until the overlay is on the screen at the pointer plus the offset.
    bool WaitForOverlayAt(POINT pointer, int offsetX, int offsetY)
    {
        return PumpGuiUntil([&] {
            const Window window = OverlayXid();
            if (!IsOnScreen(window))
                return false;
            const POINT at = ScreenPosition(window);
            return at.x == pointer.x + offsetX && at.y == pointer.y + offsetY;
        });
    }

    // The top-level X windows whose class hint is the overlay's, mapped or not.
    std::vector<Window> OverlayWindows()
    {
        std::vector<Window> found;
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(m_pDisplay, False);
        if (!XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count; ++i)
        {
            XClassHint hint = {nullptr, nullptr};
            if (!XGetClassHint(m_pDisplay, children[i], &hint))
                continue;
            if (std::string(hint.res_class) == CWxShapedFrame::kWindowClassName)
                found.push_back(children[i]);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        XFree(children);
        return found;
    }

    Display* m_pDisplay = nullptr;
    std::unique_ptr<CCursorManager> m_pManager;
};

std::string CursorLines(uint32_t resource, uint32_t bitmapId, int anchor)
{
    const std::string key = "HKLM,Software\\Qelvaro\\RavlinEnh\\BitmapCursors\\" + std::to_string(resource);
    return key + ",BitmapID,0x00010001," + std::to_string(bitmapId) + "\n" + key + ",Anchor,0x00010001," +
           std::to_string(anchor) + "\n";
}

std::string KindLine(const wchar_t* valueName, int64_t resource)
{
    return "HKLM,Software\\Qelvaro\\RavlinEnh," + std::string(wxString(valueName).utf8_str()) + ",0x00010001," +
           std::to_string(resource) + "\n";
}
}  // namespace

// ---- Loading ----

TEST_F(CursorManagerTest, WithoutValuesTheKindsUseTheDefaultResourcesOfTheShippedData)
{
    UseShippedHive();
    EXPECT_EQ(1, m_pManager->LoadCursors());

    const struct
    {
        uint32_t kind;
        uint32_t bitmapId;  // the shipped picture of the default resource
        int offsetX;
        int offsetY;
    } expected[] = {
        {0, kVertical, 1, -16},     // 148, anchor 8
        {10, kVertical, 1, -16},
        {1, kHorizontal, -16, 1},   // 176, anchor 2
        {11, kHorizontal, -16, 1},
        {2, kCircular, 1, 1},       // 231, anchor 1
        {3, kCircular, 1, 1},
        {4, kCircular, 1, 1},
        {5, kCircular, 1, 1},
        {6, 1004, 1, 1},            // 32646 (from -32646)
        {7, 1005, 1, -33},          // 247, anchor 7
        {8, 0, 0, 0},               // no picture
        {9, 1006, 8, 8},            // 262, anchor 0 with its offsets
    };
    for (const auto& kind : expected)
    {
        const CCursorManager::SCursorEntry& entry = m_pManager->GetCursorEntry(kind.kind);
        EXPECT_EQ(kind.bitmapId, entry.uBitmapID) << "kind " << kind.kind;
        EXPECT_EQ(kind.bitmapId != 0, entry.pBitmap != nullptr) << "kind " << kind.kind;
        EXPECT_EQ(kind.offsetX, entry.lOffsetX) << "kind " << kind.kind;
        EXPECT_EQ(kind.offsetY, entry.lOffsetY) << "kind " << kind.kind;
        if (entry.pBitmap)
        {
            EXPECT_EQ(kPictureSize, entry.pBitmap->GetWidth()) << "kind " << kind.kind;
        }
    }
    EXPECT_EQ(nullptr, m_pManager->GetCursorEntry(CCursorManager::kNoCursor).pBitmap);
    EXPECT_EQ(nullptr, m_pManager->GetOwner());
    EXPECT_EQ(CCursorManager::kNoCursor, m_pManager->GetCurrentKind());
}

TEST_F(CursorManagerTest, AKindWhoseResourceOrPictureIsMissingHasNoPictureAndShowsNothing)
{
    // A picture file that will not load.
    const std::string folder = RavlinEnhResourceDir();
    WriteWholeFile(folder + "/Corrupt.png", "\x89PNG\r\n\x1a\n broken");
    WriteWholeFile(folder + "/Extra.rc", "[PNG]\n1099 \"Corrupt.png\"\n");
    CImageMgr::GetInstance()->LoadResourceFile(folder + "/Extra.rc", folder);

    UseHive(KindLine(L"CursorScrollVertResourceID", 900) +           // no "BitmapCursors" key
            KindLine(L"CursorScrollHorzResourceID", 901) + CursorLines(901, 0, 1) +
            KindLine(L"CursorVortanVertCWResourceID", 902) + CursorLines(902, 77, 1) +  // in no index
            KindLine(L"CursorVortanVertCCWResourceID", 0) + CursorLines(0, kCircular, 1) +
            KindLine(L"CursorVortanHorzCWResourceID", -903) + CursorLines(903, kCircular, 1) +
            KindLine(L"CursorVortanHorzCCWResourceID", 904) + CursorLines(904, 1099, 1) +
            KindLine(L"CursorZoomResourceID", 0x80000000));  // the most negative value: no key
    m_pManager->LoadCursors();
    for (uint32_t kind = 0; kind < CCursorManager::kNoCursor; ++kind)
    {
        // Only the negative value's resource has a picture; the others' default resources have no keys here.
        EXPECT_EQ(kind == 4, m_pManager->GetCursorEntry(kind).pBitmap != nullptr) << "kind " << kind;
    }
    EXPECT_EQ(kCircular, m_pManager->GetCursorEntry(4).uBitmapID);

    // Kinds without a picture change nothing, also while an overlay is shown.
    m_pManager->SetCursor(kOwnerA, 0, 0);
    EXPECT_EQ(nullptr, m_pManager->GetOwner());
    EXPECT_EQ(CCursorManager::kNoCursor, m_pManager->GetCurrentKind());
    EXPECT_EQ(nullptr, m_pManager->GetOverlayWindow());
    m_pManager->SetCursor(kOwnerA, 0, 4);
    m_pManager->SetCursor(kOwnerB, 0, 8);
    EXPECT_EQ(kOwnerA, m_pManager->GetOwner());
    EXPECT_EQ(4u, m_pManager->GetCurrentKind());

    // Pictures load once per kind: a changed resource leaves the loaded one; a kind still without one
    // loads it now.
    UseHive(KindLine(L"CursorVortanHorzCWResourceID", 905) + CursorLines(905, kVertical, 1) +
            KindLine(L"CursorScrollVertResourceID", 906) + CursorLines(906, kHorizontal, 1));
    m_pManager->LoadCursors();
    EXPECT_EQ(kCircular, m_pManager->GetCursorEntry(4).uBitmapID);
    EXPECT_EQ(kHorizontal, m_pManager->GetCursorEntry(0).uBitmapID);
    EXPECT_EQ(nullptr, m_pManager->GetOwner());
}

TEST_F(CursorManagerTest, AnchorsPlaceThePictureBesideThePointerAndTheOverlaySitsThere)
{
    // One kind per anchor, each on the vertical-scrolling picture (32 x 32).
    const struct
    {
        const wchar_t* valueName;
        uint32_t kind;
        int anchor;
        int offsetX;
        int offsetY;
    } anchors[] = {
        {L"CursorScrollVertResourceID", 0, 1, 1, 1},
        {L"CursorScrollHorzResourceID", 1, 2, -16, 1},
        {L"CursorVortanVertCWResourceID", 2, 3, -33, 1},
        {L"CursorVortanVertCCWResourceID", 3, 4, -33, -16},
        {L"CursorVortanHorzCWResourceID", 4, 5, -33, -33},
        {L"CursorVortanHorzCCWResourceID", 5, 6, -16, -33},
        {L"CursorZoomResourceID", 6, 7, 1, -33},
        {L"CursorRotateResourceID", 7, 8, 1, -16},
        {L"CursorGesturePendingResourceID", 8, 9, 0, 0},
        {L"FreeScrollResourceID", 9, 100, 0, 0},
        {L"CursorStickScrollVertResourceID", 10, 0, -5, 7},   // "XOffset" and "YOffset"
        {L"CursorStickScrollHorzResourceID", 11, 0, 0, 0},    // anchor 0 without them
    };
    std::string lines;
    for (const auto& anchor : anchors)
        lines += KindLine(anchor.valueName, 600 + anchor.kind) + CursorLines(600 + anchor.kind, kVertical, anchor.anchor);
    lines += "HKLM,Software\\Qelvaro\\RavlinEnh\\BitmapCursors\\610,XOffset,0x00010001,-5\n"
             "HKLM,Software\\Qelvaro\\RavlinEnh\\BitmapCursors\\610,YOffset,0x00010001,7\n";
    UseHive(lines);
    m_pManager->LoadCursors();
    for (const auto& anchor : anchors)
    {
        const CCursorManager::SCursorEntry& entry = m_pManager->GetCursorEntry(anchor.kind);
        EXPECT_EQ(anchor.offsetX, entry.lOffsetX) << "anchor " << anchor.anchor;
        EXPECT_EQ(anchor.offsetY, entry.lOffsetY) << "anchor " << anchor.anchor;
    }

    // The real window: anchor 3, then anchor 10's offsets on the same picture, which moves the
    // same window.
    m_pManager->SetCursor(kOwnerA, 0, 2);
    ASSERT_TRUE(WaitForOverlayAt(kPointer, -33, 1));
    const Window first = OverlayXid();
    const RECT placed = m_pManager->GetLastPosition();
    EXPECT_EQ(kPointer.x, placed.left);
    EXPECT_EQ(kPointer.y, placed.top);
    EXPECT_EQ(kPointer.x + 1, placed.right);
    EXPECT_EQ(kPointer.y + 1, placed.bottom);
    EXPECT_EQ(1, m_pManager->PtInCursorRect(kPointer));
    EXPECT_EQ(0, m_pManager->PtInCursorRect(POINT{kPointer.x + 1, kPointer.y}));
    EXPECT_EQ(0, m_pManager->PtInCursorRect(POINT{kPointer.x, kPointer.y - 1}));

    const POINT moved = {200, 150};
    WarpTo(moved);
    m_pManager->SetCursor(kOwnerA, 0, 10);
    ASSERT_TRUE(WaitForOverlayAt(moved, -5, 7));
    EXPECT_EQ(first, OverlayXid());
    EXPECT_EQ(1u, OverlayWindows().size());
    // The overlay does not follow the pointer by itself; the last placement still answers.
    EXPECT_EQ(0, m_pManager->PtInCursorRect(kPointer));
    EXPECT_EQ(1, m_pManager->PtInCursorRect(moved));

    m_pManager->RestoreCursor(kOwnerA);
    EXPECT_EQ(0, m_pManager->PtInCursorRect(moved));
}

// ---- Who holds the overlay ----

TEST_F(CursorManagerTest, TheOwnerKeepsTheOverlayUntilItOrAnyoneWithoutAnOwnerTakesItAway)
{
    UseShippedHive();
    m_pManager->LoadCursors();
    EXPECT_EQ(0, m_pManager->PtInCursorRect(kPointer));

    m_pManager->SetCursor(kOwnerA, 0, 0);
    ASSERT_TRUE(WaitForOverlayAt(kPointer, 1, -16));
    const Window first = OverlayXid();
    EXPECT_EQ(kOwnerA, m_pManager->GetOwner());
    EXPECT_EQ(kVertical, m_pManager->GetOverlayBitmapID());

    // The same kind from another owner: nothing at all.
    m_pManager->SetCursor(kOwnerB, 0, 0);
    EXPECT_EQ(kOwnerA, m_pManager->GetOwner());

    // Another picture: a new window, and the new owner holds it.
    m_pManager->SetCursor(kOwnerB, 0, 1);
    ASSERT_TRUE(WaitForOverlayAt(kPointer, -16, 1));
    const Window second = OverlayXid();
    EXPECT_NE(first, second);
    EXPECT_EQ(kOwnerB, m_pManager->GetOwner());
    EXPECT_EQ(1u, m_pManager->GetCurrentKind());
    EXPECT_TRUE(PumpGuiUntil([&] { return OverlayWindows() == std::vector<Window>{second}; }));

    // Others cannot take it away, nor can kinds above 12 change it.
    m_pManager->RestoreCursor(kOwnerA);
    m_pManager->SetCursor(kOwnerA, 0, CCursorManager::kNoCursor);
    m_pManager->SetCursor(kOwnerA, 0, 13);
    m_pManager->SetCursor(kOwnerA, 0, 0xFFFFFFFF);
    EXPECT_EQ(kOwnerB, m_pManager->GetOwner());
    EXPECT_EQ(1u, m_pManager->GetCurrentKind());
    EXPECT_EQ(second, OverlayXid());
    EXPECT_EQ(1, m_pManager->PtInCursorRect(kPointer));

    // Without an owner anyone's overlay goes.
    m_pManager->RestoreCursor(nullptr);
    EXPECT_EQ(nullptr, m_pManager->GetOwner());
    EXPECT_EQ(CCursorManager::kNoCursor, m_pManager->GetCurrentKind());
    EXPECT_EQ(0u, m_pManager->GetOverlayBitmapID());
    EXPECT_EQ(nullptr, m_pManager->GetOverlayWindow());
    EXPECT_EQ(0, m_pManager->PtInCursorRect(kPointer));
    EXPECT_TRUE(PumpGuiUntil([&] { return OverlayWindows().empty(); }));

    // Kinds of one picture share the window; kind 12 from the owner ends it.
    m_pManager->SetCursor(kOwnerA, 0, 2);
    ASSERT_TRUE(WaitForOverlayAt(kPointer, 1, 1));
    const Window circular = OverlayXid();
    m_pManager->SetCursor(kOwnerB, 0, 3);
    EXPECT_EQ(circular, OverlayXid());
    EXPECT_EQ(kOwnerB, m_pManager->GetOwner());
    m_pManager->SetCursor(kOwnerB, 0, CCursorManager::kNoCursor);
    EXPECT_EQ(nullptr, m_pManager->GetOwner());
    EXPECT_TRUE(PumpGuiUntil([&] { return OverlayWindows().empty(); }));
}

// ---- The overlay window ----

TEST_F(CursorManagerTest, TheOverlayIsAShapedClassedFrameThatLeavesTheFocusAndShowsBesideThePointer)
{
    UseShippedHive();
    m_pManager->LoadCursors();

    // The window the user works in has the focus.
    Window work = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 600, 500, 100, 100, 0, 0, 0);
    XMapWindow(m_pDisplay, work);
    XSync(m_pDisplay, False);
    ASSERT_TRUE(PumpGuiUntil([&] { return IsOnScreen(work); }));
    XSetInputFocus(m_pDisplay, work, RevertToParent, CurrentTime);
    XSync(m_pDisplay, False);

    m_pManager->SetCursor(kOwnerA, 0, 0);
    ASSERT_TRUE(WaitForOverlayAt(kPointer, 1, -16));
    const Window overlay = OverlayXid();
    wxWindow* frame = m_pManager->GetOverlayWindow()->GetWindow();
    EXPECT_EQ(CCursorManager::kOverlayStyle, frame->GetWindowStyleFlag());
    EXPECT_EQ(wxSize(kPictureSize, kPictureSize), frame->GetSize());

    XClassHint hint = {nullptr, nullptr};
    ASSERT_TRUE(XGetClassHint(m_pDisplay, overlay, &hint));
    EXPECT_STREQ("QelShapedFrameWindowClass", hint.res_name);
    EXPECT_STREQ("QelShapedFrameWindowClass", hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);

    // The shape holds the sign and leaves out the white corners.
    auto inShape = [&](int x, int y) {
        int count = 0;
        int ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(m_pDisplay, overlay, ShapeBounding, &count, &ordering);
        bool inside = false;
        for (int i = 0; i < count; ++i)
        {
            const XRectangle& r = rectangles[i];
            inside = inside || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
        }
        XFree(rectangles);
        return inside;
    };
    ASSERT_TRUE(PumpGuiUntil([&] { return inShape(16, 16) && !inShape(0, 0); }, 5000));
    EXPECT_FALSE(inShape(kPictureSize - 1, kPictureSize - 1));
    EXPECT_TRUE(inShape(16, 2));   // the arrow's tip
    EXPECT_FALSE(inShape(2, 16));  // beside the shaft

    // Shown and painted, the overlay leaves the focus where it was.
    PumpGuiFor(200);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_pDisplay, &focus, &revert);
    EXPECT_EQ(work, focus);
    CWxShapedFrame* shaped = dynamic_cast<CWxShapedFrame*>(frame);
    ASSERT_NE(nullptr, shaped);
    EXPECT_EQ(work, shaped->GetFocusWindow());
    // Should the overlay get the focus, its next paint gives it back.
    XSetInputFocus(m_pDisplay, overlay, RevertToParent, CurrentTime);
    XSync(m_pDisplay, False);
    frame->Refresh();
    EXPECT_TRUE(PumpGuiUntil([&] {
        XGetInputFocus(m_pDisplay, &focus, &revert);
        return focus == work;
    }));

    std::string why;
    if (!CScreenshot::CanTake(&why))
        GTEST_SKIP() << why;
    CScreenshot shot;
    std::string error;
    ASSERT_TRUE(shot.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/overlay.png", &error)) << error;
    // The sign lies right of the pointer, centred on it, within the picture's square.
    const SScreenBox sign = shot.BoxOf(kSignBlue, SScreenBox{0, 0, shot.Width(), shot.Height()});
    ASSERT_FALSE(sign.IsEmpty());
    EXPECT_GE(sign.left, kPointer.x + 1);
    EXPECT_LE(sign.right, kPointer.x + 1 + kPictureSize);
    EXPECT_GE(sign.top, kPointer.y - 16);
    EXPECT_LE(sign.bottom, kPointer.y - 16 + kPictureSize);
    EXPECT_GT(sign.Height(), kPictureSize / 2);
    XDestroyWindow(m_pDisplay, work);
}

// ---- The pointer ----

TEST_F(CursorManagerTest, ClicksGoThroughTheEnginesInputAndThePointerWarps)
{
    CRavlinEnh engine;
    // A window under the pointer that sees the buttons.
    Window target = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 300, 200, 200, 200, 0, 0, 0);
    XSelectInput(m_pDisplay, target, ButtonPressMask | ButtonReleaseMask);
    XMapWindow(m_pDisplay, target);
    XSync(m_pDisplay, False);
    ASSERT_TRUE(PumpGuiUntil([&] { return IsOnScreen(target); }));

    // The warp goes out on the daemon's connection; this one sees it once the server has it.
    auto pointerAt = [&](int wantedX, int wantedY) {
        return WaitUntilTrue([&] {
            Window root;
            Window child;
            int x = 0;
            int y = 0;
            int winX = 0;
            int winY = 0;
            unsigned int mask = 0;
            XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &x, &y, &winX, &winY, &mask);
            return x == wantedX && y == wantedY;
        });
    };
    EXPECT_EQ(1, m_pManager->SetCursorPos(POINT{123, 45}));
    EXPECT_TRUE(pointerAt(123, 45));
    ASSERT_EQ(1, m_pManager->SetCursorPos(kPointer));

    // Suppressed input is dropped; the click still answers 1.
    engine.SetInputSuppressed(true);
    EXPECT_EQ(1, m_pManager->Click(0));
    engine.SetInputSuppressed(false);

    auto nextButtonEvent = [&](XEvent& event) {
        return PumpGuiUntil([&] {
            while (XPending(m_pDisplay))
            {
                XNextEvent(m_pDisplay, &event);
                if (event.type == ButtonPress || event.type == ButtonRelease)
                    return true;
            }
            return false;
        });
    };
    const struct
    {
        int right;
        unsigned int button;
    } clicks[] = {{0, Button1}, {1, Button3}};
    for (const auto& click : clicks)
    {
        EXPECT_EQ(1, m_pManager->Click(click.right));
        XEvent event;
        ASSERT_TRUE(nextButtonEvent(event));
        EXPECT_EQ(ButtonPress, event.type);
        EXPECT_EQ(click.button, event.xbutton.button);
        ASSERT_TRUE(nextButtonEvent(event));
        EXPECT_EQ(ButtonRelease, event.type);
        EXPECT_EQ(click.button, event.xbutton.button);
    }

    // Confining the pointer does nothing: it still goes outside the rectangle.
    const RECT box = {0, 0, 10, 10};
    EXPECT_EQ(1, m_pManager->ClipCursor(&box));
    EXPECT_EQ(1, m_pManager->SetCursorPos(POINT{500, 500}));
    EXPECT_TRUE(pointerAt(500, 500));
    EXPECT_EQ(1, m_pManager->ReleaseClip());
    XDestroyWindow(m_pDisplay, target);
}

// ---- A feed thread ----

TEST_F(CursorManagerTest, OnAFeedThreadTheStateChangesAtOnceAndTheWindowWorkFollowsOnTheGuiThreadInOrder)
{
    UseShippedHive();
    m_pManager->LoadCursors();

    // As a device's feed thread calls it: under the GUI lock, while the GUI thread is elsewhere.
    auto onFeedThread = [&](const std::function<void()>& calls) {
        std::thread feed([&] {
            wxMutexGuiEnter();
            calls();
            wxMutexGuiLeave();
        });
        feed.join();
    };

    int answeredAtOnce = -1;
    onFeedThread([&] {
        m_pManager->SetCursor(kOwnerA, 0, 0);
        answeredAtOnce = m_pManager->PtInCursorRect(kPointer);
    });
    EXPECT_EQ(1, answeredAtOnce);
    EXPECT_EQ(kOwnerA, m_pManager->GetOwner());
    EXPECT_EQ(0u, m_pManager->GetCurrentKind());
    // The window comes once the GUI thread has run.
    EXPECT_TRUE(OverlayWindows().empty());
    ASSERT_TRUE(PumpGuiUntil([&] {
        const std::vector<Window> windows = OverlayWindows();
        return windows.size() == 1 && IsOnScreen(windows[0]);
    }));

    onFeedThread([&] {
        m_pManager->RestoreCursor(nullptr);
        answeredAtOnce = m_pManager->PtInCursorRect(kPointer);
    });
    EXPECT_EQ(0, answeredAtOnce);
    EXPECT_EQ(nullptr, m_pManager->GetOwner());
    EXPECT_EQ(1u, OverlayWindows().size());
    ASSERT_TRUE(PumpGuiUntil([&] { return OverlayWindows().empty(); }));

    // A burst of calls ends as the last one left it: the horizontal picture, placed for its kind.
    const POINT moved = {250, 250};
    onFeedThread([&] {
        m_pManager->SetCursor(kOwnerA, 0, 0);
        m_pManager->SetCursor(kOwnerA, 0, 2);
        m_pManager->SetCursor(kOwnerA, 0, CCursorManager::kNoCursor);
        m_pManager->SetCursor(kOwnerB, 0, 0);
        XWarpPointer(m_pDisplay, None, DefaultRootWindow(m_pDisplay), 0, 0, 0, 0, moved.x, moved.y);
        XSync(m_pDisplay, False);
        m_pManager->SetCursor(kOwnerB, 0, 1);
    });
    EXPECT_EQ(1, m_pManager->PtInCursorRect(moved));
    ASSERT_TRUE(WaitForOverlayAt(moved, -16, 1));
    EXPECT_EQ(kHorizontal, m_pManager->GetOverlayBitmapID());
    EXPECT_TRUE(PumpGuiUntil([&] { return OverlayWindows().size() == 1; }));
}
