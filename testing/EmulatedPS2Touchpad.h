// An emulated PS/2 touchpad for tests: the device side of the PS/2 protocol on the master side of a
// pseudo-terminal, byte for byte. The code under test opens SlavePath() as its device file and
// talks to it as it would to the auxiliary device behind the keyboard controller.
//
// What the device does with each byte it receives, on a thread of its own:
// - a command is answered 0xFA; a command that takes an argument (0xE8, 0xF3, and any handler that
//   says so) is answered 0xFA again after its argument;
// - 0xFF (reset) answers 0xFA 0xAA 0x00 and returns the device to its power-on state;
// - four 0xE8 commands carry one byte two bits at a time, highest first; the next 0xE9 or 0xF3 takes
//   it as its encoded argument: 0xE9 then answers 0xFA and the three bytes of the query table entry
//   for it (or, without one, the plain status bytes), 0xF3 records the rate with the encoded byte;
// - 0xF2 answers 0xFA and the device identifier; 0xF4, 0xF5, 0xE6, 0xE7, 0xF6 change the state
//   they name;
// - a wheel mouse takes the identifier 0x03 after the rates 200, 100, 80, and a five-button mouse
//   that is a wheel mouse already 0x04 after 200, 200, 80; a reset forgets both;
// - a device with channels takes a channel number after 0x5A and answers 0xFA and the channel's
//   16-bit value, high byte first;
// - an OEM stick answers 0xE1 with 0xFA and its two identity bytes, and keeps 256 bytes of RAM
//   behind 0xE2, each byte acknowledged: 0xE2 and an address below 0x40 (or 0xE2 0x80 and any
//   address) read it, answering the byte after the acknowledgement; 0xE2 0x81, address, value
//   writes it; 0xE2 0x47, address, mask toggles the mask's bits; any other byte after 0xE2 is only
//   acknowledged;
// - a fault injected for a byte value replaces the answer to that byte (0xFE, 0xFC, silence, or
//   0xAA 0x00 with a return to the power-on state) and leaves the device's state as it was, so a
//   resent byte is processed normally;
// - RMI registers over PS/2: after 0xE7, a rate (0xF3 and its argument) names a register and 0xE9
//   then reads it, or a second rate writes its argument into it; 0xE9 after 0xE7 and four 0xE8
//   reads the register they carry. A read answers 0xFA and three bytes: the register and the two
//   after it. Register 0xFF selects the page; 0xE6 and 0xE8 keep the escape open, anything else
//   ends it;
// - with a guest attached behind the pass-through port, the byte carried by four 0xE8 before the
//   rate 0x28 goes to the guest once the rate is acknowledged, and each byte the guest answers comes
//   back as the second byte of a six-byte pass-through packet;
// - glass pass: with a guest attached, a mode byte (rate 0x14) with bit 0x20 set, other than the
//   back door's 0x7F, makes the touchpad forward every byte to the guest and the guest's answers
//   back as they are. The touchpad keeps 0xE7 for itself as an escape: it acknowledges it, and
//   the next byte goes to the guest, but 0xE6, which it acknowledges and leaves glass pass with.
//   0xFF without the escape is a reset of the touchpad itself, which leaves glass pass.
// Every byte received is recorded, faulted ones included.
#pragma once

#include "RMIRegisterSpace.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CEmulatedPS2Touchpad
{
public:
    enum EFault
    {
        eFaultResend,   // 0xFE
        eFaultError,    // 0xFC
        eFaultSilence,  // no answer at all
        eFaultHotPlug,  // 0xAA 0x00, as a device plugged in anew
    };
    // Fault or reply count meaning "every time".
    static constexpr int kAlways = -1;

    struct SCommand
    {
        uint8_t command = 0;
        int argument = -1;         // the byte after a command that takes one, else -1
        int encodedArgument = -1;  // the byte carried by four 0xE8 commands just before, else -1
    };
    struct SSampleRate
    {
        uint8_t rate = 0;
        int encodedArgument = -1;
    };
    // Answers a complete command (with its argument, if it takes one) with the bytes to send back;
    // for a command that takes an argument, the 0xFA to the command byte itself is already sent.
    // Runs on the device thread with the emulator locked: it must not call the emulator.
    using CommandHandler = std::function<std::vector<uint8_t>(const SCommand&)>;

    // Opens the pseudo-terminal in raw mode and starts the device thread; throws std::runtime_error
    // when no pseudo-terminal can be had.
    CEmulatedPS2Touchpad();
    ~CEmulatedPS2Touchpad();
    CEmulatedPS2Touchpad(const CEmulatedPS2Touchpad&) = delete;
    CEmulatedPS2Touchpad& operator=(const CEmulatedPS2Touchpad&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }

    // The three bytes a status request for query answers: reply bits 23-16 first.
    void SetQueryReply(uint8_t query, uint32_t reply);
    // The maker's one-finger touchpad: identify (0x47, firmware 8.1), model (with the new absolute
    // packets), date, no capabilities beyond the absolute mode, resolutions and the maker's ID.
    void SetOneFingerTouchpad();
    // The maker's multi-finger touchpad: the one-finger pad's identity with capabilities that ask for
    // W mode, extended capabilities 1 (the extended W mode, finger-count reports) and report two
    // fingers and their gestures. In W mode it sends W 0 with the first finger and a secondary-finger
    // report (W 2) for the second; the stroke scripts of PadStrokes.h speak it.
    void SetMultiFingerTouchpad();
    // The multi-finger touchpad as a clickpad: extended capabilities 4 say the whole surface is its
    // one button, whose press it reports in the right button's bit (b1.1); its reports' left bit
    // stays its own.
    void SetClickpad();
    // The words the capability queries of those pads answer (queries 2, 9 and 12).
    static constexpr uint32_t kMultiFingerCapabilities = 0x900023;
    static constexpr uint32_t kMultiFingerExtendedCapabilities1 = 0x040200;
    static constexpr uint32_t kClickpadCapabilities = kMultiFingerCapabilities | 0x400000;
    static constexpr uint32_t kClickpadExtendedCapabilities4 = 0x100000;
    // The mode byte's W mode and extended W bits, which the host must set before the pad's W
    // reports mean anything to it.
    static constexpr uint8_t kModeByteWMode = 0x01;
    static constexpr uint8_t kModeByteExtendedW = 0x04;
    static constexpr uint8_t kModeByteRate = 0x14;
    void RemoveQueryReply(uint8_t query);
    void SetDeviceId(uint8_t id);
    // The identify reply (query 0): the minor version in bits 23-16, the kind in bits 15-8, the
    // model code in bits 7-4 and the major version in bits 3-0.
    static uint32_t IdentifyReply(uint8_t kind, uint8_t major, uint8_t minor, uint8_t modelCode = 0);
    // What the rates make of the device's identifier.
    enum EMouseKind
    {
        eMousePlain,        // keeps its identifier
        eMouseWheel,        // 0x03 after 200, 100, 80
        eMouseFiveButton,   // also 0x04 after 200, 200, 80 once it answers 0x03
    };
    void SetMouseKind(EMouseKind kind);
    // Gives the device channels: the value 0x5A answers for a channel, 0 for a channel not set.
    void SetChannel(uint8_t channel, uint16_t value);
    // Makes the device an OEM stick with these identity bytes, and no stick again.
    void SetStickIdentity(uint8_t first, uint8_t second);
    void ClearStickIdentity();
    // The stick's RAM, 0 at first; a reset keeps it.
    void SetStickRAM(uint8_t address, uint8_t value);
    uint8_t GetStickRAM(uint8_t address) const;
    // Takes over a command byte, built in or not.
    void SetCommandHandler(uint8_t command, bool takesArgument, CommandHandler handler);

    // RMI registers by page << 8 | register; all 0 at first. Reads through the escape clear the
    // interrupt status registers as the device does.
    void SetRMIRegister(uint16_t address, uint8_t value);
    uint8_t GetRMIRegister(uint16_t address) const;
    uint8_t GetRMIPage() const;
    // Runs edit on the register space with the emulator locked (page description tables,
    // interrupts); edit must not call the emulator.
    void EditRMIRegisters(const std::function<void(CRMIRegisterSpace&)>& edit);

    // The guest: a plain PS/2 device that acknowledges every byte (and an argument after 0xE8 and
    // 0xF3), answers 0xFF with 0xFA 0xAA 0x00, 0xF2 with 0xFA 0x00, and 0xE9 with 0xFA and its query
    // table entry for the byte four 0xE8 carried (0x00 0x02 0x64 without one).
    void AttachGuest(bool attached = true);
    void SetGuestQueryReply(uint8_t query, uint32_t reply);
    // The next `times` receipts of the byte by the guest get these answer bytes instead.
    void InjectGuestReply(uint8_t byte, std::vector<uint8_t> reply, int times = 1);
    std::vector<uint8_t> GuestReceived() const;
    // Makes the guest an OEM stick: 0xE1 answers its identity bytes and 0xE2 reaches its RAM, as
    // the touchpad's own stick does.
    void SetGuestStick(uint8_t first, uint8_t second);
    void SetGuestRAM(uint8_t address, uint8_t value);
    uint8_t GetGuestRAM(uint8_t address) const;
    bool IsGlassPass() const;
    // The six bytes that carry one byte of the guest.
    static std::vector<uint8_t> PassThroughPacket(uint8_t byte);

    // The next `times` receipts of the byte value get the fault instead of their answer.
    void InjectFault(uint8_t byte, EFault fault, int times = 1);
    // The same with answer bytes of the test's choice.
    void InjectReply(uint8_t byte, std::vector<uint8_t> reply, int times = 1);
    // Also the guest's chosen answers.
    void ClearFaults();

    // Bytes the device sends on its own (packets, a hot plug); queued behind any pending answer.
    void SendToHost(const std::vector<uint8_t>& bytes);

    // --- Reports: the bytes of one report in each packet layout the driver decodes ---
    // Each encoder takes the fields of a report and places them bit for bit; values wider than
    // their field are cut to it. b1 to b6 below are the packet bytes in the order they are sent.

    // The touchpad's six-byte absolute report: b1 bits 7-6 are 10, b4 bits 7-6 are 11.
    struct SAbsoluteReport
    {
        uint32_t x = 0;  // 13 bits: bit 12 in b4.4, bits 11-8 in b2 bits 3-0, bits 7-0 in b5
        uint32_t y = 0;  // 13 bits: bit 12 in b4.5, bits 11-8 in b2 bits 7-4, bits 7-0 in b6
        uint8_t z = 0;   // b3
        // 4 bits: bit 0 in b4.2, bit 1 in b1.2, bit 2 in b1.4, bit 3 in b1.5. Without W mode b1.4,
        // b1.5 and b4.2 are flags of their own: bits 2, 3 and 0 of w set them.
        uint8_t w = 0;
        // W in the position bits: bits 0 and 1 of w go to b5.0 and b6.0 (the lowest bits of x and
        // y) and b4.2 and b1.2 stay clear.
        bool wInPositionBits = false;
        bool left = false;     // b1.0
        bool right = false;    // b1.1
        bool differ0 = false;  // b4.0 is the opposite of b1.0 (a middle or up button)
        bool differ1 = false;  // b4.1 is the opposite of b1.1 (a down button, or extended buttons)
        // With a count, differ1 is set and button i (bit i of extendedButtons) is b5 bit i/2 for
        // even i and b6 bit i/2 for odd i, in place of those position bits.
        uint32_t extendedButtonCount = 0;
        uint32_t extendedButtons = 0;
    };
    static std::vector<uint8_t> AbsoluteReport(const SAbsoluteReport& report);

    // The pointing stick's six-byte report: the absolute layout with x and y as 13-bit signed
    // values (b4.4 and b4.5 are their signs).
    struct SStickReport
    {
        int32_t x = 0;  // -4096 to 4095
        int32_t y = 0;
        uint8_t z = 0;
        uint8_t w = 0;  // flags b4.2, b1.4 and b1.5 as in the absolute report
        bool left = false;
        bool right = false;
        bool differ0 = false;
        bool differ1 = false;
    };
    static std::vector<uint8_t> StickReport(const SStickReport& report);

    // Reports with W = 2 (b1.2 set, b4.2, b1.4 and b1.5 clear); b6 bits 7-4 name the kind.
    struct SSecondaryFingerReport  // kind 1
    {
        uint32_t x = 0;  // bits 12-1: bits 8-1 in b2, bits 12-9 in b5 bits 3-0 (bit 0 is not sent)
        uint32_t y = 0;  // bits 8-1 in b3, bits 12-9 in b5 bits 7-4
        uint8_t z = 0;   // bits 4-1 in b6 bits 3-0, bits 6-5 in b4 bits 5-4
        bool left = false;
        bool right = false;
    };
    static std::vector<uint8_t> SecondaryFingerReport(const SSecondaryFingerReport& report);
    struct SFingerCountReport  // kind 2
    {
        uint8_t count = 0;   // b2 bits 3-0
        uint8_t valueA = 0;  // b3
        uint8_t valueB = 0;  // b5
        bool left = false;
        bool right = false;
    };
    static std::vector<uint8_t> FingerCountReport(const SFingerCountReport& report);
    struct STrundixReport  // kind 0
    {
        int8_t value = 0;  // b2
        uint8_t data = 0;  // b5
        bool left = false;
        bool right = false;
    };
    static std::vector<uint8_t> TrundixReport(const STrundixReport& report);
    // Any b6 for the W = 2 layout, for reports of unknown kinds.
    static std::vector<uint8_t> ExtendedWReport(uint8_t b2, uint8_t b3, uint8_t b5, uint8_t b6);

    // A report of the guest behind the pass-through port, wrapped in a report with W = 3 (b1.2 and
    // b4.2 set, b1.4 and b1.5 clear); left and right of the touchpad itself stay in b1.
    struct SGuestReport  // a mouse or wheel mouse
    {
        int32_t dx = 0;  // -256 to 255: b5, sign in b2.4
        int32_t dy = 0;  // b6, sign in b2.5
        int32_t wheel = 0;         // b3 as a signed byte, or bits 3-0 with fiveButtons
        bool fiveButtons = false;  // buttons 4 and 5 in b3.4 and b3.5
        bool button4 = false;
        bool button5 = false;
        bool left = false;    // b2.0
        bool right = false;   // b2.1
        bool middle = false;  // b2.2
        bool padLeft = false;
        bool padRight = false;
    };
    static std::vector<uint8_t> GuestReport(const SGuestReport& report);
    struct SGuestStickReport
    {
        int32_t x = 0;  // 10-bit signed: bits 9-2 in b5, bits 1-0 in b2 bits 5-4
        int32_t y = 0;  // bits 9-2 in b6, bits 1-0 in b2 bits 7-6
        uint8_t z = 0;  // b3
        bool left = false;
        bool right = false;
        bool middle = false;
        bool padLeft = false;
        bool padRight = false;
    };
    static std::vector<uint8_t> GuestStickReport(const SGuestStickReport& report);

    // The older six-byte absolute report: b1 bits 7-6 are 11, b4 bits 7-6 are 10.
    struct SOldAbsoluteReport
    {
        uint32_t x = 0;  // 13 bits: bits 12-8 in b2 bits 4-0, bits 7-0 in b3
        uint32_t y = 0;  // bits 12-8 in b5 bits 4-0, bits 7-0 in b6
        uint8_t z = 0;   // bits 7-6 in b1 bits 5-4, bits 5-0 in b4 bits 5-0
        bool left = false;   // b1.0
        bool right = false;  // b1.1
        bool byte1Bit2 = false;
        bool byte1Bit3 = false;
        bool byte2Bit7 = false;
        bool byte5Bit7 = false;
    };
    static std::vector<uint8_t> OldAbsoluteReport(const SOldAbsoluteReport& report);

    // The plain mouse's three-byte report, and the wheel mouse's four-byte one.
    struct SRelativeReport
    {
        int32_t dx = 0;  // -256 to 255: b2, sign in b1.4
        int32_t dy = 0;  // b3, sign in b1.5
        bool left = false;    // b1.0
        bool right = false;   // b1.1
        bool middle = false;  // b1.2
        bool xOverflow = false;  // b1.6
        bool yOverflow = false;  // b1.7
        int32_t wheel = 0;         // b4 as a signed byte, or bits 3-0 with fiveButtons
        bool fiveButtons = false;  // buttons 4 and 5 in b4.4 and b4.5
        bool button4 = false;
        bool button5 = false;
    };
    static std::vector<uint8_t> RelativeReport(const SRelativeReport& report);
    static std::vector<uint8_t> WheelReport(const SRelativeReport& report);

    // The stick's four-byte report behind an RMI host.
    struct SStick4ByteReport
    {
        int32_t x = 0;  // 10-bit signed: bits 9-2 in b2, bits 1-0 in b1 bits 5-4
        int32_t y = 0;  // bits 9-2 in b3, bits 1-0 in b1 bits 7-6
        uint8_t z = 0;  // b4
        bool left = false;    // b1.0
        bool right = false;   // b1.1
        bool middle = false;  // b1.2
    };
    static std::vector<uint8_t> Stick4ByteReport(const SStick4ByteReport& report);

    // The control bar's six-byte report, with the sync bits of the absolute report.
    struct SControlBarReport
    {
        uint32_t x = 0;     // 12 bits: bits 11-8 in b2 bits 3-0, bits 7-0 in b3
        uint32_t y = 0;     // bits 11-8 in b5 bits 3-0, bits 7-0 in b6
        uint8_t z = 0;      // b1 bits 5-0
        uint8_t value = 0;  // b4 bits 5-0
        uint8_t buttons = 0;  // 4 bits in b5 bits 7-4
        bool byte2Bit4 = false;
        bool byte2Bit7 = false;  // marks a report the host must drop
    };
    static std::vector<uint8_t> ControlBarReport(const SControlBarReport& report);

    std::vector<uint8_t> Received() const;
    // True once at least count bytes have been received, false when the bound passes first.
    bool WaitForReceived(size_t count, std::chrono::milliseconds bound) const;
    // True once the host has read every byte sent so far: none waits to be written and the
    // terminal holds none unread. False when the bound passes first.
    bool WaitUntilTaken(std::chrono::milliseconds bound) const;
    // Complete commands that the device processed (faulted bytes are not among them); the bytes for
    // the guest are among them only as the arguments they carry.
    std::vector<SCommand> Commands() const;
    std::vector<SSampleRate> SampleRates() const;
    // The last byte the host carried with the rate (a setting byte), -1 when there is none.
    int LastSettingByte(uint8_t rate) const;
    // The encoded arguments of the status requests that carried one.
    std::vector<uint8_t> Queries() const;
    void ClearRecords();

    bool IsEnabled() const;
    bool IsScaling21() const;
    uint8_t GetResolution() const;
    uint8_t GetSampleRate() const;
    int GetResetCount() const;

private:
    struct SHandler
    {
        bool takesArgument = false;
        CommandHandler handler;
    };
    struct SFault
    {
        uint8_t byte = 0;
        std::vector<uint8_t> reply;
        bool hotPlug = false;
        int times = 1;
    };
    // The RAM of an OEM stick with the 0xE2 sequence it is in.
    struct SStickRAM
    {
        uint8_t bytes[256] = {};
        int stage = 0;  // 0 outside a sequence; 1 after 0xE2; 2 after its operation; 3 after the address
        uint8_t operation = 0;
        uint8_t address = 0;
        // False when the byte is no part of a sequence; else answer holds what the stick says.
        bool Take(uint8_t byte, std::vector<uint8_t>& answer);
    };
    enum ERMIEscape
    {
        eRMINone,
        eRMIEscape,   // after 0xE7
        eRMIAddress,  // after 0xE7 and a rate naming the register
    };
    struct SGuest
    {
        bool attached = false;
        uint8_t encoded = 0;
        int encodedCount = 0;
        int pendingCommand = -1;  // a command waiting for its argument
        std::map<uint8_t, uint32_t> queries;
        std::vector<SFault> replies;
        std::vector<uint8_t> received;
        bool stick = false;
        uint8_t stickIdentity[2] = {};
        SStickRAM ram;
    };

    void Run();
    void ProcessByte(uint8_t byte);
    void ProcessCommand(uint8_t byte);
    void ForwardInGlassPass(uint8_t byte);
    void Complete(const SCommand& command);
    void ResetState();
    // A sample rate, as part of the knock that turns a mouse into a wheel or five-button mouse.
    void Knock(uint8_t rate);
    // False when the command is no part of an RMI register access; else the answer is queued.
    bool CompleteRMI(const SCommand& command);
    std::vector<uint8_t> GuestAnswer(uint8_t byte);
    void ReplyRMIRead(uint8_t reg);
    static bool TakeFault(std::vector<SFault>& faults, uint8_t byte, SFault& fault);
    void Reply(std::initializer_list<uint8_t> bytes) { m_outbound.insert(m_outbound.end(), bytes); }
    void Wake();
    void FlushOutbound();

    int m_master = -1;
    int m_slaveKeeper = -1;  // keeps the terminal alive while the code under test has it closed
    int m_wake = -1;
    std::string m_slavePath;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_receivedChanged;
    bool m_stop = false;
    std::deque<uint8_t> m_outbound;

    // Device state.
    bool m_enabled = false;
    bool m_scaling21 = false;
    uint8_t m_resolution = 2;
    uint8_t m_sampleRate = 100;
    uint8_t m_deviceId = 0x00;
    EMouseKind m_mouseKind = eMousePlain;
    int m_knockedId = -1;  // the identifier the rates gave, -1 for none
    uint8_t m_rates[3] = {};
    std::map<uint8_t, uint16_t> m_channels;
    bool m_stick = false;
    uint8_t m_stickIdentity[2] = {};
    SStickRAM m_stickRAM;
    bool m_glassPass = false;
    bool m_glassPassEscape = false;
    int m_resetCount = 0;
    uint8_t m_encoded = 0;
    int m_encodedCount = 0;
    bool m_argumentPending = false;
    SCommand m_pending;

    ERMIEscape m_rmiEscape = eRMINone;
    uint8_t m_rmiRegister = 0;
    uint8_t m_rmiPage = 0;
    CRMIRegisterSpace m_rmiRegisters;
    SGuest m_guest;

    std::map<uint8_t, uint32_t> m_queries;
    std::map<uint8_t, SHandler> m_handlers;
    std::vector<SFault> m_faults;

    std::vector<uint8_t> m_received;
    std::vector<SCommand> m_commands;
    std::vector<SSampleRate> m_sampleRates;

    std::thread m_thread;
};
