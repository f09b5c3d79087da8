#include "OsPointingDevice.h"

#include "KernelFile.h"
#include "MillisecondClock.h"
#include "OsHardwareInfo.h"
#include "Packets.h"
#include "OsDriver.h"
#include "XBridge.h"

namespace
{
// The order in which a packet's buttons are posted, with their X buttons.
struct SButtonBit
{
    uint32_t bit;
    int xButton;
};
const SButtonBit kButtonBits[] = {{eOSButton1, 1}, {eOSButton2, 2}, {eOSButton3, 3}, {eOSButton6, 6}, {eOSButton7, 7}};
const uint32_t kPostedButtonBits = eOSButton1 | eOSButton2 | eOSButton3 | eOSButton6 | eOSButton7;

// Seconds on the monotonic clock of a driver clock reading.
double Seconds(uint32_t timeStamp)
{
    return static_cast<double>(GetMillisecondClockStart() + timeStamp) / 1000.0;
}

// Milliseconds from the packet's time stamp to now on the driver clock.
unsigned long Delay(const SProcessedPacket* packet, uint32_t now)
{
    return static_cast<unsigned long>(static_cast<uint32_t>(now - packet->TimeStamp));
}

// Whole counts that the 16.16 word holds; a packet can carry any 32-bit motion.
int32_t BoundCounts(int32_t counts)
{
    if (counts > CPointerBallistics::kMaxCounts)
        return CPointerBallistics::kMaxCounts;
    if (counts < -CPointerBallistics::kMaxCounts)
        return -CPointerBallistics::kMaxCounts;
    return counts;
}
}  // namespace

CosPointingDevice::CosPointingDevice()
    : m_bStarted(0),
      m_ePortType(static_cast<EPortType>(0)),
      m_bDoNotSendButtons(0),
      m_ulAddButtonBits(0),
      m_pXDevice(nullptr),
      m_ulPostedButtons(0)
{
    m_Ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
    m_Ballistics.ComputeTransferTable(CFixedPoint(1));
}

CosPointingDevice::~CosPointingDevice() {}

int CosPointingDevice::Enable(int /*enable*/) { return 0; }

void CosPointingDevice::IdleDevice(int /*argument*/) {}

void CosPointingDevice::PowerDownDevice() {}

void CosPointingDevice::StandbyDevice() {}

void CosPointingDevice::RemoveDevice() {}

int CosPointingDevice::StartDevice(CosHardwareInfo* /*info*/)
{
    m_bStarted = 1;
    return 1;
}

int CosPointingDevice::SendOSControl(CosControlInfo* /*info*/) { return 0; }

int CosPointingDevice::RequestStartDevice() { return 0; }

int CosPointingDevice::RevertDeviceToPS2Mode() { return 0; }

void CosPointingDevice::SetDoNotSendButtonBitToOS(int flag) { m_bDoNotSendButtons = flag; }

int CosPointingDevice::GetDoNotSendButtonBitToOS() { return m_bDoNotSendButtons; }

void CosPointingDevice::SetAddButtonBitsToOS(unsigned int bits) { m_ulAddButtonBits = bits; }

void CosPointingDevice::OnBeforeSendingOSPacket(short /*x*/, short /*y*/, unsigned short /*word3*/,
                                                unsigned short /*word4*/)
{
}

int CosPointingDevice::Initialize(CosHardwareInfo* info, int infoRequired)
{
    if (!infoRequired)
    {
        m_ePortType = ePortPS2;
        return 1;
    }
    if (!info)
        return 0;
    m_ePortType = info->PortType;
    return 1;
}

int CosPointingDevice::XButtonOf(uint32_t bit)
{
    for (const SButtonBit& button : kButtonBits)
    {
        if (button.bit == bit)
            return button.xButton;
    }
    return 0;
}

int CosPointingDevice::SendOSPacket(SProcessedPacket* packet, int /*unused1*/, int /*unused2*/)
{
    // The filters read the server's button swap from the driver's client mode word. Read for every
    // post: a client may change the map at any time and the server does not tell the driver; the
    // read is a few loads.
    const int mapping = XBridgeGetButtonMapping(m_pXDevice);
    if (CosDriver* driver = CosDriver::GetInstance())
        driver->SetClientModeWord(mapping == 2 ? 1 : 0);

    const bool timing = CTimingFile::RecordTiming();
    bool posted = false;
    int postedX = 0;
    int postedY = 0;
    if (!(packet->ExtendedState & eESMotionSuppressed) && (packet->DeltaX != 0 || packet->DeltaY != 0))
    {
        CFixedPoint x(BoundCounts(packet->DeltaX));
        CFixedPoint y(BoundCounts(packet->DeltaY));
        int numerator = 0;
        int denominator = 0;
        int threshold = 0;
        XBridgeGetAccelerationValues(m_pXDevice, &numerator, &denominator, &threshold);
        m_Ballistics.ComputeAcceleration(x, y, numerator, denominator, threshold);
        // The motion is accelerated already; the server must not do it again. Its values go back
        // after the post, for the clients that read them, and are read afresh for every post.
        XBridgeDisableAcceleration(m_pXDevice);
        if (timing)
            CTimingFile::WriteString("[%10.3f] Received Motion Packet (%d,%d) SeqID=%lu\n", Seconds(packet->TimeStamp),
                                     packet->DeltaX, packet->DeltaY, static_cast<unsigned long>(packet->SequenceNumber));
        postedX = x.GetLong();
        postedY = y.GetLong();
        XBridgePostMotionEvent(m_pXDevice, postedX, postedY);
        if (timing)
        {
            const uint32_t now = GetMillisecondTimeStamp();
            CTimingFile::WriteString("[%10.3f] Sent Motion Packet (%d,%d) SeqID=%lu Delay=%lu msec\n", Seconds(now),
                                     packet->DeltaX, packet->DeltaY, static_cast<unsigned long>(packet->SequenceNumber),
                                     Delay(packet, now));
        }
        XBridgeSetAccelerationValues(m_pXDevice, numerator, denominator, threshold);
        posted = true;
    }

    // One step per packet, whatever the number of steps.
    int wheelButton = 0;
    if (packet->SuppressFlags & eSFHorizontalWheel)
        wheelButton = packet->WheelDelta > 0 ? kWheelLeftButton : packet->WheelDelta < 0 ? kWheelRightButton : 0;
    else
        wheelButton = packet->WheelDelta < 0 ? kWheelUpButton : packet->WheelDelta > 0 ? kWheelDownButton : 0;
    if (wheelButton)
    {
        XBridgePostScrollWithButtonEvents(m_pXDevice, wheelButton, 1);
        posted = true;
    }

    // The posted motion is bounded to 16-bit counts.
    if (posted)
        OnBeforeSendingOSPacket(static_cast<short>(postedX), static_cast<short>(postedY), 0, 0);

    // Most packets change no button: then none of them is looked at.
    if (!m_bDoNotSendButtons && ((packet->OSButtons ^ m_ulPostedButtons) & kPostedButtonBits) != 0)
    {
        for (const SButtonBit& button : kButtonBits)
            PostButtonEvent(packet, button.bit);
    }
    return 1;
}

void CosPointingDevice::PostButtonEvent(SProcessedPacket* packet, uint32_t bit)
{
    const int xButton = XButtonOf(bit);
    if (!xButton)
        return;
    const bool down = (packet->OSButtons & bit) != 0;
    if (down == ((m_ulPostedButtons & bit) != 0))
        return;
    const bool timing = CTimingFile::RecordTiming();
    if (timing)
        CTimingFile::WriteString("[%10.3f] Received Button Packet (%d,%d) SeqID=%lu\n", Seconds(packet->TimeStamp),
                                 packet->DeltaX, packet->DeltaY, static_cast<unsigned long>(packet->SequenceNumber));
    XBridgePostButtonEvent(m_pXDevice, xButton, down ? 1 : 0);
    if (timing)
    {
        const uint32_t now = GetMillisecondTimeStamp();
        CTimingFile::WriteString("[%10.3f] Posted Button button=%d down=%d SeqID=%lu Delay=%lu msec\n", Seconds(now),
                                 xButton, down ? 1 : 0, static_cast<unsigned long>(packet->SequenceNumber),
                                 Delay(packet, now));
    }
    if (down)
        m_ulPostedButtons |= bit;
    else
        m_ulPostedButtons &= ~bit;
}
