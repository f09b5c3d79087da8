// Small tests and measurements that the pipeline, the stroke state machine, the device list, the
// settings loaders and the zones share: packet tests, distances and angles between packets,
// lengths in device units, settings reads with a default and number lists of settings texts.
// None keeps state or takes a lock; a missing packet reads as 0 in every property.
#pragma once

#include <cstdint>

class CZoneDevice;
class CMultiLevelRegistryKey;
class CRegistryEx;
class CZone;
class IQelPacket;

// ---- Packets ----

// 1 when FingerState has 0x2000 (finger present) or ExtendedState has 0x100 (finger on the pad).
int IsFingerOnPad(IQelPacket* packet);
// 1 when ButtonState is non-zero or FingerState has any bit of 0xCF380000.
int IsButtonActive(IQelPacket* packet);
// The finger count a packet reports (the low byte of its finger word).
int32_t PacketFingerCount(IQelPacket* packet);
// FingerCount of a minus that of b, each taken as an unsigned byte.
int CompareFingerCount(IQelPacket* a, IQelPacket* b);
// Drops one reference and clears the pointer; nothing for an empty one.
void ReleasePacket(IQelPacket*& packet);
// Every property of the packet becomes 0; ResetPacket then gives it the finger index. Nothing for
// an empty packet.
void ResetPacket(IQelPacket* packet, int finger);
void ClearPacket(IQelPacket* packet);

// ---- Measurements ----

// Inches between two packets' filtered (or raw) positions; device may be none, and a units-per-inch
// value of 0 or an unreadable one divides by 1.
double GetFingerDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device);
double GetRawFingerDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device);
double GetXDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device);
double GetRawXDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device);
// atan2 of the raw Y and X differences in inches, in radians, axes as the device reports them.
double GetRawFingerAngle(IQelPacket* a, IQelPacket* b, const CZoneDevice* device);
// A length in micrometres in device units, rounded half away from zero. Without a device the
// factors of 2159 (X) and 2388 (Y) units per inch; a device whose resolution reads 0 gives 0.
int MicronsToUnitsX(int microns, const CZoneDevice* device);
int MicronsToUnitsY(int microns, const CZoneDevice* device);

// ---- Settings ----

// The DWORD the chain holds (under subkey when given), else the default.
uint32_t GetDWORDWithDefault(CMultiLevelRegistryKey& key, const wchar_t* name, uint32_t defaultValue,
                             const wchar_t* subkey = nullptr);
// A value read with the field's own value as the default: a missing value changes nothing.
void ReadInto(CMultiLevelRegistryKey& chain, const wchar_t* name, int32_t& field);
void ReadInto(CRegistryEx& key, const wchar_t* name, int32_t& field);

// The paired mark of ConfigFlagsEx: the device pairs the zone with another (zone pairs).
constexpr uint32_t kPairedZoneMark = 0x40;
int IsPairedZone(CZone* zone);

// A settings text of numbers split at the delimiter, at most this many of them.
constexpr int kMaxNumberListTokens = 129;
// Converts the tokens in order into numbers (leading blanks and a sign accepted, up to the first
// non-digit; a token without digits gives 0), stopping at the first empty token or after the last
// place. Places beyond the last token keep what the caller put there. The count converted.
int ParseNumberList(const wchar_t* text, wchar_t delimiter, int32_t (&numbers)[kMaxNumberListTokens]);
