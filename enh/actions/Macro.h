// A key and mouse sequence of at most 256 events, kept in the layout of its stored binary value (a
// 284-byte header, then 36 bytes per event), and played through the engine's input injection. The
// window-manager adapters build key combinations in one; the zones and the macro actions attach one
// to the stored value their action parameter names, play it, and save it back to the user's level;
// the keystroke dialog records one.
//
// Value layout (little-endian, unused bytes 0): marker 1 at 0; the description's text id at 8 (0:
// the description is the text at 12); the description at 12 as 64 UTF-32 units with its
// terminator; the kind at 268 (2 key macro, 1 mouse macro, 0 neither); the events from 284.
// Key event: type 1 at 0, keysym (16 bits) at 4, press word (2 press, 0 release) at 8, key extra
// at 16 (bits 16 to 23 the hardware key code, bit 24 extended), down at 32, Shift at 33, Caps Lock
// at 34. Mouse event: type 0 at 0, dx 4, dy 8, wheel 12, mouse flags 16, time 20, extra 24 (64
// bits), the click-release mark at 32.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CZoneDevice;
struct SInputRecord;

class CMacro
{
public:
    static constexpr uint32_t kMaxEvents = 256;
    static constexpr size_t kHeaderSize = 284;
    static constexpr size_t kEventSize = 36;
    static constexpr size_t kDataSize = kHeaderSize + kMaxEvents * kEventSize;

    // Header fields.
    static constexpr size_t kFormatMarkerOffset = 0;
    static constexpr size_t kDescriptionIdOffset = 8;
    static constexpr size_t kDescriptionOffset = 12;
    static constexpr size_t kDescriptionUnits = 64;
    static constexpr size_t kKindOffset = 268;
    // Kinds of the header.
    static constexpr uint32_t kNoKind = 0;
    static constexpr uint32_t kMouseMacroKind = 1;
    static constexpr uint32_t kKeyMacroKind = 2;

    // Event types.
    static constexpr uint32_t kMouseEvent = 0;
    static constexpr uint32_t kKeyEvent = 1;
    // Event fields.
    static constexpr size_t kTypeField = 0;
    static constexpr size_t kKeyField = 4;
    static constexpr size_t kPressField = 8;
    static constexpr size_t kKeyExtraField = 16;
    static constexpr size_t kMouseDxField = 4;
    static constexpr size_t kMouseDyField = 8;
    static constexpr size_t kMouseWheelField = 12;
    static constexpr size_t kMouseFlagsField = 16;
    static constexpr size_t kMouseTimeField = 20;
    static constexpr size_t kMouseExtraField = 24;
    static constexpr size_t kDownField = 32;
    static constexpr size_t kShiftField = 33;
    static constexpr size_t kCapsField = 34;

    // What Load answers: loaded, or no device, no key or no readable value.
    static constexpr int kLoaded = 0;
    static constexpr int kNotLoaded = 13;
    // The texts of a left, right and middle click in the readable form.
    static constexpr uint32_t kLeftClickText = 1031;
    static constexpr uint32_t kRightClickText = 1032;
    static constexpr uint32_t kMiddleClickText = 1033;

    // Empty names, no events, marker 1, kind 0.
    CMacro();

    // No events; the header as a new one has it, its kind from the action name.
    void Clear();
    // Binds the sequence to a device's zone and action ("KeyMacro", "MouseMacro"), takes the
    // device's key name (reduced to its base name) and, when the device has one and a value name is
    // given, loads that value (the machine's levels alone with defaultsOnly).
    void Attach(int32_t device, uint32_t zone, const wchar_t* valueName, const wchar_t* actionName, int defaultsOnly);
    // Reads the named value through the device's PlugInConfig chain (the user's levels too unless
    // defaultsOnly): kLoaded, or kNotLoaded with the sequence cleared. A value shorter than its
    // header, or one that would hold more than 256 events, loads with no events.
    int Load(const wchar_t* valueName, int defaultsOnly);
    // Loads when a name is given; the count afterwards.
    uint32_t LoadCount(const wchar_t* valueName, int defaultsOnly);
    // Writes the sequence to the user's key of the device and zone as the zone's value name with
    // "Bin": 1, with the name in *valueName, when it was written; 0 with *valueName as it was
    // otherwise (no such device, a zone without a value name, a failed write).
    int Save(std::wstring* valueName);
    // Appends one event while fewer than 256 are held and answers the count afterwards (256 when
    // it was full). A key event keeps the low 16 bits of the keysym in code, value is its key extra
    // (bits 16 to 23 the hardware key code, bit 24 the extended-key flag) and down 1 presses; a
    // mouse event keeps code as its mouse flags and value as its extra value.
    uint32_t AddEvent(uint32_t code, uint32_t value, uint8_t down, uint8_t shift, uint8_t caps, uint32_t kind);
    uint32_t GetCount() const { return m_ulCount; }
    bool IsFull() const { return m_ulCount == kMaxEvents; }
    // The keysym of the key event at the index, else 0; its down byte, else 0.
    uint32_t GetKeyCode(uint32_t index) const;
    uint8_t IsKeyDown(uint32_t index) const;
    // Hands every event, one input record each, to the engine's injection and answers the count,
    // whether or not each was injected; 0 at an event of another kind (those before it are sent).
    uint32_t Play();
    // Appends the readable form ("Control_L + c", the click texts) to text: whether text is not
    // empty afterwards.
    bool GetDisplayText(std::wstring& text) const;
    // The description: the text of its id when it has one, else the stored one. Whether it is not
    // empty.
    bool GetDescription(std::wstring& text) const;
    // Removes the last keystroke (a press with its release, a click's twin events) while keeping
    // the sequence well formed: the count afterwards.
    uint32_t UndoLastStroke();

    // The stored description (at most 63 characters are kept) and its text id.
    void SetDescription(const wchar_t* text);
    uint32_t GetDescriptionId() const;
    void SetDescriptionId(uint32_t textId);
    uint32_t GetKind() const;

    // "KeyMacro", "MouseMacro", or empty for a sequence built in code.
    void SetActionName(const std::wstring& name) { m_sActionName = name; }
    const std::wstring& GetActionName() const { return m_sActionName; }
    int32_t GetDevice() const { return m_lDevice; }
    uint32_t GetZoneCode() const { return m_ulZoneCode; }
    // The device's key name as Attach reduced it.
    const std::wstring& GetDeviceKeyName() const { return m_sDeviceKeyName; }
    const uint8_t* GetData() const { return m_Data; }
    // The stored value's size: the header and the events held.
    size_t GetDataSize() const { return kHeaderSize + m_ulCount * kEventSize; }

    // Where Play hands each record: none means the engine's SendInput. Tests put a recorder here.
    static uint32_t (*s_pfnSendInput)(uint32_t count, const SInputRecord* records, int32_t recordSize);

protected:
    uint8_t* Event(uint32_t index) { return m_Data + kHeaderSize + index * kEventSize; }
    const uint8_t* Event(uint32_t index) const { return m_Data + kHeaderSize + index * kEventSize; }
    uint32_t TypeOf(uint32_t index) const;
    // Removes the events at the index, the later ones moving up.
    void RemoveEvent(uint32_t index);
    // The managed device of the index; none without an engine.
    static CZoneDevice* FindDevice(int32_t device);

    uint32_t m_ulZoneCode;
    std::wstring m_sActionName;
    int32_t m_lDevice;
    std::wstring m_sDeviceKeyName;
    uint32_t m_ulCount;
    uint8_t m_Data[kDataSize];
    // Presses minus releases of modifier keys among the events the keystroke dialog shows.
    int32_t m_lModifierBalance;
};
