// Kernel zones: rectangles and circles in the touchpad's absolute coordinates (the units of a
// processed packet's X and Y, Y growing upwards), kept in zone lists. The touchpad filter keeps
// resting-finger and button zones loaded from the registry store; the palm filters combine plain
// zones.
//
// A zone's shape words are its binary "ZoneSpec" value, little-endian 32-bit words: a rectangle is
// {left, top, width, height} (16 bytes), a circle {CenterX, CenterY, Radius, Flags, ExtraInfo}
// (20 bytes). Hit tests are integer-only and never allocate: they run for every packet.
#pragma once

#include "Api.h"
#include "Packets.h"
#include "Parameter.h"

#include <cstdint>

enum EZoneShape : uint32_t
{
    eZoneShapeRect = 0,
    eZoneShapeCircle = 1,
};

// How a zone combines with the zones before it in a list.
enum EZoneOperator : uint32_t
{
    eZoneOperatorAnd = 0,
    eZoneOperatorOr = 1,
};

enum EZoneType : uint32_t
{
    eZoneTypePlain = 0,
    eZoneTypeRestingFinger = 1,
    eZoneTypeButton = 2,
};

// "ZoneSpec" sizes in bytes.
constexpr uint32_t kRectZoneSpecSize = 16;
constexpr uint32_t kCircleZoneSpecSize = 20;
// A bound of a resting-finger or button zone that does not restrict.
constexpr uint32_t kOpenZoneBound = 0xFFFFFFFF;
// The zone id that matches every zone.
constexpr uint32_t kAnyZoneID = 0xFFFFFFFF;

class CRestingFingerZone;

class CKernelZone
{
public:
    virtual ~CKernelZone();

    // Whether the point lies in the zone; never, for a zone without a shape of its own.
    virtual int IsPointInZone(uint32_t x, uint32_t y);
    // Copies the operator and the shape words of a zone of the same shape; anything else changes nothing.
    // The zone type and a resting-finger zone's own words are not copied.
    virtual void Clone(const CKernelZone* source) = 0;
    virtual uint32_t GetZoneSpecSize() const = 0;
    // The first shape word.
    virtual const uint32_t* GetZoneSpec() const = 0;
    // Takes the shape words from their "ZoneSpec" bytes; nothing without bytes or with a size other than the shape's.
    virtual void SetZoneSpec(const void* bytes, uint32_t size) = 0;
    virtual void SetZoneType(EZoneType type);
    virtual EZoneType GetZoneType() const;
    // The zone as a resting-finger (or button) zone; none for a plain zone. Lists look through it
    // so that a plain zone in a resting-finger list is skipped rather than misread.
    virtual CRestingFingerZone* AsRestingFingerZone() { return nullptr; }
    virtual const CRestingFingerZone* AsRestingFingerZone() const { return nullptr; }

    // A new zone: type 0 takes shapes 0 (rectangle) and 1 (circle); types 1 (resting finger) and 2
    // (button) only shape 0. Other shapes and types give none. Raises std::bad_alloc when memory
    // runs out.
    static CKernelZone* CreateInstance(EZoneShape shape, EZoneOperator zoneOperator, EZoneType type);

    EZoneShape GetShape() const { return m_eShape; }
    EZoneOperator GetOperator() const { return m_eOperator; }
    void SetOperator(EZoneOperator zoneOperator) { m_eOperator = zoneOperator; }

protected:
    CKernelZone();

    EZoneShape m_eShape;
    EZoneOperator m_eOperator;
    EZoneType m_eZoneType;
};

class CRectZone : public CKernelZone
{
public:
    // Shape words: the four of the "ZoneSpec", then bottom = top - height and right = left + width.
    enum EShapeWord
    {
        eLeft,
        eTop,
        eWidth,
        eHeight,
        eBottom,
        eRight,
        eWordCount,
    };

    // Shape 0, operator 1, every word 0.
    CRectZone();

    // Strictly inside: left < x < left + width and top - height < y < top, unsigned 32-bit.
    int IsPointInZone(uint32_t x, uint32_t y) override;
    void Clone(const CKernelZone* source) override;
    uint32_t GetZoneSpecSize() const override { return kRectZoneSpecSize; }
    const uint32_t* GetZoneSpec() const override { return m_ulWords; }
    void SetZoneSpec(const void* bytes, uint32_t size) override;

    uint32_t GetLeft() const { return m_ulWords[eLeft]; }
    uint32_t GetTop() const { return m_ulWords[eTop]; }
    uint32_t GetWidth() const { return m_ulWords[eWidth]; }
    uint32_t GetHeight() const { return m_ulWords[eHeight]; }
    uint32_t GetBottom() const { return m_ulWords[eBottom]; }
    uint32_t GetRight() const { return m_ulWords[eRight]; }
    // The four bounds alone (width and height stay), as placement and the button areas set them.
    void SetBounds(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);

protected:
    uint32_t m_ulWords[eWordCount];
};

class CCircleZone : public CKernelZone
{
public:
    enum EShapeWord
    {
        eCenterX,
        eCenterY,
        eRadius,
        eFlags,      // carried, not used by the hit test
        eExtraInfo,  // carried, not used by the hit test
        eWordCount,
    };

    // Shape 0, operator 1, every word 0; CreateInstance gives it shape 1.
    CCircleZone();

    // dx = x - CenterX, dy = y - CenterY; inside when dx*dx + dy*dy <= Radius*Radius, all modulo
    // 2^32 and compared unsigned. The radius itself is inside.
    int IsPointInZone(uint32_t x, uint32_t y) override;
    void Clone(const CKernelZone* source) override;
    uint32_t GetZoneSpecSize() const override { return kCircleZoneSpecSize; }
    const uint32_t* GetZoneSpec() const override { return m_ulWords; }
    void SetZoneSpec(const void* bytes, uint32_t size) override;

    void SetShapeCircle() { m_eShape = eZoneShapeCircle; }

protected:
    uint32_t m_ulWords[eWordCount];
};

// A rectangle where a resting finger counts: bit 0 of ConfigFlags enables it, bit 1 suppresses
// motion while a finger rests in it. Its id is its entry number in the registry store.
class CRestingFingerZone : public CRectZone
{
public:
    // ConfigFlags bits.
    enum EConfigFlags : uint32_t
    {
        eZoneEnabled = 0x1,
        eZoneSuppressMotion = 0x2,
    };

    // Left, top, bottom and right open (0xFFFFFFFF); ConfigFlags and id 0.
    CRestingFingerZone();

    CRestingFingerZone* AsRestingFingerZone() override { return this; }
    const CRestingFingerZone* AsRestingFingerZone() const override { return this; }

    // Whether the packet's finger lies in the zone: needs eFSFingerDown (a finger down) and
    // ConfigFlags bit 0. The point is X (RawX when X is 0) and Y (RawY when Y is 0); every bound
    // that is not open holds inclusively, unsigned.
    virtual int HitTest(const SProcessedPacket* packet) const;
    virtual const char* GetZoneTypeName() const { return "RestingFingerZone"; }
    virtual void SetZoneID(uint32_t id) { m_ulZoneID = id; }
    virtual uint32_t GetZoneID() const { return m_ulZoneID; }
    // The zone of entry index under key: id = index, "ConfigFlags" as the user's value (state 0)
    // or the driver's (state 1); 0 for any other state.
    virtual void Init(const char* key, _EDefaultState state, uint32_t index);

    uint32_t GetConfigFlags() const { return m_ulConfigFlags; }
    void SetConfigFlags(uint32_t flags) { m_ulConfigFlags = flags; }

protected:
    // The value of one of the zone's settings under key by state.
    static uint32_t ReadSetting(CParameter& parameter, const char* key, _EDefaultState state);

    uint32_t m_ulConfigFlags;
    uint32_t m_ulZoneID;
    CParameter m_ConfigFlagsParameter;
    // Described, never read: the id is the entry number.
    CParameter m_ZoneIDParameter;
};

// A resting-finger zone that extends a button area of a clickable pad. It is placed against the
// reference zone BaseZoneID (1 left, 2 right, 3 middle button area) by RelativePos, with its own
// width and height. Its Action is kept; the driver does not act on it.
class CButtonZone : public CRestingFingerZone
{
public:
    // RelativePos values.
    enum ERelativePos : uint32_t
    {
        eAbove = 1,
        eBelow = 2,
        eLeftOf = 3,
        eRightOf = 4,
    };

    // BaseZoneID, Action and RelativePos 0.
    CButtonZone();

    const char* GetZoneTypeName() const override { return "ButtonZone"; }
    // The resting-finger zone's settings, then "BaseZoneID", "Action" and "RelativePos".
    void Init(const char* key, _EDefaultState state, uint32_t index) override;
    // Places the zone against base when base is the zone's reference zone (its id is BaseZoneID);
    // any other RelativePos keeps top and left and derives bottom and right from the zone's own
    // size. Only the four bounds change; 32-bit wrap-around.
    virtual void CalculateZoneSize(const CButtonZone* base);

    uint32_t GetBaseZoneID() const { return m_ulBaseZoneID; }
    uint32_t GetAction() const { return m_ulAction; }
    uint32_t GetRelativePos() const { return m_ulRelativePos; }
    void SetBaseZoneID(uint32_t id) { m_ulBaseZoneID = id; }
    void SetRelativePos(uint32_t position) { m_ulRelativePos = position; }

protected:
    uint32_t m_ulBaseZoneID;
    uint32_t m_ulAction;
    uint32_t m_ulRelativePos;
    CParameter m_BaseZoneIDParameter;
    CParameter m_ActionParameter;
    CParameter m_RelativePosParameter;
};
