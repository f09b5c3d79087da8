// The touchpad filter's driver API items through the real request dispatcher of the driver object,
// on a pointing device whose filter is the touchpad filter: access words and range checks, missing
// values, default and current reads, the special items with two connections, and the device and
// axis items with the words that describe the pad. Hive files live in the test's root.
#include "TPPipelineFixture.h"

namespace
{
const std::string kSoftware = "Software\\Qelvaro\\Ravlin";
const std::string kDriverKey = kSoftware + "\\TouchPad";

constexpr uint32_t kFirst = 1;
constexpr uint32_t kSecond = 2;

constexpr uint32_t Word(uint32_t access) { return access | 4u << 16; }

// A few settings items.
constexpr uint32_t kRimdriftSpeed = 0x100012F;
constexpr uint32_t kCursorSpeed = 0x1000131;
constexpr uint32_t kTappingSpeed = 0x100013B;
constexpr uint32_t kTopRightCornerAction = 0x1000215;
// Special items.
constexpr uint32_t kGainOverride = 0x1000249;
constexpr uint32_t kXGainScale = 0x100024A;
constexpr uint32_t kYGainScale = 0x100024B;
constexpr uint32_t kMapping = 0x100025D;
constexpr uint32_t kCorner1 = 0x100025E;
constexpr uint32_t kCorner2 = 0x100025F;
constexpr uint32_t kBounce = 0x10002A6;
constexpr uint32_t kCornerToggles = 0x1000383;
// Device and axis items.
constexpr uint32_t kModelWord = 0x10000CA;
constexpr uint32_t kKindWord = 0x10000CE;
constexpr uint32_t kProductIndex = 0x10000D9;
constexpr uint32_t kXScaledLow = 0x10001F4;
constexpr uint32_t kXCountsPerInch = 0x10001F8;
constexpr uint32_t kYCountsPerInch = 0x10001F9;
constexpr uint32_t kXReportedLow = 0x1000203;
constexpr uint32_t kYReportedHigh = 0x1000206;
constexpr uint32_t kXDotsPerInch = 0x1000247;

constexpr uint32_t Corner(uint32_t x, uint32_t y) { return x << 16 | y; }
}  // namespace

class TPFilterItemsTest : public TPPipelineTest
{
protected:
    void SetUp() override
    {
        TPPipelineTest::SetUp();
        MakePipeline();
    }

    CPipelineFilter& F() { return *m_pPipeline; }
    CPipelineDevice& D() { return *m_pDevice; }

    // One request on the touchpad: the device selection, the items, a 0 word, the slot and the
    // values. The first output word answers the selection.
    uint32_t Request(uint32_t code, const std::vector<uint32_t>& items, const std::vector<uint32_t>& values = {},
                     uint32_t connection = kFirst, size_t outWords = 8)
    {
        std::vector<uint32_t> input{ITEM_SELECT_DEVICE};
        input.insert(input.end(), items.begin(), items.end());
        input.push_back(0);
        input.push_back(static_cast<uint32_t>(m_pDriver->GetDeviceHandle(m_pDevice)));
        input.insert(input.end(), values.begin(), values.end());
        m_Output.assign(outWords, 0xCDCDCDCD);
        return m_pDriver->OnApiRequest(connection, code, input.data(), static_cast<uint32_t>(input.size() * 4),
                                       outWords ? m_Output.data() : nullptr, static_cast<uint32_t>(outWords * 4));
    }
    uint32_t Set(const std::vector<uint32_t>& items, const std::vector<uint32_t>& values, uint32_t connection = kFirst)
    {
        return Request(API_REQUEST_SET, items, values, connection, 0);
    }
    // The value of one item, or the status word of the failed request.
    uint32_t Get(uint32_t item, _EDefaultState state = eCurrentState)
    {
        const uint32_t status = Request(state == eDefaultState ? API_REQUEST_GET_DEFAULTS : API_REQUEST_GET, {item});
        return status == API_SUCCESS ? m_Output[1] : status;
    }
    // The attribute word of one item offered with the values, or the status word of the query.
    uint32_t Attribute(uint32_t item, const std::vector<uint32_t>& values = {})
    {
        const uint32_t status = Request(API_REQUEST_ATTRIBUTES, {item}, values);
        return status == API_SUCCESS ? m_Output[1] : status;
    }
};

// ---- Access words and ranges ----

TEST_F(TPFilterItemsTest, RangesMarkAValueOutsideWithTheOutOfRangeBit)
{
    struct SCase
    {
        const char* name;
        uint32_t item;
        std::vector<uint32_t> inside;
        std::vector<uint32_t> outside;
    };
    const SCase cases[] = {
        {"RimdriftSpeed", kRimdriftSpeed, {40, 400}, {39, 401}},
        {"CursorSpeed", kCursorSpeed, {16, 2560}, {15, 2561}},
        {"TappingSpeed", kTappingSpeed, {100, 450}, {99, 451}},
        {"PointerMotionSpeed", 0x100029C, {64, 1024}, {63, 1025}},
        {"MomentumMotionFriction", 0x10002A5, {0, 100}, {101}},
        {"TouchThreshold", 0x1000200, {0, 255}, {256}},
        {"BtnSensitivity", 0x1000236, {255}, {256}},
        {"palm level", ITEM_PALM_REJECT_THRESHOLD, {0, 7}, {8}},
        {"RotationAngle", ITEM_ROTATION_ANGLE, {0, 359}, {360}},
        {"Gestures", 0x100012C, {1023}, {1024}},
        {"SecGestures", 0x100012D, {3}, {4}},
        {"Rimdrift", 0x100012E, {31}, {32}},
        {"CursorMotion", 0x1000130, {7}, {8}},
        {"ReportRate", ITEM_REPORT_RATE, {0, 1}, {2}},
        {"ModKeyCursorSpeed: only bits 7 to 28", 0x100015E, {0x7F, 0xE0000000}, {0x80, 0x10000000}},
        {"ModKeyCursorConstrainXY", 0x100015F, {0x7F}, {0x100}},
        {"an item without a range", 0x1000212, {0xFFFFFFFF}, {}},
        {"MotionRotationAngle has none", ITEM_MOTION_ROTATION_ANGLE, {720}, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (uint32_t value : c.inside)
            EXPECT_EQ(Word(7), Attribute(c.item, {value})) << value;
        for (uint32_t value : c.outside)
        {
            EXPECT_EQ(Word(0x8007), Attribute(c.item, {value})) << value;
            EXPECT_EQ(API_E_OUT_OF_RANGE, Set({c.item}, {value})) << value;
        }
    }
}

TEST_F(TPFilterItemsTest, AValueOutOfRangeInAMultiItemSetAppliesNothing)
{
    ASSERT_EQ(API_SUCCESS, Set({kRimdriftSpeed, kCursorSpeed, kTopRightCornerAction}, {100, 200, 3}));
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set({kRimdriftSpeed, kTappingSpeed, kTopRightCornerAction}, {300, 451, 9}));
    EXPECT_EQ(100u, Get(kRimdriftSpeed));
    EXPECT_EQ(250u, Get(kTappingSpeed));
    EXPECT_EQ(3u, Get(kTopRightCornerAction));
    // A read-only item among them is refused first as well.
    EXPECT_EQ(API_E_NOT_WRITABLE, Set({kRimdriftSpeed, kXScaledLow}, {300, 5}));
    EXPECT_EQ(100u, Get(kRimdriftSpeed));
}

TEST_F(TPFilterItemsTest, AccessWordsOfTheItems)
{
    struct SCase
    {
        const char* name;
        uint32_t item;
        uint32_t word;
    };
    const SCase cases[] = {
        {"a touchpad setting", kTopRightCornerAction, Word(7)},
        {"the palm level", ITEM_PALM_REJECT_THRESHOLD, Word(7)},
        {"the palm reject-always flag", ITEM_PALM_REJECT_ALWAYS, Word(7)},
        {"the rotation angle", ITEM_ROTATION_ANGLE, Word(7)},
        {"the motion rotation", ITEM_MOTION_ROTATION_ANGLE, Word(7)},
        {"gain override", kGainOverride, Word(6)},
        {"X gain", kXGainScale, Word(6)},
        {"Y gain", kYGainScale, Word(6)},
        {"mapping claim", kMapping, Word(7)},
        {"first corner", kCorner1, Word(6)},
        {"second corner", kCorner2, Word(6)},
        {"momentum bounce", kBounce, Word(6)},
        {"touch-down sequence", ITEM_TOUCH_DOWN_SEQUENCE, Word(5)},
        {"double-tap window", ITEM_DOUBLE_TAP_WINDOW, Word(7)},
        {"model word", kModelWord, Word(5)},
        {"capability word", ITEM_CAPABILITIES, Word(5)},
        {"an axis item", kXScaledLow, Word(5)},
        {"a writable axis item", kXReportedLow, Word(7)},
        {"a resolution", kXCountsPerInch, Word(7)},
        {"the tap verdict of the base filter", ITEM_TAP_VIOLATION, Word(5)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.word, Attribute(c.item, {5}));
    }
    // The corner toggle test takes no value: the one offered goes to the next item.
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_ATTRIBUTES, {kCornerToggles, kRimdriftSpeed}, {39}));
    EXPECT_EQ(Word(5), m_Output[1]);
    EXPECT_EQ(Word(0x8007), m_Output[2]);

    // A set of a read-only item is refused by its access word.
    EXPECT_EQ(API_E_NOT_WRITABLE, Set({ITEM_TOUCH_DOWN_SEQUENCE}, {1}));
    EXPECT_EQ(API_E_NOT_WRITABLE, Set({ITEM_CAPABILITIES}, {1}));
    // A write-only item cannot be read.
    EXPECT_EQ(API_E_NOT_READABLE, Request(API_REQUEST_GET, {kGainOverride}, {1}));
}

TEST_F(TPFilterItemsTest, ASettingTheMachineMakesNotConfigurableReportsItsClassAsItStands)
{
    for (const char* name : {"PalmRT", "PalmRejectAlways", "MotionRotationAngle", "TopRightCornerAction"})
        AddMachineDWORD(kSoftware + "\\Configurable", name, 0);
    ReloadHives();
    ASSERT_EQ(API_SUCCESS, F().APILoadState(eCurrentState));
    // The class follows the last user read of the setting; the palm detector's come with its own
    // load, read here as the items read them.
    F().GetParameter(ITEM_PALM_REJECT_THRESHOLD, eCurrentState);
    F().GetParameter(ITEM_PALM_REJECT_ALWAYS, eCurrentState);
    for (uint32_t item : {ITEM_PALM_REJECT_THRESHOLD, ITEM_PALM_REJECT_ALWAYS, ITEM_MOTION_ROTATION_ANGLE, kTopRightCornerAction})
    {
        SCOPED_TRACE(testing::Message() << std::hex << item);
        EXPECT_EQ(Word(5), Attribute(item, {5}));
        EXPECT_EQ(API_E_NOT_WRITABLE, Set({item}, {5}));
    }
    // The base filter reads the rotation as a driver value: it stays writable.
    EXPECT_EQ(Word(7), Attribute(ITEM_ROTATION_ANGLE, {1}));
    EXPECT_EQ(Word(7), Attribute(kCursorSpeed, {64}));
}

TEST_F(TPFilterItemsTest, TheReportRateLockTakesTheWritableBit)
{
    D().m_bReportRateLocked = 1;
    EXPECT_EQ(Word(5), Attribute(ITEM_REPORT_RATE, {1}));
    EXPECT_EQ(API_E_NOT_WRITABLE, Set({ITEM_REPORT_RATE}, {1}));
    EXPECT_EQ(0u, Get(ITEM_REPORT_RATE));
    D().m_bReportRateLocked = 0;
    EXPECT_EQ(Word(7), Attribute(ITEM_REPORT_RATE, {1}));
}

TEST_F(TPFilterItemsTest, MissingValues)
{
    // A set needs the value of every item.
    for (uint32_t item : {kRimdriftSpeed, kTopRightCornerAction, kModelWord, kXReportedLow, kMapping, kCorner1,
                          ITEM_DOUBLE_TAP_WINDOW, kGainOverride, kBounce})
    {
        SCOPED_TRACE(testing::Message() << std::hex << item);
        EXPECT_EQ(API_E_MISSING_VALUE, Set({item}, {}));
    }
    // The gain and bounce items need it whatever the request; the others only in a set.
    for (uint32_t item : {kGainOverride, kXGainScale, kYGainScale, kBounce})
    {
        SCOPED_TRACE(testing::Message() << std::hex << item);
        EXPECT_EQ(API_E_MISSING_VALUE, Attribute(item));
    }
    EXPECT_EQ(Word(7), Attribute(kRimdriftSpeed));
    EXPECT_EQ(Word(7), Attribute(kMapping));
    EXPECT_EQ(Word(5), Attribute(kModelWord));
}

// ---- Reads ----

TEST_F(TPFilterItemsTest, ADefaultReadAnswersTheRegistryDefaultAndDeviceItemsTheCurrentValue)
{
    AddMachineDWORD(kDriverKey, "RimdriftSpeed", 111);
    ReloadHives();
    ASSERT_EQ(API_SUCCESS, Set({kRimdriftSpeed, ITEM_ROTATION_ANGLE, 0x100029C}, {300, 90, 100}));
    EXPECT_EQ(300u, Get(kRimdriftSpeed));
    EXPECT_EQ(111u, Get(kRimdriftSpeed, eDefaultState));
    // The rotation angle has no default here.
    EXPECT_EQ(90u, Get(ITEM_ROTATION_ANGLE));
    EXPECT_EQ(0u, Get(ITEM_ROTATION_ANGLE, eDefaultState));
    // "PointerMotionSpeed" reads back as kept, its default as the setting gives it.
    EXPECT_EQ(96u, Get(0x100029C));
    EXPECT_EQ(F().GetTPParameter(CTPFilter::eTPPointerMotionSpeed).GetDefault(), Get(0x100029C, eDefaultState));

    F().m_XAxis.CountsPerMeter = 94000;
    for (_EDefaultState state : {eCurrentState, eDefaultState})
    {
        EXPECT_EQ(2388u, Get(kXCountsPerInch, state));
        EXPECT_EQ(F().m_XAxis.ScaledLow, Get(kXScaledLow, state));
    }
    // The touch-down sequence and the mapping mode answer their state in any read.
    F().m_ulTouchDownSeq = 77;
    EXPECT_EQ(77u, Get(ITEM_TOUCH_DOWN_SEQUENCE));
    EXPECT_EQ(0u, Get(kMapping, eDefaultState));
    // The palm detector's tap verdict only for the current state: right after the start every key
    // test finds a key press nearby.
    EXPECT_EQ(1u, Get(ITEM_TAP_VIOLATION));
    EXPECT_EQ(0u, Get(ITEM_TAP_VIOLATION, eDefaultState));
}

TEST_F(TPFilterItemsTest, TheCornerToggleTestLooksForTheToggleActionInAnyCorner)
{
    EXPECT_EQ(0u, Get(kCornerToggles));
    for (uint32_t action : {0x1000212u, 0x1000215u, 0x1000218u, 0x100021Bu})
    {
        SCOPED_TRACE(testing::Message() << std::hex << action);
        ASSERT_EQ(API_SUCCESS, Set({action}, {32}));
        EXPECT_EQ(1u, Get(kCornerToggles));
        ASSERT_EQ(API_SUCCESS, Set({action}, {31}));
        EXPECT_EQ(0u, Get(kCornerToggles));
    }
}

// ---- Special items ----

TEST_F(TPFilterItemsTest, TheGainOverrideScalesOnlyWhileItIsOn)
{
    ASSERT_EQ(API_SUCCESS, Set({kGainOverride, kXGainScale, kYGainScale}, {5, 1024, 768}));
    EXPECT_EQ(1u, F().m_bGainOverride);
    EXPECT_EQ(8192u, F().m_ulXGainScale);
    EXPECT_EQ(8192u, F().m_ulYGainScale);
    ASSERT_EQ(API_SUCCESS, Set({kXGainScale, kYGainScale}, {512, 1000}));
    EXPECT_EQ(4096u, F().m_ulXGainScale);
    EXPECT_EQ(10666u, F().m_ulYGainScale);

    // Off: the scales keep their values, and the values offered stay with their items.
    ASSERT_EQ(API_SUCCESS, Set({kGainOverride}, {0}));
    EXPECT_EQ(0u, F().m_bGainOverride);
    EXPECT_EQ(API_SUCCESS, Set({kXGainScale, kRimdriftSpeed, kYGainScale}, {2048, 123, 2048}));
    EXPECT_EQ(4096u, F().m_ulXGainScale);
    EXPECT_EQ(10666u, F().m_ulYGainScale);
    EXPECT_EQ(123u, Get(kRimdriftSpeed));
}

TEST_F(TPFilterItemsTest, TheAbsoluteMappingBelongsToTheConnectionThatClaimedIt)
{
    ASSERT_EQ(API_SUCCESS, Set({kCorner1, kCorner2}, {Corner(100, 200), Corner(900, 700)}));
    EXPECT_EQ(100u, F().m_ulMappingX1);
    EXPECT_EQ(200u, F().m_ulMappingY1);
    EXPECT_EQ(900u, F().m_ulMappingX2);
    EXPECT_EQ(700u, F().m_ulMappingY2);
    // Releasing a mapping nobody holds is refused.
    EXPECT_EQ(API_E_HELD_BY_OTHER, Set({kMapping}, {0}));

    ASSERT_EQ(API_SUCCESS, Set({kMapping}, {5}));
    EXPECT_EQ(1u, Get(kMapping));
    EXPECT_EQ(kFirst, F().m_ulAbsoluteModeOwner);

    // The other connection changes nothing of it, and nothing else of its request.
    EXPECT_EQ(API_E_HELD_BY_OTHER, Set({kMapping}, {2}, kSecond));
    EXPECT_EQ(API_E_HELD_BY_OTHER, Set({kMapping}, {0}, kSecond));
    EXPECT_EQ(API_E_HELD_BY_OTHER, Set({kRimdriftSpeed, kCorner1}, {55, Corner(1, 2)}, kSecond));
    EXPECT_EQ(160u, Get(kRimdriftSpeed));
    EXPECT_EQ(100u, F().m_ulMappingX1);
    EXPECT_EQ(1u, F().m_ulAbsoluteMode);
    EXPECT_EQ(kFirst, F().m_ulAbsoluteModeOwner);

    // The owner's claim with an empty rectangle gives it up.
    ASSERT_EQ(API_SUCCESS, Set({kCorner1}, {Corner(900, 200)}));
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set({kMapping}, {3}));
    EXPECT_EQ(0u, F().m_ulAbsoluteMode);
    EXPECT_EQ(0u, F().m_ulAbsoluteModeOwner);
    ASSERT_EQ(API_SUCCESS, Set({kCorner1}, {Corner(100, 700)}));
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set({kMapping}, {3}, kSecond));

    // Now the second connection may claim it; the owner's release ends it.
    ASSERT_EQ(API_SUCCESS, Set({kCorner1, kMapping}, {Corner(100, 200), 3}, kSecond));
    EXPECT_EQ(3u, Get(kMapping));
    ASSERT_EQ(API_SUCCESS, Set({kMapping}, {0}, kSecond));
    EXPECT_EQ(0u, Get(kMapping));
    EXPECT_EQ(0u, F().m_ulAbsoluteModeOwner);
}

TEST_F(TPFilterItemsTest, TheOwnersCloseReleasesTheMappingAndNotifiesTheClients)
{
    ASSERT_EQ(API_SUCCESS, Set({kCorner1, kCorner2, kMapping}, {Corner(100, 200), Corner(900, 700), 1}, kSecond));
    m_pPipelineDriver->Notifications().clear();
    m_pDriver->OnApiClose(kFirst);
    EXPECT_EQ(1u, F().m_ulAbsoluteMode);
    EXPECT_TRUE(m_pPipelineDriver->Notifications().empty());
    m_pDriver->OnApiClose(kSecond);
    EXPECT_EQ(0u, F().m_ulAbsoluteMode);
    EXPECT_EQ(0u, F().m_ulAbsoluteModeOwner);
    EXPECT_EQ(std::vector<uint32_t>{32}, m_pPipelineDriver->Notifications());
}

TEST_F(TPFilterItemsTest, DoubleTapWindowAndMomentumBounce)
{
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DOUBLE_TAP_WINDOW}, {250}));
    EXPECT_EQ(250u, F().m_ulDoubleTapWindow);
    ASSERT_EQ(API_SUCCESS, Set({ITEM_DOUBLE_TAP_WINDOW}, {0}));
    EXPECT_EQ(500u, F().m_ulDoubleTapWindow);

    // Without momentum a bounce does nothing, whatever its value, and the next item keeps its own.
    ASSERT_FALSE(F().IsMomentumActive());
    EXPECT_EQ(API_SUCCESS, Set({kBounce, kRimdriftSpeed}, {40, 77}));
    EXPECT_EQ(77u, Get(kRimdriftSpeed));
}

// ---- Device and axis items ----

TEST_F(TPFilterItemsTest, TheModelWordPlacesEachFieldOfTheIdentification)
{
    struct SCase
    {
        const char* name;
        void (*set)(CPointingDevice&);
        uint32_t word;
    };
    const SCase cases[] = {
        {"nothing", [](CPointingDevice&) {}, 0},
        {"sensor field, the extension bits cut", [](CPointingDevice& d) { d.m_ulSensorType = 0xEA; }, 0x2A},
        {"portrait", [](CPointingDevice& d) { d.m_ulPortrait = 1; }, 0x40},
        {"rotated", [](CPointingDevice& d) { d.m_ulRotated = 1; }, 0x80},
        {"firmware bits 3..0", [](CPointingDevice& d) { d.m_ulFirmwareRevision = 0x0801003B; }, 0xB << 9},
        {"ASIC code", [](CPointingDevice& d) { d.m_ucASICCode = 5; }, 5 << 13},
        {"geometry code", [](CPointingDevice& d) { d.m_ucGeometryCode = 9; }, 9 << 16},
        {"the lock flag", [](CPointingDevice& d) { d.m_ulModelFlagBit4 = 1; }, 1 << 20},
        {"model bit 5", [](CPointingDevice& d) { d.m_ulModelFlagBit5 = 1; }, 1 << 21},
        {"model bit 6", [](CPointingDevice& d) { d.m_ulPenFlag = 1; }, 1 << 22},
        {"model bit 7", [](CPointingDevice& d) { d.m_ulNewAbsoluteFormat = 1; }, 1 << 23},
        {"model code", [](CPointingDevice& d) { d.m_ucModelCode = 0xC; }, 0xCu << 24},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePipeline([&](CPipelineDevice& d) {
            d.m_ulSensorType = 0;
            d.m_ulFirmwareRevision = 0;
            c.set(d);
        });
        EXPECT_EQ(c.word, Get(kModelWord));
    }
}

TEST_F(TPFilterItemsTest, DeviceItems)
{
    struct SCase
    {
        const char* name;
        uint32_t item;
        void (*set)(CPointingDevice&);
        uint32_t value;
    };
    const SCase cases[] = {
        {"kind 1", kKindWord, [](CPointingDevice& d) { d.m_ulSensorGeometryClass = 1; }, 0x101},
        {"kind 2", kKindWord, [](CPointingDevice& d) { d.m_ulSensorGeometryClass = 2; }, 0x102},
        {"kind 3", kKindWord, [](CPointingDevice& d) { d.m_ulSensorGeometryClass = 3; }, 0x102},
        {"kind 5", kKindWord, [](CPointingDevice& d) { d.m_ulSensorGeometryClass = 5; }, 0x109},
        {"kind 6, portrait, model bit 6", kKindWord,
         [](CPointingDevice& d) {
             d.m_ulSensorGeometryClass = 6;
             d.m_ulPortrait = 1;
             d.m_ulPenFlag = 1;
         },
         0x10114},
        {"kind 0", kKindWord, [](CPointingDevice& d) { d.m_ulSensorGeometryClass = 0; }, API_E_FAILED},
        {"kind 4", kKindWord, [](CPointingDevice& d) { d.m_ulSensorGeometryClass = 4; }, API_E_FAILED},
        {"kind 7", kKindWord, [](CPointingDevice& d) { d.m_ulSensorGeometryClass = 7; }, API_E_FAILED},
        {"firmware version", 0x10000CB, [](CPointingDevice& d) { d.m_ulFirmwareRevision = 0x08010E05; }, 0x08010E05},
        {"ASIC type", 0x10000CF, [](CPointingDevice& d) { d.m_eASICType = eASICFamily7; }, 7},
        {"sensor field", 0x10000D0, [](CPointingDevice& d) { d.m_ulSensorType = 0xC5; }, 5},
        {"lock flag", 0x10000D4, [](CPointingDevice& d) { d.m_ulModelFlagBit4 = 1; }, 1},
        {"serial prefix", 0x10000D7, [](CPointingDevice& d) { d.m_ulSerialNumberPrefix = 0xABC; }, 0xABC},
        {"serial number", 0x10000D8, [](CPointingDevice& d) { d.m_ulSerialNumber = 0x123456; }, 0x123456},
        {"RMI4 bits 0..2", 0x10000FD, [](CPointingDevice& d) { d.m_ulRMI4Capabilities = 0xFF; }, 7},
        {"full-scale Z", 0x10001FE, [](CPointingDevice& d) { d.m_ulHalfZ = 0; }, 255},
        {"half-scale Z", 0x10001FE, [](CPointingDevice& d) { d.m_ulHalfZ = 1; }, 127},
        {"device word 0x100024D", 0x100024D, [](CPointingDevice& d) { d.m_ulReserved[0] = 11; }, 11},
        {"device word 0x1000296", 0x1000296, [](CPointingDevice& d) { d.m_ulReserved[1] = 12; }, 12},
        {"device word 0x1000297", 0x1000297, [](CPointingDevice& d) { d.m_ulReserved[2] = 14; }, 14},
        {"device word 0x10002B2", 0x10002B2, [](CPointingDevice& d) { d.m_ulReserved[3] = 0x2A; }, 0x2A},
        {"not a finger filter", 0x10002AE, [](CPointingDevice&) {}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePipeline([&](CPipelineDevice& d) { c.set(d); });
        EXPECT_EQ(c.value, Get(c.item));
        EXPECT_EQ(c.value, Get(c.item, eDefaultState));
    }
    // A kind outside the table puts nothing: the request fails as a whole.
    MakePipeline([](CPipelineDevice& d) { d.m_ulSensorGeometryClass = 4; });
    EXPECT_EQ(API_E_FAILED, Request(API_REQUEST_GET, {kRimdriftSpeed, kKindWord}));

    F().m_bFingerFilter = 1;
    EXPECT_EQ(1u, Get(0x10002AE));
}

TEST_F(TPFilterItemsTest, TheProductIndexComesFromExtendedCapabilitiesOneOnATouchpad)
{
    struct SCase
    {
        EDeviceType type;
        uint32_t extCaps1;
        uint32_t value;
        uint32_t index;
    };
    const SCase cases[] = {
        {edtTouchPad, 0x0E, 14, 14},
        {edtTouchPad, 0x12, 0, 0},
        {edtTouchPad, 0x300, 0, 0},
        {edtNublet, 0x0E, 0, 9},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << std::hex << c.extCaps1);
        D().m_eDeviceType = c.type;
        D().m_ulExtCapabilities1 = c.extCaps1;
        D().m_ulProductIndex = 9;
        EXPECT_EQ(c.value, Get(kProductIndex));
        EXPECT_EQ(c.index, D().m_ulProductIndex);
    }
}

TEST_F(TPFilterItemsTest, TheCapabilityWordSetsEachBitByItsCondition)
{
    struct SCase
    {
        const char* name;
        void (*set)(CPointingDevice&);
        uint32_t bits;
    };
    const SCase cases[] = {
        {"nothing", [](CPointingDevice&) {}, 0},
        {"capability bit 10", [](CPointingDevice& d) { d.m_ulCapabilities = 0x400; }, 1u << 2},
        {"clickable pad 0x100000", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x100000; }, 1u << 3},
        {"clickable pad 0x100", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x100; }, 1u << 3},
        {"both click bits are no clickable pad", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x100100; }, 0},
        {"touchpad with capability bit 1", [](CPointingDevice& d) { d.m_ulCapabilities = 0x2; }, 1u << 4},
        {"RGB control bar word bit 0",
         [](CPointingDevice& d) {
             d.m_eDeviceType = edtRGBControlBar;
             d.m_ulPortWords[0] = 0x1;
         },
         1u << 4},
        {"RGB control bar word bit 4",
         [](CPointingDevice& d) {
             d.m_eDeviceType = edtRGBControlBar;
             d.m_ulPortWords[0] = 0x10;
         },
         1u << 4},
        {"control bar capability bits 1, 2, 5 count only on a touchpad",
         [](CPointingDevice& d) {
             d.m_eDeviceType = edtRGBControlBar;
             d.m_ulCapabilities = 0x26;
         },
         0},
        {"ext 1 bit 23", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x800000; }, 1u << 5},
        {"ext 1 bit 20", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x100000; }, 1u << 6},
        {"pass-through port", [](CPointingDevice& d) { d.m_ulF13 = 1; }, 1u << 7},
        {"touchpad with capability bit 5", [](CPointingDevice& d) { d.m_ulCapabilities = 0x20; }, 1u << 8},
        {"ext 4 bit 11", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x800; }, 1u << 9},
        {"ext 4 bit 23", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x800000; }, 1u << 10},
        {"ext 1 bit 9", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x200; }, 1u << 11},
        {"ext 1 bit 8", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x100; }, 1u << 12},
        {"ext 4 bit 10", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x400; }, 1u << 13},
        {"clickable pad with ext 4 bit 12", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x101000; },
         1u << 3 | 1u << 14},
        {"ext 4 bit 12 alone", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x1000; }, 0},
        {"force sensors", [](CPointingDevice& d) { d.m_ulForceCapabilities = 0x2; }, 1u << 15},
        {"force word above the count", [](CPointingDevice& d) { d.m_ulForceCapabilities = 0x10; }, 0},
        {"model bit 6", [](CPointingDevice& d) { d.m_ulPenFlag = 1; }, 1u << 16},
        {"packet groups", [](CPointingDevice& d) { d.m_ulPacketGroups = 1; }, 1u << 17},
        {"ext 4 bit 15", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x8000; }, 1u << 18},
        {"touchpad with capability bit 2", [](CPointingDevice& d) { d.m_ulCapabilities = 0x4; }, 1u << 20},
        {"ext 1 bit 21", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x200000; }, 1u << 21},
        {"ext 1 bit 22", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x400000; }, 1u << 22},
        {"ext 4 bit 18", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x40000; }, 1u << 23},
        {"up and down buttons", [](CPointingDevice& d) { d.m_bUpDownButtons = 1; }, 1u << 24},
        {"ext 1 bit 19", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x80000; }, 1u << 25},
        {"ext 4 bit 16", [](CPointingDevice& d) { d.m_ulExtCapabilities4 = 0x10000; }, 1u << 26},
        {"ext 1 bit 17", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x20000; }, 1u << 29},
        {"ext 1 bit 16", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x10000; }, 1u << 30},
        {"ext 1 bit 18", [](CPointingDevice& d) { d.m_ulExtCapabilities1 = 0x40000; }, 1u << 31},
        {"everything at once",
         [](CPointingDevice& d) {
             d.m_ulCapabilities = 0xFFFFFFFF;
             d.m_ulExtCapabilities1 = 0xFFFFFFFF;
             d.m_ulExtCapabilities4 = ~0x100u;
             d.m_ulForceCapabilities = 0xF;
             d.m_ulPenFlag = 1;
             d.m_ulF13 = 1;
             d.m_ulPacketGroups = 1;
             d.m_bUpDownButtons = 1;
         },
         ~(1u << 19 | 1u << 27 | 1u << 28 | 0x3u)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        D().m_eDeviceType = edtTouchPad;
        D().m_ulCapabilities = D().m_ulExtCapabilities1 = D().m_ulExtCapabilities4 = 0;
        D().m_ulForceCapabilities = D().m_ulPenFlag = D().m_ulF13 = D().m_ulPacketGroups = 0;
        D().m_ulPortWords[0] = 0;
        D().m_bUpDownButtons = 0;
        c.set(D());
        // Bits 0 and 1 are always set.
        EXPECT_EQ(0x3u | c.bits, Get(ITEM_CAPABILITIES));
    }
    D().m_eDeviceType = edtTouchPad;
}

TEST_F(TPFilterItemsTest, AxisItemsReadTheDerivedFieldsAndWritesStoreTheFieldAlone)
{
    CAxisInformation& x = F().m_XAxis;
    CAxisInformation& y = F().m_YAxis;
    x.CountsPerMeter = 94000;
    EXPECT_EQ(2388u, Get(kXCountsPerInch));
    ASSERT_EQ(API_SUCCESS, Set({kXCountsPerInch, kYCountsPerInch, kXDotsPerInch}, {2388, 1000, 600}));
    EXPECT_EQ(94016u, x.CountsPerMeter);
    EXPECT_EQ(39370u, y.CountsPerMeter);
    EXPECT_EQ(23622u, x.DotsPerMeter);
    EXPECT_EQ(600u, Get(kXDotsPerInch));

    const uint32_t scaledLow = x.ScaledLow;
    const uint32_t scaleFactor = x.ScaleFactor;
    const int32_t borderLine = x.BorderLowLine;
    ASSERT_EQ(API_SUCCESS, Set({kXReportedLow, kYReportedHigh}, {1111, 7777}));
    EXPECT_EQ(1111u, x.ReportedLow);
    EXPECT_EQ(7777u, y.ReportedHigh);
    EXPECT_EQ(1111u, Get(kXReportedLow));
    // The scaling and the derived lines wait for the next load.
    EXPECT_EQ(scaledLow, x.ScaledLow);
    EXPECT_EQ(scaleFactor, x.ScaleFactor);
    EXPECT_EQ(borderLine, x.BorderLowLine);

    struct SRead
    {
        uint32_t item;
        uint32_t value;
    };
    x.UsableHigh = 5001;
    y.UsableLow = 901;
    x.BorderHighExitLine = -3;
    y.VertBorderLowLine = 1234;
    y.VertBorderHighLine = 4321;
    const SRead reads[] = {
        {0x10001FC, 5001}, {0x10001FB, 901}, {0x100020E, 0xFFFFFFFD}, {0x1000232, 1234}, {0x1000233, 4321},
    };
    for (const SRead& r : reads)
        EXPECT_EQ(r.value, Get(r.item)) << std::hex << r.item;
}

TEST_F(TPFilterItemsTest, AResolutionThatWouldBeStoredAsZeroIsOutOfRange)
{
    F().m_XAxis.CountsPerMeter = 94000;
    // 2^28 dots per inch: the product wraps to 0.
    for (uint32_t value : {0u, 268435456u})
    {
        SCOPED_TRACE(value);
        EXPECT_EQ(Word(0x8007), Attribute(kXCountsPerInch, {value}));
        EXPECT_EQ(API_E_OUT_OF_RANGE, Set({kRimdriftSpeed, kXCountsPerInch}, {55, value}));
        EXPECT_EQ(API_E_OUT_OF_RANGE, Set({0x1000248}, {value}));
    }
    EXPECT_EQ(94000u, F().m_XAxis.CountsPerMeter);
    EXPECT_EQ(160u, Get(kRimdriftSpeed));
    // The smallest value that stores a resolution.
    EXPECT_EQ(Word(7), Attribute(kXCountsPerInch, {1}));
}
