#include "VeltrapFilter.h"

#include "PDFilter.h"
#include "FilterDevice.h"

#include <cstring>

const char* const pcszPALMZONE_TREE_KEY = "ZoneManager";
const char* const pcszORIGINATION_KEY = "Origination";
const char* const pcszPALM_EXCLUSION_KEY = "PalmExclusionZone";
const char* const pcszEDGE_REGION_KEY = "EdgeRegion";
const char* const pcszBUTTON_TAP_KEY = "ButtonTap";
const char* const pcszACTIVE_STICK_KEY = "ActiveStick";
const char* const pcszTPTYPE_KEY = "TPTyping";

namespace
{
// Every zone-filter setting is readable, writable and passed on to clients.
const int32_t kSettingFlags = 7;
// "Shape" and "Operator" of an entry that ends the list.
const uint32_t kListEnd = 255;
// Values of a zone item are one 32-bit word.
const uint32_t kItemSize = 4;

const char* const kCircleWordNames[CCircleZone::eWordCount] = {"CenterX", "CenterY", "Radius", "Flags", "ExtraInfo"};

// Bytes of a zone's shape words, as a "ZoneSpec" value carries them.
struct SZoneSpecWords
{
    uint32_t words[CCircleZone::eWordCount] = {};
};

SZoneSpecWords ReadZoneSpec(const CKernelZone& zone)
{
    SZoneSpecWords zoneSpec;
    std::memcpy(zoneSpec.words, zone.GetZoneSpec(), zone.GetZoneSpecSize());
    return zoneSpec;
}

uint32_t PackHalves(uint32_t low, uint32_t high) { return ((high & 0xFFFF) << 16) | (low & 0xFFFF); }
}  // namespace

// --- CVeltrapFilter ---

CVeltrapFilter::CVeltrapFilter()
    : m_bEnabled(0),
      m_pCurrentPacket(nullptr),
      m_pPreviousPacket(nullptr),
      m_ulSavedX(0),
      m_ulSavedY(0),
      m_ulTimeOut(0),
      m_ulTimeMark(0),
      m_pOwner(nullptr),
      m_bProlongSuppression(0),
      m_ulThreshold(kDefaultThreshold),
      m_ulFingerLiftThreshold(0)
{
    m_Settings[eSettingEnabled].Init("Enabled", 0, kSettingFlags);
    m_Settings[eSettingTimeOut].Init("TimeOut", 0, kSettingFlags);
    m_Settings[eSettingShape].Init("Shape", kListEnd, kSettingFlags);
    m_Settings[eSettingOperator].Init("Operator", kListEnd, kSettingFlags);
    m_Settings[eSettingZoneSpec].Init("ZoneSpec", 0, kSettingFlags);
    m_Settings[eSettingProlongSuppression].Init("ProlongSuppression", 0, kSettingFlags);
    m_Settings[eSettingFingerLiftThreshold].Init("FingerLiftThreshold", 60000, kSettingFlags);
    // Described with the others; nothing reads or writes it.
    m_Settings[eSettingCheckIdleStartTime].Init("CheckIdleStartTime", 0, kSettingFlags);
}

CVeltrapFilter::~CVeltrapFilter() {}

void CVeltrapFilter::Reset()
{
    CZoneManager::Reset();
    m_bEnabled = 0;
    m_ulSavedX = 0;
    m_ulSavedY = 0;
}

int CVeltrapFilter::HitTest(uint32_t x, uint32_t y)
{
    if (!m_pCurrentPacket)
        return 0;
    int result = 0;
    for (Node* node = m_pHead; node; node = node->m_pNext)
    {
        CKernelZone* zone = node->m_pElement;
        if (!zone)
            continue;
        const EZoneOperator zoneOperator = zone->GetOperator();
        if (zoneOperator != eZoneOperatorAnd && zoneOperator != eZoneOperatorOr)
            continue;
        const int inside = zone->IsPointInZone(x, y) ? 1 : 0;
        // The first zone's own operator has nothing to join with.
        if (node == m_pHead)
            result = inside;
        else if (zoneOperator == eZoneOperatorAnd)
            result = result && inside;
        else
            result = result || inside;
    }
    return result;
}

void CVeltrapFilter::EmitFilterStatus(int /*result*/, const char* /*oldState*/, const char* /*newState*/) {}

void CVeltrapFilter::EmitSettingStatus(const char* /*setting*/, uint32_t /*oldValue*/, uint32_t /*newValue*/) {}

void CVeltrapFilter::SetCurrentPacket(SProcessedPacket* packet)
{
    m_pPreviousPacket = m_pCurrentPacket;
    m_pCurrentPacket = packet;
}

void CVeltrapFilter::Init(CPDFilter* owner) { m_pOwner = owner; }

CFilterDevice* CVeltrapFilter::Device() const { return m_pOwner ? m_pOwner->GetPointingDevice() : nullptr; }

int CVeltrapFilter::IsOnStick() const
{
    const CFilterDevice* device = Device();
    return device && (device->m_eDeviceType == edtOrvaneStick || device->m_eDeviceType == edtNublet) ? 1 : 0;
}

uint32_t CVeltrapFilter::ReadSetting(CParameter& parameter, _EDefaultState state) const
{
    return ReadSetting(parameter, m_ConfigKey, state);
}

uint32_t CVeltrapFilter::ReadSetting(CParameter& parameter, const std::string& key, _EDefaultState state) const
{
    SParameterValue value;
    if (state == eCurrentState)
        return parameter.GetUserParameter(key.c_str(), value, eDriverKeySoftware);
    if (state == eDefaultState)
        return parameter.GetDriverParameter(key.c_str(), value, eDriverKeySoftware);
    return 0;
}

int CVeltrapFilter::WriteSetting(const CParameter& parameter, uint32_t value) const
{
    return WriteSetting(parameter, m_ConfigKey, value);
}

int CVeltrapFilter::WriteSetting(const CParameter& parameter, const std::string& key, uint32_t value) const
{
    SParameterValue word;
    word.type = eParamDWORD;
    word.number = value;
    return parameter.SetUserParameter(key.c_str(), word);
}

void CVeltrapFilter::APILoadState(const char* key, _EDefaultState state)
{
    // Without a device key there is nothing to read: the filter stays empty and disabled.
    SetConfigKey(key ? std::string(key) + "\\" + pcszPALMZONE_TREE_KEY + "\\" + GetTypeName() + "\\" : std::string());
    Reset();
    if (!key || (state != eCurrentState && state != eDefaultState))
    {
        m_bEnabled = 0;
        m_ulTimeOut = 0;
        m_bProlongSuppression = 0;
        m_ulFingerLiftThreshold = 0;
        return;
    }
    m_bEnabled = ReadSetting(m_Settings[eSettingEnabled], state) != 0 ? 1 : 0;
    m_ulTimeOut = ReadSetting(m_Settings[eSettingTimeOut], state);
    m_bProlongSuppression = ReadSetting(m_Settings[eSettingProlongSuppression], state) != 0 ? 1 : 0;
    m_ulFingerLiftThreshold = ReadSetting(m_Settings[eSettingFingerLiftThreshold], state);

    for (uint32_t n = 0;; ++n)
    {
        const std::string entry = m_ConfigKey + std::to_string(n);
        const uint32_t shape = ReadSetting(m_Settings[eSettingShape], entry, state);
        if (shape == kListEnd)
            break;
        const uint32_t zoneOperator = ReadSetting(m_Settings[eSettingOperator], entry, state);
        if (zoneOperator == kListEnd)
            break;
        CBinaryValue bytes;
        SParameterValue zoneSpec = BinaryParameterValue(bytes);
        CParameter& specSetting = m_Settings[eSettingZoneSpec];
        const uint32_t found = state == eCurrentState ? specSetting.GetUserParameter(entry.c_str(), zoneSpec, eDriverKeySoftware)
                                                      : specSetting.GetDriverParameter(entry.c_str(), zoneSpec, eDriverKeySoftware);
        if (found == 0)
            break;
        // A zone spec that does not fit its shape, or a shape of no zone, adds nothing; the list goes on.
        AddZone(static_cast<EZoneShape>(shape), static_cast<EZoneOperator>(zoneOperator), bytes.GetData(), bytes.GetSize(),
                eZoneTypePlain);
    }
}

uint32_t CVeltrapFilter::APISaveState(const char* /*key*/)
{
    // Before a load the filter knows no key: writing under the product key itself would put the
    // settings where no load finds them. Nothing of its own was loaded, so there is nothing to
    // keep either, and the device's save as a whole must not fail for it.
    if (m_ConfigKey.empty())
        return API_SUCCESS;

    CZoneManager zones;
    zones.Clone(*this);

    bool written = true;
    written = WriteSetting(m_Settings[eSettingEnabled], static_cast<uint32_t>(m_bEnabled)) && written;
    written = WriteSetting(m_Settings[eSettingTimeOut], m_ulTimeOut) && written;
    written = WriteSetting(m_Settings[eSettingProlongSuppression], static_cast<uint32_t>(m_bProlongSuppression)) && written;
    written = WriteSetting(m_Settings[eSettingFingerLiftThreshold], m_ulFingerLiftThreshold) && written;

    uint32_t n = 0;
    for (Node* node = zones.GetHeadNode(); node; node = node->m_pNext, ++n)
    {
        const CKernelZone* zone = node->m_pElement;
        if (!zone)
            continue;
        const std::string entry = m_ConfigKey + std::to_string(n);
        written = WriteSetting(m_Settings[eSettingShape], entry, zone->GetShape()) && written;
        written = WriteSetting(m_Settings[eSettingOperator], entry, zone->GetOperator()) && written;
        CBinaryValue bytes;
        bytes.Reset(zone->GetZoneSpecSize());
        std::memcpy(bytes.GetData(), zone->GetZoneSpec(), bytes.GetSize());
        SParameterValue zoneSpec = BinaryParameterValue(bytes);
        written = m_Settings[eSettingZoneSpec].SetUserParameter(entry.c_str(), zoneSpec) && written;
    }
    // Entries of an earlier, longer list (or the driver's) would come back at the next load: the
    // entry after the last zone ends the list.
    written = WriteSetting(m_Settings[eSettingShape], m_ConfigKey + std::to_string(n), kListEnd) && written;
    return written ? API_SUCCESS : API_E_SAVE_FAILED;
}

CVeltrapFilter::EItemKind CVeltrapFilter::ClassifyItem(uint32_t item, uint32_t* circleWord)
{
    uint32_t word = 0;
    EItemKind kind = eItemNone;
    switch (item)
    {
    case ITEM_ORIGINATION_CENTER_X:
    case ITEM_EDGE_REGION_CENTER_X:
    case ITEM_BUTTON_TAP_CENTER_X:
    case ITEM_TPTYPING_CENTER_X:
        kind = eItemCircleWord;
        word = CCircleZone::eCenterX;
        break;
    case ITEM_ORIGINATION_CENTER_Y:
    case ITEM_EDGE_REGION_CENTER_Y:
    case ITEM_BUTTON_TAP_CENTER_Y:
    case ITEM_TPTYPING_CENTER_Y:
        kind = eItemCircleWord;
        word = CCircleZone::eCenterY;
        break;
    case ITEM_ORIGINATION_RADIUS:
    case ITEM_EDGE_REGION_RADIUS:
    case ITEM_BUTTON_TAP_RADIUS:
    case ITEM_TPTYPING_RADIUS:
        kind = eItemCircleWord;
        word = CCircleZone::eRadius;
        break;
    case ITEM_ORIGINATION_FLAGS:
        kind = eItemCircleWord;
        word = CCircleZone::eFlags;
        break;
    case ITEM_ORIGINATION_EXTRA_INFO:
        kind = eItemCircleWord;
        word = CCircleZone::eExtraInfo;
        break;
    case ITEM_ORIGINATION_ENABLE:
    case ITEM_EDGE_REGION_ENABLE:
    case ITEM_BUTTON_TAP_ENABLE:
    case ITEM_TPTYPING_ENABLE:
    case ITEM_ACTIVE_STICK_ENABLE:
        kind = eItemEnable;
        break;
    case ITEM_ORIGINATION_RECT_POSITION:
    case ITEM_EDGE_REGION_RECT_POSITION:
    case ITEM_BUTTON_TAP_RECT_POSITION:
    case ITEM_TPTYPING_RECT_POSITION:
        kind = eItemRectPosition;
        break;
    case ITEM_ORIGINATION_RECT_SIZE:
    case ITEM_EDGE_REGION_RECT_SIZE:
    case ITEM_BUTTON_TAP_RECT_SIZE:
    case ITEM_TPTYPING_RECT_SIZE:
        kind = eItemRectSize;
        break;
    case ITEM_ORIGINATION_TIMEOUT:
    case ITEM_EDGE_REGION_TIMEOUT:
    case ITEM_TPTYPING_TIMEOUT:
    case ITEM_ACTIVE_STICK_TIMEOUT:
        kind = eItemTimeOut;
        break;
    default:
        break;
    }
    if (circleWord)
        *circleWord = word;
    return kind;
}

CVeltrapFilter::EItemKind CVeltrapFilter::OwnItem(uint32_t item, uint32_t* circleWord) const
{
    return IsValidItem(item) ? ClassifyItem(item, circleWord) : eItemNone;
}

uint32_t CVeltrapFilter::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    if (!api || OwnItem(item, nullptr) == eItemNone)
        return API_E_NOT_SUPPORTED;
    uint32_t value = 0;
    if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
        return API_E_MISSING_VALUE;
    // Any value is taken as it is.
    access |= API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
    return api->PutValidate(access, kItemSize);
}

uint32_t CVeltrapFilter::GetStoredZoneItem(CAPI* api, EItemKind kind, uint32_t circleWord)
{
    const EZoneShape wanted = kind == eItemCircleWord ? eZoneShapeCircle : eZoneShapeRect;
    const uint32_t wantedSize = wanted == eZoneShapeCircle ? kCircleZoneSpecSize : kRectZoneSpecSize;
    for (uint32_t n = 0;; ++n)
    {
        const std::string entry = m_ConfigKey + std::to_string(n);
        const uint32_t shape = ReadSetting(m_Settings[eSettingShape], entry, eDefaultState);
        if (shape == kListEnd)
            return API_E_FAILED;
        if (shape != wanted)
            continue;
        CBinaryValue bytes;
        SParameterValue zoneSpec = BinaryParameterValue(bytes);
        if (m_Settings[eSettingZoneSpec].GetDriverParameter(entry.c_str(), zoneSpec, eDriverKeySoftware) == 0)
            return API_E_FAILED;
        // A zone spec that does not fit its shape makes no zone at a load: the next entry answers.
        if (bytes.GetSize() != wantedSize)
            continue;
        SZoneSpecWords words;
        std::memcpy(words.words, bytes.GetData(), wantedSize);
        if (kind == eItemCircleWord)
            return api->PutULong(words.words[circleWord]);
        if (kind == eItemRectPosition)
            return api->PutULong(PackHalves(words.words[CRectZone::eLeft], words.words[CRectZone::eTop]));
        return api->PutULong(PackHalves(words.words[CRectZone::eWidth], words.words[CRectZone::eHeight]));
    }
}

uint32_t CVeltrapFilter::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    uint32_t circleWord = 0;
    const EItemKind kind = OwnItem(item, &circleWord);
    if (!api || kind == eItemNone)
        return API_E_NOT_SUPPORTED;

    if (kind == eItemEnable || kind == eItemTimeOut)
    {
        if (state == eDefaultState)
        {
            // As stored: an "Enabled" of 5 reads 5.
            SParameterValue value;
            CParameter& setting = m_Settings[kind == eItemEnable ? eSettingEnabled : eSettingTimeOut];
            return api->PutULong(setting.GetDriverParameter(m_ConfigKey.c_str(), value, eDriverKeySoftware));
        }
        return api->PutULong(kind == eItemEnable ? static_cast<uint32_t>(m_bEnabled) : m_ulTimeOut);
    }

    if (state == eDefaultState)
        return GetStoredZoneItem(api, kind, circleWord);

    const EZoneShape wanted = kind == eItemCircleWord ? eZoneShapeCircle : eZoneShapeRect;
    for (Node* node = m_pHead; node; node = node->m_pNext)
    {
        const CKernelZone* zone = node->m_pElement;
        if (!zone || zone->GetShape() != wanted)
            continue;
        const SZoneSpecWords zoneSpec = ReadZoneSpec(*zone);
        if (kind == eItemCircleWord)
            return api->PutULong(zoneSpec.words[circleWord]);
        if (kind == eItemRectPosition)
            return api->PutULong(PackHalves(zoneSpec.words[CRectZone::eLeft], zoneSpec.words[CRectZone::eTop]));
        return api->PutULong(PackHalves(zoneSpec.words[CRectZone::eWidth], zoneSpec.words[CRectZone::eHeight]));
    }
    return API_E_FAILED;
}

uint32_t CVeltrapFilter::APISetItem(CAPI* api, uint32_t item)
{
    uint32_t circleWord = 0;
    const EItemKind kind = OwnItem(item, &circleWord);
    if (!api || kind == eItemNone)
        return API_E_NOT_SUPPORTED;
    uint32_t value = 0;
    api->GetULong(&value);

    switch (kind)
    {
    case eItemEnable:
    {
        const uint32_t old = static_cast<uint32_t>(m_bEnabled);
        m_bEnabled = value != 0 ? 1 : 0;
        EmitSettingStatus("Enable", old, static_cast<uint32_t>(m_bEnabled));
        return API_SUCCESS;
    }
    case eItemTimeOut:
    {
        const uint32_t old = m_ulTimeOut;
        m_ulTimeOut = value;
        EmitSettingStatus("Timeout", old, m_ulTimeOut);
        return API_SUCCESS;
    }
    default:
        break;
    }

    // Zone items change every zone of their shape.
    const EZoneShape wanted = kind == eItemCircleWord ? eZoneShapeCircle : eZoneShapeRect;
    for (Node* node = m_pHead; node; node = node->m_pNext)
    {
        CKernelZone* zone = node->m_pElement;
        if (!zone || zone->GetShape() != wanted)
            continue;
        SZoneSpecWords zoneSpec = ReadZoneSpec(*zone);
        if (kind == eItemCircleWord)
        {
            const uint32_t old = zoneSpec.words[circleWord];
            zoneSpec.words[circleWord] = value;
            zone->SetZoneSpec(zoneSpec.words, kCircleZoneSpecSize);
            EmitSettingStatus(kCircleWordNames[circleWord], old, value);
            continue;
        }
        const uint32_t lowWord = kind == eItemRectPosition ? CRectZone::eLeft : CRectZone::eWidth;
        const uint32_t highWord = kind == eItemRectPosition ? CRectZone::eTop : CRectZone::eHeight;
        const uint32_t oldLow = zoneSpec.words[lowWord];
        const uint32_t oldHigh = zoneSpec.words[highWord];
        zoneSpec.words[lowWord] = value & 0xFFFF;
        zoneSpec.words[highWord] = value >> 16;
        // Setting the four words again derives right and bottom from them.
        zone->SetZoneSpec(zoneSpec.words, kRectZoneSpecSize);
        EmitSettingStatus(kind == eItemRectPosition ? "Left" : "Width", oldLow, zoneSpec.words[lowWord]);
        EmitSettingStatus(kind == eItemRectPosition ? "Top" : "Height", oldHigh, zoneSpec.words[highWord]);
    }
    return API_SUCCESS;
}

int CVeltrapFilter::IsViolation()
{
    if (IsOnStick())
        return 0;
    return m_bEnabled && m_ulThreshold != 0 && GetCount() > 0 ? 1 : 0;
}

int CVeltrapFilter::GetFingerCount() const
{
    return m_pCurrentPacket ? static_cast<int>(FingerCountOf(*m_pCurrentPacket)) : 0;
}

int CVeltrapFilter::IsAnyFingerDown() const
{
    return m_pCurrentPacket && (m_pCurrentPacket->FingerState & eFSFingerDown) ? 1 : 0;
}

int CVeltrapFilter::IsButtonDown() const
{
    if (!m_pCurrentPacket)
        return 0;
    return (m_pCurrentPacket->FingerState & kProcessedButtonMask) ||
                   (m_pCurrentPacket->ExtendedState & kExtendedStateExtendedButtons)
               ? 1
               : 0;
}

int CVeltrapFilter::IsTap() const { return m_pCurrentPacket && (m_pCurrentPacket->FingerState & eFSTapClick) ? 1 : 0; }

int CVeltrapFilter::IsStroking() const
{
    if (!m_pCurrentPacket)
        return 0;
    return ContactIdOf(*m_pCurrentPacket) || (m_pCurrentPacket->FingerState & eFSLargeMotion) ? 1 : 0;
}

void CVeltrapFilter::Report(int result, uint32_t oldState, uint32_t newState, const char* const* names, uint32_t nameCount)
{
    if (oldState == newState)
        return;
    EmitFilterStatus(result, oldState < nameCount ? names[oldState] : "", newState < nameCount ? names[newState] : "");
}

// --- COriginationFilter ---

COriginationFilter::COriginationFilter() : m_ulState(eIdle), m_ulFingerUpCount(0) {}

int COriginationFilter::IsValidItem(uint32_t item) const
{
    switch (item)
    {
    case ITEM_ORIGINATION_CENTER_X:
    case ITEM_ORIGINATION_CENTER_Y:
    case ITEM_ORIGINATION_RADIUS:
    case ITEM_ORIGINATION_FLAGS:
    case ITEM_ORIGINATION_EXTRA_INFO:
    case ITEM_ORIGINATION_ENABLE:
    case ITEM_ORIGINATION_RECT_POSITION:
    case ITEM_ORIGINATION_RECT_SIZE:
    case ITEM_ORIGINATION_TIMEOUT:
        return 1;
    default:
        return 0;
    }
}

int COriginationFilter::IsAnyFingerDown() const
{
    const SProcessedPacket* packet = m_pCurrentPacket;
    if (!packet)
        return 0;
    if (packet->FingerState & eFSFingerDown)
        return 1;
    CFilterDevice* device = Device();
    if (!device)
        return 0;

    if (device->m_ulPacketGroups || device->IsPacketGroupMode())
    {
        const uint32_t count = m_pOwner->GetNumFilters();
        for (uint32_t i = 0; i < count; ++i)
        {
            if (i == packet->FilterIndex)
                continue;
            const SProcessedPacket* other = m_pOwner->GetLastProcessedPacket(i);
            if (!other || !(other->FingerState & eFSFingerDown))
                continue;
            if (other->GroupSequenceNumber == packet->GroupSequenceNumber ||
                other->GroupSequenceNumber == packet->GroupSequenceNumber - 1)
                return 1;
        }
        return 0;
    }

    // One stream: only the newest packet (or one not yet numbered) looks back in the queue.
    const uint32_t newest = device->GetPacketQueue().GetCapacity() ? device->GetNewestSequenceNumber() : 0;
    if (packet->SequenceNumber != 0 && packet->SequenceNumber != newest)
        return 0;
    const uint32_t base = packet->SequenceNumber == 0 ? newest : newest - 1;
    const int32_t wanted = packet->FingerIndex == 0 ? 1 : 0;
    // Numbers start at 1, and the queue takes 0 for its newest packet: a number at or below 0
    // has no packet.
    auto queued = [&](uint32_t sequence) -> const SProcessedPacket* {
        return sequence != 0 && sequence <= newest ? device->FindQPacket(sequence) : nullptr;
    };
    const SProcessedPacket* other = base >= 1 ? queued(base - 1) : nullptr;
    if (!other || other->FingerIndex != wanted)
        other = base >= 2 ? queued(base - 2) : nullptr;
    if (!other)
        return 0;
    return other->PacketKind == ePacketKindFinger && other->FingerIndex >= 0 && (other->FingerState & eFSFingerDown)
               ? 1
               : 0;
}

// --- CPalmExclusionZoneFilter ---

int CPalmExclusionZoneFilter::IsValidItem(uint32_t /*item*/) const { return 1; }

int CPalmExclusionZoneFilter::IsFingerInExclusionZone()
{
    return m_pCurrentPacket ? HitTest(m_pCurrentPacket->X, m_pCurrentPacket->Y) : 0;
}

// --- CTapCheckFilter ---

CTapCheckFilter::CTapCheckFilter() : m_ulTapCheck(0), m_ulState(0) {}

int CTapCheckFilter::HitTest(uint32_t x, uint32_t y) { return CVeltrapFilter::HitTest(x, y) ? 0 : 1; }

// --- CEdgeRegionFilter ---

int CEdgeRegionFilter::IsValidItem(uint32_t item) const
{
    switch (item)
    {
    case ITEM_EDGE_REGION_CENTER_X:
    case ITEM_EDGE_REGION_CENTER_Y:
    case ITEM_EDGE_REGION_RADIUS:
    case ITEM_EDGE_REGION_ENABLE:
    case ITEM_EDGE_REGION_RECT_POSITION:
    case ITEM_EDGE_REGION_RECT_SIZE:
    case ITEM_EDGE_REGION_TIMEOUT:
        return 1;
    default:
        return 0;
    }
}

void CEdgeRegionFilter::SetCurrentPacket(SProcessedPacket* packet)
{
    CVeltrapFilter::SetCurrentPacket(packet);
    // The tap decoding's own packets are judged when the palm detector asks about the tap.
    if (packet && !(packet->ExtendedState & eESTapDecoded))
        IsViolation();
}

// --- CButtonTapFilter ---

int CButtonTapFilter::IsValidItem(uint32_t item) const
{
    switch (item)
    {
    case ITEM_BUTTON_TAP_CENTER_X:
    case ITEM_BUTTON_TAP_CENTER_Y:
    case ITEM_BUTTON_TAP_RADIUS:
    case ITEM_BUTTON_TAP_ENABLE:
    case ITEM_BUTTON_TAP_RECT_POSITION:
    case ITEM_BUTTON_TAP_RECT_SIZE:
        return 1;
    default:
        return 0;
    }
}

// --- CActiveStickFilter ---

CActiveStickFilter::CActiveStickFilter()
    : m_StickMotionThresholdParameter("StickMotionThreshold", 0, kSettingFlags), m_ulStickMotionThreshold(0), m_ulState(eIdle)
{
}

int CActiveStickFilter::IsValidItem(uint32_t item) const
{
    return item == ITEM_ACTIVE_STICK_ENABLE || item == ITEM_ACTIVE_STICK_TIMEOUT ? 1 : 0;
}

void CActiveStickFilter::APILoadState(const char* key, _EDefaultState state)
{
    CVeltrapFilter::APILoadState(key, state);
    m_ulStickMotionThreshold = key ? ReadSetting(m_StickMotionThresholdParameter, state) : 0;
    m_ulState = eIdle;
}

uint32_t CActiveStickFilter::APISaveState(const char* key)
{
    const uint32_t status = CVeltrapFilter::APISaveState(key);
    // A failed write of the base leaves the others to do; without a key there is nowhere to write.
    if (m_ConfigKey.empty())
        return status;
    const bool written = WriteSetting(m_StickMotionThresholdParameter, m_ulStickMotionThreshold) != 0;
    if (status != API_SUCCESS)
        return status;
    return written ? API_SUCCESS : API_E_SAVE_FAILED;
}

// --- CKeyboardStartingZone ---

CKeyboardStartingZone::CKeyboardStartingZone()
    : m_ulSuppressAfterKeypressTimeout(veltrap::kNever),
      m_ulState(eIdle),
      m_SuppressAfterKeypressParameter("SuppressAfterKeypress", 0, kSettingFlags),
      m_SuppressAfterKeypressEnableParameter("SuppressAfterKeypressEnable", 1, kSettingFlags),
      m_SuppressAfterKeypressTimeoutParameter("SuppressAfterKeypressTimeout", veltrap::kNever, 5),
      m_VexorSuppressAfterKeyEnableParameter("VexorSuppressAfterKeyEnable", 1, 5),
      m_ulSuppressAfterKeypress(0),
      m_bSuppressAfterKeypressEnable(0),
      m_bEarlyOutEnable(0)
{
}

int CKeyboardStartingZone::IsValidItem(uint32_t item) const
{
    switch (item)
    {
    case ITEM_TPTYPING_CENTER_X:
    case ITEM_TPTYPING_CENTER_Y:
    case ITEM_TPTYPING_RADIUS:
    case ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE:
    case ITEM_TPTYPING_ENABLE:
    case ITEM_TPTYPING_RECT_POSITION:
    case ITEM_TPTYPING_RECT_SIZE:
    case ITEM_TPTYPING_TIMEOUT:
        return 1;
    default:
        return 0;
    }
}

void CKeyboardStartingZone::APILoadState(const char* key, _EDefaultState state)
{
    CVeltrapFilter::APILoadState(key, state);
    if (!key)
    {
        m_ulSuppressAfterKeypress = 0;
        m_bSuppressAfterKeypressEnable = 0;
        m_ulSuppressAfterKeypressTimeout = 0;
        m_bEarlyOutEnable = 0;
        return;
    }
    m_ulSuppressAfterKeypress = ReadSetting(m_SuppressAfterKeypressParameter, state);
    m_bSuppressAfterKeypressEnable = ReadSetting(m_SuppressAfterKeypressEnableParameter, state) != 0 ? 1 : 0;
    m_ulSuppressAfterKeypressTimeout = ReadSetting(m_SuppressAfterKeypressTimeoutParameter, state);
    m_bEarlyOutEnable = ReadSetting(m_VexorSuppressAfterKeyEnableParameter, state) != 0 ? 1 : 0;
}

uint32_t CKeyboardStartingZone::APISaveState(const char* key)
{
    const uint32_t status = CVeltrapFilter::APISaveState(key);
    if (m_ConfigKey.empty())
        return status;
    bool written = WriteSetting(m_SuppressAfterKeypressParameter, m_ulSuppressAfterKeypress) != 0;
    written = WriteSetting(m_SuppressAfterKeypressEnableParameter, static_cast<uint32_t>(m_bSuppressAfterKeypressEnable)) &&
              written;
    if (status != API_SUCCESS)
        return status;
    return written ? API_SUCCESS : API_E_SAVE_FAILED;
}

uint32_t CKeyboardStartingZone::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    if (item != ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE)
        return CVeltrapFilter::APIValidateItem(api, item, access, requestCode);
    if (!api)
        return API_E_NOT_SUPPORTED;
    uint32_t value = 0;
    if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
        return API_E_MISSING_VALUE;
    access |= API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
    return api->PutValidate(access, kItemSize);
}

uint32_t CKeyboardStartingZone::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    if (item != ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE)
        return CVeltrapFilter::APIGetItem(api, item, state);
    if (!api)
        return API_E_NOT_SUPPORTED;
    if (state == eDefaultState)
    {
        SParameterValue value;
        return api->PutULong(
            m_SuppressAfterKeypressEnableParameter.GetDriverParameter(m_ConfigKey.c_str(), value, eDriverKeySoftware));
    }
    return api->PutULong(static_cast<uint32_t>(m_bSuppressAfterKeypressEnable));
}

uint32_t CKeyboardStartingZone::APISetItem(CAPI* api, uint32_t item)
{
    if (item != ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE)
        return CVeltrapFilter::APISetItem(api, item);
    if (!api)
        return API_E_NOT_SUPPORTED;
    uint32_t value = 0;
    api->GetULong(&value);
    m_bSuppressAfterKeypressEnable = value != 0 ? 1 : 0;
    return API_SUCCESS;
}
