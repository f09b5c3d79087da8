// The request decoder's view of a device port in the port tests: the port's items go to the port,
// and the rest of what the decoder asks of a device is answered as done.
#pragma once

#include "ItemForwarder.h"
#include "PDPort.h"

namespace porttest
{
using CPortItemInterface = CItemForwarder<CPDPort>;
}  // namespace porttest
