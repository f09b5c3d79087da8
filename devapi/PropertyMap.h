// Translation between the device API's property identifiers (0x10000000 plus an index) and the
// driver's items: the fixed property table, where an item lives, the conversion of bit-packed values
// in both directions and the mapping of gesture action codes. Free functions without state, safe on
// any thread.
#pragma once

#include <cstdint>

// Where an item lives (MapRedirectLocation).
enum ERedirectLocation
{
    eRedirectInvalid = 0,  // nowhere: every access fails
    eRedirectAPI = 1,      // answered by the device API itself
    eRedirectDriver = 2,   // driver get, set, default and validate requests
    eRedirectDaemon = 3,   // the enhancements daemon's window messages
    eRedirectIndexed = 4,  // driver get with an index; set as for the driver
};

// The driver item of an API property; an id without bit 0x10000000, or outside the table, unchanged.
uint32_t MapCOMPropertyToTPItem(int id);
// The redirect class (ERedirectLocation) of a driver item.
int MapRedirectLocation(uint32_t item);
// The API value of what the driver (or the daemon) returned for the item of API property id.
int MapTPValueToCOMValue(int id, uint32_t value);
// The driver's form of an API value, used when devices are matched by type and connection: 1 or 0
// for the boolean properties, the connection bit for 0x10000103, any other value unchanged.
uint32_t MapCOMValueToTPValue(uint32_t id, int value);
// 1-based position of the lowest set bit; 0 for 0.
int FirstOneBit(uint32_t value);
// The API gesture action of a driver gesture action code; -1 for a code the API does not know.
int MapGestureActionToCOMAPIGestureAction(int code);

// Setting a property: the value to write to its item, given what the item holds now. A single-bit
// property changes only its bit (set for a non-zero value; an inverted property clears it), the
// two report-rate properties give rate 0 or 1, and every other property writes the value as it is.
uint32_t MapCOMValueToTPItemValue(uint32_t id, int value, uint32_t itemValue);
// True when the property is one bit of its item, so a set must read the item first.
bool IsSingleBitProperty(uint32_t id);
