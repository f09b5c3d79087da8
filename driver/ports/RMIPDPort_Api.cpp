// The RMI device port's driver items (port identity, raw register and block access, device
// control, interrupt masking, the way back to PS/2), its log dump, the name fragment of its
// configuration key and the board number from the F01 product identifier.
#include "RMIPDPort.h"

#include "Paths.h"
#include "PortDevice.h"
#include "RMIPort.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
// Attribute words of the items.
const uint32_t kReadable = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_DEVICE;                             // 5
const uint32_t kWritable = API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;                             // 6
const uint32_t kReadWrite = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;  // 7

// Inputs of the device query item.
const uint32_t kQueryCapabilities = 2;
const uint32_t kQueryBuildId = 10;

const uint32_t kDeviceControlMask = 3;
const uint32_t kMaxBoardDigits = 10;

const char kControlLog[] = "/tmp/NGIControl.KTL";
const char kPacketLog[] = "/tmp/NGIPacket.KTL";

// The build identifier as clients read it: bits 0-11 up to 16-27, bits 12-15 to 8-11 and bits
// 16-23 down to 0-7.
uint32_t RearrangeBuildId(uint32_t build)
{
    return (build & 0xFFF) << 16 | (build & 0xF000) >> 4 | (build >> 16 & 0xFF);
}

// Items that write the device's registers.
bool NeedsPrivilege(uint32_t item, uint32_t requestCode)
{
    switch (item)
    {
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
    case ITEM_RMI_WRITE_BLOCK:
        return requestCode == API_REQUEST_SET;
    default:
        return false;
    }
}
}  // namespace

// --- Items ---

uint32_t ChwRMIPDPort::APIValidateItem(CAPI* api, uint32_t item, uint32_t& attributes, uint32_t requestCode)
{
    if (!api->CallerMayUse(item, NeedsPrivilege(item, requestCode), "RMI port"))
    {
        attributes = API_ATTRIBUTE_DEVICE;
        return API_E_NOT_WRITABLE;
    }
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_DEVICE_QUERY:
        attributes = kReadable;
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    case ITEM_RMI_REVERT_TO_PS2:
    case ITEM_RMI_ACCEPTED:
    case ITEM_RMI_MASK_INTERRUPTS:
    case ITEM_RMI_DEVICE_CONTROL:
        attributes = kWritable;
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
        attributes = kReadWrite;
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    case ITEM_RMI_PRESENT:
        attributes = kReadable;
        return api->PutValidate(attributes, 4);
    case ITEM_RMI_READ_BLOCK:
    {
        attributes = kReadable;
        // A count past one bus transfer would overrun the transfer record.
        if (!api->GetULong(&value) || (value & 0xFFFF) > kMaxItemBlock)
            return API_E_OUT_OF_RANGE;
        return api->PutValidate(attributes, value & 0xFFFF);
    }
    case ITEM_RMI_BLOCK:
    case ITEM_RMI_WRITE_BLOCK:
    {
        attributes = kWritable;
        if (!api->GetULong(&value))
            return API_E_OUT_OF_RANGE;
        const uint32_t count = value & 0xFFFF;
        if (count > kMaxItemBlock || (count != 0 && !api->GetBytes(count)))
            return API_E_OUT_OF_RANGE;
        return api->PutValidate(attributes, count);
    }
    default:
        return CPDPort::APIValidateItem(api, item, attributes, requestCode);
    }
}

uint32_t ChwRMIPDPort::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state, int argument1, int argument2)
{
    uint32_t input = 0;
    switch (item)
    {
    case ITEM_PORT_KIND:
    {
        const uint32_t address = m_pRMIPort ? m_pRMIPort->GetBusAddress() : 0;
        switch (m_ePortType)
        {
        case ePortRMISMBus:
            return api->PutULong(RMI_PORT_KIND_SMBUS | address);
        case ePortRMII2C:
            return api->PutULong(RMI_PORT_KIND_I2C | address);
        case ePortRMINoBus:
            return api->PutULong(RMI_PORT_KIND_NO_BUS | address);
        default:
            return api->PutULong(PORT_KIND_UNKNOWN);
        }
    }
    case ITEM_DEVICE_QUERY:
    {
        if (!api->GetULong(&input))
            return API_E_MISSING_VALUE;
        CPortDevice* source = Partner() ? Partner() : m_pDevice;
        if (source && input == kQueryCapabilities)
            return api->PutULong(source->m_ulCapabilities);
        if (source && input == kQueryBuildId)
            return api->PutULong(RearrangeBuildId(source->m_ulBuildId));
        return api->PutULong(input);
    }
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
    {
        if (!api->GetULong(&input))
            return API_E_MISSING_VALUE;
        const uint16_t address = static_cast<uint16_t>(item == ITEM_RMI_REGISTER ? input & 0xFFFF : input & 0xFF);
        uint8_t byte = 0;
        if (!ReadRMIRegister(address, byte))
            return API_E_OPERATION_FAILED;
        return api->PutULong(byte);
    }
    case ITEM_RMI_PRESENT:
        return api->PutULong(1);
    case ITEM_RMI_READ_BLOCK:
    {
        if (!api->GetULong(&input))
            return API_E_OUT_OF_RANGE;
        const uint32_t count = input & 0xFFFF;
        if (count > kMaxItemBlock)
            return API_E_OUT_OF_RANGE;
        if (count == 0)
            return API_SUCCESS;
        uint8_t* reply = static_cast<uint8_t*>(api->PutBytes(count));
        if (!reply)
            return API_E_OUT_OF_RANGE;
        // The reply keeps nothing of a failed read.
        uint8_t bytes[kMaxItemBlock];
        if (!ReadRMIRegisters(static_cast<uint16_t>(input >> 16), bytes, count))
        {
            std::memset(reply, 0, count);
            return API_E_OPERATION_FAILED;
        }
        std::memcpy(reply, bytes, count);
        return API_SUCCESS;
    }
    default:
        return CPDPort::APIGetItem(api, item, state, argument1, argument2);
    }
}

uint32_t ChwRMIPDPort::APISetItem(CAPI* api, uint32_t item, int argument)
{
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_RMI_REVERT_TO_PS2:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        if (value != 0)
            return API_E_OUT_OF_RANGE;
        return m_pDevice && m_pDevice->RevertDeviceToPS2Mode() ? API_SUCCESS : API_E_OPERATION_FAILED;
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return WriteRMIRegister(static_cast<uint16_t>(value >> 16), static_cast<uint8_t>(value)) ? API_SUCCESS
                                                                                                  : API_E_OPERATION_FAILED;
    case ITEM_RMI_ACCEPTED:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return API_SUCCESS;
    case ITEM_RMI_MASK_INTERRUPTS:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        m_bInterruptsEnabled = 0;
        return API_SUCCESS;
    case ITEM_RMI_DEVICE_CONTROL:
    {
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        const RMIFuncDesc& f01 = m_FuncDesc[eSlotF01];
        return WriteRMIRegister(F01Address(f01.ControlBase, 0), static_cast<uint8_t>(value & kDeviceControlMask))
                   ? API_SUCCESS
                   : API_E_OPERATION_FAILED;
    }
    case ITEM_RMI_WRITE_BLOCK:
    {
        if (!api->GetULong(&value))
            return API_E_OUT_OF_RANGE;
        const uint32_t count = value & 0xFFFF;
        if (count > kMaxItemBlock)
            return API_E_OUT_OF_RANGE;
        const uint8_t* data = nullptr;
        if (count != 0 && !(data = static_cast<const uint8_t*>(api->GetBytes(count))))
            return API_E_OUT_OF_RANGE;
        return WriteRMIRegisters(static_cast<uint16_t>(value >> 16), data, count) ? API_SUCCESS : API_E_OPERATION_FAILED;
    }
    default:
        return CPDPort::APISetItem(api, item, argument);
    }
}

// --- Logs, key name and board number ---

uint32_t ChwRMIPDPort::APIDumpLogs()
{
    const int handle = m_pDriver && m_pDevice ? m_pDriver->GetDeviceHandle(m_pDevice) : -1;
    // Without a bus port there is no control log: the dump says it was not written.
    CKbcTransactionLogger* control = GetControlLogger();
    const bool written = control && control->WriteLog(QelvaroPath(kControlLog).c_str(), "Control", handle);
    CKbcTransactionLogger* packets = GetPacketLogger();
    const bool packetsWritten = !packets || packets->WriteLog(QelvaroPath(kPacketLog).c_str(), "Packets", handle);
    return written && packetsWritten ? API_SUCCESS : API_E_FAILED;
}

int ChwRMIPDPort::EditConfigKey(char* key, uint32_t size)
{
    const int result = CPDPort::EditConfigKey(key, size);
    if (!key || !m_pRMIPort)
        return result;
    const size_t length = strnlen(key, size);
    if (length + 2 < size)
        std::snprintf(key + length, size - length, "%2x", m_pRMIPort->GetBusAddress());
    return result;
}

int ChwRMIPDPort::ReadTouchPadBoardNumber(CPortDevice* device)
{
    if (!device)
        return 0;
    const size_t length = strnlen(m_szProductId, sizeof(m_szProductId));
    const char* end = m_szProductId + length;
    const char* digit = m_szProductId;
    while (digit < end && !std::isdigit(static_cast<unsigned char>(*digit)))
        ++digit;
    uint64_t number = 0;
    for (uint32_t taken = 0; digit < end && taken < kMaxBoardDigits && std::isdigit(static_cast<unsigned char>(*digit));
         ++digit, ++taken)
        number = number * 10 + static_cast<uint64_t>(*digit - '0');
    device->m_ulBoardNumber = static_cast<uint32_t>(number);

    const char* dash = static_cast<const char*>(std::memchr(m_szProductId, '-', length));
    if (dash)
    {
        uint32_t second = 0;
        for (const char* c = dash + 1; c < end && std::isdigit(static_cast<unsigned char>(*c)); ++c)
            second = second * 10 + static_cast<uint32_t>(*c - '0');
        device->m_ucBoardSubNumber = static_cast<uint8_t>(second);
    }
    return 1;
}
