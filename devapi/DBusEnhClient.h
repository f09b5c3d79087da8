// The client library's D-Bus client of the enhancements daemon: whether the daemon serves the
// process's X display (FindWindow) and window messages for its window procedure (SendMessage), which
// carry the daemon's device items and its state. One per process (s_pInstance, none when the process
// has no daemon client); calls go one at a time under s_mLock and every failure reads as 0.
//
// The plug-in library loaded into the program binds s_pInstance and SendMessage by name: linking the
// library keeps both in the program's dynamic symbol table.
#pragma once

#include "EnhProxy.h"

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <pthread.h>
#include <string>

// The daemon's window messages for its device items and its state.
constexpr uint32_t ENH_MSG_GET_ITEM_DEFAULT = 0x8005;
constexpr uint32_t ENH_MSG_GET_ITEM = 0x8006;
constexpr uint32_t ENH_MSG_SET_ITEM = 0x8007;
constexpr uint32_t ENH_MSG_RESTORE_STATE = 0x8008;
constexpr uint32_t ENH_MSG_PERSIST_STATE = 0x8009;

class CDBusEnhClient : public com::qelvaro::Enh::API_proxy,
                       public DBus::IntrospectableProxy,
                       public DBus::ObjectProxy
{
public:
    CDBusEnhClient(DBus::Connection& connection, const char* destination);
    ~CDBusEnhClient() override;

    // Makes the process's client on connection, once: true when there is one afterwards. A D-Bus
    // error on the way leaves its text in error.
    static bool Initialize(DBus::Connection& connection, std::string& error);
    // Deletes the client; s_pInstance becomes none.
    static void Unload();
    // "com.qelvaro.Enh.Display" and the display number of a DISPLAY value.
    static std::string Destination(const char* display);

    // The low 32 bits of the daemon's token: non-zero while a daemon serves, 0 on any failure.
    uint32_t FindWindow();
    // The daemon's window procedure's result for the message; 0 on any failure.
    int SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam);

    // lParam of the item messages 0x8005 and 0x8006: the daemon item's number, its high 16 bits.
    static int64_t ItemParameter(uint32_t item);
    // lParam of 0x8007: the item's number with the value's 16-bit word in the low 16 bits, which the
    // daemon reads as a signed 16-bit number. The word may be a signed number (-32768 to 32767) or a
    // word of flag bits (up to 0xFFFF, such as the scroll strips' empty flags 0x4000 and 0x8000 of
    // 0x5D0000); false for a value that needs more than 16 bits, which would arrive cut.
    static bool PackItemValue(uint32_t item, int value, int64_t& lParam);

    // The daemon's item and state messages through s_pInstance; 0 without a client or on failure.
    static int GetItem(int device, uint32_t item);
    static int GetItemDefault(int device, uint32_t item);
    // Non-zero when the daemon stored the value; 0, with nothing sent, for a value PackItemValue
    // refuses.
    static int SetItem(int device, uint32_t item, int value);
    static int RestoreState();
    static int PersistState();

    // s_pInstance, as the plug-in library reads it (defined there).
    static CDBusEnhClient* GetInstance();

    static CDBusEnhClient* s_pInstance;
    // Held for one blocking call at a time, innermost of every lock of the library.
    static pthread_mutex_t s_mLock;
};
