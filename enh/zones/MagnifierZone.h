// The magnifier zone: it keeps the magnifier glass settings (width, height, magnification) for the
// zone-held properties, and recognises the gesture that starts the magnifier: while one finger rests
// on the pad a second finger taps twice. The gesture marks the stroke with state 19; drawing a glass
// is left to whoever reads the settings.
#pragma once

#include "RegionZone.h"

#include <cstdint>

class IQelPacket;

// The second-finger double tap, one packet at a time: each tap lands and lifts within 250 ms, the
// second lands within the window manager's double-click time after the first lifted and within
// 2354 micrometres of where the first landed, and the resting finger stays down throughout.
class CSecondFingerDoubleTap
{
public:
    // States: idle, one finger resting, first tap down, first tap lifted, too late, second tap down,
    // recognised.
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kResting = 1;
    static constexpr uint32_t kFirstTapDown = 2;
    static constexpr uint32_t kFirstTapUp = 3;
    static constexpr uint32_t kTooLate = 4;
    static constexpr uint32_t kSecondTapDown = 5;
    static constexpr uint32_t kRecognised = 6;
    static constexpr uint32_t kTapMilliseconds = 250;
    // Units per inch taken without a device.
    static constexpr int32_t kDefaultUnitsPerInchX = 2159;
    static constexpr int32_t kDefaultUnitsPerInchY = 2388;

    explicit CSecondFingerDoubleTap(CZoneDevice* device = nullptr) : m_pDevice(device) {}

    // One step on the packet and the device's stroke state; the state after it.
    uint32_t Update(IQelPacket* packet, int32_t strokeState);
    uint32_t GetState() const { return m_ulState; }
    void Reset() { m_ulState = kIdle; }

private:
    // Whether the packet lies within the tap distance of the first landing on both axes.
    bool IsNearFirstLanding(IQelPacket* packet) const;

    uint32_t m_ulState = kIdle;
    int32_t m_lLandingX = 0;
    int32_t m_lLandingY = 0;
    uint32_t m_ulLandingTime = 0;
    uint32_t m_ulLiftTime = 0;
    CZoneDevice* m_pDevice;
};

class CMagnifierZone : public CRegionZone
{
public:
    static constexpr uint32_t kDefaultGlassWidth = 200;
    static constexpr uint32_t kDefaultGlassHeight = 100;
    static constexpr uint32_t kDefaultZoom = 2;
    // The magnification factors the property interface offers, by index, and the index of a factor
    // not among them.
    static constexpr int kZoomSteps = 12;
    static constexpr uint32_t kZoomFactors[kZoomSteps] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16};
    static constexpr uint32_t kUnknownZoomIndex = 2;
    // The stroke state that marks the magnifier gesture.
    static constexpr int32_t kMagnifierStrokeState = 19;

    CMagnifierZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                   uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CMagnifierZone() override;

    // The region zone's settings, then "GlassWidth", "GlassHeight" and "Zoom" (the current values
    // as defaults); 0 when the region's failed.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    // The region zone's, then the three values; 1 only when every write succeeded.
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    // The double tap over the whole pad during one-finger strokes; no action is called.
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;

    uint32_t QueryGlassWidth(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t QueryGlassHeight(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    // The index of the current (or, with a default, the stored) factor.
    uint32_t QueryZoomIndex(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    void SetGlassWidth(uint32_t width) { m_ulGlassWidth = width; }
    void SetGlassHeight(uint32_t height) { m_ulGlassHeight = height; }
    // Indexes outside the table change nothing.
    void SetZoomIndex(uint32_t index);

    uint32_t GetGlassWidth() const { return m_ulGlassWidth; }
    uint32_t GetGlassHeight() const { return m_ulGlassHeight; }
    uint32_t GetZoom() const { return m_ulZoom; }
    const CSecondFingerDoubleTap& GetDoubleTap() const { return m_DoubleTap; }

    static uint32_t ZoomIndexOf(uint32_t factor);

private:
    uint32_t m_ulGlassWidth = kDefaultGlassWidth;
    uint32_t m_ulGlassHeight = kDefaultGlassHeight;
    uint32_t m_ulZoom = kDefaultZoom;
    CSecondFingerDoubleTap m_DoubleTap;
};
