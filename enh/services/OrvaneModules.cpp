#include "OrvaneModules.h"

COrvaneScrolling* COrvaneScrolling::g_theApp = nullptr;
COrvaneZoom* COrvaneZoom::g_theApp = nullptr;
COrvaneVisual* COrvaneVisual::Visual = nullptr;

COrvaneScrolling::COrvaneScrolling() : CAction(kType) { g_theApp = this; }

// The module named as the last made stays named until another is made; one that goes is not.
COrvaneScrolling::~COrvaneScrolling()
{
    if (g_theApp == this)
        g_theApp = nullptr;
}

COrvaneZoom::COrvaneZoom(int32_t centerX, int32_t centerY)
    : CAction(kType), m_lBusy(0), m_lStartY(0), m_lStartX(0), m_hWindow(nullptr), m_lCenterX(centerX), m_lCenterY(centerY)
{
    g_theApp = this;
}

COrvaneZoom::~COrvaneZoom()
{
    if (g_theApp == this)
        g_theApp = nullptr;
}

COrvaneVisual::COrvaneVisual() : m_ulIndicatorMode(0), m_ulValue1(0), m_ulValue2(0), m_hWindow(nullptr)
{
    Visual = this;
}

COrvaneVisual::~COrvaneVisual()
{
    if (Visual == this)
        Visual = nullptr;
}

int32_t GetOemStickMode(void*, int32_t) { return 0; }
