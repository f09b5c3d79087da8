// Veltrap zone filters owned by filters of a recording touchpad and of a recording stick, over hive
// files in the test's own root and the injected millisecond clock; item requests run through a
// real request decoder whose only item owner is the filter under test.
#pragma once

#include "ItemForwarder.h"
#include "TPFilterFixture.h"
#include "VeltrapFilter.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace veltrap_test
{
inline std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> shift));
    return bytes;
}

// A device filter whose per-finger streams the test sets.
class CStreamsFilter : public CPDFilter
{
public:
    using CPDFilter::CPDFilter;
    uint32_t GetNumFilters() override { return 3; }
    SProcessedPacket* GetLastProcessedPacket(uint32_t finger) override { return finger < 3 ? &Last[finger] : nullptr; }
    SProcessedPacket Last[3] = {};
};

// Serves the item requests of one zone filter.
using CZoneItems = CItemForwarder<CVeltrapFilter>;

// A filter of any kind that records what its status hooks are told.
template <class Base>
class CRecordingZoneFilter : public Base
{
public:
    struct SStatus
    {
        std::string name;
        uint32_t oldValue;
        uint32_t newValue;
    };
    void EmitFilterStatus(int result, const char* oldState, const char* newState) override
    {
        States.push_back({std::string(oldState) + ">" + newState, static_cast<uint32_t>(result), 0});
    }
    void EmitSettingStatus(const char* setting, uint32_t oldValue, uint32_t newValue) override
    {
        Settings.push_back({setting, oldValue, newValue});
    }
    std::vector<SStatus> States;
    std::vector<SStatus> Settings;
};
}  // namespace veltrap_test

class VeltrapTest : public TPFilterTest
{
protected:
    const std::string kSoftware = "Software\\Qelvaro\\Ravlin";

    void SetUp() override
    {
        TPFilterTest::SetUp();
        CActiveStickFilter::m_sulLastStickMotionX = 0;
        CActiveStickFilter::m_sulLastStickMotionY = 0;
        CActiveStickFilter::s_ulLastActiveTimeStamp = veltrap::kNever;
    }

    // The owner filter of a touchpad, whose streams the test may set.
    veltrap_test::CStreamsFilter& TouchPadOwner()
    {
        if (!m_pTouchPadDevice)
        {
            SDeviceSetup setup = TouchPad();
            setup.makeFilter = [](CTPDriver* driver, CPointingDevice* device) -> CPDFilter* {
                return new veltrap_test::CStreamsFilter(driver, device);
            };
            m_pTouchPadDevice = AddDevice(setup);
        }
        return static_cast<veltrap_test::CStreamsFilter&>(m_pTouchPadDevice->Filter());
    }
    CRecordingDevice& TouchPadDevice()
    {
        TouchPadOwner();
        return *m_pTouchPadDevice;
    }
    // The owner filter of a pointing stick.
    CPDFilter& StickOwner()
    {
        if (!m_pStickDevice)
        {
            SDeviceSetup setup;
            setup.type = edtOrvaneStick;
            setup.configKey = "StickPS2";
            m_pStickDevice = AddDevice(setup);
        }
        return m_pStickDevice->Filter();
    }

    // Where a kind's user and driver values live.
    std::string UserKey(const char* kind) const { return kSoftware + "\\TouchPadPS2\\ZoneManager\\" + kind; }
    std::string DriverKey(const char* kind) const { return kSoftware + "\\Defaults\\ZoneManager\\" + kind; }
    std::string UserEntry(const char* kind, int n) const { return UserKey(kind) + "\\" + std::to_string(n); }
    std::string DriverEntry(const char* kind, int n) const { return DriverKey(kind) + "\\" + std::to_string(n); }

    // A zone entry of the user's (or the driver's).
    void AddUserZone(const char* kind, int n, uint32_t shape, uint32_t zoneOperator, const std::vector<uint8_t>& zoneSpec)
    {
        AddUserDWORD(UserEntry(kind, n), "Shape", shape);
        AddUserDWORD(UserEntry(kind, n), "Operator", zoneOperator);
        AddUserBinary(UserEntry(kind, n), "ZoneSpec", zoneSpec);
    }
    void AddDriverZone(const char* kind, int n, uint32_t shape, uint32_t zoneOperator, const std::vector<uint8_t>& zoneSpec)
    {
        AddMachineDWORD(DriverEntry(kind, n), "Shape", shape);
        AddMachineDWORD(DriverEntry(kind, n), "Operator", zoneOperator);
        AddMachineBinary(DriverEntry(kind, n), "ZoneSpec", zoneSpec);
    }

    // A ready filter on the touchpad's owner: enabled, threshold 4, with the given zones.
    template <class Filter>
    void Arm(Filter& filter, CPDFilter& owner, std::initializer_list<std::vector<uint8_t>> rectangles = {})
    {
        filter.Init(&owner);
        filter.SetEnabled(1);
        for (const std::vector<uint8_t>& rectangle : rectangles)
            ASSERT_NE(nullptr, filter.AddZone(eZoneShapeRect, eZoneOperatorOr, rectangle.data(),
                                              static_cast<uint32_t>(rectangle.size()), eZoneTypePlain));
    }

    // One item request to the filter: the items, a 0 word, the values. The answer's words land in m_Answer.
    uint32_t ItemRequest(CVeltrapFilter& filter, uint32_t code, std::vector<uint32_t> items,
                         const std::vector<uint32_t>& values = {})
    {
        veltrap_test::CZoneItems owner(filter);
        CAPI api(&owner);
        if (!values.empty())
        {
            items.push_back(0);
            items.insert(items.end(), values.begin(), values.end());
        }
        m_Answer.assign(4, 0xCDCDCDCD);
        return api.ProcessApiRequest(1, code, items.data(), static_cast<uint32_t>(items.size() * 4),
                                     code == API_REQUEST_SET ? nullptr : m_Answer.data(),
                                     code == API_REQUEST_SET ? 0 : static_cast<uint32_t>(m_Answer.size() * 4));
    }
    // The item's value, or the failed request's status word.
    uint32_t GetItem(CVeltrapFilter& filter, uint32_t item, uint32_t code = API_REQUEST_GET)
    {
        const uint32_t status = ItemRequest(filter, code, {item});
        return status == API_SUCCESS ? m_Answer[0] : status;
    }

    // A touchpad packet at x, y; finger down unless up.
    static SProcessedPacket Touch(uint32_t x, uint32_t y, bool down = true, uint32_t fingers = 1)
    {
        SProcessedPacket packet{};
        packet.X = x;
        packet.Y = y;
        packet.FingerState = down ? eFSFingerDown : 0u;
        packet.ExtraFingerState = down ? fingers : 0;
        packet.FingerIndex = 0;
        packet.PacketKind = ePacketKindFinger;
        return packet;
    }
    static void At(uint32_t milliseconds) { filter_test::g_Milliseconds = milliseconds; }

    CRecordingDevice* m_pTouchPadDevice = nullptr;
    CRecordingDevice* m_pStickDevice = nullptr;
    std::vector<uint32_t> m_Answer;
};
