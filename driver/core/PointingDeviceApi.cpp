// The pointing device's driver API items and its settings: the items it answers itself (its kind
// and state, feeds and cursor suppression, the packet cursor and the fields of the packet it
// selects, packet injection, device control, LED and port commands), the hand-over of every other
// item to the filter and then the port, and the load and save of its settings.
#include "PointingDevice.h"

#include "IntegerHelpers.h"
#include "MillisecondClock.h"
#include "PDFilter.h"
#include "PDPort.h"
#include "PS2PDPort.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "XBridge.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

const SDeviceSetting CPointingDevice::s_Settings[eSettingCount] = {
    {"DisableDevice", 0, 7, true},
    {"DisableDeviceUntilSessionEnd", 0, 7, true},
    {"DeviceDisabledByPseudoSuspend", 0, 0, false},
    {"NotifyDriverFirstLoadState", 0, 7, true},
    {"GlobalDisable", 0, 5, false},
    {"DisableGestures", 0, 7, true},
    {"EnabledKernelGestures", 127, 7, true},
    {"NotificationIoPortAddress", 0, 5, false},
    {"NotificationByteOnEnable", 0, 5, false},
    {"NotificationByteOnDisable", 0, 5, false},
    {"TouchZoneEnableDisableLED", 0, 5, false},
    {"SkipDeviceDetectionMask", 0, 0, false},
    {"SkipNotifyKBCOfDeviceStateAtIdleMask", 0, 0, false},
    {"FeedPacketQueueLength", 640, 5, false},
    {"UseSharedMemory", 1, 5, false},
    {"UseHoardexIDAsConfigKey", 0, 5, false},
    {"EnableKeyStrokeInputLog", 0, 0, false},
    {"LidCloseKey", 0, 0, false},
    {"LidOpenKey", 0, 0, false},
    {"LidCloseAction", 0, 0, false},
    {"LidOpenAction", 0, 0, false},
    {"SendButtonsOnlyPacketToOSEvenDeviceDisabled", 0, 0, false},
    {"LRButtonsSwapEnabled", 0, 0, false},
    {"SWLEDControl", 0, 7, false},
    {"EnableFWLEDControl", 0, 7, true},
    {"AllowFWLEDEnable", 0, 5, true},
    {"CustomizedScancode", 0, 7, false},
    {"IgnoreDisableDeviceStateOptimization", 0, 5, false},
    {"EnableACM", 0, 5, true},
    {"ButtonsEnabledDisabledWithDevice", 0, 5, true},
    {"PutDeviceIntoSleepMode", 0, 0, true},
    {"UserLeaveTimeOut", 0, 0, false},
    {"AlwaysEnableDeviceAtStart", 0, 0, false},
    {"IgnoreDisableEnableKeyWhenDisableByExternalDevice", 0, 0, false},
};

namespace
{
const uint32_t kReadOnly = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_DEVICE;
const uint32_t kWriteOnly = API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
const uint32_t kReadWrite = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
// Input values an item takes.
const int kNoValue = 0;
const int kValueWhenGiven = 1;  // consumed when present; a set needs it
const int kValueAlways = 2;     // every request needs it

const uint32_t kConfigFlagKBCDisable = 0x1;
const uint32_t kCapsMultiFinger = 0x20;
const uint32_t kExtCaps1PacketGroupsLike = 0x200;
// The relative injection's value may not go beyond this.
const uint32_t kRelativeInjectionLimit = 0x0FFFFFFF;
// Packets the group record holds values for.
const uint32_t kLastForceIndex = kGroupValueCount - 1;
// What the control log marks when the gestures switch changes.
const EEvent kEventDisableGestures = static_cast<EEvent>(215);
// The OEM commands of the software LED item.
const uint8_t kOEMLedOn = 0xE2;
const uint8_t kOEMLedOff = 0xE1;
// Status bits an injected absolute packet's buttons take; each value bit maps to one.
const uint32_t kInjectedButtonBits = eRawLeftButton | eRawRightButton | eRawMiddleButton | eRawOneFinger |
                                     eRawClientButton19 | eRawClientButton20 | eRawUpButton | eRawDownButton |
                                     eRawClientButton15;
const uint32_t kInjectedSecondaryButtonBits = eRawLeftButton | eRawRightButton;

uint32_t FieldOf(const SProcessedPacket* packet, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(packet) + offset, sizeof word);
    return word;
}

// Items that inject packets or send raw bytes to the device: the caller must be trusted.
bool IsPrivilegedItem(uint32_t item)
{
    switch (item)
    {
    case ITEM_INJECT_RELATIVE:
    case ITEM_INJECT_ABSOLUTE_X:
    case ITEM_INJECT_ABSOLUTE_Y:
    case ITEM_INJECT_ABSOLUTE_BUTTONS:
    case ITEM_INJECT_SECONDARY_X:
    case ITEM_INJECT_SECONDARY_YZ:
    case ITEM_INJECT_SECONDARY_BUTTONS:
    case ITEM_INJECT_EXTENDED_BUTTONS:
    case ITEM_INJECT_FINGER_COUNT:
    case ITEM_INJECT_FINGER_COUNT_STATUS:
    case ITEM_QUICK_MODE_BYTES:
    case ITEM_CACHE_MANUFACTURER_COMMAND:
    case ITEM_COMMIT_MANUFACTURER_COMMANDS:
    case ITEM_FULL_RMI_BACKDOOR:
    case ITEM_TURBO_RMI_BACKDOOR:
        return true;
    default:
        return false;
    }
}

bool IsSuppressionItem(uint32_t item)
{
    return item == ITEM_SUPPRESS_ALL || item == ITEM_SUPPRESS_MOTION || item == ITEM_SUPPRESS_WHEEL ||
           item == ITEM_SUPPRESS_TAPS;
}

// The port kind of a port type as one bit.
uint32_t PortKindBit(EPortType type)
{
    switch (static_cast<uint32_t>(type))
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 8;
    case 7:
        return 16;
    case 8:
        return 32;
    default:
        return 0;
    }
}

int32_t SignExtend16(uint32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

// A coordinate of an injected packet: sign-extended when negative, else its 13 low bits.
int32_t InjectedCoordinate(uint32_t value16) { return (value16 & 0x8000) ? SignExtend16(value16) : static_cast<int32_t>(value16 & 0x1FFF); }

// Maps the bits of a value onto other bits.
struct SBitMap
{
    uint32_t from;
    uint32_t to;
};
const SBitMap kAbsoluteButtons[] = {
    {1u << 0, eRawLeftButton},       {1u << 1, eRawRightButton},      {1u << 2, eRawMiddleButton},
    {1u << 13, eRawOneFinger},       {1u << 19, eRawClientButton19},  {1u << 20, eRawClientButton20},
    {1u << 28, eRawUpButton},        {1u << 29, eRawDownButton},      {1u << 15, eRawClientButton15},
};
const SBitMap kSecondaryButtons[] = {{1u << 0, eRawLeftButton}, {1u << 1, eRawRightButton}};

template <size_t N>
uint32_t MapBits(uint32_t value, const SBitMap (&map)[N])
{
    uint32_t bits = 0;
    for (const SBitMap& entry : map)
        if (value & entry.from)
            bits |= entry.to;
    return bits;
}
}  // namespace

// --- Settings ---

const char* CPointingDevice::SettingKey(EPointingDeviceSetting setting) const
{
    return s_Settings[setting].underConfigKey && m_szConfigKeyName[0] ? m_szConfigKeyName : nullptr;
}

uint32_t CPointingDevice::ReadDriverSetting(EPointingDeviceSetting setting)
{
    SParameterValue value;
    return m_Settings[setting].GetDriverParameter(SettingKey(setting), value, eDriverKeySoftware);
}

uint32_t CPointingDevice::ReadSetting(EPointingDeviceSetting setting, int state)
{
    SParameterValue value;
    if (state == eCurrentState)
        return m_Settings[setting].GetUserParameter(SettingKey(setting), value, eDriverKeySoftware);
    if (state == eDefaultState)
        return ReadDriverSetting(setting);
    return 0;
}

int CPointingDevice::WriteSetting(EPointingDeviceSetting setting, uint32_t value, bool driverLevel)
{
    SParameterValue parameter;
    parameter.number = value;
    if (driverLevel)
        return m_Settings[setting].SetDriverParameter(SettingKey(setting), parameter, eDriverKeySoftware);
    return m_Settings[setting].SetUserParameter(SettingKey(setting), parameter);
}

int CPointingDevice::UserLevelIsMachine() const
{
    return CParameter::s_pTPDriver && CParameter::s_pTPDriver->GetUseGlobalUserSettings();
}

void CPointingDevice::SplitConfigKeyText(const char* key, char* base, size_t baseSize, char* variant, size_t variantSize)
{
    std::string rest = key ? key : "";
    std::string part;
    // The first pair of each mark: the number between $ characters goes, the part between ^
    // characters is kept apart.
    for (char mark : {'$', '^'})
    {
        const size_t first = rest.find(mark);
        const size_t second = first == std::string::npos ? std::string::npos : rest.find(mark, first + 1);
        if (second == std::string::npos)
            continue;
        if (mark == '^')
            part = rest.substr(first + 1, second - first - 1);
        rest.erase(first, second - first + 1);
    }
    if (base && baseSize)
        std::snprintf(base, baseSize, "%s", rest.c_str());
    if (variant && variantSize)
        std::snprintf(variant, variantSize, "%s", part.c_str());
}

// --- Request bracket ---

uint32_t CPointingDevice::APIStart(CAPI* api)
{
    const uint32_t connection = api->GetConnection();
    api->SetFingerReportCount(m_ulFingerCount);
    api->SetPacketSequence(m_PacketQueue.GetNewestSequence());
    api->SetGroupSequence(m_PacketQueue.GetNewestGroup());
    api->SetFingerIndex(0);
    if (m_eDeviceType == edtTouchPad && (m_ulCapabilities & kCapsMultiFinger))
        api->SetPrimaryOnlyMode(m_FeedList.ReportsPrimaryPacketOnly(connection));
    if (m_bPacketGroupMode)
    {
        api->SetGroupsMode(m_FeedList.ReportsPacketGroups(connection));
        if (m_ulForceCapabilities & 0xF)
            api->SetForceIndex(0);
    }
    return m_pFilter ? m_pFilter->APIStart(api) : API_SUCCESS;
}

uint32_t CPointingDevice::APIEnd(CAPI* api)
{
    api->SetGroupsMode(0);
    api->SetPrimaryOnlyMode(0);
    return m_pFilter ? m_pFilter->APIEnd(api) : API_SUCCESS;
}

// --- Items ---

bool CPointingDevice::OwnItemAttributes(uint32_t item, uint32_t requestCode, uint32_t& flags, uint32_t& size, int& values)
{
    (void)requestCode;
    size = 4;
    values = kNoValue;
    auto setting = [&](EPointingDeviceSetting which) {
        flags = static_cast<uint32_t>(m_Settings[which].GetFlags()) | API_ATTRIBUTE_DEVICE;
        values = kValueWhenGiven;
    };
    switch (item)
    {
    case ITEM_FEED_INTERLOCK:
        flags = kReadWrite;
        size = 0;
        return true;
    case ITEM_DEVICE_TYPE:
    case ITEM_LOW_REPORT_RATE:
    case ITEM_HIGH_REPORT_RATE:
    case ITEM_SUPPORTED_INTERFACES:
    case ITEM_SUPPORTED_INTERFACES_2:
    case ITEM_PORT_KIND_BIT:
    case ITEM_PORT_KIND_BIT_2:
    case ITEM_DISABLED_BY_HOTKEY:
    case ITEM_DISABLED_BY_GPIO:
    case ITEM_DISABLED:
    case ITEM_FORCE_SENSOR_COUNT:
    case ITEM_PARENT_HANDLE:
    case ITEM_NOTIFICATION_PORT_ADDRESS:
    case ITEM_DISABLE_KEY_WORD:
    case ITEM_ENABLE_KEY_WORD:
    case ITEM_WORKING_DEVICE_STATE:
    case ITEM_NON_STANDARD_KNAPDECK:
    case ITEM_CHILD_HANDLE:
    case ITEM_UNTIE_STICK_BUTTONS:
    case ITEM_MATCHED_SCANCODE:
    case ITEM_BOARD_NUMBER:
    case ITEM_BOARD_SUB_NUMBER:
    case ITEM_ENABLE_ACM:
    case ITEM_PACKET_GROUPS:
    case ITEM_FINGER_COUNT:
    case ITEM_BUTTONS_WITH_DEVICE:
    case ITEM_PACKET_GROUP_MODE:
    case ITEM_GROUP_SLOT_COUNT:
    case ITEM_CURSOR_NEXT_FINGER:
    case ITEM_CURSOR_GROUP_RECORD:
    case ITEM_CURSOR_FORCE_FIRST:
    case ITEM_CURSOR_FORCE_SECOND:
    case ITEM_CURSOR_NEXT_FORCE:
    case ITEM_PACKET_SEQUENCE:
        flags = kReadOnly;
        return true;
    case ITEM_CURSOR_SEQUENCE:
    case ITEM_CURSOR_GROUP:
    case ITEM_CURSOR_FINGER:
        flags = kReadOnly;
        values = kValueAlways;
        return true;
    case ITEM_DEVICE_NAME:
    case ITEM_PNP_ID:
    case ITEM_CONFIG_KEY_BASE:
    case ITEM_CONFIG_KEY_VARIANT:
    {
        flags = kReadOnly;
        char base[kConfigKeyNameSize];
        char variant[kConfigKeyNameSize];
        SplitConfigKeyText(m_szConfigKeyName, base, sizeof base, variant, sizeof variant);
        const char* text = item == ITEM_DEVICE_NAME ? m_szName
                           : item == ITEM_PNP_ID    ? m_szPnPID
                           : item == ITEM_CONFIG_KEY_BASE ? base
                                                          : variant;
        size = static_cast<uint32_t>(std::strlen(text) + 1);
        return true;
    }
    case ITEM_SET_NON_CONFIGURABLE_DEFAULTS:
    case ITEM_ACCEPTED_24C:
    case ITEM_ACCEPTED_2E6:
    case ITEM_ACCEPTED_35D:
    case ITEM_UNREADABLE_35A:
    case ITEM_PACKED_MODE:
    case ITEM_STORE_DISABLE_STATE:
    case ITEM_KEY_STROKE_LOG:
    case ITEM_DRIVER_NOTIFICATION:
    case ITEM_DO_NOT_SEND_BUTTONS:
    case ITEM_CLICK_SUPPRESSION_WORD:
        flags = kWriteOnly;
        values = kValueWhenGiven;
        return true;
    case ITEM_FEED_FLAGS:
    case ITEM_FEED_EVENT:
    case ITEM_SUPPRESS_ALL:
    case ITEM_SUPPRESS_MOTION:
    case ITEM_SUPPRESS_WHEEL:
    case ITEM_SUPPRESS_TAPS:
    case ITEM_DISABLE_BY_EXTERNAL_DEVICE:
        flags = kReadWrite;
        values = kValueWhenGiven;
        return true;
    case ITEM_DISABLED_UNTIL_SESSION_END:
        setting(eSettingDisableDeviceUntilSessionEnd);
        return true;
    case ITEM_DISABLE_GESTURES:
        setting(eSettingDisableGestures);
        return true;
    case ITEM_ENABLED_KERNEL_GESTURES:
        setting(eSettingEnabledKernelGestures);
        return true;
    case ITEM_FW_LED_CONTROL:
        setting(eSettingEnableFWLEDControl);
        return true;
    case ITEM_SW_LED:
        setting(eSettingSWLEDControl);
        return true;
    case ITEM_FIRST_LOAD_STATE:
        setting(eSettingNotifyDriverFirstLoadState);
        return true;
    case ITEM_DISABLE_BY_SETTING:
        setting(eSettingDisableDevice);
        return true;
    default:
        break;
    }
    if (item >= ITEM_SENSOR_VALUE_FIRST && item <= ITEM_SENSOR_VALUE_LAST)
    {
        flags = kReadOnly;
        return true;
    }
    if (PacketFieldOffset(item) >= 0)
    {
        flags = kReadOnly;
        return true;
    }
    if (IsPrivilegedItem(item))
    {
        flags = kWriteOnly;
        values = kValueWhenGiven;
        return true;
    }
    return false;
}

bool CPointingDevice::SuppressionHeldByOther(CAPI* api)
{
    if (m_pDriver)
        m_pDriver->CheckConnection(m_CursorSuppress);
    const uint32_t holder = m_CursorSuppress.GetSuppressingConnection();
    const uint32_t self = m_pDriver ? m_pDriver->GetConnectionPid(api->GetConnection()) : 0;
    return holder != 0 && holder != self;
}

uint32_t CPointingDevice::CheckOwnItemValue(CAPI* api, uint32_t item, uint32_t value, uint32_t& flags)
{
    const bool set = api->GetRequestCode() == API_REQUEST_SET;
    if (!api->CallerMayUse(item, set && IsPrivilegedItem(item), "PointingDevice"))
        return API_E_NOT_WRITABLE;
    switch (item)
    {
    case ITEM_FEED_FLAGS:
        if (value & FEED_FLAGS_OUT_OF_RANGE)
            flags |= API_ATTRIBUTE_OUT_OF_RANGE;
        // Taking the cursor suppression holds the pointer of the user at the desk.
        else if (!api->CallerMayUse(item, set && !(value & FEED_FLAGS_ONLY) && (value & FEED_SUPPRESS),
                                    "PointingDevice"))
            return API_E_NOT_WRITABLE;
        // Only a request that asks for the suppression collides with its holder.
        else if (set && !(value & FEED_FLAGS_ONLY) && (value & FEED_SUPPRESS) && SuppressionHeldByOther(api))
            return API_E_HELD_BY_OTHER;
        break;
    case ITEM_INJECT_RELATIVE:
        if (value > kRelativeInjectionLimit)
            flags |= API_ATTRIBUTE_OUT_OF_RANGE;
        break;
    case ITEM_CURSOR_SEQUENCE:
        if (value > m_PacketQueue.GetNewestSequence())
            return API_E_SEQUENCE_AHEAD;
        break;
    case ITEM_CURSOR_GROUP:
        if (value > m_PacketQueue.GetNewestGroup())
            return API_E_SEQUENCE_AHEAD;
        break;
    case ITEM_CURSOR_FINGER:
        if (value != 0xFFFFFFFF && value >= api->GetFingerReportCount())
            return API_E_OUT_OF_RANGE;
        break;
    default:
        if (set && IsSuppressionItem(item) && value != 0 && SuppressionHeldByOther(api))
            return API_E_HELD_BY_OTHER;
        break;
    }
    return API_SUCCESS;
}

uint32_t CPointingDevice::APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode)
{
    uint32_t size = 4;
    int values = kNoValue;
    if (!OwnItemAttributes(item, requestCode, flags, size, values))
    {
        // Not the device's: the filter's, else the port's, else nobody's.
        if (m_pFilter)
        {
            const uint32_t status = m_pFilter->APIValidateItem(api, item, flags, requestCode);
            if (status != PORT_ITEM_NOT_SERVED)
                return status;
        }
        if (m_pPort)
        {
            const uint32_t status = m_pPort->APIValidateItem(api, item, flags, requestCode);
            if (status != PORT_ITEM_NOT_SERVED)
                return status;
        }
        flags = PORT_ITEM_NOT_SERVED;
        return api->PutValidate(flags, 4);
    }
    if (values != kNoValue)
    {
        uint32_t value = 0;
        if (api->GetULong(&value))
        {
            const uint32_t status = CheckOwnItemValue(api, item, value, flags);
            if (status != API_SUCCESS)
                return status;
        }
        else if (values == kValueAlways || requestCode == API_REQUEST_SET)
            return API_E_MISSING_VALUE;
    }
    return api->PutValidate(flags, size);
}

uint32_t CPointingDevice::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    bool known = false;
    const uint32_t status = GetOwnItem(api, item, state, known);
    if (known)
        return status;
    if (m_pFilter)
    {
        const uint32_t filterStatus = m_pFilter->APIGetItem(api, item, state);
        if (filterStatus != API_E_NOT_SUPPORTED)
            return filterStatus;
    }
    return m_pPort ? m_pPort->APIGetItem(api, item, state) : API_E_NOT_SUPPORTED;
}

uint32_t CPointingDevice::APISetItem(CAPI* api, uint32_t item)
{
    uint32_t flags = 0;
    uint32_t size = 4;
    int values = kNoValue;
    if (OwnItemAttributes(item, API_REQUEST_SET, flags, size, values))
    {
        uint32_t value = 0;
        if (values != kNoValue && !api->GetULong(&value))
            return API_E_MISSING_VALUE;
        bool known = false;
        return SetOwnItem(api, item, value, known);
    }
    if (m_pFilter)
    {
        const uint32_t filterStatus = m_pFilter->APISetItem(api, item);
        if (filterStatus != API_E_NOT_SUPPORTED)
            return filterStatus;
    }
    return m_pPort ? m_pPort->APISetItem(api, item) : API_E_NOT_SUPPORTED;
}

uint32_t CPointingDevice::GetOwnItem(CAPI* api, uint32_t item, _EDefaultState state, bool& known)
{
    uint32_t flags = 0;
    uint32_t size = 4;
    int values = kNoValue;
    known = OwnItemAttributes(item, api->GetRequestCode(), flags, size, values);
    if (!known)
        return API_E_NOT_SUPPORTED;
    // The validation pass took the values; this pass takes them again to stay in step.
    uint32_t value = 0;
    if (values != kNoValue)
        api->GetULong(&value);
    const bool defaults = state == eDefaultState;
    const uint32_t hotkeyBit = (m_ulConfigFlagsForKBCDisable & kConfigFlagKBCDisable) ? eDisabledBySetting : eDisabledByHotkey;
    auto bit = [&](uint32_t mask) { return api->PutULong(!defaults && (m_ulDisableState & mask) ? 1 : 0); };
    auto handle = [&](CPointingDevice* device) {
        const int slot = device && m_pDriver ? m_pDriver->GetDeviceHandle(device) : -1;
        return api->PutULong(static_cast<uint32_t>(slot));
    };

    switch (item)
    {
    case ITEM_FEED_INTERLOCK:
        m_FeedList.ResetInterlock(api->GetConnection());
        return API_SUCCESS;
    case ITEM_DEVICE_TYPE:
        return api->PutULong(static_cast<uint32_t>(m_eDeviceType));
    case ITEM_LOW_REPORT_RATE:
        return api->PutULong(m_ulLowReportRate);
    case ITEM_HIGH_REPORT_RATE:
        return api->PutULong(m_ulHighReportRate);
    case ITEM_SUPPORTED_INTERFACES:
        return api->PutULong(m_ulSupportedInterfaces);
    case ITEM_SUPPORTED_INTERFACES_2:
        return api->PutULong(m_ulSupportedInterfaces2);
    case ITEM_PORT_KIND_BIT:
    case ITEM_PORT_KIND_BIT_2:
        return api->PutULong(PortKindBit(GetPortType()));
    case ITEM_DISABLED_BY_HOTKEY:
        return bit(hotkeyBit);
    case ITEM_DISABLED_BY_GPIO:
        return bit(eDisabledByGpio);
    case ITEM_DISABLED:
        return api->PutULong(defaults ? 0 : m_ulDisableState & (hotkeyBit | eDisabledByGpio | eDisabledByExternalDevice | eDisabledBySetting));
    case ITEM_DISABLE_BY_SETTING:
        return bit(eDisabledBySetting);
    case ITEM_DISABLE_BY_EXTERNAL_DEVICE:
        return bit(eDisabledByExternalDevice);
    case ITEM_FORCE_SENSOR_COUNT:
        return api->PutULong(m_ulForceCapabilities & 0xF);
    case ITEM_PARENT_HANDLE:
        return handle(m_pParent);
    case ITEM_CHILD_HANDLE:
    {
        CPointingDevice* child = m_pPassThruDevice;
        const bool stick = child && (child->m_eDeviceType == edtOrvaneStick || child->m_eDeviceType == edtNublet);
        return handle(IsNonStdLocKnapdeck() && !stick ? nullptr : child);
    }
    case ITEM_NOTIFICATION_PORT_ADDRESS:
        return api->PutULong(m_ulNotificationIoPortAddress);
    case ITEM_DISABLE_KEY_WORD:
        return api->PutULong(m_ulDisableKey);
    case ITEM_ENABLE_KEY_WORD:
        return api->PutULong(m_ulEnableKey);
    case ITEM_WORKING_DEVICE_STATE:
        return api->PutULong(CurrentWorkingState());
    case ITEM_NON_STANDARD_KNAPDECK:
        return api->PutULong(m_ulNonStandardKnapdeck);
    case ITEM_UNTIE_STICK_BUTTONS:
        return api->PutULong(m_ulUntieStickButtons);
    case ITEM_MATCHED_SCANCODE:
        return api->PutULong(m_ulMatchedScancode);
    case ITEM_BOARD_NUMBER:
        return api->PutULong(GetBoardNumber());
    case ITEM_BOARD_SUB_NUMBER:
        return api->PutULong(GetBoardSubNumber());
    case ITEM_ENABLE_ACM:
        return api->PutULong(static_cast<uint32_t>(m_bEnableACM));
    case ITEM_PACKET_GROUPS:
        return api->PutULong(m_ulPacketGroups);
    case ITEM_FINGER_COUNT:
        return api->PutULong(m_ulFingerCount);
    case ITEM_BUTTONS_WITH_DEVICE:
        return api->PutULong(static_cast<uint32_t>(m_bButtonsEnabledDisabledWithDevice));
    case ITEM_PACKET_GROUP_MODE:
        return api->PutULong(static_cast<uint32_t>(m_bPacketGroupMode));
    case ITEM_GROUP_SLOT_COUNT:
        return api->PutULong(m_ulGroupSlots);
    case ITEM_DEVICE_NAME:
        return api->PutString(m_szName);
    case ITEM_PNP_ID:
        return api->PutString(m_szPnPID);
    case ITEM_CONFIG_KEY_BASE:
    case ITEM_CONFIG_KEY_VARIANT:
    {
        char base[kConfigKeyNameSize];
        char variant[kConfigKeyNameSize];
        SplitConfigKeyText(m_szConfigKeyName, base, sizeof base, variant, sizeof variant);
        return api->PutString(item == ITEM_CONFIG_KEY_BASE ? base : variant);
    }
    case ITEM_FEED_FLAGS:
    {
        CFeed* feed = m_FeedList.FindFeed(api->GetConnection());
        uint32_t feedFlags = 0;
        if (!feed)
            return API_E_FAILED;
        feed->GetFlags(feedFlags);
        return api->PutULong(feedFlags);
    }
    case ITEM_FEED_EVENT:
    {
        CFeed* feed = m_FeedList.FindFeed(api->GetConnection());
        uint32_t number = 0;
        if (!feed)
            return API_E_FAILED;
        feed->GetEvent(number);
        return api->PutULong(number);
    }
    case ITEM_SUPPRESS_ALL:
    case ITEM_SUPPRESS_MOTION:
        return api->PutULong(static_cast<uint32_t>(IsMotionSuppressed()));
    case ITEM_SUPPRESS_WHEEL:
        return api->PutULong(static_cast<uint32_t>(IsWheelSuppressed()));
    case ITEM_SUPPRESS_TAPS:
        return api->PutULong(static_cast<uint32_t>(IsTapSuppressed()));
    case ITEM_DISABLED_UNTIL_SESSION_END:
        return api->PutULong(defaults ? ReadDriverSetting(eSettingDisableDeviceUntilSessionEnd)
                                      : static_cast<uint32_t>(m_bDisabledUntilSessionEnd));
    case ITEM_DISABLE_GESTURES:
        return api->PutULong(defaults ? ReadDriverSetting(eSettingDisableGestures) : m_ulDisableGestures);
    case ITEM_ENABLED_KERNEL_GESTURES:
        return api->PutULong(defaults ? ReadDriverSetting(eSettingEnabledKernelGestures) : m_ulEnabledKernelGestures);
    case ITEM_FW_LED_CONTROL:
        return api->PutULong(static_cast<uint32_t>(m_bEnableFWLEDControl));
    case ITEM_FIRST_LOAD_STATE:
        return api->PutULong(ReadSetting(eSettingNotifyDriverFirstLoadState, eCurrentState));
    case ITEM_UNREADABLE_35A:
    case ITEM_PACKED_MODE:
    case ITEM_CLICK_SUPPRESSION_WORD:
        return API_E_NOT_READABLE;
    default:
        break;
    }
    if (item >= ITEM_SENSOR_VALUE_FIRST && item <= ITEM_SENSOR_VALUE_LAST)
        return api->PutULong(m_ulSensorValues[item - ITEM_SENSOR_VALUE_FIRST]);
    bool cursorItem = false;
    const uint32_t status = GetCursorItem(api, item, value, cursorItem);
    if (cursorItem)
        return status;
    // Write-only items: a set request's output shows nothing of them.
    return api->PutULong(0);
}

SProcessedPacket* CPointingDevice::CursorPacket(CAPI* api)
{
    if (api->GetGroupsMode())
        return m_PacketQueue.FindQGroupPacket(api->GetGroupSequence(), static_cast<int32_t>(api->GetFingerIndex()));
    return m_PacketQueue.FindQPacket(api->GetPacketSequence(), api->GetPrimaryOnlyMode());
}

uint32_t CPointingDevice::GetCursorItem(CAPI* api, uint32_t item, uint32_t value, bool& known)
{
    known = true;
    // Outside group mode, on a device without groups, the entry found must be the one asked for.
    const bool exact = !m_ulPacketGroups && !api->GetGroupsMode();
    const bool forceValues = m_ulPacketGroups && (m_ulForceCapabilities & 0xF);
    switch (item)
    {
    case ITEM_CURSOR_SEQUENCE:
        if (value != 0)
            api->SetPacketSequence(value);
        return api->PutULong(value);
    case ITEM_CURSOR_GROUP:
        if (value != 0)
            api->SetGroupSequence(value);
        return api->PutULong(value);
    case ITEM_CURSOR_FINGER:
        if (value != 0)
            api->SetFingerIndex(value);
        return api->PutULong(value);
    case ITEM_CURSOR_NEXT_FINGER:
    {
        uint32_t next = api->GetFingerIndex() + 1;
        if (next >= api->GetFingerReportCount())
            next = 0xFFFFFFFF;
        api->SetFingerIndex(next);
        return api->PutULong(next);
    }
    case ITEM_CURSOR_GROUP_RECORD:
    {
        const uint32_t number = m_GroupQueue.FindQGroup(api->GetGroupSequence())->GroupSequenceNumber;
        if (exact && number != api->GetGroupSequence())
            return API_E_SEQUENCE_AHEAD;
        return api->PutULong(number);
    }
    case ITEM_CURSOR_FORCE_FIRST:
    case ITEM_CURSOR_FORCE_SECOND:
    {
        if (!forceValues)
            return API_E_NOT_SUPPORTED;
        const SProcessedGroup* group = m_GroupQueue.FindQGroup(api->GetGroupSequence());
        const uint32_t index = api->GetForceIndex() <= kLastForceIndex ? api->GetForceIndex() : kLastForceIndex;
        return api->PutULong(item == ITEM_CURSOR_FORCE_FIRST ? group->FirstValues[index] : group->SecondValues[index]);
    }
    case ITEM_CURSOR_NEXT_FORCE:
    {
        if (!forceValues)
            return API_E_NOT_SUPPORTED;
        uint32_t index = api->GetForceIndex();
        if (index < kLastForceIndex)
            ++index;
        api->SetForceIndex(index);
        return api->PutULong(index);
    }
    case ITEM_PACKET_SEQUENCE:
    {
        const uint32_t number = CursorPacket(api)->SequenceNumber;
        if (exact && number != api->GetPacketSequence())
            return API_E_SEQUENCE_AHEAD;
        return api->PutULong(number);
    }
    default:
        break;
    }
    const int offset = PacketFieldOffset(item);
    if (offset < 0)
    {
        known = false;
        return API_E_NOT_SUPPORTED;
    }
    const SProcessedPacket* packet = CursorPacket(api);
    uint32_t word = FieldOf(packet, static_cast<size_t>(offset));
    if (item == ITEM_PACKET_FINGER_INDEX && (packet->ExtendedState & eESFiltersSwapped))
        word = word == 0 ? 1 : 0;
    return api->PutULong(word);
}

uint32_t CPointingDevice::SetSuppression(CAPI* api, ESuppressionType type, int on)
{
    if (m_pDriver)
        m_pDriver->CheckConnection(m_CursorSuppress);
    const uint32_t holder = m_CursorSuppress.GetSuppressingConnection();
    const uint32_t self = m_pDriver ? m_pDriver->GetConnectionPid(api->GetConnection()) : 0;
    if (on)
    {
        if (holder != 0 && holder != self)
            return API_E_HELD_BY_OTHER;
        m_CursorSuppress.SetSuppressionType(type);
        m_CursorSuppress.SetSuppressingConnection(self);
        return API_SUCCESS;
    }
    // Another connection's release leaves the holder alone.
    if (holder != 0 && holder == self)
    {
        m_CursorSuppress.SetSuppressionType(type);
        m_CursorSuppress.SetSuppressingConnection(0);
    }
    return API_SUCCESS;
}

uint32_t CPointingDevice::StoreDisableState()
{
    const bool driverLevel = m_bGlobalDisable != 0;
    const int written = WriteSetting(eSettingDisableDevice, (m_ulDisableState & eDisabledBySetting) ? 1 : 0, driverLevel);
    SaveEnableButtonActionState();
    if (!written)
        return API_E_FAILED;
    // The file that holds the level written.
    const int mode = driverLevel || UserLevelIsMachine() ? CRegistryHive::eSaveHiveHKLM : CRegistryHive::eSaveHiveHKCU;
    if (!CRegistryHive::s_pcRegistryHive || !CRegistryHive::s_pcRegistryHive->StoreToDisk(mode))
        return API_E_OPERATION_FAILED;
    return API_SUCCESS;
}

uint32_t CPointingDevice::SendSWLEDCommand(uint32_t value)
{
    if (!m_bEnableFWLEDControl)
        return API_E_MISSING_VALUE;
    if (value > 1)
        return API_E_NOT_SUPPORTED;
    ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(m_pPort);
    if (!port)
        return API_E_NOT_SUPPORTED;
    return port->SendOEMCommand(value == 0 ? kOEMLedOn : kOEMLedOff) ? API_SUCCESS : API_E_OPERATION_FAILED;
}

uint32_t CPointingDevice::RunPortCommand(uint32_t item, uint32_t value)
{
    if (!m_pPort)
        return API_E_OPERATION_FAILED;
    int done = 0;
    switch (item)
    {
    case ITEM_QUICK_MODE_BYTES:
        done = m_pPort->QuickSendDeluxeModeBytes(this, value);
        break;
    case ITEM_CACHE_MANUFACTURER_COMMAND:
        done = m_pPort->CacheManufacturerCommand(this, value);
        break;
    case ITEM_COMMIT_MANUFACTURER_COMMANDS:
        done = m_pPort->CommitManufacturerCommands(this);
        break;
    case ITEM_FULL_RMI_BACKDOOR:
        done = m_pPort->FullRMIBackdoor(this);
        break;
    case ITEM_TURBO_RMI_BACKDOOR:
        done = m_pPort->TurboRMIBackdoor(this);
        break;
    default:
        break;
    }
    return done ? API_SUCCESS : API_E_OPERATION_FAILED;
}

uint32_t CPointingDevice::InjectRelative(uint32_t value)
{
    SProcessedPacket packet{};
    packet.DeltaX = static_cast<int8_t>(value & 0xFF);
    packet.DeltaY = static_cast<int8_t>(value >> 8 & 0xFF);
    packet.WheelDelta = static_cast<int8_t>(value >> 20 & 0xFF);
    // The server's swapped map would swap the injected buttons back: they are swapped first.
    CPointingDevice* controlling = GetControllingPointingDevice();
    const bool swapped = XBridgeGetButtonMapping(controlling ? controlling->GetXDevice() : GetXDevice()) == 2;
    if (value & 1u << 17)
        packet.OSButtons |= eOSButton2;
    if (value & 1u << 16)
        packet.OSButtons |= swapped ? eOSButton3 : eOSButton1;
    if (value & 1u << 18)
        packet.OSButtons |= swapped ? eOSButton1 : eOSButton3;
    if (value & 1u << 19)
        packet.SuppressFlags |= eSFHorizontalWheel;
    if (value & 1u << 31)
        packet.SuppressFlags |= eSFInjectedMark;
    packet.TimeStamp = GetMillisecondTimeStamp();
    SendOSPacket(&packet, 0, 1, 0);
    return API_SUCCESS;
}

uint32_t CPointingDevice::InjectItem(uint32_t item, uint32_t value)
{
    SRawPacket& packet = m_ScratchPacket;
    // Each injected packet starts from a clear record: a button the client no longer names is up.
    auto start = [&](EPacketType type, EExtPacketSubType subType) {
        const uint32_t stamp = *packet.TimeStamp();
        std::memset(&packet, 0, sizeof packet);
        packet.PacketType = type;
        if (type == ePacketExtendedWMode)
            packet.ExtendedW.SubType = subType;
        *packet.TimeStamp() = stamp;
    };
    // A later part of a packet whose first part did not come turns the scratch packet into its kind.
    auto ensure = [&](EPacketType type, EExtPacketSubType subType) {
        if (packet.PacketType != type)
            packet.SetPacketType(type);
        if (type == ePacketExtendedWMode && packet.ExtendedW.SubType != subType)
            packet.ExtendedW.SetExtPacketSubType(subType);
    };
    auto send = [&]() -> uint32_t {
        *packet.TimeStamp() = GetMillisecondTimeStamp();
        SRawPacket copy = packet;
        return SendPacket(&copy, 1, nullptr, 0) ? API_SUCCESS : API_E_FAILED;
    };

    switch (item)
    {
    case ITEM_INJECT_ABSOLUTE_X:
    {
        start(ePacketAbsolute, eExtPacketTrundixData);
        const uint32_t fingers = value >> 24 & 0xF;
        if (fingers == 2)
            *packet.Status() |= eRawTwoFingers;
        else if (fingers == 3)
            *packet.Status() |= eRawThreeFingers;
        if (m_eDeviceType == edtControlBar || m_eDeviceType == edtRGBControlBar)
            packet.Absolute.ControlBarValue = static_cast<uint8_t>(value >> 16);
        else
            packet.Absolute.W = value >> 16 & 0xF;
        packet.Absolute.X = InjectedCoordinate(value & 0xFFFF);
        return API_SUCCESS;
    }
    case ITEM_INJECT_ABSOLUTE_Y:
        ensure(ePacketAbsolute, eExtPacketTrundixData);
        packet.Absolute.Y = InjectedCoordinate(value >> 16);
        packet.Absolute.Z = static_cast<uint8_t>(value & 0xFF);
        packet.Absolute.FingerIndex = static_cast<int32_t>(value >> 8 & 0xFF);
        return API_SUCCESS;
    case ITEM_INJECT_EXTENDED_BUTTONS:
    {
        ensure(ePacketAbsolute, eExtPacketTrundixData);
        // Value bits 0 to 7 are extended buttons 1 to 8.
        uint32_t bits = MoveBits(value, 0xFF, eRawExtendedButton1);
        if (value & 1u << 12)
            bits |= eRawButton4;
        if (value & 1u << 13)
            bits |= eRawButton5;
        *packet.Status() |= bits;
        return API_SUCCESS;
    }
    case ITEM_INJECT_ABSOLUTE_BUTTONS:
        ensure(ePacketAbsolute, eExtPacketTrundixData);
        *packet.Status() = (*packet.Status() & ~kInjectedButtonBits) | MapBits(value, kAbsoluteButtons);
        return send();
    case ITEM_INJECT_SECONDARY_X:
        start(ePacketExtendedWMode, eExtPacketSecondaryFinger);
        *packet.Status() |= eRawTwoFingers;
        packet.ExtendedW.SecondaryFinger.FingerIndex = 1;
        packet.ExtendedW.SecondaryFinger.X = static_cast<int32_t>(value & 0x1FFF);
        return API_SUCCESS;
    case ITEM_INJECT_SECONDARY_YZ:
        ensure(ePacketExtendedWMode, eExtPacketSecondaryFinger);
        packet.ExtendedW.SecondaryFinger.Z = static_cast<uint8_t>(value & 0xFF);
        packet.ExtendedW.SecondaryFinger.Y = static_cast<int32_t>(value >> 16 & 0x1FFF);
        return API_SUCCESS;
    case ITEM_INJECT_SECONDARY_BUTTONS:
        ensure(ePacketExtendedWMode, eExtPacketSecondaryFinger);
        *packet.Status() = (*packet.Status() & ~kInjectedSecondaryButtonBits) | MapBits(value, kSecondaryButtons);
        return send();
    case ITEM_INJECT_FINGER_COUNT:
        start(ePacketExtendedWMode, eExtPacketFingerCount);
        packet.ExtendedW.FingerCount.FingerCount = static_cast<uint8_t>(value & 0xFF);
        packet.ExtendedW.FingerCount.ValueA = value >> 16 & 0xFF;
        packet.ExtendedW.FingerCount.ValueB = value >> 24 & 0xFF;
        return API_SUCCESS;
    case ITEM_INJECT_FINGER_COUNT_STATUS:
        ensure(ePacketExtendedWMode, eExtPacketFingerCount);
        *packet.Status() = value;
        return send();
    default:
        return API_E_NOT_SUPPORTED;
    }
}

uint32_t CPointingDevice::SetOwnItem(CAPI* api, uint32_t item, uint32_t value, bool& known)
{
    known = true;
    const uint32_t connection = api->GetConnection();
    switch (item)
    {
    case ITEM_FEED_INTERLOCK:
        m_FeedList.ResetInterlock(connection);
        return API_SUCCESS;
    case ITEM_SET_NON_CONFIGURABLE_DEFAULTS:
        if (!m_pFilter)
            return API_E_FAILED;
        m_pFilter->SetNonConfigurableDefaults();
        return API_SUCCESS;
    case ITEM_ACCEPTED_24C:
    case ITEM_ACCEPTED_2E6:
    case ITEM_ACCEPTED_35D:
        return API_SUCCESS;
    case ITEM_UNREADABLE_35A:
    case ITEM_PACKED_MODE:
        return API_E_NOT_SUPPORTED;
    case ITEM_FEED_FLAGS:
    {
        if (value & FEED_FLAGS_ONLY)
            return m_FeedList.SetFlags(connection, value & ~FEED_FLAGS_ONLY);
        // A take that would fail leaves the flags as they were.
        if ((value & FEED_SUPPRESS) && SuppressionHeldByOther(api))
            return API_E_HELD_BY_OTHER;
        const uint32_t status = m_FeedList.SetFlags(connection, value);
        if (status != API_SUCCESS)
            return status;
        return SetSuppression(api, eSuppressAll, (value & FEED_SUPPRESS) ? 1 : 0);
    }
    case ITEM_FEED_EVENT:
        return m_FeedList.SetEvent(connection, value, api->GetConnectionUser());
    case ITEM_SUPPRESS_ALL:
        return SetSuppression(api, eSuppressAll, value != 0);
    case ITEM_SUPPRESS_MOTION:
        return SetSuppression(api, eSuppressMotion, value != 0);
    case ITEM_SUPPRESS_WHEEL:
        return SetSuppression(api, eSuppressWheel, value != 0);
    case ITEM_SUPPRESS_TAPS:
        return SetSuppression(api, eSuppressMotionAndTaps, value != 0);
    case ITEM_STORE_DISABLE_STATE:
        return StoreDisableState();
    case ITEM_KEY_STROKE_LOG:
        m_bEnableKeyStrokeInputLog = value ? 1 : 0;
        return API_SUCCESS;
    case ITEM_DISABLED_UNTIL_SESSION_END:
        m_bDisabledUntilSessionEnd = value ? 1 : 0;
        return API_SUCCESS;
    case ITEM_DISABLE_GESTURES:
    {
        m_ulDisableGestures = value;
        CEventLogger scope(m_pControlLogger.get(), kEventDisableGestures);
        scope.LogValues(static_cast<EEvent>(0), CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationWrite,
                        GetMillisecondTimeStamp(), 4, static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                        static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 24 & 0xFF));
        return API_SUCCESS;
    }
    case ITEM_ENABLED_KERNEL_GESTURES:
        m_ulEnabledKernelGestures = value;
        return API_SUCCESS;
    case ITEM_FW_LED_CONTROL:
        m_bEnableFWLEDControl = value ? 1 : 0;
        return EnableFWLEDControl(m_bEnableFWLEDControl);
    case ITEM_SW_LED:
        return SendSWLEDCommand(value);
    case ITEM_DRIVER_NOTIFICATION:
        Notify(value);
        return API_SUCCESS;
    case ITEM_DO_NOT_SEND_BUTTONS:
        SetDoNotSendButtonBitToOS(value != 0);
        return API_SUCCESS;
    case ITEM_FIRST_LOAD_STATE:
        return WriteSetting(eSettingNotifyDriverFirstLoadState, value, false) ? API_SUCCESS : API_E_FAILED;
    case ITEM_CLICK_SUPPRESSION_WORD:
        m_ulClickSuppressionWord = value;
        return API_SUCCESS;
    case ITEM_DISABLE_BY_SETTING:
    case ITEM_DISABLE_BY_EXTERNAL_DEVICE:
        DisableDevice(item == ITEM_DISABLE_BY_SETTING ? eDisabledBySetting : eDisabledByExternalDevice, value != 0, 1,
                      m_pParent ? 0 : 1);
        m_ulLastKey = 0;
        return API_SUCCESS;
    case ITEM_INJECT_RELATIVE:
        return InjectRelative(value);
    case ITEM_QUICK_MODE_BYTES:
    case ITEM_CACHE_MANUFACTURER_COMMAND:
    case ITEM_COMMIT_MANUFACTURER_COMMANDS:
    case ITEM_FULL_RMI_BACKDOOR:
    case ITEM_TURBO_RMI_BACKDOOR:
        return RunPortCommand(item, value);
    default:
        break;
    }
    if (IsPrivilegedItem(item))
        return InjectItem(item, value);
    // Read-only items of the device.
    return API_E_NOT_WRITABLE;
}

// --- State ---

uint32_t CPointingDevice::APILoadState(_EDefaultState state, int atStart)
{
    const char* key = m_szConfigKeyName[0] ? m_szConfigKeyName : nullptr;
    // 1. The capability words with what the key adds and masks.
    SetCapabilities(m_ulCapabilities, key);
    SetExtraCapabilities1(m_ulExtCapabilities1, key);
    SetExtraCapabilities4(m_ulExtCapabilities4, key);

    // 2. Delayed packets, then the filter.
    uint32_t delayedDefault = m_ulDelayedPacketTypes;
    if (IsKnapdeck() && (m_ulExtCapabilities1 & kExtCaps1PacketGroupsLike) && !m_ulPacketGroups)
        delayedDefault = DELAYED_PACKET_INTERPOLATED;
    m_ulDelayedPacketTypes = ReadUserValue("DelayedPacketTypes", delayedDefault);
    if (m_pFilter)
        m_pFilter->APILoadState(state);

    // 3. The disable settings from the level in use.
    m_bFirstLoadState = ReadSetting(eSettingNotifyDriverFirstLoadState, eCurrentState) ? 1 : 0;
    const bool driverLevel = m_bGlobalDisable || state == eDefaultState;
    uint32_t disable = 0;
    uint32_t untilSessionEnd = 0;
    if (m_bGlobalDisable || state == eCurrentState || state == eDefaultState)
    {
        disable = driverLevel ? ReadDriverSetting(eSettingDisableDevice) : ReadSetting(eSettingDisableDevice, eCurrentState);
        untilSessionEnd = driverLevel ? ReadDriverSetting(eSettingDisableDeviceUntilSessionEnd)
                                      : ReadSetting(eSettingDisableDeviceUntilSessionEnd, eCurrentState);
    }
    if (atStart && m_bAlwaysEnableDeviceAtStart)
        disable = 0;
    m_bDisabledUntilSessionEnd = untilSessionEnd ? 1 : 0;
    m_bPseudoSuspend = ReadDriverSetting(eSettingDeviceDisabledByPseudoSuspend) ? 1 : 0;

    // 4. The first load after the notification ends a disabling meant for the session.
    if (m_bFirstLoadState)
    {
        if (m_bDisabledUntilSessionEnd)
        {
            disable = 0;
            WriteSetting(eSettingDisableDevice, 0, driverLevel);
        }
        WriteSetting(eSettingNotifyDriverFirstLoadState, 0, false);
        m_bFirstLoadState = 0;
    }

    // 5. Notification port, lid, gestures and the smaller switches.
    m_ulNotificationIoPortAddress = ReadDriverSetting(eSettingNotificationIoPortAddress);
    m_ulNotificationByteOnEnable = ReadDriverSetting(eSettingNotificationByteOnEnable);
    m_ulNotificationByteOnDisable = ReadDriverSetting(eSettingNotificationByteOnDisable);
    m_ulTouchZoneEnableDisableLED = ReadDriverSetting(eSettingTouchZoneEnableDisableLED);
    m_ulLidCloseKey = ReadDriverSetting(eSettingLidCloseKey);
    m_ulLidOpenKey = ReadDriverSetting(eSettingLidOpenKey);
    m_ulLidCloseAction = ReadDriverSetting(eSettingLidCloseAction);
    m_ulLidOpenAction = ReadDriverSetting(eSettingLidOpenAction);
    m_ulDisableGestures = ReadSetting(eSettingDisableGestures, state);
    m_ulEnabledKernelGestures = ReadSetting(eSettingEnabledKernelGestures, state);
    m_bSendButtonsOnlyEvenDisabled = ReadDriverSetting(eSettingSendButtonsOnlyPacketToOSEvenDeviceDisabled) ? 1 : 0;
    m_bLRButtonsSwapEnabled = ReadDriverSetting(eSettingLRButtonsSwapEnabled) ? 1 : 0;
    {
        SParameterValue codes = BinaryParameterValue(m_CustomizedScancodes);
        const uint32_t size =
            m_Settings[eSettingCustomizedScancode].GetUserParameter(SettingKey(eSettingCustomizedScancode), codes, eDriverKeySoftware);
        m_bCustomizedScancode = size != 0 && m_CustomizedScancodes.GetSize() >= 2 ? 1 : 0;
    }
    m_bIgnoreDisableDeviceStateOptimization = ReadDriverSetting(eSettingIgnoreDisableDeviceStateOptimization) ? 1 : 0;
    if (m_ulNotificationIoPortAddress)
    {
        if (!m_pNotificationIOPort)
            m_pNotificationIOPort = CreateIOPort();
        m_pNotificationIOPort->SetAddress(m_ulNotificationIoPortAddress);
    }

    // 6. The disable bit of the setting, and a GPIO line that holds the device off.
    if (atStart || !m_bGlobalDisable)
        DisableDevice(eDisabledBySetting, disable ? 1 : 0, 0,
                      (m_ulConfigFlagsForKBCDisable & kConfigFlagKBCDisable) && !m_pParent ? 1 : 0);
    CPointingDevice* controlling = GetControllingPointingDevice();
    CPointingDevice* companion = controlling ? controlling->m_pRMICompanion : nullptr;
    if (companion && companion->m_pPort)
    {
        int disabled = 0;
        if (companion->m_pPort->CheckDeviceDisabledByGpio(disabled, 0) && disabled)
            DisableDevice(eDisabledByGpio, 1, 0, 0);
    }

    // 7. The port's own settings, then the device state goes out.
    if (!m_pParent && m_pPort)
        m_pPort->APILoadState(state);
    SendDeviceState();

    // 8. Firmware LED control and the object classification.
    m_ulAllowFWLEDEnable = ReadSetting(eSettingAllowFWLEDEnable, state);
    m_bEnableFWLEDControl = ReadSetting(eSettingEnableFWLEDControl, state) ? 1 : 0;
    EnableFWLEDControl(m_bEnableFWLEDControl);
    m_bEnableACM = ReadSetting(eSettingEnableACM, state) ? 1 : 0;
    if (!m_bEnableACM && !(m_ulExtCapabilities1 & kExtCaps1PacketGroupsLike) && m_pFilter)
        m_pFilter->DisableACMFilters();

    // 9. Buttons, sleep and the user's leave time; the device information's own flags.
    m_bButtonsEnabledDisabledWithDevice = ReadSetting(eSettingButtonsEnabledDisabledWithDevice, state) ? 1 : 0;
    m_ulPutDeviceIntoSleepMode = ReadSetting(eSettingPutDeviceIntoSleepMode, state);
    m_ulUserLeaveTime = ReadDriverSetting(eSettingUserLeaveTimeOut);
    CDeviceInfo::APILoadState(state, key);
    return API_SUCCESS;
}

uint32_t CPointingDevice::APISaveState()
{
    if (m_pPort)
        m_pPort->APISaveState();
    const uint32_t status = m_pFilter ? m_pFilter->APISaveState() : API_SUCCESS;
    const bool driverLevel = m_bGlobalDisable != 0;
    int saved = 1;
    saved &= WriteSetting(eSettingDisableDevice, (m_ulDisableState & eDisabledBySetting) ? 1 : 0, driverLevel) ? 1 : 0;
    saved &= WriteSetting(eSettingDisableDeviceUntilSessionEnd, static_cast<uint32_t>(m_bDisabledUntilSessionEnd), driverLevel)
                 ? 1
                 : 0;
    saved &= WriteSetting(eSettingDisableGestures, m_ulDisableGestures, false) ? 1 : 0;
    saved &= WriteSetting(eSettingEnableFWLEDControl, static_cast<uint32_t>(m_bEnableFWLEDControl), false) ? 1 : 0;
    saved &= WriteSetting(eSettingEnabledKernelGestures, m_ulEnabledKernelGestures, false) ? 1 : 0;
    return saved ? status : API_E_FAILED;
}
