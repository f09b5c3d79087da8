// A key and mouse sequence of at most 256 events, kept in the layout of its stored binary value (a
// 284-byte header, then 36 bytes per event), and played through the engine's input injection. The
// window-manager adapters build key combinations in one; the zones attach one to their action
// parameter. Loading, saving and the text forms of stored macros come with the macro actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CMacro
{
public:
    static constexpr uint32_t kMaxEvents = 256;
    static constexpr size_t kHeaderSize = 284;
    static constexpr size_t kEventSize = 36;
    static constexpr size_t kDataSize = kHeaderSize + kMaxEvents * kEventSize;

    // Event kinds.
    static constexpr uint32_t kMouseEvent = 0;
    static constexpr uint32_t kKeyEvent = 1;

    CMacro();

    // No events; the header as a new one has it, its kind from the action name.
    void Clear();
    // Binds the sequence to a device's zone and action ("KeyMacro", "MouseMacro") and to the stored
    // value of that name when one is given (the machine's levels alone with defaultsOnly).
    void Attach(int32_t device, uint32_t zone, const wchar_t* valueName, const wchar_t* actionName, int defaultsOnly);
    // Writes the sequence to the user's level: 1, with the written value's name in *valueName, when
    // it was written; 0 with *valueName as it was otherwise. Nothing is written until the macro
    // actions come.
    int Save(std::wstring* valueName) { return (void)valueName, 0; }
    // Appends one event while fewer than 256 are held and answers the count afterwards (256 when
    // it was full). A key event keeps the low 16 bits of the keysym in code, value is its key extra
    // (bits 16 to 23 the hardware key code, bit 24 the extended-key flag) and down 1 presses; a
    // mouse event keeps code as its mouse flags and value as its extra value.
    uint32_t AddEvent(uint32_t code, uint32_t value, uint8_t down, uint8_t shift, uint8_t caps, uint32_t kind);
    uint32_t GetCount() const { return m_ulCount; }
    bool IsFull() const { return m_ulCount == kMaxEvents; }
    // Hands every event, one input record each, to the engine's injection and answers the count,
    // whether or not each was injected; 0 at an event of another kind (those before it are sent).
    uint32_t Play();

    // "KeyMacro", "MouseMacro", or empty for a sequence built in code.
    void SetActionName(const std::wstring& name) { m_sActionName = name; }
    const uint8_t* GetData() const { return m_Data; }

private:
    uint8_t* Event(uint32_t index) { return m_Data + kHeaderSize + index * kEventSize; }

    uint32_t m_ulZoneCode;
    std::wstring m_sValueName;
    std::wstring m_sActionName;
    int32_t m_lDevice;
    std::wstring m_sDeviceKeyName;
    uint32_t m_ulCount;
    uint8_t m_Data[kDataSize];
    int32_t m_lModifierBalance;
};
