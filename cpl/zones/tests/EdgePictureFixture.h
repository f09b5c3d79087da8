// The edge and scroll pictures on the touchpad of the zone picture fixture: sensor (1000, 800) to
// (6000, 4800) with a bezel 250 in from the left, 400 from the top, 500 from the right and 200 from
// the bottom, shown as a 206 by 166 picture whose pad rectangle (3, 3, 203, 163) takes 25 sensor
// units to the pixel; margins 10, 16, 20 and 8 pixels. The daemon-held settings go to the
// recording daemon stub on a private bus, which keeps the items it is sent and answers reads from
// them.
#pragma once

#include "EnhClientScope.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "WxXvfb.h"
#include "ZonePictureFixture.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace EdgePictures
{
const SSensorRect kSensor = {1000, 800, 6000, 4800};
const SSensorRect kBezel = {1250, 1000, 5500, 4400};
// The capability word and its bit of the passive vertical pictures.
constexpr uint32_t kItemCapabilities = 0x010000D5;
constexpr uint32_t kVerticalStripOnlyBit = 1u << 30;
constexpr uint32_t kItemCapabilities2 = 0x010000CE;
constexpr uint32_t kEnhGetItem = 0x8006;
constexpr uint32_t kEnhSetItem = 0x8007;

// Colours as the toolkit draws them (hatch lines are smoothed, so their shades vary): the zone
// colours are green, the disabled ones a light grey, the pad's surface a dark grey.
enum class EShade
{
    Zone,
    Disabled,
    Surface
};
inline bool IsShade(unsigned char r, unsigned char g, unsigned char b, EShade shade)
{
    const bool neutral = std::abs(r - g) < 8 && std::abs(g - b) < 8;
    switch (shade)
    {
    case EShade::Zone:
        return g > r + 40 && g > b + 40;
    case EShade::Disabled:
        return neutral && r >= 150 && r <= 235;
    case EShade::Surface:
        return neutral && r >= 120 && r <= 136;
    }
    return false;
}
// The picture's zones drawn into a bitmap, and the pixels in a rectangle of it for which wanted
// (red, green, blue) holds.
template <class TWanted>
int CountDrawn(CQelZoneCtrl* picture, const RECT& area, TWanted wanted)
{
    wxBitmap bitmap(206, 166, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        picture->DrawZones(dc, {0, 0, 206, 166});
    }
    const wxImage image = bitmap.ConvertToImage();
    int count = 0;
    for (int y = std::max(0, area.top); y < std::min(area.bottom, image.GetHeight()); ++y)
        for (int x = std::max(0, area.left); x < std::min(area.right, image.GetWidth()); ++x)
            count += wanted(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) ? 1 : 0;
    return count;
}
// The pixels of a shade, or of exactly one colour.
inline int CountShade(CQelZoneCtrl* picture, const RECT& area, EShade shade)
{
    return CountDrawn(picture, area, [shade](unsigned char r, unsigned char g, unsigned char b) { return IsShade(r, g, b, shade); });
}
inline int CountColour(CQelZoneCtrl* picture, const RECT& area, unsigned char red, unsigned char green, unsigned char blue)
{
    return CountDrawn(picture, area, [=](unsigned char r, unsigned char g, unsigned char b) {
        return r == red && g == green && b == blue;
    });
}

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}
// The daemon stub's script for display: it keeps the items it is sent (a write stores the low half
// under the item) and answers reads from them.
inline SMessageStubScript RecordingDaemon(int display)
{
    SMessageStubScript script;
    script.display = display;
    auto items = std::make_shared<std::map<uint32_t, int32_t>>();
    script.answer = [items](uint32_t msg, uint64_t, int64_t lParam) -> int32_t {
        const uint32_t word = static_cast<uint32_t>(lParam);
        if (msg == kEnhSetItem)
        {
            (*items)[word & 0xFFFF0000u] = static_cast<int32_t>(word & 0xFFFF);
            return 1;
        }
        if (msg == kEnhGetItem)
            return (*items)[word & 0xFFFF0000u];
        return 0;
    };
    return script;
}
// The item writes the daemon was sent: (item, low half).
inline std::vector<std::pair<uint32_t, uint32_t>> DaemonWrites(CMessageStubServer& daemon)
{
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const SMessageStubCall& call : daemon.Calls())
        if (call.method == "SendMessage" && call.msg == kEnhSetItem)
            writes.emplace_back(static_cast<uint32_t>(call.lParam) & 0xFFFF0000u, static_cast<uint32_t>(call.lParam) & 0xFFFF);
    return writes;
}
// The last value written to a daemon item, -1 when none was.
inline int64_t LastWrite(CMessageStubServer& daemon, uint32_t item)
{
    int64_t last = -1;
    for (const auto& write : DaemonWrites(daemon))
        if (write.first == item)
            last = write.second;
    return last;
}
}  // namespace EdgePictures

class EdgePictureTest : public ZonePictureTest
{
protected:
    void SetUp() override
    {
        ZonePictureTest::SetUp();
        if (IsSkipped())
            return;
        // The pad's second capability word: edge-motion borders and scroll strips.
        m_Driver.SetValue(0, EdgePictures::kItemCapabilities2, 0x11);
        // The settings model reads the pad when it opens.
        SetPad(EdgePictures::kSensor, EdgePictures::kBezel);
    }
    void TearDown() override
    {
        Reopen();
        m_pClient.reset();
        if (m_pDaemon)
            m_pDaemon->Stop();
        ZonePictureTest::TearDown();
    }

    // The daemon stub and this process's client of it, before the settings model is opened.
    void StartDaemon()
    {
        Prepare(pszQELVARO_BUS_SOCKET);
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        const std::string display = CWxXvfbEnvironment::DisplayName();
        const SMessageStubScript script = EdgePictures::RecordingDaemon(std::stoi(display.substr(1)));
        m_pDaemon.reset(new CMessageStubServer);
        ASSERT_TRUE(m_pDaemon->Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
        m_pClient.reset(new CEnhClientScope(m_Bus.Address()));
        ASSERT_TRUE(m_pClient->Ready()) << m_pClient->Error();
    }

    // The item writes the daemon was sent: (item, low half).
    std::vector<std::pair<uint32_t, uint32_t>> DaemonWrites() { return EdgePictures::DaemonWrites(*m_pDaemon); }

    // A picture of kind T described under "Zone" at (10, 10), 206 by 166, with further lines,
    // attached to the settings as the factory does and created in the frame.
    template <class T>
    T* Picture(const std::string& more = "", bool pad = true)
    {
        if (pad)
            SetPad(EdgePictures::kSensor, EdgePictures::kBezel);
        Describe(Place(Sub("Zone"), 10, 10, 206, 166) + more);
        if (!m_pSettings)
            Open();
        if (!m_pFrame)
            m_pFrame = new wxFrame(nullptr, wxID_ANY, "zones", wxPoint(0, 0), wxSize(600, 500));
        T* picture = new T(Key("Zone").get(), m_pManager.get());
        if (!picture->AttachSettings(m_pSettings.get()))
        {
            delete picture;
            return nullptr;
        }
        if (!picture->CreateWindow(m_pFrame))
        {
            delete picture;
            return nullptr;
        }
        return picture;
    }

    static std::string Line(const char* name, uint32_t value) { return DwordLine(Sub("Zone"), name, value); }

    CPrivateBus m_Bus;
    std::unique_ptr<CMessageStubServer> m_pDaemon;
    std::unique_ptr<CEnhClientScope> m_pClient;
};
