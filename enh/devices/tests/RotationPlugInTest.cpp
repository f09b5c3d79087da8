// A display rotation swaps the two main buttons' plug-ins through the plug-in library attached in
// this process, with the engine's bound table: both bindings and both action items change places.
#include "EngineDouble.h"
#include "ExportsFixture.h"
#include "ManagedPointingDevice.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <memory>

class RotationPlugInTest : public ExportsFixture
{
};

TEST_F(RotationPlugInTest, TheButtonsPlugInsAndActionsSwapAtTheAnglesFlagAndBack)
{
    LoadHive(CatalogueAction("Zoom", 1, 0xFFFFFFFF) + CatalogueAction("Pan", 1, 0xFFFFFFFF));
    Attach();
    UseTable(0);
    // Reads the catalogue.
    ASSERT_EQ(2, GetNumPlugIns());
    const int zoom = GetPlugInHandle("Zoom", 1);
    const int pan = GetPlugInHandle("Pan", 1);
    ASSERT_GE(zoom, 0);
    ASSERT_GE(pan, 0);
    ASSERT_NE(zoom, pan);
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, static_cast<uint32_t>(zoom)));
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_RightButton, static_cast<uint32_t>(pan)));

    CEngineDouble engine;
    ASSERT_EQ(1, engine.GetRavlinAPI().Init());
    engine.m_ulAutoRotation = 0x20;
    CScriptedDevice* scripted = CScriptedDevice::Create();
    scripted->m_Values = {{CManagedPointingDevice::kHandleProperty, 0},
                          {CManagedPointingDevice::kTypeProperty, 2},
                          {CManagedPointingDevice::kLeftButtonActionItem, 1},
                          {CManagedPointingDevice::kRightButtonActionItem, 2}};
    std::unique_ptr<CManagedPointingDevice> device(new CManagedPointingDevice(scripted));

    device->OnDisplayRotation(90, false, true);
    EXPECT_EQ(pan, GetActivePlugIn(0, TP_ZoneID_LeftButton));
    EXPECT_EQ(zoom, GetActivePlugIn(0, TP_ZoneID_RightButton));
    EXPECT_EQ(2, device->GetProperty(CManagedPointingDevice::kLeftButtonActionItem));
    EXPECT_EQ(1, device->GetProperty(CManagedPointingDevice::kRightButtonActionItem));

    device->OnDisplayRotation(0, false, true);
    EXPECT_EQ(zoom, GetActivePlugIn(0, TP_ZoneID_LeftButton));
    EXPECT_EQ(pan, GetActivePlugIn(0, TP_ZoneID_RightButton));
    EXPECT_EQ(1, device->GetProperty(CManagedPointingDevice::kLeftButtonActionItem));

    // The plug-in zones re-initialise instead; the buttons stay.
    engine.m_ulAutoRotation = 0x120;
    device->OnDisplayRotation(90, false, true);
    EXPECT_EQ(zoom, GetActivePlugIn(0, TP_ZoneID_LeftButton));
    EXPECT_EQ(1, device->GetProperty(CManagedPointingDevice::kLeftButtonActionItem));
    device.reset();
    engine.GetRavlinAPI().ReleaseLibrary();
}
