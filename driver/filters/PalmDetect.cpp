#include "PalmDetect.h"

#include "PDFilter.h"
#include "FilterDevice.h"

#include <bitset>

namespace
{
// Answer of an item that the detector does not know to the validation pass.
const uint32_t kItemNotKnown = 0x10;
const uint32_t ITEM_PALM_DETECT_FLAGS = 0x1000294;
// Settings of the detector are read and written with these access flags.
const int32_t kSettingFlags = 7;
// A first tap within this long of the last key press counts as typing's.
const uint32_t kTapAfterTypingWindow = 600000;
// Longest wait of the multi-button check for a key press after a held-back press.
const uint32_t kMaxKeyPressWatch = 950;

struct STableDefaults
{
    CPalmDetect::ETable table;
    const char* const* names;
    uint32_t defaults[CPalmDetect::kLevels];
};

const uint32_t kKeyWindows[8] = {0, 200, 400, 650, 750, 850, 1000, 1000};

const STableDefaults kTables[CPalmDetect::eTableCount] = {
    {CPalmDetect::eTableTapW, CPalmDetect::szTapWName, {15, 14, 12, 10, 9, 8, 7, 7}},
    {CPalmDetect::eTableStrokeW, CPalmDetect::szStrokeWName, {15, 15, 15, 15, 15, 14, 14, 7}},
    {CPalmDetect::eTableGestureW, CPalmDetect::szGestureWName, {15, 15, 15, 15, 15, 14, 14, 7}},
    {CPalmDetect::eTableKeyWindowTap, CPalmDetect::szKeyProximityName, {0, 200, 400, 650, 750, 850, 1000, 1000}},
    {CPalmDetect::eTableKeyWindowMotion, CPalmDetect::szKeyProximityName + 8, {0, 200, 400, 650, 750, 850, 1000, 1000}},
    {CPalmDetect::eTableKeyWindowGesture, CPalmDetect::szKeyProximityName + 16, {0, 200, 400, 650, 750, 850, 1000, 1000}},
    {CPalmDetect::eTableKeyPressWatch, CPalmDetect::szKeyPressWatchName, {0, 100, 200, 300, 350, 400, 500, 500}},
    {CPalmDetect::eTableButtonTapMax, CPalmDetect::szBtnTapMaxName, {0, 250, 500, 750, 1000, 1250, 1500, 1750}},
    {CPalmDetect::eTableButtonTapMin, CPalmDetect::szBtnTapMinName, {0, 10, 20, 40, 80, 100, 120, 140}},
    {CPalmDetect::eTableMultiButtonDelay, CPalmDetect::szMBRejectName, {0, 50, 100, 150, 200, 250, 300, 350}},
    {CPalmDetect::eTableHighWHoldTap, CPalmDetect::szHighWName, {0, 200, 400, 650, 750, 850, 1000, 1000}},
    {CPalmDetect::eTableHighWHoldMotion, CPalmDetect::szHighWName + 8, {0, 200, 400, 650, 750, 850, 1000, 1000}},
    {CPalmDetect::eTableHighWHoldGesture, CPalmDetect::szHighWName + 16, {0, 200, 400, 650, 750, 850, 1000, 1000}},
};

uint32_t BitCount(uint32_t bits) { return static_cast<uint32_t>(std::bitset<32>(bits).count()); }
}  // namespace

const char* const CPalmDetect::szKeyProximityName[24] = {
    "PalmKms0",  "PalmKms1",  "PalmKms2",  "PalmKms3",  "PalmKms4",  "PalmKms5",  "PalmKms6",  "PalmKms7",
    "PalmKms0p", "PalmKms1p", "PalmKms2p", "PalmKms3p", "PalmKms4p", "PalmKms5p", "PalmKms6p", "PalmKms7p",
    "PalmKms0g", "PalmKms1g", "PalmKms2g", "PalmKms3g", "PalmKms4g", "PalmKms5g", "PalmKms6g", "PalmKms7g",
};
const char* const CPalmDetect::szHighWName[24] = {
    "HighWDelayKms0",  "HighWDelayKms1",  "HighWDelayKms2",  "HighWDelayKms3",  "HighWDelayKms4",  "HighWDelayKms5",
    "HighWDelayKms6",  "HighWDelayKms7",  "HighWDelayKms0p", "HighWDelayKms1p", "HighWDelayKms2p", "HighWDelayKms3p",
    "HighWDelayKms4p", "HighWDelayKms5p", "HighWDelayKms6p", "HighWDelayKms7p", "HighWDelayKms0g", "HighWDelayKms1g",
    "HighWDelayKms2g", "HighWDelayKms3g", "HighWDelayKms4g", "HighWDelayKms5g", "HighWDelayKms6g", "HighWDelayKms7g",
};
const char* const CPalmDetect::szKeyPressWatchName[8] = {"PalmKWms0", "PalmKWms1", "PalmKWms2", "PalmKWms3",
                                                         "PalmKWms4", "PalmKWms5", "PalmKWms6", "PalmKWms7"};
const char* const CPalmDetect::szBtnTapMinName[8] = {"BtnMinTms0", "BtnMinTms1", "BtnMinTms2", "BtnMinTms3",
                                                     "BtnMinTms4", "BtnMinTms5", "BtnMinTms6", "BtnMinTms7"};
const char* const CPalmDetect::szBtnTapMaxName[8] = {"BtnMaxTms0", "BtnMaxTms1", "BtnMaxTms2", "BtnMaxTms3",
                                                     "BtnMaxTms4", "BtnMaxTms5", "BtnMaxTms6", "BtnMaxTms7"};
const char* const CPalmDetect::szTapWName[8] = {"PalmTapWT0", "PalmTapWT1", "PalmTapWT2", "PalmTapWT3",
                                                "PalmTapWT4", "PalmTapWT5", "PalmTapWT6", "PalmTapWT7"};
const char* const CPalmDetect::szStrokeWName[8] = {"PalmStrokeWT0", "PalmStrokeWT1", "PalmStrokeWT2", "PalmStrokeWT3",
                                                   "PalmStrokeWT4", "PalmStrokeWT5", "PalmStrokeWT6", "PalmStrokeWT7"};
const char* const CPalmDetect::szGestureWName[8] = {"PalmGestureWT0", "PalmGestureWT1", "PalmGestureWT2",
                                                    "PalmGestureWT3", "PalmGestureWT4", "PalmGestureWT5",
                                                    "PalmGestureWT6", "PalmGestureWT7"};
const char* const CPalmDetect::szMBRejectName[8] = {"PalmMBmsDelay0", "PalmMBmsDelay1", "PalmMBmsDelay2",
                                                    "PalmMBmsDelay3", "PalmMBmsDelay4", "PalmMBmsDelay5",
                                                    "PalmMBmsDelay6", "PalmMBmsDelay7"};
const char* const CPalmDetect::szIgnoreScancode[kIgnoredScanCodes] = {
    "PalmIgnoreScanCode0",  "PalmIgnoreScanCode1",  "PalmIgnoreScanCode2",  "PalmIgnoreScanCode3",
    "PalmIgnoreScanCode4",  "PalmIgnoreScanCode5",  "PalmIgnoreScanCode6",  "PalmIgnoreScanCode7",
    "PalmIgnoreScanCode8",  "PalmIgnoreScanCode9",  "PalmIgnoreScanCode10", "PalmIgnoreScanCode11",
    "PalmIgnoreScanCode12", "PalmIgnoreScanCode13", "PalmIgnoreScanCode14", "PalmIgnoreScanCode15",
    "PalmIgnoreScanCode16",
};

CPalmDetect::CPalmDetect()
    : m_ulPalmRejectLevel(kDefaultPalmRejectThreshold),
      m_ulPalmRejectThresholdZ(256),
      m_ulMotionMinRT(7),
      m_ulTables(),
      m_bWDetection(0),
      m_ulCurrentTime(0),
      m_ulTapHighWCount(0),
      m_ulStrokeHighWCount(0),
      m_bFingerDown(0),
      m_ulCurrentW(0),
      m_ulCurrentZ(0),
      m_ulLastTapHighWTime(0),
      m_ulLastStrokeHighWTime(0),
      m_ulLastGestureHighWTime(0),
      m_bOriginationViolation(0),
      m_bNewKeyPress(0),
      m_bPalmRejectAlways(0),
      m_ulCurrentButtons(0),
      m_ulPreviousButtons(0),
      m_ulButtonsInViolation(0),
      m_bMultiButtonLockedOut(0),
      m_ulPendingButtons(0),
      m_ulButtonReleaseTime(0),
      m_ulFirstButtonPressTime(0),
      m_pDriver(nullptr),
      m_pFilter(nullptr),
      m_PalmRT("PalmRT", kDefaultPalmRejectThreshold, kSettingFlags),
      m_MotionMinRT("MotionMinRT", 7, kSettingFlags),
      m_PalmRejectAlways("PalmRejectAlways", 0, kSettingFlags),
      m_PalmFWDetectAlgorithm("PalmFWDetectAlgorithm", 0, kSettingFlags),
      m_PalmRTZ("PalmRTZ", 256, kSettingFlags),
      m_PalmDetectConfig("PalmDetectConfig", kDefaultPalmDetectConfig, kSettingFlags),
      m_ulDetectionFlags(0),
      m_bHoldsKeyboardHook(0)
{
    for (const STableDefaults& table : kTables)
        for (uint32_t level = 0; level < kLevels; ++level)
            m_TableParameters[table.table][level].Init(table.names[level], table.defaults[level], kSettingFlags);
    for (uint32_t i = 0; i < kIgnoredScanCodes; ++i)
        m_IgnoreScanCodeParameters[i].Init(szIgnoreScancode[i], 0xFFFFFFFF, kSettingFlags);
    Init(nullptr, nullptr);
    // The stick's activity is watched from the start; the settings load may switch it off.
    m_ActiveStickFilter.SetEnabled(1);
}

CPalmDetect::~CPalmDetect()
{
    // Only a detector that counted itself gives the count back, so detectors without a driver
    // never take the hook away from the others.
    if (m_bHoldsKeyboardHook && --s_ulKeyboardHookCount == 0)
    {
        if (s_pDriver && s_ulpKeyboardHook)
            s_pDriver->UnRegisterKeyboardHook(s_ulpKeyboardHook);
        s_ulpKeyboardHook = nullptr;
        s_pDriver = nullptr;
    }
}

void CPalmDetect::Init(CFilterDriver* driver, CPDFilter* filter)
{
    if (driver && !m_bHoldsKeyboardHook)
    {
        m_bHoldsKeyboardHook = 1;
        if (++s_ulKeyboardHookCount == 1)
        {
            s_pDriver = driver;
            s_ulpKeyboardHook = driver->RegisterKeyboardHook(KeyboardHookCallback, nullptr);
        }
    }
    m_pDriver = driver;
    m_pFilter = filter;
    m_OriginationFilter.Init(filter);
    m_EdgeRegionFilter.Init(filter);
    m_PalmExclusionZoneFilter.Init(filter);
    m_ButtonTapFilter.Init(filter);
    m_ActiveStickFilter.Init(filter);
    m_KeyboardStartingZone.Init(filter);

    for (uint32_t table = 0; table < eTableCount; ++table)
        for (uint32_t level = 0; level < kLevels; ++level)
            m_ulTables[table][level] = m_TableParameters[table][level].GetDefault();
    for (uint32_t i = 0; i < kIgnoredScanCodes; ++i)
        s_dwIgnoreScanCode[i] = m_IgnoreScanCodeParameters[i].GetDefault();
    SetPalmRejectThreshold(m_PalmRT.GetDefault());
    m_ulPalmRejectThresholdZ = m_PalmRTZ.GetDefault();
    m_ulMotionMinRT = m_MotionMinRT.GetDefault() < kMaxPalmRejectLevel ? m_MotionMinRT.GetDefault() : kMaxPalmRejectLevel;
    m_bPalmRejectAlways = m_PalmRejectAlways.GetDefault() != 0 ? 1 : 0;
    m_bWDetection = m_PalmFWDetectAlgorithm.GetDefault() != 0 ? 1 : 0;
    m_ulCurrentTime = 0;
    m_ulCurrentButtons = 0;
    m_ulPreviousButtons = 0;
    m_ulButtonsInViolation = 0;
    m_bMultiButtonLockedOut = 0;
    m_ulPendingButtons = 0;
    m_ulButtonReleaseTime = 0;
    m_ulFirstButtonPressTime = 0;
    ResetPacketState();
}

void CPalmDetect::ResetPacketState()
{
    m_ulTapHighWCount = 0;
    m_ulStrokeHighWCount = 0;
    m_bFingerDown = 0;
    m_ulCurrentW = 0;
    m_ulCurrentZ = 0;
    m_ulLastTapHighWTime = 0;
    m_ulLastStrokeHighWTime = 0;
    m_ulLastGestureHighWTime = 0;
    m_bOriginationViolation = 0;
    m_bNewKeyPress = 0;
}

// --- Packets ---

void CPalmDetect::UpdateFromRelativePacket(const SRelativePacket* raw)
{
    if (raw)
        m_ulCurrentTime = raw->TimeStamp;
}

void CPalmDetect::UpdateFromAbsolutePacket(SAbsolutePacket* raw)
{
    if (!raw)
        return;
    m_ulCurrentTime = raw->TimeStamp;
    m_ulPreviousButtons = m_ulCurrentButtons;
    m_ulCurrentButtons = raw->Status & eRawButtonMask;
}

void CPalmDetect::UpdateFromProcessedPacket(SProcessedPacket* packet, uint32_t buttons)
{
    if (!packet)
        return;
    if (packet->FingerState & eFSFingerDown)
    {
        m_ulCurrentW = packet->W;
        if (!m_bFingerDown)
        {
            m_bFingerDown = 1;
            OnFingerDown();
        }
        if (ShouldActivateTapSuppression())
        {
            ++m_ulTapHighWCount;
            m_ulLastTapHighWTime = m_ulCurrentTime;
        }
        if (ShouldActivateGestureSuppression())
            m_ulLastGestureHighWTime = m_ulCurrentTime;
        if (ShouldActivateStrokeSuppression())
        {
            m_ulLastStrokeHighWTime = m_ulCurrentTime;
            if (m_ulStrokeHighWCount <= 4)
                ++m_ulStrokeHighWCount;
        }
        else if (m_ulStrokeHighWCount != 0)
        {
            if (m_ulDetectionFlags & eFlagStrokeHold)
                m_ulLastStrokeHighWTime = m_ulCurrentTime;
            else
                --m_ulStrokeHighWCount;
        }
        if (ShouldForceSuppression())
        {
            m_ulLastTapHighWTime = 0;
            m_ulLastStrokeHighWTime = 0;
            m_ulLastGestureHighWTime = 0;
        }
    }
    else if (m_bFingerDown && (!(m_ulDetectionFlags & eFlagStrokeHold) || packet->RawZ == 0))
    {
        m_bFingerDown = 0;
        m_ulTapHighWCount = 0;
        m_ulStrokeHighWCount = 0;
        m_ulLastTapHighWTime = 0;
        m_ulLastStrokeHighWTime = 0;
        m_ulLastGestureHighWTime = 0;
        OnFingerUp();
    }
    m_ulCurrentZ = static_cast<uint32_t>(packet->Z);
    SetCurrentPacket(packet, buttons);
}

void CPalmDetect::SetCurrentPacket(SProcessedPacket* packet, uint32_t buttons)
{
    m_OriginationFilter.SetCurrentPacket(packet);
    m_EdgeRegionFilter.SetCurrentPacket(packet);
    m_PalmExclusionZoneFilter.SetCurrentPacket(packet);
    m_ButtonTapFilter.SetCurrentPacket(packet);
    m_ActiveStickFilter.SetCurrentPacket(packet, buttons);
    m_KeyboardStartingZone.SetCurrentPacket(packet);
}

void CPalmDetect::UpdateFingerUpCount(int count) { m_OriginationFilter.UpdateFingerUpCount(static_cast<uint32_t>(count)); }

// --- Levels ---

uint32_t CPalmDetect::SetPalmRejectThreshold(uint32_t value)
{
    m_OriginationFilter.SetPalmRejectThreshold(value);
    m_EdgeRegionFilter.SetPalmRejectThreshold(value);
    m_PalmExclusionZoneFilter.SetPalmRejectThreshold(value);
    m_ButtonTapFilter.SetPalmRejectThreshold(value);
    m_ActiveStickFilter.SetPalmRejectThreshold(value);
    m_KeyboardStartingZone.SetPalmRejectThreshold(value);
    // The level indexes tables of eight.
    m_ulPalmRejectLevel = value < kMaxPalmRejectLevel ? value : kMaxPalmRejectLevel;
    return m_ulPalmRejectLevel;
}

uint32_t CPalmDetect::GetPalmRejectThreshold() { return m_ulPalmRejectLevel; }

uint32_t CPalmDetect::GetPalmRejectAlways() { return m_bPalmRejectAlways; }

uint32_t CPalmDetect::GetPalmRejectThresholdZ() { return m_ulPalmRejectThresholdZ; }

int CPalmDetect::IsPalmDetectFeatureEnabled()
{
    return (m_ulDetectionFlags & eFlagDetect) && (m_ulDetectionFlags & ~static_cast<uint32_t>(eFlagDetect)) ? 1 : 0;
}

int CPalmDetect::IsPalmDetectTapAndStrokeaEnabled() { return Flags(eFlagDetect | eFlagTapAndStroke); }

int CPalmDetect::IsPalmDetect1Palm1FingerEnabled() { return Flags(eFlagDetect | eFlag1Palm1Finger); }

int CPalmDetect::IsPalmDetect1EdgeTapViolatedOtherTapsAllowed()
{
    return Flags(eFlagDetect | eFlagEdgeTapOtherTapsAllowed);
}

// --- Width ---

int CPalmDetect::ShouldActivateTapSuppression() const { return m_ulCurrentW > Table(eTableTapW) ? 1 : 0; }

int CPalmDetect::ShouldActivateStrokeSuppression() const { return m_ulCurrentW > Table(eTableStrokeW) ? 1 : 0; }

int CPalmDetect::ShouldActivateGestureSuppression() const { return m_ulCurrentW > Table(eTableGestureW) ? 1 : 0; }

int CPalmDetect::ShouldForceSuppression() const { return 0; }

int CPalmDetect::IsPalmOnPad(int kind)
{
    if (m_ulCurrentTime == 0)
        return 0;
    uint32_t hold;
    uint32_t last;
    switch (kind)
    {
    case eKeyTimeOutMotion:
        hold = Table(eTableHighWHoldMotion);
        last = m_ulLastStrokeHighWTime;
        break;
    case eKeyTimeOutTap:
        hold = Table(eTableHighWHoldTap);
        last = m_ulLastTapHighWTime;
        break;
    case eKeyTimeOutGesture:
        hold = Table(eTableHighWHoldGesture);
        last = m_ulLastGestureHighWTime;
        break;
    default:
        return 0;
    }
    return hold != 0 && m_ulCurrentTime - last < hold ? 1 : 0;
}

int CPalmDetect::IsHighWDelayViolation(int kind)
{
    if (!Flags(eFlagDetect | eFlagHighWHold))
        return 0;
    return IsPalmOnPad(kind) || ShouldForceSuppression() ? 1 : 0;
}

// --- Key presses ---

int CPalmDetect::IsNearAKeypress(uint32_t time, int kind)
{
    int window = -1;
    switch (kind)
    {
    case eKeyTimeOutTap:
        window = static_cast<int>(eTableKeyWindowTap);
        break;
    case eKeyTimeOutGesture:
        window = static_cast<int>(eTableKeyWindowGesture);
        break;
    case eKeyTimeOutMotion:
        window = static_cast<int>(eTableKeyWindowMotion);
        break;
    default:
        break;
    }
    if (window >= 0 && time - s_ulKBTimeStamp < Table(static_cast<ETable>(window)))
        return 1;
    if ((m_KeyboardStartingZone.GetSuppressAfterKeypress() & 0x2) &&
        m_KeyboardStartingZone.GetSuppressAfterKeypressEnable() && s_ulKBTimeStamp != s_ulLastKBTimeStamp)
    {
        s_ulLastKBTimeStamp = s_ulKBTimeStamp;
        m_bNewKeyPress = 1;
    }
    return m_KeyboardStartingZone.IsViolation(0, s_ulKBTimeStamp, Table(eTableKeyWindowMotion), m_bNewKeyPress);
}

int CPalmDetect::IsNearAKeypressViolation(uint32_t time, int kind)
{
    if (!Flags(eFlagDetect | eFlagTapAndStroke))
        return 0;
    return IsNearAKeypress(time, kind);
}

// --- Taps ---

int CPalmDetect::IsTapViolation()
{
    if (!(m_ulDetectionFlags & eFlagDetect))
        return 0;
    if ((m_ulDetectionFlags & eFlagTapAndStroke) && IsTapNearWithPalmDown())
        return 1;
    if ((m_ulDetectionFlags & eFlagFirstTapAfterTyping) && !s_bAllowTapAfterTyping)
    {
        s_bAllowTapAfterTyping = 1;
        if (m_ulCurrentTime < s_ulKBTimeStamp + kTapAfterTypingWindow)
            return 1;
    }
    return 0;
}

int CPalmDetect::IsTapNearWithPalmDown()
{
    const int near = IsNearAKeypress(m_ulCurrentTime, eKeyTimeOutTap);
    if (m_bWDetection && ShouldActivateTapSuppression() && !m_PalmExclusionZoneFilter.IsFingerInExclusionZone())
        return 1;
    return near || m_ulTapHighWCount != 0 || m_bPalmRejectAlways ? 1 : 0;
}

int CPalmDetect::IsEdgeTapViolation()
{
    if (!Flags(eFlagDetect | eFlagTapAndStroke) || IsSystemKeyComboDownButNotShiftKeyAlone())
        return 0;
    return VeltrapFilterTapViolation();
}

int CPalmDetect::VeltrapFilterTapViolation()
{
    m_EdgeRegionFilter.SetTapCheck(1);
    m_ButtonTapFilter.SetTapCheck(1);
    if (m_EdgeRegionFilter.IsViolation())
        return 1;
    if (m_EdgeRegionFilter.IsEnabled() && m_EdgeRegionFilter.GetPalmRejectThreshold() != 0 &&
        m_EdgeRegionFilter.IsExpectingTapAfterStroke() && m_bOriginationViolation)
        return 1;
    if (m_ActiveStickFilter.IsViolation())
        return 1;
    return m_ButtonTapFilter.IsViolation() ? 1 : 0;
}

// --- Strokes and motion ---

int CPalmDetect::IsStrokeViolation()
{
    if (!Flags(eFlagDetect | eFlagTapAndStroke))
        return 0;
    return IsStrokeNearWithPalmDown();
}

int CPalmDetect::IsStrokeNearWithPalmDown()
{
    // A shortcut is being held: the hand is on the keys on purpose, the pad is free.
    if (IsSystemKeyComboDownButNotShiftKeyAlone())
        return 0;
    if (m_bWDetection && m_bFingerDown && ShouldActivateStrokeSuppression() &&
        !m_PalmExclusionZoneFilter.IsFingerInExclusionZone())
        return 1;
    if (m_ulStrokeHighWCount != 0 || m_bPalmRejectAlways)
        return 1;
    return VeltrapFilterStrokeViolation();
}

int CPalmDetect::VeltrapFilterStrokeViolation()
{
    const int origination = m_OriginationFilter.IsViolation() ? 1 : 0;
    if (m_bFingerDown)
        m_bOriginationViolation = origination;
    if (origination)
        return 1;
    return m_ActiveStickFilter.IsViolation() ? 1 : 0;
}

int CPalmDetect::IsMotionViolation()
{
    if (!Flags(eFlagDetect | eFlagMotion) || m_ulPalmRejectLevel < m_ulMotionMinRT)
        return 0;
    const int near = IsNearAKeypress(m_ulCurrentTime, eKeyTimeOutMotion);
    return m_KeyboardStartingZone.IsViolation(near, s_ulKBTimeStamp, Table(eTableKeyWindowMotion), m_bNewKeyPress)
               ? 1
               : 0;
}

// --- Buttons ---

uint32_t CPalmDetect::ButtonsInViolation()
{
    if (!Flags(eFlagDetect | eFlagButtons))
        return 0;
    const uint32_t held = m_ulPreviousButtons & m_ulCurrentButtons;
    uint32_t result;
    if (m_ulCurrentButtons == held)
        result = m_ulCurrentButtons & m_ulButtonsInViolation;
    else
    {
        const uint32_t pressed = m_ulCurrentButtons ^ held;
        if (IsNearAKeypress(m_ulCurrentTime, eKeyTimeOutTap))
            m_ulButtonsInViolation |= pressed;
        const uint32_t wide = IsHighWDelayViolation(eKeyTimeOutTap) ? pressed : 0;
        result = m_ulCurrentButtons & (m_ulButtonsInViolation | wide);
    }
    m_ulButtonsInViolation = result;
    return result;
}

void CPalmDetect::CheckForMultipleButtonViolations(uint32_t mask, SAbsolutePacket* raw)
{
    if (!raw || !Flags(eFlagDetect | eFlagButtons))
        return;
    uint32_t watch = (m_ulDetectionFlags & eFlagWatchKeyPress) ? Table(eTableKeyPressWatch) : 0;
    if (watch > kMaxKeyPressWatch)
        watch = kMaxKeyPressWatch;
    const uint32_t delay = Table(eTableMultiButtonDelay);
    const uint32_t minimum = Table(eTableButtonTapMin);
    const uint32_t maximum = Table(eTableButtonTapMax);
    const uint32_t down = raw->Status & mask;
    const uint32_t now = raw->TimeStamp;

    auto reset = [this]() {
        m_bMultiButtonLockedOut = 0;
        m_ulPendingButtons = 0;
        m_ulFirstButtonPressTime = 0;
    };

    const uint32_t count = BitCount(down);
    if (count == 0)
    {
        if (m_ulFirstButtonPressTime == 0 || m_ulPendingButtons == 0)
        {
            reset();
            return;
        }
        if (m_ulButtonReleaseTime == 0)
            m_ulButtonReleaseTime = now;
        const uint32_t lasted = m_ulButtonReleaseTime - m_ulFirstButtonPressTime;
        if (((m_ulDetectionFlags & eFlagButtonMinTime) && lasted <= minimum) ||
            ((m_ulDetectionFlags & eFlagButtonMaxTime) && lasted >= maximum))
        {
            reset();
            return;
        }
        if (now - m_ulFirstButtonPressTime < watch)
            return;
        // The held-back click is delivered now, beside the packet's fingers and other buttons.
        if (m_ulFirstButtonPressTime > s_ulKBTimeStamp)
            raw->Status = (raw->Status & ~mask) | m_ulPendingButtons;
        reset();
        return;
    }

    if (count == 1)
    {
        if (m_ulButtonReleaseTime != 0 && m_ulFirstButtonPressTime != 0)
            m_ulFirstButtonPressTime = 0;
        m_ulButtonReleaseTime = 0;
        if (m_bMultiButtonLockedOut)
        {
            raw->Status &= ~down;
            return;
        }
        if (m_ulFirstButtonPressTime == 0)
            m_ulFirstButtonPressTime = now;
        if (s_ulKBTimeStamp > m_ulFirstButtonPressTime)
        {
            raw->Status &= ~down;
            m_ulPendingButtons = 0;
            m_ulFirstButtonPressTime = 0;
            return;
        }
        raw->Status &= ~down;
        if (now - m_ulFirstButtonPressTime < (watch > delay ? watch : delay))
            m_ulPendingButtons |= down;
        return;
    }

    m_ulButtonReleaseTime = 0;
    if (m_ulFirstButtonPressTime != 0 && now - m_ulFirstButtonPressTime >= delay)
        return;
    m_bMultiButtonLockedOut = 1;
    m_ulPendingButtons = 0;
    m_ulFirstButtonPressTime = 0;
    raw->Status &= ~mask;
}

// --- Items ---

namespace
{
enum EZoneItemOwner
{
    eOwnerNone,
    eOwnerOrigination,
    eOwnerEdgeRegion,
    eOwnerButtonTap,
    eOwnerKeyboardStartingZone,
    eOwnerActiveStick,
};

EZoneItemOwner ZoneItemOwner(uint32_t item)
{
    if ((item >= 0x1000160 && item <= 0x1000163) || item == 0x100016E || item == 0x1000337 || item == 0x100033A ||
        item == 0x100033B || item == 0x1000342)
        return eOwnerOrigination;
    if ((item >= 0x1000164 && item <= 0x1000166) || item == 0x1000336 || item == 0x1000338 || item == 0x1000339 ||
        item == 0x1000371)
        return eOwnerEdgeRegion;
    if ((item >= 0x1000167 && item <= 0x1000169) || (item >= 0x100033C && item <= 0x100033E))
        return eOwnerButtonTap;
    if ((item >= 0x100016A && item <= 0x100016C) || item == 0x10002E4 || (item >= 0x100036D && item <= 0x100036F) ||
        item == 0x1000373)
        return eOwnerKeyboardStartingZone;
    if (item == 0x1000363 || item == 0x1000364)
        return eOwnerActiveStick;
    return eOwnerNone;
}
}  // namespace

#define QEL_ZONE_FILTER_OF(item)                                                                                      \
    CVeltrapFilter* zone = nullptr;                                                                                  \
    switch (ZoneItemOwner(item))                                                                                     \
    {                                                                                                                \
    case eOwnerOrigination: zone = &m_OriginationFilter; break;                                                      \
    case eOwnerEdgeRegion: zone = &m_EdgeRegionFilter; break;                                                        \
    case eOwnerButtonTap: zone = &m_ButtonTapFilter; break;                                                          \
    case eOwnerKeyboardStartingZone: zone = &m_KeyboardStartingZone; break;                                          \
    case eOwnerActiveStick: zone = &m_ActiveStickFilter; break;                                                      \
    default: break;                                                                                                  \
    }

uint32_t CPalmDetect::APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode)
{
    QEL_ZONE_FILTER_OF(item)
    if (zone)
        return zone->APIValidateItem(api, item, access, requestCode);
    if (item != ITEM_PALM_DETECT_FLAGS)
        return OnAPIValidateItem(api, item, access, requestCode);
    if (!api)
        return API_E_NOT_SUPPORTED;
    uint32_t value = 0;
    if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
        return API_E_MISSING_VALUE;
    access = static_cast<uint32_t>(m_PalmDetectConfig.GetFlags());
    return api->PutValidate(access, 4);
}

uint32_t CPalmDetect::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    QEL_ZONE_FILTER_OF(item)
    if (zone)
        return zone->APIGetItem(api, item, state);
    if (item != ITEM_PALM_DETECT_FLAGS)
        return OnAPIGetItem(api, item, state);
    if (!api)
        return API_E_NOT_SUPPORTED;
    if (state == eDefaultState)
    {
        SParameterValue value;
        return api->PutULong(
            m_PalmDetectConfig.GetDriverParameter(m_pFilter ? m_pFilter->DeviceKey() : nullptr, value, eDriverKeySoftware));
    }
    return api->PutULong(m_ulDetectionFlags);
}

uint32_t CPalmDetect::APISetItem(CAPI* api, uint32_t item)
{
    QEL_ZONE_FILTER_OF(item)
    if (zone)
        return zone->APISetItem(api, item);
    if (item != ITEM_PALM_DETECT_FLAGS)
        return OnAPISetItem(api, item);
    if (!api)
        return API_E_NOT_SUPPORTED;
    uint32_t value = 0;
    if (!api->GetULong(&value))
        return API_E_MISSING_VALUE;
    m_ulDetectionFlags = value;
    return API_SUCCESS;
}

#undef QEL_ZONE_FILTER_OF

uint32_t CPalmDetect::OnAPIValidateItem(CAPI* /*api*/, uint32_t /*item*/, uint32_t& /*access*/, uint32_t /*requestCode*/)
{
    return kItemNotKnown;
}

uint32_t CPalmDetect::OnAPIGetItem(CAPI* /*api*/, uint32_t /*item*/, _EDefaultState /*state*/)
{
    return API_E_NOT_SUPPORTED;
}

uint32_t CPalmDetect::OnAPISetItem(CAPI* /*api*/, uint32_t /*item*/) { return API_E_NOT_SUPPORTED; }

// --- State ---

uint32_t CPalmDetect::ReadParameter(CParameter& parameter, const char* key, _EDefaultState state)
{
    SParameterValue value;
    if (state == eCurrentState)
        return parameter.GetUserParameter(key, value, eDriverKeySoftware);
    if (state == eDefaultState)
        return parameter.GetDriverParameter(key, value, eDriverKeySoftware);
    return 0;
}

void CPalmDetect::APILoadState(const char* key, _EDefaultState state)
{
    m_OriginationFilter.APILoadState(key, state);
    m_EdgeRegionFilter.APILoadState(key, state);
    m_PalmExclusionZoneFilter.APILoadState(key, state);
    m_ButtonTapFilter.APILoadState(key, state);
    m_ActiveStickFilter.APILoadState(key, state);
    m_KeyboardStartingZone.APILoadState(key, state);

    m_bWDetection = ReadParameter(m_PalmFWDetectAlgorithm, key, state) != 0 ? 1 : 0;
    for (uint32_t table = 0; table < eTableCount; ++table)
        for (uint32_t level = 0; level < kLevels; ++level)
            m_ulTables[table][level] = ReadParameter(m_TableParameters[table][level], key, state);
    for (uint32_t i = 0; i < kIgnoredScanCodes; ++i)
        s_dwIgnoreScanCode[i] = ReadParameter(m_IgnoreScanCodeParameters[i], key, state);

    SetPalmRejectThreshold(ReadParameter(m_PalmRT, key, state));
    const uint32_t motionMinimum = ReadParameter(m_MotionMinRT, key, state);
    m_ulMotionMinRT = motionMinimum < kMaxPalmRejectLevel ? motionMinimum : kMaxPalmRejectLevel;
    SetPalmRejectThresholdZ(ReadParameter(m_PalmRTZ, key, state));
    m_bPalmRejectAlways = ReadParameter(m_PalmRejectAlways, key, state) != 0 ? 1 : 0;
    m_ulDetectionFlags = ReadParameter(m_PalmDetectConfig, key, state);
    OnAPILoadState(key, state);
}

uint32_t CPalmDetect::APISaveState(const char* key)
{
    bool saved = true;
    auto write = [&](const CParameter& parameter, uint32_t number) {
        SParameterValue value;
        value.number = number;
        if (parameter.SetUserParameter(key, value) == 0)
            saved = false;
    };
    write(m_PalmRT, m_ulPalmRejectLevel);
    write(m_PalmRTZ, m_ulPalmRejectThresholdZ);
    write(m_PalmRejectAlways, m_bPalmRejectAlways);
    write(m_PalmDetectConfig, m_ulDetectionFlags);
    // The exclusion zone is never written by the driver.
    CVeltrapFilter* const saving[] = {&m_OriginationFilter, &m_EdgeRegionFilter, &m_ButtonTapFilter,
                                      &m_ActiveStickFilter, &m_KeyboardStartingZone};
    for (CVeltrapFilter* zone : saving)
        if (zone->APISaveState(key) != API_SUCCESS)
            saved = false;
    if (OnAPISaveState(key) != API_SUCCESS)
        saved = false;
    return saved ? API_SUCCESS : API_E_SAVE_FAILED;
}

void CPalmDetect::OnAPILoadState(const char* /*key*/, _EDefaultState /*state*/) {}

uint32_t CPalmDetect::OnAPISaveState(const char* /*key*/) { return API_SUCCESS; }

void CPalmDetect::OnFingerDown() {}

void CPalmDetect::OnFingerUp() {}

void CPalmDetect::DisableACMFilters()
{
    m_OriginationFilter.SetEnabled(0);
    m_EdgeRegionFilter.SetEnabled(0);
    m_ButtonTapFilter.SetEnabled(0);
    m_ActiveStickFilter.SetEnabled(0);
    m_KeyboardStartingZone.SetEnabled(0);
    s_bEnableSysKeyComboFilter = 0;
}
