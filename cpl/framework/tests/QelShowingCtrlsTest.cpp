// Statics, links, group boxes, pictures and icons under Xvfb: the static's fitted rectangle and its
// texts, the link's address and clicks, the untitled frame, and pictures and icons loading our own
// test images through the image manager.
#include "DisplayMgr.h"
#include "ImageMgr.h"
#include "Localizer.h"
#include "PlugInTableDouble.h"
#include "PointingDevice.h"
#include "QelBitmap.h"
#include "QelComboBox.h"
#include "QelGroupBox.h"
#include "QelIcon.h"
#include "QelListBox.h"
#include "QelProps.h"
#include "QelStatic.h"
#include "QelStaticLink.h"
#include "SettingsFixture.h"

#include <wx/frame.h>

#include <memory>

namespace
{
class QelShowingCtrlsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        if (IsSkipped())
            return;
        // The window identifiers count on from where this process is; other tests read them.
        m_iNextId = CQelCtrl::s_iNextId;
        CImageMgr::GetInstance()->LoadResourceFile(std::string(QEL_FRAMEWORK_TEST_DATA) + "/Bitmaps.rc",
                                                   QEL_FRAMEWORK_TEST_DATA);
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Showing", wxDefaultPosition, wxSize(400, 300));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        CDisplayMgr::Instance().m_iScaling = 0;
        CDisplayMgr::Instance().m_iDPI = 96;
        if (m_pFrame)
            m_pFrame->Destroy();
        CQelCtrl::s_iNextId = m_iNextId;
        SettingsTest::TearDown();
    }
    // A control of the test root's subkey with its window made on the frame.
    template <class T>
    std::unique_ptr<T> Created(const std::string& name)
    {
        std::unique_ptr<T> control(new T(Key(name).get(), m_pManager.get()));
        if (m_pSettings)
            control->AttachSettings(m_pSettings.get());
        EXPECT_EQ(1, control->CreateWindow(m_pFrame)) << name;
        return control;
    }
    static RECT Rect(const CQelVisibleCtrl& control) { return control.GetRect(); }
    static int Width(const CQelVisibleCtrl& control) { return Rect(control).right - Rect(control).left; }

    wxFrame* m_pFrame = nullptr;
    int m_iNextId = CQelCtrl::s_iNextId;
};

TEST_F(QelShowingCtrlsTest, StaticFitsItsTextOnTheSideItsAlignmentKeeps)
{
    const std::string caption = "Fitted caption";
    std::string lines;
    for (const char* name : {"Left", "Right", "Centre"})
        lines += TextLine(Sub(name), "_Caption", caption) + Place(Sub(name), 10, 20, 200, 30);
    Describe(lines + DwordLine(Sub("Left"), "Alignment", 1) + DwordLine(Sub("Right"), "Alignment", 3) +
             DwordLine(Sub("Centre"), "Alignment", 2));
    const int text = m_pFrame->GetTextExtent(caption).GetWidth();
    ASSERT_LT(text, 200);
    struct SCase
    {
        const char* name;
        int left;
        int right;
    };
    const SCase cases[] = {{"Left", 10, 10 + text}, {"Right", 210 - text, 210}, {"Centre", 10, 210}};
    for (const SCase& c : cases)
    {
        auto control = Created<CQelStatic>(c.name);
        EXPECT_EQ(c.left, Rect(*control).left) << c.name;
        EXPECT_EQ(c.right, Rect(*control).right) << c.name;
        EXPECT_EQ(wxPoint(c.left, 20), control->GetPosition()) << c.name;
        EXPECT_EQ(wxString(caption), control->GetLabel()) << c.name;
        EXPECT_FALSE(control->IsShown()) << c.name;
    }
}

TEST_F(QelShowingCtrlsTest, StaticShowsModelTextsNumbersAndCountsAsEmptyFrame)
{
    m_Devices = {{0, {{0x10000102, 2}}}};
    Describe(DwordLine(Sub("Version"), "CaptionID", 1) + DwordLine(Sub("Device"), "CaptionID", 120) +
             Place(Sub("Version"), 0, 0, 390, 40) + Place(Sub("Device"), 0, 50, 390, 40) +
             DwordLine(Sub("Frame"), "Style", 1) + TextLine(Sub("Spaces"), "_Caption", "   ") +
             DwordLine(Sub("Spaces"), "Style", 1) + TextLine(Sub("Texted"), "_Caption", "Text") +
             DwordLine(Sub("Texted"), "Style", 1) + DwordLine(Sub("Plain"), "Style", 0) +
             DwordLine(Sub("Untitled"), "CaptionID", 1257) + TextLine(Sub("Titled"), "_Caption", "Group"));
    Open(0);
    auto version = Created<CQelStatic>("Version");
    auto device = Created<CQelStatic>("Device");
    EXPECT_EQ(CQelProps::GetProductVersionText(), version->GetLabel());
    EXPECT_FALSE(version->GetLabel().empty());
    EXPECT_EQ(FormatDeviceName(m_pSettings->Primary(), 0), device->GetLabel());

    // The number a slider sends, and its forced disable.
    int32_t number = 7;
    version->OnLinkNotify(3, &number);
    EXPECT_EQ(wxString("7"), version->GetLabel());
    number = -12;
    version->OnLinkNotify(3, &number);
    EXPECT_EQ(wxString("-12"), version->GetLabel());
    version->OnLinkNotify(3, nullptr);
    EXPECT_EQ(wxString("-12"), version->GetLabel());
    int32_t disable = 1;
    version->OnLinkNotify(2, &disable);
    EXPECT_EQ(0, version->UpdateEnableState());
    EXPECT_FALSE(version->wxWindow::IsEnabled());

    const std::pair<const char*, int> frames[] = {{"Frame", 1}, {"Spaces", 1}, {"Texted", 0}, {"Plain", 0}};
    for (const auto& frame : frames)
        EXPECT_EQ(frame.second, CQelStatic(Key(frame.first).get(), nullptr).IsEmptyFrame()) << frame.first;

    auto untitled = Created<CQelGroupBox>("Untitled");
    auto titled = Created<CQelGroupBox>("Titled");
    EXPECT_TRUE(untitled->GetLabel().empty());
    EXPECT_EQ(wxString("Group"), titled->GetLabel());
}

TEST_F(QelShowingCtrlsTest, LinkOpensItsAddressOrRunsItsAction)
{
    const std::string marker = Root() + "/clicked";
    Describe(TextLine(Sub("Open"), "_Caption", "https://example.invalid/help") +
             TextLine(Sub("Addressed"), "_Caption", "Help pages") +
             TextLine(Sub("Addressed"), "ActionPath", "https://example.invalid/pages") +
             TextLine(Sub("Run"), "_Caption", "Run it") + TextLine(Sub("Run"), "ActionPath", "echo ran > " + marker) +
             DwordLine(Sub("Run"), "ActionType", 1) + DwordLine(Sub("Run"), "VisitedLinkColor", 0x0000FF));
    // The frame takes the clicks the links pass on, in place of the desktop's browser.
    std::vector<wxString> passedOn;
    m_pFrame->Bind(wxEVT_HYPERLINK, [&](wxHyperlinkEvent& event) { passedOn.push_back(event.GetURL()); });
    const auto click = [](CQelStaticLink& link) {
        wxHyperlinkEvent event(&link, link.GetId(), link.GetURL());
        link.GetEventHandler()->ProcessEvent(event);
    };

    auto open = Created<CQelStaticLink>("Open");
    auto addressed = Created<CQelStaticLink>("Addressed");
    auto run = Created<CQelStaticLink>("Run");
    EXPECT_EQ(wxString("https://example.invalid/help"), open->GetURL());
    EXPECT_EQ(wxString("https://example.invalid/pages"), addressed->GetURL());
    EXPECT_EQ(0xFF0000u, open->m_dwUnvisitedLinkColor);
    EXPECT_EQ(0x800080u, open->m_dwVisitedLinkColor);
    EXPECT_EQ(0x0000FFu, run->m_dwVisitedLinkColor);

    click(*open);
    click(*addressed);
    EXPECT_EQ((std::vector<wxString>{"https://example.invalid/help", "https://example.invalid/pages"}), passedOn);
    click(*run);
    EXPECT_EQ(2u, passedOn.size());
    EXPECT_TRUE(WaitUntilTrue([&] { return ReadWholeFile(marker) == "ran\n"; }));

    const std::pair<uint32_t, long> alignments[] = {
        {0, wxHL_ALIGN_LEFT}, {1, wxHL_ALIGN_LEFT}, {2, wxHL_ALIGN_CENTRE}, {3, wxHL_ALIGN_RIGHT}, {9, 0}};
    for (const auto& alignment : alignments)
        EXPECT_EQ(alignment.second, CQelStaticLink::AlignmentStyle(alignment.first)) << alignment.first;
}

TEST_F(QelShowingCtrlsTest, PictureShowsEntriesModuloItsListAndItsRectangleFollows)
{
    Describe(TextLine(Sub("P"), "Path", "ONE  TWO THREE") + Place(Sub("P"), 5, 6, 100, 100) +
             DwordLine(Sub("P"), "BitmapButtonAction", 1) + TextLine(Sub("P"), "ImageResource", "PicRes"));
    auto picture = Created<CQelBitmap>("P");
    EXPECT_EQ((std::vector<std::wstring>{L"ONE", L"TWO", L"THREE"}), picture->m_Paths);
    EXPECT_EQ(L"PicRes", picture->m_Record.m_strText);
    EXPECT_EQ(0, picture->m_lCurrentEntry);
    EXPECT_EQ(10, Width(*picture));
    EXPECT_EQ(11, Rect(*picture).bottom - Rect(*picture).top);
    EXPECT_EQ(wxSize(10, 11), picture->GetBitmap().GetSize());

    int32_t number = 4;
    picture->OnLinkNotify(1, &number);
    EXPECT_EQ(1, picture->m_lCurrentEntry);
    EXPECT_EQ(20, Width(*picture));
    EXPECT_EQ(5, Rect(*picture).left);
    // The entry already shown is not loaded again.
    picture->m_Bitmap = wxNullBitmap;
    picture->SetImage(1);
    EXPECT_FALSE(picture->m_Bitmap.IsOk());
    // Negative numbers and the combo box's flag select the first entry.
    picture->SetImage(-3);
    EXPECT_EQ(0, picture->m_lCurrentEntry);
    picture->SetImage(5);
    number = static_cast<int32_t>(0x80000000u | 2);
    picture->OnLinkNotify(1, &number);
    EXPECT_EQ(0, picture->m_lCurrentEntry);

    // Clicks cycle from the counter: the first click shows the second word.
    const int widths[] = {20, 30, 10, 20};
    for (int width : widths)
    {
        wxMouseEvent up(wxEVT_LEFT_UP);
        picture->ProcessWindowEvent(up);
        EXPECT_EQ(width, Width(*picture));
    }
    // A double click does nothing for a picture that acts on single clicks.
    wxMouseEvent twice(wxEVT_LEFT_DCLICK);
    picture->ProcessWindowEvent(twice);
    EXPECT_EQ(20, Width(*picture));
}

TEST_F(QelShowingCtrlsTest, NumberedPictureCyclesWithTheFlaggedNumberFirst)
{
    Describe(TextLine(Sub("N"), "Path", "1 0x2 0") + DwordLine(Sub("N"), "ImageType", 1) +
             DwordLine(Sub("N"), "BitmapButtonAction", 2));
    auto picture = Created<CQelBitmap>("N");
    // Scaling is off: no "ScaleType" is read.
    EXPECT_EQ(0u, picture->m_dwScaleType);
    EXPECT_EQ(wxSize(20, 12), picture->GetBitmap().GetSize());
    // 0x10000001 modulo 3 is entry 2, and the plain 2 that follows stays there.
    wxMouseEvent twice(wxEVT_LEFT_DCLICK);
    picture->ProcessWindowEvent(twice);
    EXPECT_EQ(2, picture->m_lCurrentEntry);
    EXPECT_EQ(1, picture->m_lClickCounter);
    EXPECT_EQ(wxSize(10, 11), picture->GetBitmap().GetSize());
    // 0x10000002 modulo 3 is entry 0; word 2 is 0.
    picture->OnClick();
    EXPECT_EQ(0, picture->m_lCurrentEntry);
    EXPECT_EQ(2, picture->m_lClickCounter);
}

TEST_F(QelShowingCtrlsTest, ScaledPictureLooksForItsResolutionFirst)
{
    CDisplayMgr::Instance().m_iScaling = 1;
    Describe(TextLine(Sub("S"), "Path", "WIDE ONE") + DwordLine(Sub("S"), "ScaleType", 2) +
             TextLine(Sub("T"), "Path", "ONE") + DwordLine(Sub("T"), "ImageType", 1));
    struct SCase
    {
        int dpi;
        int width;
    };
    // Only "WIDE96" exists: 120 and 200 fall back to the plain word.
    const SCase cases[] = {{96, 40}, {119, 40}, {120, 20}, {200, 20}};
    for (const SCase& c : cases)
    {
        CDisplayMgr::Instance().m_iDPI = c.dpi;
        auto picture = Created<CQelBitmap>("S");
        EXPECT_EQ(2u, picture->m_dwScaleType);
        EXPECT_EQ(c.width, Width(*picture)) << c.dpi;
    }
    // A numbered picture scales by default, here by the factors 1.
    EXPECT_EQ(1u, Created<CQelBitmap>("T")->m_dwScaleType);
}

TEST_F(QelShowingCtrlsTest, PicturesWithoutImagesShowNothingAndMissingImagesKeepThePrevious)
{
    Describe(TextLine(Sub("Missing"), "Path", "ONE NOSUCH") + DwordLine(Sub("Empty"), "BitmapButtonAction", 1) +
             DwordLine(Sub("Empty"), "IconButtonAction", 1) + DwordLine(Sub("Other"), "ImageType", 5) +
             TextLine(Sub("Other"), "Path", "ONE"));
    auto missing = Created<CQelBitmap>("Missing");
    missing->SetImage(1);
    EXPECT_EQ(1, missing->m_lCurrentEntry);
    EXPECT_EQ(wxSize(10, 11), missing->GetBitmap().GetSize());
    EXPECT_EQ(10, Width(*missing));

    auto empty = Created<CQelBitmap>("Empty");
    auto emptyIcon = Created<CQelIcon>("Empty");
    for (int32_t number : {0, 1, -1, 7})
    {
        empty->OnLinkNotify(1, &number);
        emptyIcon->OnLinkNotify(1, &number);
    }
    empty->OnClick();
    emptyIcon->OnClick();
    EXPECT_FALSE(empty->m_Bitmap.IsOk());
    EXPECT_FALSE(emptyIcon->m_Bitmap.IsOk());

    // An image type that loads nothing.
    EXPECT_FALSE(Created<CQelBitmap>("Other")->m_Bitmap.IsOk());
}

TEST_F(QelShowingCtrlsTest, IconCountsItsClicksAndIgnoresEntriesOutsideItsList)
{
    Describe(TextLine(Sub("I"), "Path", "ONE TWO THREE") + DwordLine(Sub("I"), "IconButtonAction", 1) +
             Place(Sub("I"), 1, 2, 32, 32) + TextLine(Sub("D"), "Path", "ONE"));
    EXPECT_EQ(CQelIcon::kDefaultStyle, CQelIcon(Key("D").get(), nullptr).m_dwWindowStyle);
    auto icon = Created<CQelIcon>("I");
    EXPECT_EQ(1u, icon->m_dwWindowStyle);
    EXPECT_EQ(0, icon->m_lCurrentEntry);
    EXPECT_EQ(1, icon->m_lClickCounter);
    EXPECT_EQ(wxSize(10, 11), icon->GetBitmap().GetSize());
    // The stored rectangle stays the described one.
    EXPECT_EQ(32, Width(*icon));

    const std::pair<int, int> clicks[] = {{1, 2}, {2, 0}, {0, 1}};
    for (const auto& click : clicks)
    {
        wxMouseEvent up(wxEVT_LEFT_UP);
        icon->ProcessWindowEvent(up);
        EXPECT_EQ(click.first, icon->m_lCurrentEntry);
        EXPECT_EQ(click.second, icon->m_lClickCounter);
    }
    int32_t number = 2;
    icon->OnLinkNotify(0, &number);
    EXPECT_EQ(wxSize(30, 13), icon->GetBitmap().GetSize());
    EXPECT_EQ(0, icon->m_lClickCounter);
    for (int32_t outside : {3, -1, 0x10000001})
    {
        icon->SetImage(outside);
        EXPECT_EQ(2, icon->m_lCurrentEntry) << outside;
        EXPECT_EQ(0, icon->m_lClickCounter) << outside;
    }
}
TEST_F(QelShowingCtrlsTest, UnsupportedControlsMakeNoWindowAndGoQuietly)
{
    Describe(DwordLine(Sub("U"), "Ioctl", 0x01000101) + TextLine(Sub("U"), "Path", "ONE") +
             TextLine(Sub("U"), "Entries", "1127"));
    Open(0);
    CPlugInTableDouble table;
    CQelCtrl::s_pPlugInAPIOverride = &table;
    const int nextId = CQelCtrl::s_iNextId;
    std::vector<std::unique_ptr<CQelCtrl>> controls;
    controls.emplace_back(new CQelStatic(Key("U").get(), m_pManager.get()));
    controls.emplace_back(new CQelStaticLink(Key("U").get(), m_pManager.get()));
    controls.emplace_back(new CQelGroupBox(Key("U").get(), m_pManager.get()));
    controls.emplace_back(new CQelBitmap(Key("U").get(), m_pManager.get()));
    controls.emplace_back(new CQelIcon(Key("U").get(), m_pManager.get()));
    controls.emplace_back(new CQelComboBox(Key("U").get(), m_pManager.get()));
    controls.emplace_back(new CQelListBox(Key("U").get(), m_pManager.get()));
    for (auto& control : controls)
    {
        // The device does not report the setting valid.
        EXPECT_EQ(0, control->AttachSettings(m_pSettings.get()));
        EXPECT_EQ(0, control->CreateWindow(m_pFrame));
        EXPECT_EQ(nullptr, control->GetWindow());
        EXPECT_EQ(0, control->Show(1));
        control->ValueToWindow();
        int32_t number = 1;
        control->OnLinkNotify(1, &number);
    }
    EXPECT_EQ(nextId, CQelCtrl::s_iNextId);
    // Destroying windows never made reports nothing.
    controls.clear();
    CQelCtrl::s_pPlugInAPIOverride = nullptr;
}
}  // namespace
