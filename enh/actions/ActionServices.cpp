#include "ActionServices.h"

#include "CursorManager.h"
#include "EngineServices.h"
#include "InputInjection.h"
#include "RavlinEnhXlib.h"
#include "WinEmu.h"

#include <wx/app.h>
#include <wx/settings.h>

CActionServices& CActionServices::Default()
{
    static CActionServices* const services = new CActionServices;
    return *services;
}

int32_t CActionServices::GetSystemMetric(int index)
{
    if (index == kScreenWidth || index == kScreenHeight)
    {
        int32_t width = 0;
        int32_t height = 0;
        CRavlinEnhXlib::GetInstance()->GetScreenSize(&width, &height);
        return index == kScreenWidth ? width : height;
    }
    // The toolkit measures through its display connection, which only a running application has.
    if (!wxTheApp)
        return 0;
    return wxSystemSettings::GetMetric(static_cast<wxSystemMetric>(index));
}

int CActionServices::GetCursorPos(POINT* point) { return CRavlinEnhXlib::GetInstance()->GetCursorPos(point) ? 1 : 0; }

int CActionServices::ClipCursor(const RECT* rect)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetCursorManager().ClipCursor(rect) : 1;
}

int CActionServices::ReleaseClip()
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetCursorManager().ReleaseClip() : 1;
}

uint32_t CActionServices::GetVolumeMaximum(uint32_t line) { return ::GetVolumeMaximum(line); }

uint32_t CActionServices::SendInput(uint32_t count, const SInputRecord* records)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->SendInput(count, records, sizeof(SInputRecord)) : 0;
}

int CActionServices::Click(int right)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetCursorManager().Click(right) : 1;
}
