// The OEM modules and the engine's OEM start-up: the actions the engine takes through its lookup and
// hands to the plug-in action.
#include "OrvaneModules.h"
#include "PluginAction.h"
#include "RavlinEnh.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// An engine whose plug-in action is set as the start-up sets it, and whose lookup can be made to
// miss a type.
class CTestEngine : public CRavlinEnh
{
public:
    CTestEngine() { m_pPluginAction = dynamic_cast<CPluginAction*>(GetAction(CPluginAction::kType)); }

    CAction* GetAction(uint32_t type) override
    {
        return m_Missing.count(type) ? nullptr : CRavlinEnh::GetAction(type);
    }

    std::set<uint32_t> m_Missing;
};

// An action of the zoom module's type that is not the module.
class CImpostor : public CAction
{
public:
    CImpostor() : CAction(COrvaneZoom::kType) {}
};
}  // namespace

TEST(OrvaneModulesTest, TheModulesDoNothingAndAnswerNeutrally)
{
    COrvaneZoom zoom(512, 384);
    EXPECT_EQ(&zoom, COrvaneZoom::g_theApp);
    EXPECT_EQ(5u, zoom.GetType());
    EXPECT_EQ(0, zoom.SetActive(0));
    EXPECT_EQ(0, zoom.SetActive(1));
    EXPECT_EQ(nullptr, zoom.m_hWindow);
    COrvaneScrolling scrolling;
    EXPECT_EQ(&scrolling, COrvaneScrolling::g_theApp);
    EXPECT_EQ(6u, scrolling.GetType());
    EXPECT_EQ(0, GetOemStickMode(&zoom, 0));
    EXPECT_EQ(0, GetOemStickMode(nullptr, 1));
}

TEST(OrvaneModulesTest, TheEngineTakesTheModulesThroughItsLookupAndHandsThemToThePlugInAction)
{
    CTestEngine engine;
    CAction* zoom = engine.GetAction(COrvaneZoom::kType);
    ASSERT_NE(nullptr, zoom);
    EXPECT_EQ(zoom, engine.GetAction(COrvaneZoom::kType));
    EXPECT_EQ(nullptr, engine.GetAction(42));
    EXPECT_EQ(nullptr, engine.GetAction(8));

    ASSERT_EQ(1, engine.InitOrvaneModules());
    ASSERT_NE(nullptr, COrvaneVisual::Visual);
    CPluginAction* plugIn = engine.GetPluginAction();
    EXPECT_EQ(zoom, plugIn->GetOrvaneZoom());
    EXPECT_EQ(engine.GetAction(COrvaneScrolling::kType), plugIn->GetOrvaneScrolling());
    // Handed over busy, inactive and hidden.
    EXPECT_EQ(1, plugIn->GetOrvaneZoom()->m_lBusy);
    // One action of each type: the plug-in action, the two modules.
    EXPECT_EQ(3, engine.GetActionList().GetCount());
}

TEST(OrvaneModulesTest, AMissingActionOrARefusedHandOverFailsTheStartUp)
{
    for (uint32_t missing : {COrvaneZoom::kType, COrvaneScrolling::kType})
    {
        CTestEngine engine;
        engine.m_Missing.insert(missing);
        EXPECT_EQ(0, engine.InitOrvaneModules()) << missing;
    }
    // Another action holds the zoom module's type: the plug-in action gets no module.
    CTestEngine engine;
    engine.GetActionList().AddHead(new CImpostor);
    EXPECT_EQ(0, engine.InitOrvaneModules());
    EXPECT_EQ(nullptr, engine.GetPluginAction()->GetOrvaneZoom());
    // Without a plug-in action nothing can be handed over.
    CRavlinEnh bare;
    EXPECT_EQ(0, bare.InitOrvaneModules());
}
