// A device port for tests: every operation that acts records its call and answers as scripted.
// An operation without a script does what the port base does; the base's pure operations succeed
// (the switches, the reads of device information, reset, recalibration, sending the state and the
// OS control) and the detection probes find a standard device: the standard test passes, the
// maker's kind is none and the stick, wheel-mouse and five-button probes answer 0.
//
// Queries that only read (PortState, GetPortName, GetPortType, GetPortNum, GetPortStatus,
// GetControlLogger) are not recorded, so that call sequences show what the port was asked to do.
// PortState answers the state the last successful switch reached.
#pragma once

#include "PDPort.h"
#include "PointingDevice.h"
#include "TPDriver.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class CTestPort : public CPDPort
{
public:
    explicit CTestPort(CTPDriver* driver = nullptr, CPointingDevice* device = nullptr) : CPDPort(driver, device) {}

    // --- Script ---

    // Successive calls of the operation answer the values in turn; the last keeps answering.
    void Script(const std::string& op, const std::vector<int64_t>& answers)
    {
        m_Scripts[op] = std::deque<int64_t>(answers.begin(), answers.end());
    }
    void Script(const std::string& op, int64_t answer) { Script(op, std::vector<int64_t>{answer}); }
    // Back to the default answer.
    void Unscript(const std::string& op) { m_Scripts.erase(op); }
    // What the out value of ReadPortDiagData, StatusRequest, ReadDeviceRegister, ReadRMIRegister,
    // QueryKBCForDeviceState or CheckDeviceDisabledByGpio receives; untouched without one.
    void ScriptOut(const std::string& op, uint32_t value) { m_Outs[op] = value; }
    void SetControlLogger(CKbcTransactionLogger* logger) { m_pControlLogger = logger; }
    // The state PortState answers until the next successful switch.
    void SetState(int state) { m_iState = state; }

    // --- Record ---

    // "Op", or "Op(a,b)" with the integer arguments in decimal, in call order.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    // The device argument of each recorded call; none for calls without one.
    const std::vector<CPortDevice*>& CallDevices() const { return m_CallDevices; }
    int CountCalls(const std::string& op) const
    {
        return static_cast<int>(std::count_if(m_Calls.begin(), m_Calls.end(), [&](const std::string& call) {
            return call == op || call.compare(0, op.size() + 1, op + "(") == 0;
        }));
    }
    void ClearCalls()
    {
        m_Calls.clear();
        m_CallDevices.clear();
    }

    // Whether the last start came with hardware information, and that information.
    bool m_bStartedWithInfo = false;
    CosHardwareInfo m_LastStartInfo{};

    // What the base recorded at construction.
    CTPDriver* Driver() const { return dynamic_cast<CTPDriver*>(m_pDriver); }
    CPointingDevice* Device() const { return dynamic_cast<CPointingDevice*>(m_pDevice); }
    uint64_t Reserved() const { return m_ullReserved; }

    // --- The port's operations ---

    int IsValid() override { return Answer("IsValid", "", nullptr, [&] { return CPDPort::IsValid(); }); }
    void SetPortInfo(_SosPortInfo* info) override
    {
        Record("SetPortInfo", "", nullptr);
        CPDPort::SetPortInfo(info);
    }
    int StartDevice(CosHardwareInfo* info) override
    {
        m_bStartedWithInfo = info != nullptr;
        if (info)
            m_LastStartInfo = *info;
        return Answer("StartDevice", "", nullptr, [&] { return CPDPort::StartDevice(info); });
    }
    int SendOSControl(CosControlInfo*) override { return Answer("SendOSControl", "", nullptr, [] { return 1; }); }
    int GetTargetGUID() override { return Answer("GetTargetGUID", "", nullptr, [&] { return CPDPort::GetTargetGUID(); }); }
    int IsVirtual() override { return Answer("IsVirtual", "", nullptr, [&] { return CPDPort::IsVirtual(); }); }
    void SynchronizeExecution() override { Record("SynchronizeExecution", "", nullptr); }
    void DeSynchronizeExecution() override { Record("DeSynchronizeExecution", "", nullptr); }
    void ConnectSlavePointingDevice(CPortDevice* device) override { Record("ConnectSlavePointingDevice", "", device); }
    int IdleDevice(CPortDevice* device, int argument, int started = 0) override
    {
        return Answer("IdleDevice", Args({argument, started}), device,
                      [&] { return CPDPort::IdleDevice(device, argument, started); });
    }
    void PowerDownDevice() override
    {
        Record("PowerDownDevice", "", nullptr);
        CPDPort::PowerDownDevice();
    }
    void StandbyDevice() override { Record("StandbyDevice", "", nullptr); }
    void RemoveDevice() override { Record("RemoveDevice", "", nullptr); }
    void ReconnectDevice(CosHardwareInfo*) override { Record("ReconnectDevice", "", nullptr); }
    void OnPollDevice(int argument) override { Record("OnPollDevice", Args({argument}), nullptr); }
    int QueryRemoveDevice() override
    {
        return Answer("QueryRemoveDevice", "", nullptr, [&] { return CPDPort::QueryRemoveDevice(); });
    }
    void OnSupriseRemoval() override { Record("OnSupriseRemoval", "", nullptr); }
    uint32_t GetPortStatus() override
    {
        auto found = m_Scripts.find("GetPortStatus");
        return found == m_Scripts.end() ? CPDPort::GetPortStatus() : static_cast<uint32_t>(Next(found->second));
    }
    void WritePortDiagData(uint32_t value, int argument) override
    {
        Record("WritePortDiagData", Args({value, argument}), nullptr);
    }
    int ReadPortDiagData(uint32_t& value, int argument1, int argument2) override
    {
        Out("ReadPortDiagData", value);
        return Answer("ReadPortDiagData", Args({argument1, argument2}), nullptr,
                      [&] { return CPDPort::ReadPortDiagData(value, argument1, argument2); });
    }
    int SetDiagMode(int on, int argument) override
    {
        return Answer("SetDiagMode", Args({on, argument}), nullptr, [&] { return CPDPort::SetDiagMode(on, argument); });
    }
    int DiagTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply, int argument1,
                        int argument2) override
    {
        return Answer("DiagTransaction", Args({sendCount, replyCount, argument1, argument2}), nullptr, [&] {
            return CPDPort::DiagTransaction(sendCount, send, replyCount, reply, argument1, argument2);
        });
    }
    int StatusRequest(uint32_t query, uint32_t& reply, int tunnel) override
    {
        Out("StatusRequest", reply);
        return Answer("StatusRequest", Args({query, tunnel}), nullptr,
                      [&] { return CPDPort::StatusRequest(query, reply, tunnel); });
    }
    void WriteDeviceRegister(uint32_t reg, uint32_t value, int argument) override
    {
        Record("WriteDeviceRegister", Args({reg, value, argument}), nullptr);
    }
    int ReadDeviceRegister(uint32_t reg, uint32_t& value, int argument1, int argument2) override
    {
        Out("ReadDeviceRegister", value);
        return Answer("ReadDeviceRegister", Args({reg, argument1, argument2}), nullptr,
                      [&] { return CPDPort::ReadDeviceRegister(reg, value, argument1, argument2); });
    }
    void WriteRMIRegister(uint32_t reg, uint32_t value, int argument) override
    {
        Record("WriteRMIRegister", Args({reg, value, argument}), nullptr);
    }
    int ReadRMIRegister(uint32_t reg, uint32_t& value, int argument1, int argument2) override
    {
        Out("ReadRMIRegister", value);
        return Answer("ReadRMIRegister", Args({reg, argument1, argument2}), nullptr,
                      [&] { return CPDPort::ReadRMIRegister(reg, value, argument1, argument2); });
    }
    int BulkTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply) override
    {
        return Answer("BulkTransaction", Args({sendCount, replyCount}), nullptr,
                      [&] { return CPDPort::BulkTransaction(sendCount, send, replyCount, reply); });
    }
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& attributes, uint32_t requestCode) override
    {
        return Status("APIValidateItem", Args({item, requestCode}),
                      [&] { return CPDPort::APIValidateItem(api, item, attributes, requestCode); });
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state, int argument1 = 0, int argument2 = 0) override
    {
        return Status("APIGetItem", Args({item, state}),
                      [&] { return CPDPort::APIGetItem(api, item, state, argument1, argument2); });
    }
    uint32_t APISetItem(CAPI* api, uint32_t item, int argument = 0) override
    {
        return Status("APISetItem", Args({item}), [&] { return CPDPort::APISetItem(api, item, argument); });
    }
    uint32_t APISaveState() override { return Status("APISaveState", "", [&] { return CPDPort::APISaveState(); }); }
    uint32_t APILoadState(_EDefaultState state) override
    {
        return Status("APILoadState", Args({state}), [&] { return CPDPort::APILoadState(state); });
    }
    uint32_t APIDumpLogs() override { return Status("APIDumpLogs", "", [&] { return CPDPort::APIDumpLogs(); }); }
    void OnApiClose(uint32_t connection) override { Record("OnApiClose", Args({connection}), nullptr); }
    int EditConfigKey(char* key, uint32_t size) override
    {
        return Answer("EditConfigKey", Args({size}), nullptr, [&] { return CPDPort::EditConfigKey(key, size); });
    }
    int PortState() override { return m_iState; }
    CKbcTransactionLogger* GetControlLogger() override { return m_pControlLogger; }
    int SendDeviceRemovalMsgDuringDetect() override
    {
        return Answer("SendDeviceRemovalMsgDuringDetect", "", nullptr,
                      [&] { return CPDPort::SendDeviceRemovalMsgDuringDetect(); });
    }
    int IsKBCinMuxMode() override { return Answer("IsKBCinMuxMode", "", nullptr, [&] { return CPDPort::IsKBCinMuxMode(); }); }
    void SetRMIActive(int active, int argument) override { Record("SetRMIActive", Args({active, argument}), nullptr); }
    int IsRMIActive() override { return Answer("IsRMIActive", "", nullptr, [&] { return CPDPort::IsRMIActive(); }); }
    int QueryKBCForDeviceState(uint32_t& value, uint8_t query) override
    {
        Out("QueryKBCForDeviceState", value);
        return Answer("QueryKBCForDeviceState", Args({query}), nullptr,
                      [&] { return CPDPort::QueryKBCForDeviceState(value, query); });
    }
    void NotifyKBCOfDeviceStateChange(uint32_t state) override
    {
        Record("NotifyKBCOfDeviceStateChange", Args({state}), nullptr);
    }
    int IgnoreModifierFromHotkey() override
    {
        return Answer("IgnoreModifierFromHotkey", "", nullptr, [&] { return CPDPort::IgnoreModifierFromHotkey(); });
    }
    int NotifyKBCOfDisableStateAfterHotkeyReceived() override
    {
        return Answer("NotifyKBCOfDisableStateAfterHotkeyReceived", "", nullptr,
                      [&] { return CPDPort::NotifyKBCOfDisableStateAfterHotkeyReceived(); });
    }
    int QuickSendDeluxeModeBytes(CPortDevice* device, uint32_t value) override
    {
        return Answer("QuickSendDeluxeModeBytes", Args({value}), device,
                      [&] { return CPDPort::QuickSendDeluxeModeBytes(device, value); });
    }
    int CacheManufacturerCommand(CPortDevice* device, uint32_t value) override
    {
        return Answer("CacheManufacturerCommand", Args({value}), device,
                      [&] { return CPDPort::CacheManufacturerCommand(device, value); });
    }
    int CommitManufacturerCommands(CPortDevice* device) override
    {
        return Answer("CommitManufacturerCommands", "", device, [&] { return CPDPort::CommitManufacturerCommands(device); });
    }
    int FullRMIBackdoor(CPortDevice* device) override
    {
        return Answer("FullRMIBackdoor", "", device, [&] { return CPDPort::FullRMIBackdoor(device); });
    }
    int TurboRMIBackdoor(CPortDevice* device) override
    {
        return Answer("TurboRMIBackdoor", "", device, [&] { return CPDPort::TurboRMIBackdoor(device); });
    }
    int EnableFWLEDControl(int on, uint32_t allow = 0) override
    {
        return Answer("EnableFWLEDControl", Args({on, allow}), nullptr,
                      [&] { return CPDPort::EnableFWLEDControl(on, allow); });
    }
    int ReadModeByte(CPortDevice* device) override
    {
        return Answer("ReadModeByte", "", device, [&] { return CPDPort::ReadModeByte(device); });
    }
    int ReadTouchPadBoardNumber(CPortDevice* device) override
    {
        return Answer("ReadTouchPadBoardNumber", "", device, [&] { return CPDPort::ReadTouchPadBoardNumber(device); });
    }
    int CheckDeviceDisabledByGpio(int& disabled, int argument) override
    {
        uint32_t out = static_cast<uint32_t>(disabled);
        Out("CheckDeviceDisabledByGpio", out);
        disabled = static_cast<int>(out);
        return Answer("CheckDeviceDisabledByGpio", Args({argument}), nullptr,
                      [&] { return CPDPort::CheckDeviceDisabledByGpio(disabled, argument); });
    }
    int OnConfigurePortForCommands() override
    {
        return Switch("OnConfigurePortForCommands", "", ePortStateCommands, [] { return 1; });
    }
    int OnConfigurePortForData(int enableReporting) override
    {
        return Switch("OnConfigurePortForData", Args({enableReporting}),
                      enableReporting ? ePortStateData : ePortStateDataNoReporting, [] { return 1; });
    }
    int OnConfigurePortForIdle(int sendDisable) override
    {
        return Switch("OnConfigurePortForIdle", Args({sendDisable}), sendDisable ? ePortStateIdleVariant : ePortStateIdle,
                      [] { return 1; });
    }
    int OnConfigurePortForDiag() override { return Switch("OnConfigurePortForDiag", "", ePortStateDiag, [] { return 1; }); }
    int OnConfigurePortDisable(int rmiActive) override
    {
        return Switch("OnConfigurePortDisable", Args({rmiActive}), rmiActive ? ePortStateDisableOn : ePortStateDisableOff,
                      [&] { return CPDPort::OnConfigurePortDisable(rmiActive); });
    }
    int OnDetectDevice(CPortDevice* device, int option1, int option2) override
    {
        return Answer("OnDetectDevice", Args({option1, option2}), device,
                      [&] { return CPDPort::OnDetectDevice(device, option1, option2); });
    }
    int OnDetectDeviceStandard(CPortDevice* device) override
    {
        return Answer("OnDetectDeviceStandard", "", device, [] { return 1; });
    }
    int OnDetectDeviceWheelmouse(CPortDevice* device) override
    {
        return Answer("OnDetectDeviceWheelmouse", "", device, [] { return 0; });
    }
    int OnDetectDeviceStick(CPortDevice* device) override { return Answer("OnDetectDeviceStick", "", device, [] { return 0; }); }
    EDeviceType OnDetectDeviceQelvaro(CPortDevice* device) override
    {
        return static_cast<EDeviceType>(Answer("OnDetectDeviceQelvaro", "", device, [] { return 0; }));
    }
    int ReadDeviceInfoTouchPad(CPortDevice* device) override
    {
        return Answer("ReadDeviceInfoTouchPad", "", device, [] { return 1; });
    }
    int ReadDeviceInfoNublet(CPortDevice* device) override { return Answer("ReadDeviceInfoNublet", "", device, [] { return 1; }); }
    int ReadDeviceInfoControlBar(CPortDevice* device) override
    {
        return Answer("ReadDeviceInfoControlBar", "", device, [] { return 1; });
    }
    int OnDetectDevice5BtnWheelmouse(CPortDevice* device) override
    {
        return Answer("OnDetectDevice5BtnWheelmouse", "", device, [] { return 0; });
    }
    int OnDeviceReset() override { return Answer("OnDeviceReset", "", nullptr, [&] { return CPDPort::OnDeviceReset(); }); }
    int OnResetDevice(CPortDevice* device) override { return Answer("OnResetDevice", "", device, [] { return 1; }); }
    int OnRecalibrateDevice(CPortDevice* device) override
    {
        return Answer("OnRecalibrateDevice", "", device, [] { return 1; });
    }
    int OnSendDeviceState(CPortDevice* device) override { return Answer("OnSendDeviceState", "", device, [] { return 1; }); }
    int SetDefaultsRaw(CPortDevice* device) override
    {
        return Answer("SetDefaultsRaw", "", device, [&] { return CPDPort::SetDefaultsRaw(device); });
    }

private:
    static std::string Args(std::initializer_list<int64_t> values)
    {
        std::string text;
        for (int64_t value : values)
            text += (text.empty() ? "(" : ",") + std::to_string(value);
        return text.empty() ? text : text + ")";
    }
    static int64_t Next(std::deque<int64_t>& answers)
    {
        const int64_t answer = answers.front();
        if (answers.size() > 1)
            answers.pop_front();
        return answer;
    }
    void Record(const char* op, const std::string& args, CPortDevice* device)
    {
        m_Calls.push_back(op + args);
        m_CallDevices.push_back(device);
    }
    template <class Base>
    int Answer(const char* op, const std::string& args, CPortDevice* device, Base base)
    {
        Record(op, args, device);
        auto found = m_Scripts.find(op);
        if (found != m_Scripts.end() && !found->second.empty())
            return static_cast<int>(Next(found->second));
        return base();
    }
    template <class Base>
    uint32_t Status(const char* op, const std::string& args, Base base)
    {
        Record(op, args, nullptr);
        auto found = m_Scripts.find(op);
        if (found != m_Scripts.end() && !found->second.empty())
            return static_cast<uint32_t>(Next(found->second));
        return base();
    }
    template <class Base>
    int Switch(const char* op, const std::string& args, EPortState reached, Base base)
    {
        const int answer = Answer(op, args, nullptr, base);
        if (answer)
            m_iState = reached;
        return answer;
    }
    void Out(const std::string& op, uint32_t& value) const
    {
        auto found = m_Outs.find(op);
        if (found != m_Outs.end())
            value = found->second;
    }

    std::map<std::string, std::deque<int64_t>> m_Scripts;
    std::map<std::string, uint32_t> m_Outs;
    std::vector<std::string> m_Calls;
    std::vector<CPortDevice*> m_CallDevices;
    CKbcTransactionLogger* m_pControlLogger = nullptr;
    int m_iState = 0;
};
