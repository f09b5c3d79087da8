// The abstract PS/2 port: its defaults, its accessors, and what its sequences ask of the byte
// operations, seen through a port whose byte operations record their calls and answer as scripted.
#include "PS2Port.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
class CScriptedPS2Port : public CPS2Port
{
public:
    struct SSent
    {
        uint8_t byte;
        int passThrough;
        uint32_t maxResends;  // the resend limit while the byte went out
    };

    int PutAuxDeviceByte(uint8_t byte, int passThrough, int, uint32_t, int) override
    {
        m_Sent.push_back({byte, passThrough, GetMaxResends()});
        if (m_Answers.empty())
            return 1;
        const int answer = m_Answers.front();
        m_Answers.pop_front();
        return answer;
    }
    int GetAuxDeviceByte(uint8_t& byte, int, int, int, int) override
    {
        if (m_Reads.empty())
            return 0;
        byte = m_Reads.front();
        m_Reads.pop_front();
        return 1;
    }
    int DumpLogs() override { return 1; }
    CKbcTransactionLogger* GetControlLogger() override { return &m_Log; }
    CKbcTransactionLogger* GetPacketLogger() override { return &m_Log; }
    int SendPacket(ChwPS2PDPort*, SRawPacket*, int) override { return 0; }

    std::vector<uint8_t> SentBytes() const
    {
        std::vector<uint8_t> bytes;
        for (const SSent& sent : m_Sent)
            bytes.push_back(sent.byte);
        return bytes;
    }

    std::vector<SSent> m_Sent;
    std::deque<int> m_Answers;  // results of the next byte writes; then 1
    std::deque<uint8_t> m_Reads;
    CKbcTransactionLogger m_Log{64};
};

TEST(PS2PortDefaultsTest, EveryDefaultIsHarmless)
{
    CScriptedPS2Port port;
    uint8_t byte = 0x5A;
    uint32_t word = 0x5A5A;
    uint32_t flags = 0;
    struct Case
    {
        const char* name;
        std::function<uint32_t()> call;
        uint32_t result;
    };
    const Case cases[] = {
        {"GetByte", [&] { return port.GetByte(byte, 10); }, 1},
        {"StartDevice", [&] { return port.StartDevice(nullptr); }, 1},
        {"OSControl", [&] { return port.OSControl(nullptr); }, 1},
        {"EnableInterrupts", [&] { return port.EnableInterrupts(); }, 1},
        {"DisableInterrupts", [&] { return port.DisableInterrupts(); }, 1},
        {"EnablePorts", [&] { return port.EnablePorts(); }, 1},
        {"DisablePorts", [&] { return port.DisablePorts(); }, 1},
        {"OnFlush", [&] { return port.OnFlush(); }, 1},
        {"GetBytePolled", [&] { return port.GetBytePolled(byte, 10); }, 1},
        {"PutControllerBytePolled", [&] { return port.PutControllerBytePolled(0, 0xD4, 0); }, 1},
        {"PutDeviceBytePolled", [&] { return port.PutDeviceBytePolled(0xF4, 0); }, 1},
        {"PutPassThruDeviceByte", [&] { return port.PutPassThruDeviceByte(0xF4); }, 1},
        {"GetPassThruDeviceByte", [&] { return port.GetPassThruDeviceByte(byte); }, 1},
        {"ManufacturerCommandSequence", [&] { return port.ManufacturerCommandSequence(0xD1, 0x01); }, 1},
        {"WriteTPRegister", [&] { return port.WriteTPRegister(1, 2, 0); }, 1},
        {"ReadTPRegister", [&] { return port.ReadTPRegister(1, word, 0, 0); }, 1},
        {"WriteTPRMIRegister", [&] { return port.WriteTPRMIRegister(1, 2, 0, 0); }, 1},
        {"ReadTPRMIRegister", [&] { return port.ReadTPRMIRegister(1, word, 0, 0, 1); }, 1},
        {"ReadPortDiagData", [&] { return port.ReadPortDiagData(word, 0, 0); }, 1},
        {"DiagTransaction", [&] { return port.DiagTransaction(0, nullptr, 0, nullptr, 0, 0); }, 1},
        {"RedetectAllDevices", [&] { return port.RedetectAllDevices(0); }, 1},
        {"DetectKeyboardController", [&] { return port.DetectKeyboardController(); }, 1},
        {"ConnectPDPort", [&] { return port.ConnectPDPort(nullptr); }, 0},
        {"IsVirtual", [&] { return port.IsVirtual(); }, 0},
        {"IsWriteDisabled", [&] { return port.IsWriteDisabled(0); }, 0},
        {"InterruptsEnabled", [&] { return port.InterruptsEnabled(); }, 0},
        {"IsKBCinMuxMode", [&] { return port.IsKBCinMuxMode(); }, 0},
        {"GetCosPS2BusyDetecting", [&] { return port.GetCosPS2BusyDetecting(); }, 0},
        {"GetSkipGettingDataFlag", [&] { return port.GetSkipGettingDataFlag(); }, 0},
        {"GetStatusRequestRegistryValue", [&] { return port.GetStatusRequestRegistryValue(1, 0, word); }, 0},
        {"APIValidateItem", [&] { return port.APIValidateItem(nullptr, 0x10000CD, flags, API_REQUEST_GET); }, 0x10},
        {"APIGetItem", [&] { return port.APIGetItem(nullptr, 0x10000CD, eCurrentState); }, 0x10},
        {"APISetItem", [&] { return port.APISetItem(nullptr, 0x10000CD); }, 0x10},
        {"APISaveState", [&] { return port.APISaveState(); }, API_SUCCESS},
        {"APILoadState", [&] { return port.APILoadState(eDefaultState); }, API_SUCCESS},
        {"APIDumpLogs", [&] { return port.APIDumpLogs(); }, API_SUCCESS},
        {"GetKBC", [&] { return port.GetKBC(); }, 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.call()) << c.name;

    // The ones that do nothing change nothing that can be seen.
    char key[8] = "Pad";
    port.EditConfigKey(key, sizeof(key));
    port.AcquirePortMutex();
    port.ReleasePortMutex();
    port.OnApiClose(1);
    port.EnableDpc();
    port.DisableDpc();
    port.DisableWrite(0, 1);
    port.SetDeviceInterruptResponse();
    port.RemoveDeviceInterruptResponse();
    port.WritePortDiagData(0x80000001, 0);
    port.SendDeactivationSeq();
    port.SetCosPS2BusyDetecting(1);
    port.SetSkipGettingDataFlag(1);
    port.SynchronizeWithDpc();
    port.DeSynchronizeWithDpc();
    port.SetStatusRequestRegistryValue(1, 0, 0x123456);
    port.SendAlert(eAlertDeviceError, nullptr);
    port.OnTimerTick();
    EXPECT_STREQ("Pad", key);
    EXPECT_EQ(0x5A, byte);
    EXPECT_EQ(0x5A5Au, word);
    EXPECT_EQ(0, port.IsWriteDisabled(0));
    EXPECT_EQ(0, port.GetCosPS2BusyDetecting());
    EXPECT_EQ(0, port.GetSkipGettingDataFlag());
    EXPECT_EQ(0, port.GetStatusRequestRegistryValue(1, 0, word));
    EXPECT_TRUE(port.m_Sent.empty());
    EXPECT_EQ(0u, port.m_Log.GetTransactionCount());
}

TEST(PS2PortDefaultsTest, StateWordAndAccessors)
{
    CScriptedPS2Port port;
    EXPECT_EQ(-1, port.GetFd());
    EXPECT_EQ(1u, port.GetAuxPresence());
    EXPECT_EQ(3u, port.GetMaxResends());
    EXPECT_EQ(CPS2Port::eIsrStateNone, port.GetIsrState());
    EXPECT_EQ(0, port.GetStatusCacheEnabled());
    port.SetFd(9);
    port.SetAuxPresence(0);
    port.SetMaxResends(5);
    port.SetStatusCacheEnabled(7);
    EXPECT_EQ(9, port.GetFd());
    EXPECT_EQ(0u, port.GetAuxPresence());
    EXPECT_EQ(5u, port.GetMaxResends());
    EXPECT_EQ(1, port.GetStatusCacheEnabled());

    EXPECT_EQ(0u, port.SetDetectionMethod(1));
    EXPECT_EQ(1u, port.SetDetectionMethod(0));
    EXPECT_EQ(0u, port.GetDetectionMethod());

    // High nibble the state, low nibble the auxiliary device; each setter keeps the other half.
    port.SetPS2PortState(0x2F);
    EXPECT_EQ(0x20, port.GetPS2PortState());
    EXPECT_EQ(0x00, port.GetPS2PortAuxDevice());
    EXPECT_EQ(0x20, port.SetPS2PortAuxDevice(0x13));
    EXPECT_EQ(0x03, port.GetPS2PortAuxDevice());
    EXPECT_EQ(0x20, port.GetPS2PortState());
    port.SetPS2PortState(0x30);
    EXPECT_EQ(0x30, port.GetPS2PortState());
    EXPECT_EQ(0x03, port.GetPS2PortAuxDevice());
}

TEST(PS2PortSequenceTest, SampleRateSequenceAllowsOneResendAndRestoresTheLimit)
{
    CScriptedPS2Port port;
    // The first try fails at its rate byte; the second goes through with the scaling pair.
    port.m_Answers = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(1, port.SampleRateSequence(0x14, 0x80, 1, 0));
    const std::vector<uint8_t> first = {0xE8, 2, 0xE8, 0, 0xE8, 0, 0xE8, 0, 0xF3, 0x14};
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), {0xE6, 0xE6});
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(expected, port.SentBytes());
    for (const CScriptedPS2Port::SSent& sent : port.m_Sent)
    {
        EXPECT_EQ(1u, sent.maxResends);
        EXPECT_EQ(1, sent.passThrough);
    }
    EXPECT_EQ(3u, port.GetMaxResends());

    // The base class puts the scaling pair in front for any non-zero scaling flag.
    port.m_Sent.clear();
    EXPECT_EQ(1, port.SetResolutionSequence(0x01, 0, 2, 0));
    EXPECT_EQ(std::vector<uint8_t>({0xE6, 0xE6, 0xE8, 0, 0xE8, 0, 0xE8, 0, 0xE8, 1}), port.SentBytes());
}

TEST(PS2PortSequenceTest, StatusRequestReadsThreeBytesAfterTheAcknowledgedRequest)
{
    CScriptedPS2Port port;
    port.m_Reads = {0x47, 0x18, 0x01};
    uint32_t reply = 0;
    EXPECT_EQ(1, port.StatusRequestSequence(0x00, reply, PS2_NO_CACHE_KEY, 1));
    EXPECT_EQ(0x471801u, reply);
    EXPECT_EQ(11u, port.m_Sent.size());
    EXPECT_EQ(PS2_CMD_STATUS_REQUEST, port.m_Sent.back().byte);
    EXPECT_EQ(1, port.m_Sent.back().passThrough);

    // A failed reply byte ends the sequence at once; a failed request byte tries again.
    port.m_Sent.clear();
    port.m_Reads = {0x47};
    EXPECT_EQ(0, port.StatusRequestSequence(0x00, reply, PS2_NO_CACHE_KEY, 0));
    EXPECT_EQ(11u, port.m_Sent.size());
    port.m_Sent.clear();
    port.m_Answers = {1, 0};
    port.m_Reads = {1, 2, 3};
    EXPECT_EQ(1, port.StatusRequestSequence(0x00, reply, PS2_NO_CACHE_KEY, 0));
    EXPECT_EQ(0x010203u, reply);
    EXPECT_EQ(2u + 11, port.m_Sent.size());
}
}  // namespace
