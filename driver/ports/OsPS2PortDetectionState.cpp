#include "OsPS2Port.h"

void CosPS2Port::ResetDetectionState()
{
    m_bDeviceError = 0;
    m_ucHeldBack = 0;
    m_bHeldBack = 0;
    m_bHeldBackPassThrough = 0;
    m_bResetSent = 0;
}
