// The RMI register space: whatever a sensor on I2C lists in its page description tables and holds
// in its registers, the driver identifies it (or gives up) and serves its interrupts without harm.
// The input lays out functions, then raw register contents, then interrupts with new data.
#include "FuzzDriverHost.h"
#include "FuzzInput.h"

#include "RMIPort.h"
#include "SimulatedRMIBus.h"

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace
{
CFuzzDriverHost* g_pHost = nullptr;
CSimulatedRMIBus* g_pBus = nullptr;
int g_iFd = -1;

// The sensor's functions and registers from the input.
void LayOut(CFuzzInput& in, CRMIRegisterSpace& space)
{
    space.Clear();
    const uint32_t functions = in.Below(8);
    for (uint32_t i = 0; i < functions; ++i)
    {
        CRMIRegisterSpace::SFunction function;
        function.number = in.Byte();
        function.queryBase = in.Byte();
        function.commandBase = in.Byte();
        function.controlBase = in.Byte();
        function.dataBase = in.Byte();
        function.sources = in.Byte();
        space.AddFunction(in.Below(3), function);
    }
    const uint32_t writes = in.Below(16);
    for (uint32_t i = 0; i < writes; ++i)
    {
        const uint16_t address = in.Word16();
        space.Set(address, in.Run(64));
    }
    if (in.Flag())
        space.SetF12ControlPresence({0, 8, 9, 10, 11, 15, 20, 22, 23}, in.Byte(), in.Byte());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pBus = new CSimulatedRMIBus;
    g_pBus->SetLogging(false);
    CRMIPort::SetDefaultTransfer(g_pBus);
    // An I2C sensor at address 0x2C, each packet through the filter on its own.
    g_pHost = new CFuzzDriverHost(
        "HKR,,QelPortType,0x00010001,7\n"
        "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Parameters,RMIBusAddress,0x00010001,44\n");
    g_iFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    PassPausesAtOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    CFuzzInput in(data, size);
    g_pBus->ForgetMappings();
    LayOut(in, g_pBus->Registers());

    void* device = g_pHost->MakeMaster("/dev/rmi", g_iFd);
    if (device)
    {
        // Interrupts: new register contents, the status bits raised, one byte read.
        for (uint32_t i = 0; i < 64 && !in.Empty(); ++i)
        {
            const uint16_t address = in.Word16();
            g_pBus->Registers().Set(address, in.Run(32));
            g_pBus->Registers().RaiseInterrupt(in.Word());
            const uint8_t byte = 0;
            g_pHost->Feed(device, &byte, 1);
        }
        g_pHost->DeleteMaster(device);
    }
    CFuzzDriverHost::ForgetPosts();
    return 0;
}
