#include "RavlinEnh.h"

CRavlinEnh* CRavlinEnh::s_pInstance = nullptr;

CRavlinEnh::CRavlinEnh() : m_bInputSuppressed(0) { s_pInstance = this; }

CRavlinEnh::~CRavlinEnh()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}
