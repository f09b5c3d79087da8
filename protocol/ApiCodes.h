// What a driver API request carries between a client and the driver: the request codes of
// DeviceIoControl, the status words of requests and item operations, the flags of an item's attribute
// word, and the items that both the driver and its clients name.
#pragma once

#include <cstdint>

// Status words of requests and item operations. Failures all have the form 0xE004xxxx.
constexpr uint32_t API_SUCCESS = 0x20040000;
constexpr uint32_t API_E_FAILED = 0xE0040001; // an operation failed (a device could not write its logs)
constexpr uint32_t API_E_MISSING_VALUE = 0xE0040002; // a needed value is missing or not acceptable
constexpr uint32_t API_E_NOT_WRITABLE = 0xE0040003; // the item cannot be written
constexpr uint32_t API_E_DEVICE_SELECTED = 0xE0040004; // a second device selection inside one request
constexpr uint32_t API_E_OUTPUT_FULL = 0xE0040006; // the output buffer is missing or full
constexpr uint32_t API_E_BAD_INPUT = 0xE0040007; // input missing, not whole words, or values left over
constexpr uint32_t API_E_NO_OUTPUT = 0xE0040008; // an attribute or get request without an output buffer
constexpr uint32_t API_E_NOT_SUPPORTED = 0xE0040009; // not this device's, port's or filter's item
constexpr uint32_t API_E_OUT_OF_RANGE = 0xE004000B; // a value out of range, or a resource that could not be opened
constexpr uint32_t API_E_NO_DEVICE = 0xE004000D; // no usable device selected
constexpr uint32_t API_E_SAVE_FAILED = 0xE004000E; // saving settings failed
constexpr uint32_t API_E_NOT_READABLE = 0xE004000F; // the item cannot be read
constexpr uint32_t API_E_SEQUENCE_AHEAD = 0xE0040010; // a sequence number newer than the newest
constexpr uint32_t API_E_UNKNOWN_REQUEST = 0xE0040011; // unknown request code, or not available on this device
constexpr uint32_t API_E_OPERATION_FAILED = 0xE0040012; // the hive could not be reloaded, a port could not be set up
constexpr uint32_t API_E_NOT_ON_PORT = 0xE0040014; // the item is not available on this port
constexpr uint32_t API_E_HELD_BY_OTHER = 0xE0040018; // another connection holds what the item changes

// Request codes.
constexpr uint32_t API_REQUEST_ATTRIBUTES = 0x80002000;
constexpr uint32_t API_REQUEST_GET = 0x80006004;
constexpr uint32_t API_REQUEST_GET_DEFAULTS = 0x80006018;
constexpr uint32_t API_REQUEST_SET = 0x8000A008;
constexpr uint32_t API_REQUEST_SAVE_STATE = 0x8000200C;
constexpr uint32_t API_REQUEST_LOAD_STATE = 0x80002010;
constexpr uint32_t API_REQUEST_RELOAD_STATE = 0x80002014;
constexpr uint32_t API_REQUEST_LOAD_DEFAULT_STATE = 0x8000201C;
constexpr uint32_t API_REQUEST_REDETECT = 0x80002030;
constexpr uint32_t API_REQUEST_RECONFIGURE = 0x80002034;
constexpr uint32_t API_REQUEST_LOAD_DEBUG_MASKS = 0x80002038;
constexpr uint32_t API_REQUEST_DUMP_LOGS = 0x8000203C;
constexpr uint32_t API_REQUEST_UPDATE_CLIENT_PARAMETERS = 0x80002040;

// Flags of the item attribute word (bits 15..0; the value's size in bytes sits in bits 31..16).
constexpr uint32_t API_ATTRIBUTE_READABLE = 0x1;
constexpr uint32_t API_ATTRIBUTE_WRITABLE = 0x2;
constexpr uint32_t API_ATTRIBUTE_DEVICE = 0x4;
constexpr uint32_t API_ATTRIBUTE_OUT_OF_RANGE = 0x8000;

// Items that clients send and the driver serves. The driver's other items belong to their owners.
constexpr uint32_t ITEM_PLACEHOLDER = 0x1000001;        // always valid; reads 0
constexpr uint32_t ITEM_INTERFACE_VERSION = 0x1000002;  // reads 0x1020000; a client writes 0 to open
constexpr uint32_t ITEM_SELECT_DEVICE = 0x100000A;      // selects the device of the items after it
constexpr uint32_t ITEM_DRIVER_VERSION = 0x1000064;
constexpr uint32_t ITEM_DEFAULT_DEVICE = 0x100006F;
constexpr uint32_t ITEM_DEVICE_TYPE = 0x10000C8;
constexpr uint32_t ITEM_CAPABILITIES = 0x10000D5;       // the device's filter's capability word
// Driver notifications: the client's semaphore, then the ring's read position and entry.
constexpr uint32_t ITEM_NOTIFY_BY_FEEDS = 0x1000066;       // get: 1, the driver signals through feeds
constexpr uint32_t ITEM_NOTIFY_APC = 0x1000078;            // a client's callback word: reads 0, takes a value
constexpr uint32_t ITEM_NOTIFY_EVENT = 0x1000079;          // the caller's feed semaphore number
constexpr uint32_t ITEM_NOTIFY_READ_SEQUENCE = 0x1000082;  // value n: moves the read position to n (0 keeps it)
constexpr uint32_t ITEM_NOTIFY_SEQUENCE = 0x1000083;       // the sequence in the entry at the read position
constexpr uint32_t ITEM_NOTIFY_CODE = 0x1000084;           // the code in that entry
// A device's packet feed and cursor suppression.
constexpr uint32_t ITEM_FEED_INTERLOCK = 0x262;            // re-arms an interlocked feed
constexpr uint32_t ITEM_FEED_FLAGS = 0x1000258;
constexpr uint32_t ITEM_FEED_EVENT = 0x100025C;
constexpr uint32_t ITEM_INJECT_RELATIVE = 0x100028A;
constexpr uint32_t ITEM_SUPPRESS_ALL = 0x100028E;
constexpr uint32_t ITEM_SUPPRESS_MOTION = 0x1000291;
constexpr uint32_t ITEM_SUPPRESS_WHEEL = 0x1000295;
constexpr uint32_t ITEM_SUPPRESS_TAPS = 0x100036A;         // motion and taps

// The value of ITEM_FEED_FLAGS.
constexpr uint32_t FEED_ENABLED = 0x1;
constexpr uint32_t FEED_SUPPRESS = 0x2;  // without FEED_FLAGS_ONLY: takes the cursor suppression of type 0
constexpr uint32_t FEED_INTERLOCKED = 0x4;
constexpr uint32_t FEED_SECONDARY_FINGERS = 0x8;
constexpr uint32_t FEED_POST_ON_EVENTS = 0x10;
constexpr uint32_t FEED_NO_FINGER_PACKETS = 0x20;
constexpr uint32_t FEED_PACKET_GROUPS = 0x40;
constexpr uint32_t FEED_FLAGS_ONLY = 0x80000000;  // sets the flags alone
constexpr uint32_t FEED_FLAGS_OUT_OF_RANGE = 0x7FFFFF80;
// The packet cursor of a request and the packet and group it selects.
constexpr uint32_t ITEM_CURSOR_SEQUENCE = 0x10002BC;
constexpr uint32_t ITEM_TOUCH_DOWN_SEQUENCE = 0x10002BD;   // the sequence of the last touch-down packet
constexpr uint32_t ITEM_CURSOR_GROUP = 0x10002BE;
constexpr uint32_t ITEM_CURSOR_FINGER = 0x10002BF;
constexpr uint32_t ITEM_CURSOR_NEXT_FINGER = 0x10002C0;
constexpr uint32_t ITEM_CURSOR_GROUP_RECORD = 0x10002C1;
constexpr uint32_t ITEM_CURSOR_FORCE_FIRST = 0x10002C2;
constexpr uint32_t ITEM_CURSOR_FORCE_SECOND = 0x10002C3;
constexpr uint32_t ITEM_CURSOR_NEXT_FORCE = 0x10002C4;
constexpr uint32_t ITEM_PACKET_GROUP_MODE = 0x1000380;
// A packet read: each item reads one word of the packet the cursor selects.
constexpr uint32_t ITEM_PACKET_SEQUENCE = 0x10002C6;
constexpr uint32_t ITEM_PACKET_TIME_STAMP = 0x10002C7;
constexpr uint32_t ITEM_PACKET_FINGER_STATE = 0x10002C8;
constexpr uint32_t ITEM_PACKET_EXTENDED_STATE = 0x10002C9;
constexpr uint32_t ITEM_PACKET_FINGER_ATTRIBUTE1 = 0x10002CA;
constexpr uint32_t ITEM_PACKET_FINGER_ATTRIBUTE2 = 0x10002CB;
constexpr uint32_t ITEM_PACKET_W = 0x10002CF;
constexpr uint32_t ITEM_PACKET_X = 0x10002D0;
constexpr uint32_t ITEM_PACKET_Y = 0x10002D1;
constexpr uint32_t ITEM_PACKET_Z = 0x10002D2;
constexpr uint32_t ITEM_PACKET_MOTION_X = 0x10002D3;
constexpr uint32_t ITEM_PACKET_MOTION_Y = 0x10002D4;
constexpr uint32_t ITEM_PACKET_MOTION_Z = 0x10002D5;
constexpr uint32_t ITEM_PACKET_DELTA_X = 0x10002D6;
constexpr uint32_t ITEM_PACKET_DELTA_Y = 0x10002D7;
constexpr uint32_t ITEM_PACKET_WHEEL_DELTA = 0x10002D8;
constexpr uint32_t ITEM_PACKET_EXTRA_FINGER_STATE = 0x10002D9;
constexpr uint32_t ITEM_PACKET_RAW_X = 0x10002DA;
constexpr uint32_t ITEM_PACKET_RAW_Y = 0x10002DB;
constexpr uint32_t ITEM_PACKET_RAW_Z = 0x10002DC;
constexpr uint32_t ITEM_PACKET_RAW_W = 0x10002DD;
constexpr uint32_t ITEM_PACKET_FINGER_INDEX = 0x10002DE;    // as delivered: swapped filters invert it
constexpr uint32_t ITEM_PACKET_SUPPRESS_FLAGS = 0x10002E0;
constexpr uint32_t ITEM_PACKET_FILTER_INDEX = 0x10002E1;
constexpr uint32_t ITEM_PACKET_FINGER_FORCE = 0x10002E2;
constexpr uint32_t ITEM_PACKET_RAW_Z_COPY = 0x10002E3;
constexpr uint32_t ITEM_PACKET_GROUP = 0x100037B;
constexpr uint32_t ITEM_PACKET_KIND = 0x100037C;
// Raw exchanges with the device.
constexpr uint32_t ITEM_DIAG_TRANSACTION = 0x20000E5;
constexpr uint32_t ITEM_BULK_TRANSACTION = 0x20000E6;
// Driver-wide items a client reads or writes.
constexpr uint32_t ITEM_DEVICE_SLOTS = 0x100006E;          // 10
constexpr uint32_t ITEM_CLIENT_WORD = 0x100007A;           // the caller's client word
constexpr uint32_t ITEM_DRIVER_VERSION_TEXT = 0x2000064;
constexpr uint32_t ITEM_EMULATED_CTRL_KEY = 0x1000376;     // write-only: Ctrl held for a pinch zoom
// Device items a client reads or writes.
constexpr uint32_t ITEM_REPORT_RATE = 0x10000D2;
constexpr uint32_t ITEM_PORT_KIND_BIT = 0x10000DD;
constexpr uint32_t ITEM_GESTURES = 0x100012C;
constexpr uint32_t ITEM_DOUBLE_TAP_WINDOW = 0x1000343;     // the desktop's double-click time
constexpr uint32_t ITEM_FORCE_SENSOR_COUNT = 0x100031F;
constexpr uint32_t ITEM_PACKED_MODE = 0x100036C;           // taken, never read back
constexpr uint32_t ITEM_PACKET_GROUPS = 0x1000378;
constexpr uint32_t ITEM_FINGER_COUNT = 0x1000379;
// A port's register and query items, which a client addresses by index.
constexpr uint32_t ITEM_DEVICE_REGISTER = 0x10000E2;
constexpr uint32_t ITEM_DEVICE_QUERY = 0x10000E3;
constexpr uint32_t ITEM_RMI_REGISTER = 0x10002E5;          // a register byte by its 16-bit address
constexpr uint32_t ITEM_RMI_REGISTER_SHORT = 0x1000341;    // the same, read by an 8-bit address
