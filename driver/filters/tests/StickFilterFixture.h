// The stick and control-bar filters as the device's own filter on a recording device of the filter
// fixture, with a test port that records the device state sent, and a palm detector whose verdicts
// a test can script.
#pragma once

#include "FilterFixture.h"

#include "../../ports/tests/TestPort.h"

// A palm detector whose motion, tap and near-key-press verdicts the test sets.
class CScriptedPalmDetect : public CPalmDetect
{
public:
    int IsMotionViolation() override { return m_bMotion; }
    int IsTapViolation() override { return m_bTap; }
    int IsNearAKeypressViolation(uint32_t time, int kind) override
    {
        m_ulNearKeyTime = time;
        m_iNearKeyKind = kind;
        return m_bNearKey;
    }

    int m_bMotion = 0;
    int m_bTap = 0;
    int m_bNearKey = 0;
    uint32_t m_ulNearKeyTime = 0;
    int m_iNearKeyKind = -1;
};

// Opens a filter's palm detector to the test: ScriptPalm puts a scripted one in its place.
template <class TFilter> class CPalmScriptable : public TFilter
{
public:
    using TFilter::TFilter;
    CScriptedPalmDetect& ScriptPalm()
    {
        delete this->m_pPalmDetect;
        CScriptedPalmDetect* palm = new CScriptedPalmDetect;
        this->m_pPalmDetect = palm;
        palm->Init(this->m_pDriver, this);
        return *palm;
    }
};

class StickFilterTest : public FilterTest
{
protected:
    void TearDown() override
    {
        // The switcher is shared by every device of the process.
        CPDWMSwitcher& switcher = m_pDriver->GetPDWMSwitcher();
        switcher.RemoveNubletButtons(0xFFFFFFFF);
        switcher.ReInitParameters();
        switcher.SetEnabled(0);
        FilterTest::TearDown();
    }

    // A device of the type whose own filter the maker makes, on a test port.
    CRecordingDevice& AddFilteredDevice(EDeviceType type, CPDFilter* (*maker)(CTPDriver*, CPointingDevice*),
                                        const std::string& configKey)
    {
        SDeviceSetup setup;
        setup.type = type;
        setup.configKey = configKey;
        setup.makeFilter = maker;
        CRecordingDevice* device = AddDevice(setup);
        m_pPort = new CTestPort(m_pDriver, device);
        device->TakePort(m_pPort);
        return *device;
    }

    int DeviceStatesSent() const { return m_pPort->CountCalls("OnSendDeviceState"); }

    CTestPort* m_pPort = nullptr;
};
