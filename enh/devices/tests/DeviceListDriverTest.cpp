// The device list and the internal-device feature on the device API's real objects, against the
// driver core hosted in a second process with a touchpad, a Nublet stick and a wheel mouse: the
// enumeration finds and loads each and recognises them again, and the internal-device feature
// finds the external mouse.
#include "DeviceHiveTest.h"
#include "DisableIntPDIfExtPnpPDPresent.h"
#include "EngineDouble.h"
#include "HostedDriverClient.h"
#include "ManagedPointingDeviceList.h"
#include "QelDevice.h"
#include "SliderZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace
{
constexpr int kNublet = 5;
constexpr int kWheelMouse = 3;

class DeviceListDriverTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(m_Driver.Start(error, 2, {kNublet, kWheelMouse})) << error;
        m_pEngine.reset(new CEngineDouble);
        ASSERT_EQ(0, m_pEngine->GetQelAPI()->Initialize());
    }
    void TearDown() override
    {
        m_List.Clear();
        m_pEngine.reset();
        m_Driver.Stop();
        ManagedDeviceHiveTest::TearDown();
    }
    // A property of the driver's device at the handle, through a fresh device object.
    static int Read(int handle, int id)
    {
        CLinuxQelDevice device;
        int value = -1;
        if (device.Select(handle) != 0 || device.GetProperty(id, &value) != 0)
            return -1;
        return value;
    }
    IQelAPI* Api() { return m_pEngine->GetQelAPI(); }

    CHostedDriverClient m_Driver;
    std::unique_ptr<CEngineDouble> m_pEngine;
    CManagedPointingDeviceList m_List;
};
}  // namespace

TEST_F(DeviceListDriverTest, TheEnumerationLoadsEveryDeviceAndRecognisesItAgain)
{
    ASSERT_TRUE(m_List.Create(Api()));
    ASSERT_EQ(3, m_List.GetCount());
    const std::map<int, int> types = {{0, 2}, {1, kNublet}, {2, kWheelMouse}};
    for (const auto& [handle, type] : types)
    {
        CManagedPointingDevice* device = m_List.FindByHandle(handle);
        ASSERT_NE(nullptr, device) << handle;
        EXPECT_EQ(type, device->GetDeviceType()) << handle;
        EXPECT_EQ(1, m_List.IsSameDevice(device, handle, Api())) << handle;
    }
    EXPECT_EQ(0, m_List.IsSameDevice(m_List.FindByHandle(0), 1, Api()));
    EXPECT_NE(nullptr, m_List.FindByHandle(1)->FindZone(L"Stick Scrolling Zone"));

    // Nothing changed: every reason keeps the same devices.
    CManagedPointingDevice* touchPad = m_List.FindByHandle(0);
    touchPad->m_lZonePropertyScratch = 5;
    for (uint32_t reason : {1u, 2u, 4u, 256u})
    {
        ASSERT_TRUE(m_List.Refresh(reason, Api())) << reason;
        EXPECT_EQ(3, m_List.GetCount()) << reason;
        EXPECT_EQ(5, m_List.FindByHandle(0)->m_lZonePropertyScratch) << reason;
    }
    EXPECT_EQ(1, m_List.SuspendDevices(-1));
}

TEST_F(DeviceListDriverTest, TheFeatureSeesTheExternalMouseAndLeavesDevicesWithoutAnInternalPortOn)
{
    CDisableIntPDIfExtPnpPDPresent feature;
    feature.SetFeature(0x33);
    EXPECT_TRUE(feature.IsExternalDevicePresent(Api()));
    // One touchpad, and the driver reports no external device of its own.
    EXPECT_FALSE(CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(Api()));
    feature.SetFeature(0x03);
    EXPECT_FALSE(feature.IsExternalDevicePresent(Api()));
    // The hosted devices sit on no port: none of them is internal, none is switched off.
    feature.SetFeature(0x33);
    feature.Apply(Api());
    for (int handle : {0, 1, 2})
    {
        EXPECT_EQ(0, Read(handle, 0x10000103)) << handle;
        EXPECT_EQ(0, Read(handle, CDisableIntPDIfExtPnpPDPresent::kDisabledItem)) << handle;
    }
}

TEST_F(DeviceListDriverTest, TheHostedTouchpadsSlidersAreConfiguredFromTheDriverAndTheUsersSettings)
{
    // The user's settings for the touchpad by the key name the driver gives it: a ring with its
    // centre and a custom zone.
    ASSERT_TRUE(m_List.Create(Api()));
    ASSERT_NE(nullptr, m_List.FindByHandle(0));
    const std::string keyName = m_List.FindByHandle(0)->m_KeyName;
    m_List.Clear();
    // The hosted touchpad reports no key name: its user level is the configuration root itself.
    const std::wstring device = keyName.empty() ? L"" : L"\\" + std::wstring(keyName.begin(), keyName.end());
    const std::wstring zone = std::wstring(CManagedPointingDevice::kZoneConfigKey) + device + L"\\Vertical Scrolling";
    SetValue(HKEY_CURRENT_USER, zone, L"UserZoneFlags", 0x1D);
    SetValue(HKEY_CURRENT_USER, zone, L"VortanCenterX", 3000);
    SetValue(HKEY_CURRENT_USER, zone, L"PositiveCustomZoneID", 7);

    ASSERT_TRUE(m_List.Create(Api()));
    CManagedPointingDevice* touchPad = m_List.FindByHandle(0);
    ASSERT_NE(nullptr, touchPad);
    auto* slider = dynamic_cast<CSliderZone*>(touchPad->FindZone(L"Vertical Scrolling"));
    ASSERT_NE(nullptr, slider);
    // The hosted sensor reports no resolution: the detector keeps the step it starts with.
    const int units = Read(0, CManagedPointingDevice::kUnitsPerInchXProperty);
    ASSERT_GE(units, 0);
    EXPECT_EQ(units ? std::max(2, static_cast<int>(std::lround(6477.0 / units))) : 3, slider->GetMinimumStep());
    EXPECT_EQ(1, slider->IsStandardResolution());
    EXPECT_EQ(static_cast<uint32_t>(CVortanDispatcher::kRing), slider->GetDetectorShape());
    EXPECT_EQ(3000, slider->GetDetectorCentreX());
    int32_t id = -1;
    EXPECT_EQ(1, slider->GetCustomZoneProperty(1, &id));
    EXPECT_EQ(7, id);
}
