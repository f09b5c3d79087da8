#include "TouchInjection.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr uint32_t kFingerTouching = 0x2000;
// Packet property of the contact a finger packet belongs to.
constexpr int kContactProperty = QEL_PACKET_WORD_23;
// Device properties of the active area: the capability word, the outer area items, the imaging
// sensor's area and the area mode.
constexpr int kAreaCapabilityProperty = 0x10000CD;
constexpr uint32_t kOuterAreaBit = 0x20000;
constexpr uint32_t kImagingAreaBits = 0x380000;
constexpr int kOuterArea[4] = {0x1000203, 0x1000204, 0x1000205, 0x1000206};
constexpr int kImagingArea[4] = {0x10001F4, 0x10001F5, 0x10001F6, 0x10001F7};
constexpr int kAreaModeProperty = 0x100001A8;
// Stroke states and zone gesture kinds a run replays.
constexpr int32_t kPinchState = 6;
constexpr int32_t kTwistState = 7;
constexpr int32_t kZoneGestureState = 16;
constexpr int32_t kLeftEdgePullKind = 5;
constexpr int32_t kRightEdgePullKind = 6;
constexpr int32_t kTopEdgePullKind = 7;
// The platform record's constant parts: a touch pointer, contact area, orientation and pressure
// given.
constexpr uint32_t kTouchPointer = 2;
constexpr uint32_t kTouchMask = 7;
constexpr uint32_t kOrientation = 90;
constexpr uint32_t kPressure = 3000;
constexpr double kPi = 3.14159265358979323846;

bool Touching(IQelPacket* packet) { return (CZoneDevice::GetPacketBits(packet, QEL_PACKET_FINGER_STATE) & kFingerTouching) != 0; }
int32_t NonZero(int32_t value) { return value ? value : 1; }

// A read of the chain's own levels that keeps the field when the value is missing.
template <class T>
void ReadSetting(CMultiLevelRegistryKey& keys, const wchar_t* name, T& field)
{
    field = static_cast<T>(GetDWORDWithDefault(keys, name, static_cast<uint32_t>(field)));
}
}  // namespace

// ---- Contacts ----

void CFingerData::SetPosition(int32_t x, int32_t y, int64_t pressure)
{
    if ((x == m_lX && y == m_lY && pressure == m_llPressure) || m_lState > kUpdate)
        return;
    if (m_lX != 0 && m_lY != 0)
    {
        m_lPreviousX = m_lX;
        m_lPreviousY = m_lY;
    }
    m_lX = x;
    m_lY = y;
    m_llPressure = pressure;
}

CGlove::CGlove()
{
    for (int i = 0; i < kContacts; ++i)
        m_Contacts[i].m_lId = i;
}

CFingerData* CGlove::GetContact(int index) { return index == 0 || index == 1 ? &m_Contacts[index] : nullptr; }

void CGlove::SetContactPosition(int index, int32_t x, int32_t y, int64_t pressure)
{
    if (CFingerData* contact = GetContact(index))
        contact->SetPosition(x, y, pressure);
}

void CGlove::UpdateContactState(CFingerData& contact, int touching)
{
    switch (contact.m_lState)
    {
    case CFingerData::kNone:
    case CFingerData::kUp: contact.m_lState = touching ? CFingerData::kDown : CFingerData::kNone; break;
    case CFingerData::kDown: contact.m_lState = touching ? CFingerData::kUpdate : CFingerData::kNone; break;
    case CFingerData::kUpdate: contact.m_lState = touching ? CFingerData::kUpdate : CFingerData::kUp; break;
    default: contact.m_lState = CFingerData::kNone; break;
    }
}

void CGlove::UpdateContact(int index, int32_t fingerCount, int touching, int32_t x, int32_t y, int64_t pressure)
{
    if (!m_bLift)
        m_bLift = fingerCount < m_lLastFingerCount && m_lLastFingerCount > 1 ? 1 : 0;
    else if (fingerCount > 1 && fingerCount > m_lLastFingerCount)
        m_bLift = 0;
    if (CFingerData* contact = GetContact(index))
    {
        UpdateContactState(*contact, touching);
        contact->SetPosition(x, y, pressure);
    }
    // The finger that left is reported up once, then dropped.
    if (m_bLift)
    {
        CFingerData& other = m_Contacts[index <= 0 ? 1 : 0];
        UpdateContactState(other, 0);
        if (other.m_lState == CFingerData::kNone)
            m_bLift = 0;
    }
    m_lLastFingerCount = fingerCount;
}

void CGlove::Reset()
{
    for (CFingerData& contact : m_Contacts)
        contact.m_lState = CFingerData::kNone;
    m_bLift = 0;
    m_lLastFingerCount = 0;
}

// ---- The touch action ----

bool CTouchAction::s_bInjectionInitialized = false;

CTouchAction::CTouchAction() : CAction(kActionType) {}

uint32_t CTouchAction::FlagsOfState(int32_t state)
{
    switch (state)
    {
    case CFingerData::kDown: return kFlagsDown;
    case CFingerData::kUpdate: return kFlagsUpdate;
    case CFingerData::kUp: return kFlagsUp;
    default: return 0;
    }
}

int CTouchAction::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!keys || !keys->IsValid())
        return 0;
    SSettings& s = m_Settings;
    ReadSetting(*keys, L"InjectionUseHelperApp", s.InjectionUseHelperApp);
    ReadSetting(*keys, L"PinchUseFixedSlopeLinearMapping", s.PinchUseFixedSlopeLinearMapping);
    ReadSetting(*keys, L"RotateUseFixedRadiusCircleMapping", s.RotateUseFixedRadiusCircleMapping);
    ReadSetting(*keys, L"UseFixedCenterPosition", s.UseFixedCenterPosition);
    ReadSetting(*keys, L"UseRawPosition", s.UseRawPosition);
    ReadSetting(*keys, L"TouchInjectionVisibleFeedBack", s.TouchInjectionVisibleFeedBack);
    ReadSetting(*keys, L"2FPinchTouchInjectScaleX", s.PinchScaleX);
    ReadSetting(*keys, L"2FPinchTouchInjectScaleY", s.PinchScaleY);
    ReadSetting(*keys, L"2FTwistTouchInjectScaleX", s.TwistScaleX);
    ReadSetting(*keys, L"2FTwistTouchInjectScaleY", s.TwistScaleY);
    ReadSetting(*keys, L"2FScrollTouchInjectScaleX", s.ScrollScaleX);
    ReadSetting(*keys, L"2FScrollTouchInjectScaleY", s.ScrollScaleY);
    ReadSetting(*keys, L"1FTouchInjectScaleX", s.OneFingerScaleX);
    ReadSetting(*keys, L"1FTouchInjectScaleY", s.OneFingerScaleY);
    ReadSetting(*keys, L"XDistanceFromEdgeForInjectedFingerDown", s.XDistanceFromEdge);
    ReadSetting(*keys, L"YDistanceFromEdgeForInjectedFingerDown", s.YDistanceFromEdge);
    ReadSetting(*keys, L"XDistanceFromEdgeForInjectedFingerDown2", s.XDistanceFromEdge2);
    ReadSetting(*keys, L"YDistanceFromEdgeForInjectedFingerDown2", s.YDistanceFromEdge2);
    ReadSetting(*keys, L"ScrollInjectionInhibitWidthInEdge", s.ScrollInhibitWidth);
    ReadSetting(*keys, L"ScrollInjectionInhibitHightInEdge", s.ScrollInhibitHeight);
    ReadSetting(*keys, L"FixedSeparation", s.FixedSeparation);
    ReadSetting(*keys, L"PinchNonLinearMap", s.PinchNonLinearMap);
    ReadSetting(*keys, L"TwoFingerScrollUseFixedSeparation", s.TwoFingerScrollUseFixedSeparation);

    CRegistryKey apps(HKEY_LOCAL_MACHINE, kAppDataKey, 0);
    if (apps.IsOpen() && apps.StartEnumerating())
    {
        wchar_t name[256] = {};
        while (apps.EnumerateNextKey(name, sizeof name / sizeof name[0]))
        {
            CRegistryKey app(HKEY_LOCAL_MACHINE, (std::wstring(kAppDataKey) + L"\\" + name).c_str(), 0);
            SAppEntry entry;
            wchar_t text[1024] = {};
            uint32_t size = sizeof text;
            if (app.GetString(L"ExeName", text, &size, L""))
                entry.exeName = text;
            size = sizeof text;
            text[0] = L'\0';
            if (app.GetString(L"ClassName", text, &size, L""))
                entry.className = text;
            m_AppEntries.push_back(entry);
        }
    }
    return 1;
}

uint32_t CTouchAction::BuildEngineContacts(STouchContact* contacts)
{
    uint32_t count = 0;
    for (int i = 0; i < CGlove::kContacts; ++i)
    {
        const CFingerData& contact = m_Glove.m_Contacts[i];
        contacts[i] = STouchContact{0, 0, 0, 0};
        if (contact.m_lState == CFingerData::kNone)
            continue;
        contacts[count++] = STouchContact{FlagsOfState(contact.m_lState), contact.m_lX, contact.m_lY, i};
    }
    return count;
}

int CTouchAction::BuildPlatformRecords(STouchPointerRecord (&records)[CGlove::kContacts])
{
    int count = 0;
    for (int i = 0; i < CGlove::kContacts; ++i)
    {
        const CFingerData& contact = m_Glove.m_Contacts[i];
        if (contact.m_lState == CFingerData::kNone)
            continue;
        STouchPointerRecord& record = records[count++];
        record = STouchPointerRecord();
        record.pointerType = kTouchPointer;
        record.pointerId = static_cast<uint32_t>(i);
        record.pointerFlags = FlagsOfState(contact.m_lState);
        record.pixelX = contact.m_lX;
        record.pixelY = contact.m_lY;
        record.touchMask = kTouchMask;
        record.contactLeft = contact.m_lX - 1;
        record.contactTop = contact.m_lY - 1;
        record.contactRight = contact.m_lX + 1;
        record.contactBottom = contact.m_lY + 1;
        record.orientation = kOrientation;
        record.pressure = kPressure;
    }
    return count;
}

int CTouchAction::InjectContacts()
{
    if (m_Settings.InjectionUseHelperApp)
    {
        STouchContact contacts[CGlove::kContacts];
        const uint32_t count = BuildEngineContacts(contacts);
        if (CEngineServices::Current() && CEngineServices::Current()->InjectTouchInput(count, contacts) != 0)
            return 1;
    }
    // Without the platform's own injection there is nothing more to try.
    if (!m_Platform.inject)
        return 0;
    if (m_Platform.initialize && !s_bInjectionInitialized)
    {
        m_Platform.initialize(CGlove::kContacts, m_Settings.TouchInjectionVisibleFeedBack);
        s_bInjectionInitialized = true;
    }
    STouchPointerRecord records[CGlove::kContacts];
    const int count = BuildPlatformRecords(records);
    if (count == 0)
        return 0;
    return InjectToPlatform(records, count);
}

int CTouchAction::InjectToPlatform(const STouchPointerRecord* records, int count)
{
    if (m_Platform.inject(static_cast<uint32_t>(count), records) == 1)
        return 1;
    const uint32_t error = m_Platform.lastError ? m_Platform.lastError() : 0;
    if (error == kErrorInvalidParameter || error == kErrorTimeout)
    {
        if (m_Platform.initialize)
            m_Platform.initialize(CGlove::kContacts, m_Settings.TouchInjectionVisibleFeedBack);
    }
    else if (error == kErrorNotReady)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
        return 0;
    return m_Platform.inject(static_cast<uint32_t>(count), records) == 1 ? 1 : 0;
}

void CTouchAction::ReadActiveArea(CZoneDevice* device)
{
    if (!device || !device->GetDevice())
    {
        const int32_t fallback[4] = {1024, 1024, 5888, 4864};
        for (int i = 0; i < 4; ++i)
            m_Area[i] = fallback[i];
        m_lAreaMode = 2;
        return;
    }
    const uint32_t capabilities = static_cast<uint32_t>(device->GetProperty(kAreaCapabilityProperty, 0));
    const int* source = nullptr;
    if ((capabilities & kOuterAreaBit) || ((capabilities & kImagingAreaBits) && m_Settings.UseRawPosition))
        source = kOuterArea;
    else if (capabilities & kImagingAreaBits)
        source = kImagingArea;
    if (source)
        for (int i = 0; i < 4; ++i)
            m_Area[i] = device->GetProperty(source[i], m_Area[i]);
    m_lAreaMode = device->GetProperty(kAreaModeProperty, m_lAreaMode);
}

void CTouchAction::GetScales(IQelPacket* packet, int32_t* scaleX, int32_t* scaleY)
{
    *scaleX = *scaleY = 0;
    const SSettings& s = m_Settings;
    if (m_lRunStrokeState == kPinchState)
    {
        *scaleX = s.PinchScaleX;
        *scaleY = s.PinchScaleY;
        if (s.PinchNonLinearMap && m_pRunDevice)
        {
            // The wider the fingers stand apart, the more of the scale applies.
            IQelPacket* other = m_pRunDevice->LastPacket(1);
            const double width = NonZero(m_Area[2] - m_Area[0]);
            const double height = NonZero(m_Area[3] - m_Area[1]);
            const bool raw = s.UseRawPosition != 0;
            const double dx = std::abs(PacketValue(packet, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X) -
                                       PacketValue(other, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X));
            const double dy = std::abs(PacketValue(packet, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y) -
                                       PacketValue(other, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y));
            *scaleX = static_cast<int32_t>(*scaleX * std::sin(kPi / 2 * dx / width));
            *scaleY = static_cast<int32_t>(*scaleY * std::sin(kPi / 2 * dy / height));
        }
    }
    else if (m_lRunStrokeState == kTwistState)
    {
        *scaleX = s.TwistScaleX;
        *scaleY = s.TwistScaleY;
    }
    else if (m_lRunStrokeState == kZoneGestureState && (m_lRunGestureKind == 3 || m_lRunGestureKind == 4))
    {
        *scaleX = s.ScrollScaleX;
        *scaleY = s.ScrollScaleY;
    }
    else if (m_lRunStrokeState == kZoneGestureState && m_lRunGestureKind >= kLeftEdgePullKind &&
             m_lRunGestureKind <= kTopEdgePullKind)
    {
        *scaleX = s.OneFingerScaleX;
        *scaleY = s.OneFingerScaleY;
    }
}

void CTouchAction::MapToScreen(int contact, int32_t x, int32_t y, int32_t* screenX, int32_t* screenY)
{
    int32_t scaleX = 0, scaleY = 0;
    GetScales(m_pRunDevice ? m_pRunDevice->LastPacket(0) : nullptr, &scaleX, &scaleY);
    const int64_t width = NonZero(m_Area[2] - m_Area[0]);
    const int64_t height = NonZero(m_Area[3] - m_Area[1]);
    int64_t centreX = (m_Area[0] + m_Area[2]) / 2;
    int64_t centreY = (m_Area[1] + m_Area[3]) / 2;
    const bool twoFingerRun = m_lRunStrokeState == kPinchState || m_lRunStrokeState == kTwistState;
    if (m_Settings.UseFixedCenterPosition && twoFingerRun && m_TouchDown[0][0] && m_TouchDown[1][0])
    {
        centreX = (int64_t{m_TouchDown[0][0]} + m_TouchDown[1][0]) / 2;
        centreY = (int64_t{m_TouchDown[0][1]} + m_TouchDown[1][1]) / 2;
    }
    // A gesture without a scale is not replayed as motion: the contact stays where the run began.
    // The pad's Y axis points the other way from the screen's.
    const auto along = [](int64_t delta, int64_t screen, int32_t scale, int64_t size) -> int64_t {
        return scale ? delta * screen * 100 / (int64_t{scale} * size) : 0;
    };
    int64_t sx = m_lSavedCursorX + along(x - centreX, m_lScreenWidth, scaleX, width);
    int64_t sy = m_lSavedCursorY + along(centreY - y, m_lScreenHeight, scaleY, height);

    if (m_lRunStrokeState == kZoneGestureState && m_lRunGestureKind >= kLeftEdgePullKind &&
        m_lRunGestureKind <= kTopEdgePullKind)
    {
        // An edge pull starts its contact against the edge it comes from and moves it from there.
        int32_t kind = m_lRunGestureKind;
        const CZone* left = m_pRunDevice ? m_pRunDevice->FindZone(L"Left Edge Pull") : nullptr;
        if (left && left->GetEdgeMirrorIndex() == 2 && kind != kTopEdgePullKind)
            kind = kind == kLeftEdgePullKind ? kRightEdgePullKind : kLeftEdgePullKind;
        const int32_t distanceX = contact ? m_Settings.XDistanceFromEdge2 : m_Settings.XDistanceFromEdge;
        const int32_t distanceY = contact ? m_Settings.YDistanceFromEdge2 : m_Settings.YDistanceFromEdge;
        const int64_t movedX = along(x - m_TouchDown[contact][0], m_lScreenWidth, scaleX, width);
        const int64_t movedY = along(m_TouchDown[contact][1] - y, m_lScreenHeight, scaleY, height);
        if (kind == kLeftEdgePullKind)
            sx = distanceX + movedX;
        else if (kind == kRightEdgePullKind)
            sx = m_lScreenWidth - 1 - distanceX + movedX;
        else
            sy = distanceY + movedY;
    }
    *screenX = static_cast<int32_t>(sx);
    *screenY = static_cast<int32_t>(sy);
}

uint32_t CTouchAction::ClampToScreen(int contact, int32_t* x, int32_t* y)
{
    uint32_t edges = 0;
    const auto clamp = [&](int32_t* value, int32_t size, uint32_t lowEdge, uint32_t highEdge, int32_t& remainder) {
        const int32_t high = size > 0 ? size - 1 : 0;
        remainder = 0;
        if (*value < 0)
        {
            remainder = *value;
            *value = 0;
            edges |= lowEdge;
        }
        else if (*value > high)
        {
            remainder = *value - high;
            *value = high;
            edges |= highEdge;
        }
    };
    clamp(x, m_lScreenWidth, 0x1, 0x2, m_Remainder[contact][0]);
    clamp(y, m_lScreenHeight, 0x4, 0x8, m_Remainder[contact][1]);
    return edges;
}

void CTouchAction::EqualizeContacts(int leader)
{
    // The other contact keeps its separation from the one that moved.
    const int other = 1 - leader;
    const int sign = leader == 0 ? 1 : -1;
    for (int axis = 0; axis < 2; ++axis)
        m_Mapped[other][axis] = m_Mapped[leader][axis] + sign * m_Separation[axis];
}

void CTouchAction::StartRun(CZoneDevice* device)
{
    POINT cursor = {0, 0};
    CRavlinEnhXlib* x11 = CRavlinEnhXlib::s_pInstance;
    if (x11 && x11->GetCursorPos(&cursor))
    {
        m_lSavedCursorX = static_cast<int32_t>(cursor.x);
        m_lSavedCursorY = static_cast<int32_t>(cursor.y);
    }
    int32_t width = 0, height = 0;
    if (x11 && x11->GetScreenSize(&width, &height))
        SetScreenSize(width, height);
    m_pRunDevice = device;
    m_lRunStrokeState = device ? device->GetStrokeState() : 0;
    m_lRunGestureKind = device ? device->GetZoneGestureKind() : 0;
    for (int i = 0; i < CGlove::kContacts; ++i)
        for (int axis = 0; axis < 2; ++axis)
            m_Mapped[i][axis] = m_Injected[i][axis] = m_Remainder[i][axis] = m_Separation[axis] = 0;
    m_Glove.Reset();
    m_lInjectionState = kRunning;
}

void CTouchAction::EndRun()
{
    // Every contact goes up, is injected so, and is dropped.
    for (int round = 0; round < 3; ++round)
    {
        bool any = false;
        for (CFingerData& contact : m_Glove.m_Contacts)
        {
            if (contact.m_lState != CFingerData::kNone)
                CGlove::UpdateContactState(contact, 0);
            any = any || contact.m_lState != CFingerData::kNone;
        }
        if (!any)
            break;
        InjectContacts();
    }
    if (CRavlinEnhXlib::s_pInstance)
        CRavlinEnhXlib::s_pInstance->WarpPointer(m_lSavedCursorX, m_lSavedCursorY);
    m_lInjectionState = kIdle;
    m_pRunDevice = nullptr;
}

int CTouchAction::Execute(CZone* zone, int kind, int32_t /*amount*/, IQelPacket* packet, int /*vertical*/,
                          int32_t /*extra*/, int /*morePending*/)
{
    CZoneDevice* device = zone ? zone->GetDevice() : nullptr;
    const bool raw = m_Settings.UseRawPosition != 0;
    const int32_t x = PacketValue(packet, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X);
    const int32_t y = PacketValue(packet, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y);
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    const int32_t fingers = PacketFingerCount(packet);
    const bool present = Touching(packet);
    const int index = PacketValue(packet, kContactProperty) == 1 ? 1 : 0;
    const int other = 1 - index;

    IQelPacket* touchDown = device ? device->TouchDownPacket(index) : nullptr;
    if (present && Touching(touchDown))
    {
        m_TouchDown[index][0] = PacketValue(touchDown, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X);
        m_TouchDown[index][1] = PacketValue(touchDown, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y);
    }

    if (kind == kExecuteEnd)
    {
        if (m_lInjectionState != kIdle)
            EndRun();
        return 1;
    }
    if (m_lInjectionState == kIdle)
    {
        if (finger == 1)
            return 1;
        StartRun(device);
        m_bSingleContact = fingers <= 1 ? 1 : 0;
    }

    ReadActiveArea(device);
    int32_t sx = 0, sy = 0;
    MapToScreen(index, x, y, &sx, &sy);
    const bool scrolling = m_lRunStrokeState == kZoneGestureState && (m_lRunGestureKind == 3 || m_lRunGestureKind == 4);
    m_Mapped[index][0] = sx;
    m_Mapped[index][1] = sy;
    if (scrolling && !m_bSingleContact)
    {
        // Both contacts move by the same step; the second joins at the fixed separation when asked.
        if (m_Glove.m_Contacts[other].m_lState == CFingerData::kNone)
        {
            m_Separation[0] = m_Settings.TwoFingerScrollUseFixedSeparation ? m_Settings.FixedSeparation : 0;
            m_Separation[1] = 0;
        }
        EqualizeContacts(index);
    }
    for (int contact : {index, other})
    {
        if (contact == other && !(scrolling && !m_bSingleContact))
            continue;
        int32_t cx = m_Mapped[contact][0], cy = m_Mapped[contact][1];
        ClampToScreen(contact, &cx, &cy);
        m_Injected[contact][0] = cx;
        m_Injected[contact][1] = cy;
    }
    m_Glove.UpdateContact(index, fingers, present ? 1 : 0, m_Injected[index][0], m_Injected[index][1], kContactPressure);
    // The second scrolling contact steps with the first while both fingers stay; once one lifts,
    // the glove reports it up.
    if (scrolling && !m_bSingleContact && fingers > 1)
    {
        CGlove::UpdateContactState(m_Glove.m_Contacts[other], present ? 1 : 0);
        m_Glove.SetContactPosition(other, m_Injected[other][0], m_Injected[other][1], kContactPressure);
    }
    InjectContacts();
    m_lLastFingerCount = fingers;
    return 1;
}

// ---- The touch injection zone ----

CTouchInjectionZone::CTouchInjectionZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                                         uint32_t deviceModeMask)
    : CRegionZone(device, name, actionType, deviceModeMask)
{
}

CTouchInjectionZone::~CTouchInjectionZone()
{
    // A run still holding the device ends with the zone.
    if (m_bStarted || m_ulGestureState != kIdleGestureState)
        EndGesture(1);
    StopTimeout();
}

int CTouchInjectionZone::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags,
                                   int32_t loYRel, SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel,
                                   uint32_t hiYFlags, uint32_t /*actionFlags*/, uint32_t /*disabledGesturesMask*/,
                                   uint32_t firstParameter, uint32_t actionType, CMultiLevelRegistryKey* keys,
                                   uint32_t shape, uint32_t secondParameter)
{
    return CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags, 0, 0,
                                  firstParameter, actionType, keys, shape, secondParameter);
}

int CTouchInjectionZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::LoadSettings(keys))
        return 0;
    const uint32_t fallback = kDefaultTimeout;
    ReadSetting(keys, L"TouchInjectionTimeout", &m_ulTouchInjectionTimeout, &fallback);
    return 1;
}

void CTouchInjectionZone::OnTimeout(HWND /*window*/, uint32_t, uint64_t timerId, uint32_t)
{
    reinterpret_cast<CTouchInjectionZone*>(timerId)->EndGesture(1);
}

void CTouchInjectionZone::StartTimeout()
{
    SetTimer(CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr,
             reinterpret_cast<uint64_t>(this), m_ulTouchInjectionTimeout, &CTouchInjectionZone::OnTimeout);
}

void CTouchInjectionZone::StopTimeout()
{
    KillTimer(CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr,
              reinterpret_cast<uint64_t>(this));
}

int CTouchInjectionZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    if (!IsActive() || !IsEnabledInDeviceMode())
        return 0;
    const int32_t strokeState = m_pDevice ? m_pDevice->GetStrokeState() : 0;
    if (strokeState != kInjectionStrokeState)
    {
        if (m_bStarted && strokeState == 0)
            EndGesture(1);
        return 0;
    }
    if (!packet || PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 0)
    {
        const bool on = IsFingerOnPad(packet) != 0;
        const bool wasOn = previous && IsFingerOnPad(previous);
        if (on && !wasOn)
        {
            StopTimeout();
            m_ulGestureState = kInjecting;
        }
        else if (!on && wasOn)
            StartTimeout();
        else if (!m_bStarted)
            StartTimeout();
    }
    if (!m_bStarted)
    {
        if (m_pDevice)
            m_pDevice->AcquireDevice(1, 1, 0);
        m_bStarted = 1;
        m_ulGestureState = 0;
        return 0;
    }
    if (m_ulGestureState == kInjecting && m_pAction)
        m_pAction->Execute(this, CAction::kExecuteTouchContact, 0, packet, 1, 0, morePending);
    return 0;
}

void CTouchInjectionZone::EndGesture(int release)
{
    if (m_pDevice && m_pDevice->GetStrokeState() == kInjectionStrokeState)
        m_pDevice->SetStrokeState(0);
    StopTimeout();
    if (m_ulGestureState != kIdleGestureState)
    {
        if (m_pAction)
        {
            IQelPacket* empty = new CQelPacket;
            empty->AddRef();
            m_pAction->Execute(this, CAction::kExecuteEnd, 0, empty, 1, 0, 0);
            empty->Release();
        }
        if (release)
        {
            if (m_pDevice && m_bStarted)
                m_pDevice->AcquireDevice(0, 1, 0);
            m_bStarted = 0;
        }
    }
    m_ulGestureState = kIdleGestureState;
}
