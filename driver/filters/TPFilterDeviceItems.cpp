// The touchpad filter's device and axis items: what clients learn of the pad (model, kind and
// capability words, version, serial number and further device words) and the geometry the filter
// derived per axis. They answer the current value whatever state is asked; a few axis items can
// be written, which stores the field alone until the next load scales the axes again.
#include "TPFilter.h"

#include "FilterDevice.h"

namespace
{
// Device-information items.
constexpr uint32_t kItemModelWord = 0x10000CA;
constexpr uint32_t kItemFirmwareVersion = 0x10000CB;
constexpr uint32_t kItemKindWord = 0x10000CE;
constexpr uint32_t kItemASICType = 0x10000CF;
constexpr uint32_t kItemSensorField = 0x10000D0;
constexpr uint32_t kItemLockFlag = 0x10000D4;
constexpr uint32_t kItemSerialPrefix = 0x10000D7;
constexpr uint32_t kItemSerialNumber = 0x10000D8;
constexpr uint32_t kItemProductIndex = 0x10000D9;
constexpr uint32_t kItemRMI4Capabilities = 0x10000FD;
constexpr uint32_t kItemMaximumZ = 0x10001FE;
constexpr uint32_t kItemDeviceWord0 = 0x100024D;
constexpr uint32_t kItemDeviceWord1 = 0x1000296;
constexpr uint32_t kItemDeviceWord2 = 0x1000297;
constexpr uint32_t kItemDeviceWord3 = 0x10002B2;
constexpr uint32_t kItemFingerFilter = 0x10002AE;

// Axis items, X first and Y second in each pair.
constexpr uint32_t kItemScaledLow = 0x10001F4;
constexpr uint32_t kItemScaledHigh = 0x10001F6;
constexpr uint32_t kItemCountsPerInch = 0x10001F8;
constexpr uint32_t kItemUsableLow = 0x10001FA;
constexpr uint32_t kItemUsableHigh = 0x10001FC;
constexpr uint32_t kItemReportedLow = 0x1000203;
constexpr uint32_t kItemReportedHigh = 0x1000205;
constexpr uint32_t kItemBorderLowLine = 0x1000208;
constexpr uint32_t kItemBorderHighLine = 0x100020A;
constexpr uint32_t kItemBorderLowExitLine = 0x100020C;
constexpr uint32_t kItemBorderHighExitLine = 0x100020E;
constexpr uint32_t kItemVertBorderLowLine = 0x1000232;
constexpr uint32_t kItemVertBorderHighLine = 0x1000233;
constexpr uint32_t kItemDotsPerInch = 0x1000247;

// The product index comes from the low byte of extended capability word 1 while it is below this.
constexpr uint32_t kProductIndexLimit = 16;

uint32_t Flag(uint32_t condition, unsigned bit) { return condition ? 1u << bit : 0; }

// The pair of an axis item: 0 for X, 1 for Y, -1 when the item is not of the pair.
int AxisOfPair(uint32_t item, uint32_t first)
{
    if (item == first)
        return 0;
    if (item == first + 1)
        return 1;
    return -1;
}
}  // namespace

int CTPFilter::IsDeviceItem(uint32_t item)
{
    switch (item)
    {
    case kItemModelWord:
    case kItemFirmwareVersion:
    case kItemKindWord:
    case kItemASICType:
    case kItemSensorField:
    case kItemLockFlag:
    case ITEM_CAPABILITIES:
    case kItemSerialPrefix:
    case kItemSerialNumber:
    case kItemProductIndex:
    case kItemRMI4Capabilities:
    case kItemMaximumZ:
    case kItemDeviceWord0:
    case kItemDeviceWord1:
    case kItemDeviceWord2:
    case kItemDeviceWord3:
    case kItemFingerFilter:
    case kItemVertBorderLowLine:
    case kItemVertBorderHighLine:
        return 1;
    default:
        break;
    }
    // 0x10001F4 to 0x10001FD, 0x1000203 to 0x1000206, 0x1000208 to 0x100020F, 0x1000247, 0x1000248.
    return (item >= kItemScaledLow && item <= kItemUsableHigh + 1) ||
           (item >= kItemReportedLow && item <= kItemReportedHigh + 1) ||
           (item >= kItemBorderLowLine && item <= kItemBorderHighExitLine + 1) || AxisOfPair(item, kItemDotsPerInch) >= 0;
}

int CTPFilter::IsWritableAxisItem(uint32_t item)
{
    return AxisOfPair(item, kItemCountsPerInch) >= 0 || (item >= kItemReportedLow && item <= kItemReportedHigh + 1) ||
           AxisOfPair(item, kItemDotsPerInch) >= 0;
}

uint32_t CTPFilter::DotsPerInchToCountsPerMeter(uint32_t dotsPerInch) { return ((dotsPerInch * 10000 + 127) >> 1) / 127; }

uint32_t CTPFilter::ModelWord() const
{
    const CFilterDevice* d = m_pDevice;
    if (!d)
        return 0;
    return (d->m_ulSensorType & 0x3F) | Flag(d->m_ulPortrait, 6) | Flag(d->m_ulRotated, 7) |
           (d->m_ulFirmwareRevision & 0xF) << 9 | (d->m_ucASICCode & 0x7u) << 13 | (d->m_ucGeometryCode & 0xFu) << 16 |
           Flag(d->m_ulModelFlagBit4, 20) | Flag(d->m_ulModelFlagBit5, 21) | Flag(d->m_ulPenFlag, 22) |
           Flag(d->m_ulNewAbsoluteFormat, 23) | (d->m_ucModelCode & 0xFu) << 24;
}

uint32_t CTPFilter::KindWord(uint32_t* word) const
{
    *word = 0;
    const CFilterDevice* d = m_pDevice;
    if (!d)
        return API_E_FAILED;
    uint32_t kind;
    switch (d->m_ulSensorGeometryClass)
    {
    case 1:
        kind = 0x101;
        break;
    case 2:
    case 3:
        kind = 0x102;
        break;
    case 5:
        kind = 0x109;
        break;
    case 6:
        kind = 0x110;
        break;
    default:
        return API_E_FAILED;
    }
    *word = kind + (d->m_ulPortrait ? 4 : 0) + (d->m_ulPenFlag ? 0x10000 : 0);
    return API_SUCCESS;
}

uint32_t CTPFilter::CapabilityWord() const
{
    uint32_t word = 0x3;
    const CFilterDevice* d = m_pDevice;
    if (!d)
        return word;
    const uint32_t caps = d->m_ulCapabilities;
    const uint32_t ext1 = d->m_ulExtCapabilities1;
    const uint32_t ext4 = d->m_ulExtCapabilities4;
    const bool touchPad = d->m_eDeviceType == edtTouchPad;
    const bool clickPad = IsClickPad() != 0;
    // The three device flags: the pass-through port, packet groups, and up and down buttons.
    const uint32_t flagA = d->m_ulF13;
    const uint32_t flagB = d->m_ulPacketGroups;
    const uint32_t flagC = static_cast<uint32_t>(d->m_bUpDownButtons);

    word |= Flag(caps & 0x400, 2);
    word |= Flag(clickPad, 3);
    // An RGB control bar with multi-finger bits, or a touchpad with capability bit 1.
    word |= Flag(d->HasMultiFingerGestures(), 4);
    word |= Flag(ext1 & 0x800000, 5);
    word |= Flag(ext1 & 0x100000, 6);
    word |= Flag(flagA, 7);
    word |= Flag(touchPad && (caps & 0x20), 8);
    word |= Flag(ext4 & 0x800, 9);
    word |= Flag(ext4 & 0x800000, 10);
    word |= Flag(ext1 & 0x200, 11);
    word |= Flag(ext1 & 0x100, 12);
    word |= Flag(ext4 & 0x400, 13);
    word |= Flag(clickPad && (ext4 & 0x1000), 14);
    word |= Flag(d->m_ulForceCapabilities & 0xF, 15);
    word |= Flag(d->m_ulPenFlag, 16);
    word |= Flag(flagB, 17);
    word |= Flag(ext4 & 0x8000, 18);
    word |= Flag(touchPad && (caps & 0x4), 20);
    word |= Flag(ext1 & 0x200000, 21);
    word |= Flag(ext1 & 0x400000, 22);
    word |= Flag(ext4 & 0x40000, 23);
    word |= Flag(flagC, 24);
    word |= Flag(ext1 & 0x80000, 25);
    word |= Flag(ext4 & 0x10000, 26);
    word |= Flag(ext1 & 0x20000, 29);
    word |= Flag(ext1 & 0x10000, 30);
    word |= Flag(ext1 & 0x40000, 31);
    return word;
}

uint32_t CTPFilter::GetDeviceItemAttributes(uint32_t item, uint32_t* value)
{
    *value = 0;
    CFilterDevice* d = m_pDevice;
    switch (item)
    {
    case kItemModelWord:
        *value = ModelWord();
        return API_SUCCESS;
    case kItemKindWord:
        return KindWord(value);
    case ITEM_CAPABILITIES:
        *value = CapabilityWord();
        return API_SUCCESS;
    case kItemFingerFilter:
        *value = m_bFingerFilter ? 1 : 0;
        return API_SUCCESS;
    case kItemProductIndex:
        if (d && d->m_eDeviceType == edtTouchPad)
        {
            const uint32_t low = d->m_ulExtCapabilities1 & 0xFF;
            *value = low < kProductIndexLimit ? low : 0;
            d->m_ulProductIndex = *value;
        }
        return API_SUCCESS;
    default:
        break;
    }
    if (d)
    {
        switch (item)
        {
        case kItemFirmwareVersion:
            *value = d->m_ulFirmwareRevision;
            return API_SUCCESS;
        case kItemASICType:
            *value = d->m_eASICType;
            return API_SUCCESS;
        case kItemSensorField:
            *value = d->m_ulSensorType & 0x3F;
            return API_SUCCESS;
        case kItemLockFlag:
            *value = d->m_ulModelFlagBit4 ? 1 : 0;
            return API_SUCCESS;
        case kItemSerialPrefix:
            *value = d->m_ulSerialNumberPrefix & 0xFFF;
            return API_SUCCESS;
        case kItemSerialNumber:
            *value = d->m_ulSerialNumber & 0xFFFFFF;
            return API_SUCCESS;
        case kItemRMI4Capabilities:
            *value = d->m_ulRMI4Capabilities & 0x7;
            return API_SUCCESS;
        case kItemMaximumZ:
            // A sensor that reports Z at twice the filter's scale reaches only half of it.
            *value = d->m_ulHalfZ == 0 ? 255 : 127;
            return API_SUCCESS;
        // The device information keeps these four words for the clients, as they are.
        case kItemDeviceWord0:
            *value = d->m_ulReserved[0];
            return API_SUCCESS;
        case kItemDeviceWord1:
            *value = d->m_ulReserved[1];
            return API_SUCCESS;
        case kItemDeviceWord2:
            *value = d->m_ulReserved[2];
            return API_SUCCESS;
        case kItemDeviceWord3:
            *value = d->m_ulReserved[3];
            return API_SUCCESS;
        default:
            break;
        }
    }
    else if (item == kItemMaximumZ)
    {
        *value = 255;
        return API_SUCCESS;
    }

    const CAxisInformation* axis = nullptr;
    auto pair = [&](uint32_t first) {
        const int which = AxisOfPair(item, first);
        axis = which < 0 ? nullptr : which == 0 ? &m_XAxis : &m_YAxis;
        return axis != nullptr;
    };
    if (pair(kItemScaledLow))
        *value = axis->ScaledLow;
    else if (pair(kItemScaledHigh))
        *value = axis->ScaledHigh;
    else if (pair(kItemCountsPerInch))
        *value = CountsPerMeterToDotsPerInch(axis->CountsPerMeter);
    else if (pair(kItemUsableLow))
        *value = axis->UsableLow;
    else if (pair(kItemUsableHigh))
        *value = axis->UsableHigh;
    else if (pair(kItemReportedLow))
        *value = axis->ReportedLow;
    else if (pair(kItemReportedHigh))
        *value = axis->ReportedHigh;
    else if (pair(kItemBorderLowLine))
        *value = static_cast<uint32_t>(axis->BorderLowLine);
    else if (pair(kItemBorderHighLine))
        *value = static_cast<uint32_t>(axis->BorderHighLine);
    else if (pair(kItemBorderLowExitLine))
        *value = static_cast<uint32_t>(axis->BorderLowExitLine);
    else if (pair(kItemBorderHighExitLine))
        *value = static_cast<uint32_t>(axis->BorderHighExitLine);
    else if (pair(kItemDotsPerInch))
        *value = CountsPerMeterToDotsPerInch(axis->DotsPerMeter);
    else if (item == kItemVertBorderLowLine)
        *value = static_cast<uint32_t>(m_YAxis.VertBorderLowLine);
    else if (item == kItemVertBorderHighLine)
        *value = static_cast<uint32_t>(m_YAxis.VertBorderHighLine);
    else if (IsDeviceItem(item))
        // A device word without a device.
        *value = 0;
    else
        return API_E_NOT_SUPPORTED;
    return API_SUCCESS;
}

uint32_t CTPFilter::SetAxisItemAttributes(uint32_t item, uint32_t value)
{
    for (uint32_t first : {kItemCountsPerInch, kItemDotsPerInch, kItemReportedLow, kItemReportedHigh})
    {
        const int which = AxisOfPair(item, first);
        if (which < 0)
            continue;
        CAxisInformation& axis = which == 0 ? m_XAxis : m_YAxis;
        if (first == kItemCountsPerInch)
            axis.CountsPerMeter = DotsPerInchToCountsPerMeter(value);
        else if (first == kItemDotsPerInch)
            axis.DotsPerMeter = DotsPerInchToCountsPerMeter(value);
        else if (first == kItemReportedLow)
            axis.ReportedLow = value;
        else
            axis.ReportedHigh = value;
        return API_SUCCESS;
    }
    return API_E_FAILED;
}
