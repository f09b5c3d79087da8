// The daemon's enhancement log: a ring of the last entries its packet pipeline logged (each a set of
// named values), written on request to a text file for the diagnostics report and emptied.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class IQelPacket;

enum ELogValueType : int32_t
{
    eLogInt16 = 0,
    eLogUInt16 = 1,
    eLogInt32 = 2,
    eLogUInt32 = 3,
    eLogLong = 4,    // 32 bits, as eLogInt32
    eLogULong = 5,   // 32 bits, as eLogUInt32
    eLogFloat = 6,
    eLogDouble = 7,
    eLogString = 8,  // a narrow text the value points to, not owned
};

// One named value of an entry: 8 bytes read by its type.
struct CLogValue
{
    union
    {
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        float f;
        double d;
        const char* text;
        uint64_t raw;
    } m_Value;
    int32_t m_lType;
};

// The value's text in the classic C locale; nothing for an unknown type or a null text.
std::string LogValueToString(const CLogValue& value);

class CLogEntry
{
public:
    // An entry with "_EntryTimeStamp", the tick count now.
    CLogEntry();
    virtual ~CLogEntry();
    CLogEntry(const CLogEntry&) = delete;
    CLogEntry& operator=(const CLogEntry&) = delete;

    virtual std::string GetEntryType() const { return "Basic"; }

    // "name,value|" for every field in the byte order of the names, then "_EntryType," and the kind.
    std::string ToString() const;
    // Sets a field, replacing one of the same name.
    void SetValue(const std::string& name, const CLogValue& value);
    void SetInt32(const std::string& name, int32_t value);
    void SetUInt32(const std::string& name, uint32_t value);

private:
    std::map<std::string, CLogValue*> m_Values;
};

// A packet at a change of the stroke state; a null packet logs 0 for every packet value.
class CPacketReceivedLogEntry : public CLogEntry
{
public:
    CPacketReceivedLogEntry(IQelPacket* packet, int32_t strokeState);
    std::string GetEntryType() const override { return "PacketReceived"; }
};

// The ring. No lock of its own: entries are added under the GUI lock and the file is written on the
// GUI thread.
class CLogger
{
public:
    // At least 2 slots.
    explicit CLogger(int32_t capacity);
    virtual ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Takes the entry over, replacing the oldest once the ring is full; a null one is ignored.
    void AddLogEntry(CLogEntry* entry);
    void ClearLog();
    // Writes the ring to the file at path (each character's low 8 bits), oldest entry first, and
    // empties it. The file is opened without following a link and made 0600; a path that is not a
    // regular file of this user, or a file that cannot be opened or written, leaves the ring as it
    // was and answers false.
    bool WriteLog(const wchar_t* path);

    int32_t GetCapacity() const { return m_lCapacity; }
    // Entries held.
    int32_t GetCount() const;

private:
    CLogEntry** m_ppEntries;
    int32_t m_lCapacity;
    int32_t m_lNextIndex;
};
