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
// - a fault injected for a byte value replaces the answer to that byte (0xFE, 0xFC, silence, or
//   0xAA 0x00 with a return to the power-on state) and leaves the device's state as it was, so a
//   resent byte is processed normally.
// Every byte received is recorded, faulted ones included.
#pragma once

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
    void RemoveQueryReply(uint8_t query);
    void SetDeviceId(uint8_t id);
    // Takes over a command byte, built in or not.
    void SetCommandHandler(uint8_t command, bool takesArgument, CommandHandler handler);

    // The next `times` receipts of the byte value get the fault instead of their answer.
    void InjectFault(uint8_t byte, EFault fault, int times = 1);
    // The same with answer bytes of the test's choice.
    void InjectReply(uint8_t byte, std::vector<uint8_t> reply, int times = 1);
    void ClearFaults();

    // Bytes the device sends on its own (packets, a hot plug); queued behind any pending answer.
    void SendToHost(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> Received() const;
    // True once at least count bytes have been received, false when the bound passes first.
    bool WaitForReceived(size_t count, std::chrono::milliseconds bound) const;
    // Complete commands that the device processed (faulted bytes are not among them).
    std::vector<SCommand> Commands() const;
    std::vector<SSampleRate> SampleRates() const;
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

    void Run();
    void ProcessByte(uint8_t byte);
    void ProcessCommand(uint8_t byte);
    void Complete(const SCommand& command);
    void ResetState();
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
    int m_resetCount = 0;
    uint8_t m_encoded = 0;
    int m_encodedCount = 0;
    bool m_argumentPending = false;
    SCommand m_pending;

    std::map<uint8_t, uint32_t> m_queries;
    std::map<uint8_t, SHandler> m_handlers;
    std::vector<SFault> m_faults;

    std::vector<uint8_t> m_received;
    std::vector<SCommand> m_commands;
    std::vector<SSampleRate> m_sampleRates;

    std::thread m_thread;
};
