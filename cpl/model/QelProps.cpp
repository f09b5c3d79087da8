#include "QelProps.h"

void CQelProps::OnDevicePacket(uint32_t /*slot*/, IQelPacket* /*packet*/) {}
