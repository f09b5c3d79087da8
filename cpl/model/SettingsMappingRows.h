// The setting table's rows whose get, set or default differ in kind: what one operation on one such
// row sees (CSettingsRow), the chain that writes several items in order (CWriteChain), and the two
// tables that hold the rows (SettingsMappingRows.cpp for the single rows, SettingsMappingComposite.cpp
// for the presets, halves, edge region and the settings that reach several items).
#pragma once

#include "SettingsProps.h"

#include <cstdint>
#include <initializer_list>

// A read of the device's property or of its default: the out word starts at 0 and the status is
// not looked at; 0 without a device object.
int32_t ReadSettingItem(const CPointingDevice& device, uint32_t item, bool defaults);
// A write of the device's property; true when the device object took it.
bool WriteSettingItem(const CPointingDevice& device, uint32_t item, int32_t value);

enum class ERowOperation : uint8_t
{
    Get,
    Set,
    Default,
};

// One get, set or default of one setting: the bridge, the device that serves the setting and the
// control's record.
class CSettingsRow
{
public:
    CSettingsRow(CSettingsProps& bridge, CPointingDevice& device, SCtrlValue& record, uint32_t id,
                 ERowOperation operation)
        : m_Bridge(bridge), m_Device(device), m_Record(record), m_ulId(id), m_eOperation(operation)
    {
    }

    bool Defaults() const { return m_eOperation == ERowOperation::Default; }
    // What a get reads: the current value on get, the default on default.
    int32_t Read(uint32_t item) const { return ReadSettingItem(m_Device, item, Defaults()); }
    int32_t Current(uint32_t item) const { return ReadSettingItem(m_Device, item, false); }
    int32_t DefaultOf(uint32_t item) const { return ReadSettingItem(m_Device, item, true); }
    bool Write(uint32_t item, int32_t value) const { return WriteSettingItem(m_Device, item, value); }
    // bits mask of item := set, on the serving device.
    bool Bits(uint32_t item, uint32_t mask, bool set) const { return m_Device.SetPropertyBits(item, mask, set) != 0; }

    int32_t& W(int word) { return m_Record.w[word]; }
    int32_t V() const { return m_Record.w[0]; }
    bool On() const { return m_Record.w[0] != 0; }

    // What some rows reach beyond the serving device.
    CPointingDevice& Primary() { return *m_Bridge.m_pPrimary; }
    CRavlinAPI& PlugIns() { return m_Bridge.m_RavlinAPI; }
    IQelAPI* Api() { return m_Bridge.m_pApi; }
    CPointingDevice* NewTemporaryDevice() { return m_Bridge.NewTemporaryDevice(); }

    CSettingsProps& m_Bridge;
    CPointingDevice& m_Device;
    SCtrlValue& m_Record;
    const uint32_t m_ulId;
    const ERowOperation m_eOperation;
};

// Writes to several items of one device in order: a failed write ends the chain, and so does a
// handle that has become -1 before a further write. Nothing written is taken back.
class CWriteChain
{
public:
    explicit CWriteChain(CPointingDevice& device) : m_Device(device) {}

    // False once the chain has ended.
    bool Write(uint32_t item, int32_t value);
    bool Write(std::initializer_list<uint32_t> items, int32_t value);
    bool Bits(uint32_t item, uint32_t mask, bool set);
    bool Ok() const { return m_bOk; }

private:
    // Whether a further write may go.
    bool Next();

    CPointingDevice& m_Device;
    bool m_bOk = true;
    bool m_bStarted = false;
};

typedef int (*RowOperation)(CSettingsRow& row);

struct SRowOperations
{
    RowOperation get;
    RowOperation set;
    // Null: the get on default values.
    RowOperation defaults;
};

// The operations of a row of the composite table; null for another id.
const SRowOperations* FindCompositeRow(uint32_t id);
// Runs the operation of the row's id when the id is one of the rows that differ in kind: true, and
// the operation's result in *result. False for every other id.
bool MapSpecialRow(CSettingsRow& row, int* result);
