// The group packet filter of a device that reports its fingers in packet groups: hides fingers
// resting in the button area (and, by configuration, fingers the driver marks as held), moves the
// remaining fingers down into the lowest slots so that the gesture code follows the moving finger
// as finger 0, and shows a slot lifted once when it changes its finger or the remapping ends.
#pragma once

#include <cstdint>

class CManagedPointingDevice;
class IQelPacket;

class CGroupPacketFilter
{
public:
    static constexpr int kSlots = 10;
    static constexpr int kGroupSlots = 11;
    // Configuration bits: hide fingers with ExtendedState 0x200000; hide fingers resting in the
    // button area.
    static constexpr uint32_t kHideHeld = 0x1;
    static constexpr uint32_t kHideButtonArea = 0x2;

    explicit CGroupPacketFilter(CManagedPointingDevice* device);
    ~CGroupPacketFilter();
    CGroupPacketFilter(const CGroupPacketFilter&) = delete;
    CGroupPacketFilter& operator=(const CGroupPacketFilter&) = delete;

    // Loads one group: the finger packets (property 0x1000031A of 1) of the first count slots, by
    // their finger index; slots from 11 on and other packets are dropped.
    void Fill(IQelPacket* const* slots, int count);
    // 1 when an output group was produced; 0 when the input passes unchanged.
    int Update();
    // What the pipeline runs: the output when valid, else the input.
    IQelPacket* GetOutputPacket(unsigned index) const { return m_bOutputValid ? m_pOutput[index] : m_pInput[index]; }
    unsigned GetOutputCount() const { return m_bOutputValid ? m_ulOutputCount : m_ulInputCount; }
    int IsOutputValid() const { return m_bOutputValid; }
    uint32_t GetConfiguration() const { return m_ulConfiguration; }
    void SetConfiguration(uint32_t configuration) { m_ulConfiguration = configuration; }

private:
    int ShouldHold(IQelPacket* packet);
    void MapSlot(int out, int in);
    int CompactInto(int slot);
    int BuildOutputSlot(int slot);
    int PlaceDisplacedFinger(int in);
    // The slot touched in the previous group (its previous output when that was valid).
    bool TouchedBefore(int slot) const;

    int m_bOutputValid = 0;
    int m_bPreviousOutputValid = 0;
    int m_lFreeSlotCount = 0;
    int m_lFreeTouchingCount = 0;
    unsigned m_ulInputCount = 0;
    unsigned m_ulOutputCount = 0;
    IQelPacket* m_InputBuffers[2][kSlots] = {};
    IQelPacket* m_OutputBuffers[2][kSlots] = {};
    IQelPacket** m_pInput = m_InputBuffers[0];
    IQelPacket** m_pPreviousInput = m_InputBuffers[1];
    IQelPacket** m_pOutput = m_OutputBuffers[0];
    IQelPacket** m_pPreviousOutput = m_OutputBuffers[1];
    IQelPacket* m_pTouchDown[kSlots] = {};
    int m_InButtonArea[kSlots] = {};
    int m_LiftCountdown[kSlots] = {};
    uint32_t m_ulConfiguration = 0;
    int m_bMappingActive = 0;
    int m_OutputMap[kSlots];
    int m_InputMap[kSlots];
    CManagedPointingDevice* m_pDevice;
};
