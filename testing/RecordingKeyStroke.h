// A recording stand-in for the driver core's QelvBridgeKeyStroke, for tests of the keyboard
// monitor: each call is kept with the thread that made it.
#pragma once

#include "QelvBridge.h"

#include <pthread.h>
#include <vector>

struct SRecordedKeyStroke
{
    int keyCode;
    int pressed;
    pthread_t thread;
};

class CRecordedKeyStrokes
{
public:
    // The calls so far, in order.
    static std::vector<SRecordedKeyStroke> All();
    static size_t Count();
    static void Clear();
};
