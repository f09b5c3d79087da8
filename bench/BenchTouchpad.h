// The emulated device as the benchmarks make it the maker's touchpad, with or without an X server.
#pragma once

#include "EmulatedPS2Touchpad.h"

// The emulated device as the maker's touchpad with the new absolute reports.
inline void AnswerAsTheMakersTouchpad(CEmulatedPS2Touchpad& pad)
{
    pad.SetQueryReply(0, CEmulatedPS2Touchpad::IdentifyReply(0x47, 8, 1, 1));
    pad.SetQueryReply(3, 0x010080);
    pad.SetQueryReply(4, 0x00E000);
    pad.SetQueryReply(2, 0x000000);
    pad.SetQueryReply(8, 0x55805E);
}
