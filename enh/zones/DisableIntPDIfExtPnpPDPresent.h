// Turns the notebook's internal pointing devices off while an external pointing device is attached,
// and on again when it is gone, by the bits of "DisableIntPDFeature". Not a zone: the engine keeps
// one, loads and saves its setting, applies it whenever the device set changes, and the devices ask
// it whether an external device is present.
#pragma once

#include <cstdint>

class CMultiLevelRegistryKey;
class IQelAPI;

class CDisableIntPDIfExtPnpPDPresent
{
public:
    // "DisableIntPDFeature" when none is stored: both rules on, neither offered to the user.
    static constexpr uint32_t kDefaultFeature = 17;
    // Rule 1 (another touchpad or a pointing device the driver reports), switched and offered;
    // quiet; rule 2 (an external mouse), switched and offered.
    static constexpr uint32_t kRule1On = 0x1;
    static constexpr uint32_t kRule1Offered = 0x2;
    static constexpr uint32_t kQuiet = 0x4;
    static constexpr uint32_t kRule2On = 0x10;
    static constexpr uint32_t kRule2Offered = 0x20;
    // The driver's item that keeps a device off for an external one, and what is read to decide.
    static constexpr int kDisabledItem = 0x3000138;
    static constexpr int kExternalCountProperty = 0x10000006;
    static constexpr int kTypeProperty = 0x10000102;
    static constexpr int kConnectionProperty = 0x10000103;
    static constexpr int kSubKindProperty = 0x10000107;
    // A touchpad of this sub-kind is no second pointing device.
    static constexpr int kNotASecondDeviceKind = 15;

    CDisableIntPDIfExtPnpPDPresent() : m_ulFeature(kDefaultFeature) {}
    virtual ~CDisableIntPDIfExtPnpPDPresent() {}

    // Sets each internal device's disabled item to whether an external device is present (the
    // engine's device API when none is given); nothing unless a rule is offered.
    void Apply(IQelAPI* api = nullptr);
    // Reads the setting (17 when none is stored) and applies it; 1 once it is read.
    int LoadSettings(CMultiLevelRegistryKey& key);
    // Writes the setting to the key's front level; the write's result.
    int SaveSettings(CMultiLevelRegistryKey& key);
    uint32_t GetFeature() const { return m_ulFeature; }
    void SetFeature(uint32_t feature) { m_ulFeature = feature; }
    // Switches each offered rule on or off; applies when a rule changed.
    void SetEnabled(bool on);
    // The machine's stored "DisableIntPDFeature" (17 when absent): its bit 0 for the item word of
    // item 15 (0xF0000), its bit 1 for that of item 16 (0x100000), else -1.
    static int32_t QueryFeature(int64_t itemWord);
    // The driver reports an external pointing device, or two touchpads that count as pointing
    // devices are present.
    static bool IsExtPnpPDPresent(IQelAPI* api = nullptr);
    // An external device that an offered and switched rule reacts to is present.
    bool IsExternalDevicePresent(IQelAPI* api = nullptr);

private:
    uint32_t m_ulFeature;
};
