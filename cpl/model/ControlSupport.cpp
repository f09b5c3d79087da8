// Which controls of a settings dialog exist for its device: the rules of the setting ids that have
// one of their own (as data), the device feature test for the other ids up to 2000, nothing above.
#include "SettingsProps.h"

#include "RavlinCplApp.h"

#include <iterator>

namespace
{
enum class ERule : uint8_t
{
    Always,                   // system-wide settings and panel options, even without a handle
    StickExists,              // a stick exists anywhere, even without a handle
    TouchPadOrBar,
    TouchPad,
    Gestures,                 // DisplayGestures and the primary's feature test
    TouchPadP146,
    TouchPadP177,
    TouchPadP189,
    TouchPadNoCaps800,
    TouchPadNoCaps800P177,
    TouchPadNoCaps800P177NoPeglet,
    TouchPadNoCaps800P146,
    TouchPadCaps800OrP375,
    NoButtonP146,
    Never,
    TypeMouseOrStick,         // type 1 to 6
    TypeMouseStickOrBar,      // type 1 to 6, 8 or 9
    ControlBar,
    Type8,
    TouchPadCaps2Bit1Or10,
    TouchPadCaps2Bit2,
    TouchPadGestures,
    TouchPadCaps400000,
    TouchPadCaps2000000,
    TouchPadNoCaps800Caps2Bit1Or10,
    TouchPadCaps800P177,
    TouchPadStickPartner,     // P(0x1000365) is a stick's handle
    NoButton,
    ButtonTouchPad,
    ButtonTouchPadP177,
    NoButtonP177,
    NoButtonP372Zero,
    NoButtonP372NonZero,
    TouchPadP1BD,
    TouchPadStyle12,
    TouchPadStyle9085,
};

struct SRule
{
    uint32_t first, last;
    ERule rule;
};

const SRule kRules[] = {
    {0x1000416, 0x1000416, ERule::Always}, {0x1000424, 0x1000424, ERule::Always},
    {0x10004C2, 0x10004C2, ERule::Always}, {0x10004DB, 0x10004DB, ERule::Always},
    {0x10004F1, 0x10004F2, ERule::Always}, {0x1000508, 0x1000508, ERule::Always},
    {0x1000BC6, 0x1000BC6, ERule::Always}, {0x1000C36, 0x1000C36, ERule::Always},
    {0x10004EA, 0x10004EA, ERule::StickExists},
    {0x1000135, 0x1000135, ERule::TouchPadOrBar}, {0x1000509, 0x100050A, ERule::TouchPadOrBar},
    {0x1000136, 0x1000136, ERule::TouchPad}, {0x10003C9, 0x10003C9, ERule::TouchPad},
    {0x10004F3, 0x10004F3, ERule::TouchPad}, {0x10004F6, 0x10004FC, ERule::TouchPad},
    {0x100050C, 0x100050C, ERule::TouchPad}, {0x1000539, 0x100053A, ERule::TouchPad},
    {0x1000560, 0x1000560, ERule::TouchPad},
    {0x1000399, 0x1000399, ERule::Gestures}, {0x100039C, 0x100039C, ERule::Gestures},
    {0x10003CF, 0x10003CF, ERule::Gestures}, {0x10003E2, 0x10003F3, ERule::Gestures},
    {0x10004F4, 0x10004F4, ERule::TouchPadP146}, {0x10004FD, 0x10004FD, ERule::TouchPadP146},
    {0x10004FF, 0x1000500, ERule::TouchPadP146}, {0x1000503, 0x1000503, ERule::TouchPadP146},
    {0x1000505, 0x1000505, ERule::TouchPadP146}, {0x100050B, 0x100050B, ERule::TouchPadP146},
    {0x100050E, 0x100050E, ERule::TouchPadP146}, {0x100053C, 0x100053C, ERule::TouchPadP146},
    {0x100053E, 0x100053E, ERule::TouchPadP146}, {0x1000541, 0x1000541, ERule::TouchPadP146},
    {0x10004F5, 0x10004F5, ERule::TouchPadP177}, {0x1000506, 0x1000506, ERule::TouchPadP177},
    {0x1000501, 0x1000501, ERule::TouchPadP189}, {0x1000504, 0x1000504, ERule::TouchPadP189},
    {0x10004FE, 0x10004FE, ERule::TouchPadNoCaps800}, {0x1000507, 0x1000507, ERule::TouchPadNoCaps800},
    {0x1000531, 0x1000532, ERule::TouchPadNoCaps800P177},
    {0x1000533, 0x1000533, ERule::TouchPadNoCaps800P177NoPeglet},
    {0x1000534, 0x1000534, ERule::TouchPadNoCaps800P146},
    {0x100054B, 0x100054B, ERule::TouchPadCaps800OrP375},
    {0x100056C, 0x100056D, ERule::NoButtonP146},
    {0x1000512, 0x1000513, ERule::Never}, {0x100056B, 0x100056B, ERule::Never},

    // Above 2000.
    {0x1000BB8, 0x1000BB9, ERule::TouchPadOrBar}, {0x1000BBD, 0x1000BBE, ERule::TouchPadOrBar},
    {0x1000C35, 0x1000C35, ERule::TouchPadOrBar},
    {0x1000BD5, 0x1000BD5, ERule::TypeMouseOrStick}, {0x1000BD8, 0x1000BDB, ERule::TypeMouseOrStick},
    {0x1000BDD, 0x1000BDD, ERule::TypeMouseOrStick},
    {0x1000BDE, 0x1000BDE, ERule::TypeMouseStickOrBar},
    {0x1000BDF, 0x1000BDF, ERule::ControlBar}, {0x1000BE2, 0x1000BE3, ERule::ControlBar},
    {0x1000C1C, 0x1000C20, ERule::ControlBar}, {0x1000C2B, 0x1000C2C, ERule::ControlBar},
    {0x1000BE0, 0x1000BE1, ERule::Type8},
    {0x1000BBA, 0x1000BBC, ERule::TouchPad}, {0x1000BBF, 0x1000BC2, ERule::TouchPad},
    {0x1000BC4, 0x1000BC5, ERule::TouchPad}, {0x1000BCB, 0x1000BCD, ERule::TouchPad},
    {0x1000BD7, 0x1000BD7, ERule::TouchPad}, {0x1000BDC, 0x1000BDC, ERule::TouchPad},
    {0x1000BE5, 0x1000BED, ERule::TouchPad}, {0x1000BF6, 0x1000C0D, ERule::TouchPad},
    {0x1000C22, 0x1000C23, ERule::TouchPad}, {0x1000C38, 0x1000C38, ERule::TouchPad},
    {0x1000DB1, 0x1000DB1, ERule::TouchPad}, {0x1000DB4, 0x1000DC0, ERule::TouchPad},
    {0x1000DC2, 0x1000DC2, ERule::TouchPad}, {0x1000DC8, 0x1000DC8, ERule::TouchPad},
    {0x1000DE0, 0x1000DE0, ERule::TouchPad}, {0x1000DE8, 0x1000DE9, ERule::TouchPad},
    {0x1000DED, 0x1000DF0, ERule::TouchPad}, {0x1000DF4, 0x1000DF8, ERule::TouchPad},
    {0x1000DFB, 0x1000DFE, ERule::TouchPad}, {0x1000E04, 0x1000E05, ERule::TouchPad},
    {0x1000E07, 0x1000E07, ERule::TouchPad}, {0x1000E0A, 0x1000E0A, ERule::TouchPad},
    {0x1000E56, 0x1000E57, ERule::TouchPad}, {0x1000E5C, 0x1000E5C, ERule::TouchPad},
    {0x1000E5F, 0x1000E64, ERule::TouchPad},
    {0x1000BC3, 0x1000BC3, ERule::TouchPadCaps2Bit1Or10}, {0x4000E08, 0x4000E08, ERule::TouchPadCaps2Bit1Or10},
    {0x1000BCA, 0x1000BCA, ERule::TouchPadCaps2Bit2}, {0x4000E09, 0x4000E09, ERule::TouchPadCaps2Bit2},
    {0x1000BC7, 0x1000BC9, ERule::TouchPadGestures},
    {0x1000BCF, 0x1000BD4, ERule::TouchPadCaps400000},
    {0x1000DAC, 0x1000DB0, ERule::TouchPadCaps2000000},
    {0x1000BE4, 0x1000BE4, ERule::TouchPadP177}, {0x1000C21, 0x1000C21, ERule::TouchPadP177},
    {0x1000DC1, 0x1000DC1, ERule::TouchPadP177}, {0x1000DC6, 0x1000DC7, ERule::TouchPadP177},
    {0x1000DD1, 0x1000DD1, ERule::TouchPadP177}, {0x1000DDF, 0x1000DDF, ERule::TouchPadP177},
    {0x1000DE1, 0x1000DE7, ERule::TouchPadP177}, {0x1000E3F, 0x1000E46, ERule::TouchPadP177},
    {0x1000E4B, 0x1000E4E, ERule::TouchPadP177}, {0x1000E52, 0x1000E52, ERule::TouchPadP177},
    {0x1000E6D, 0x1000E6D, ERule::TouchPadP177},
    {0x1000C24, 0x1000C28, ERule::TouchPadP146}, {0x1000C2A, 0x1000C2A, ERule::TouchPadP146},
    {0x1000C2D, 0x1000C2E, ERule::TouchPadP146}, {0x1000C30, 0x1000C31, ERule::TouchPadP146},
    {0x1000C37, 0x1000C37, ERule::TouchPadP146}, {0x1000C39, 0x1000C39, ERule::TouchPadP146},
    {0x1000DC9, 0x1000DD0, ERule::TouchPadP146}, {0x1000DD5, 0x1000DD5, ERule::TouchPadP146},
    {0x1000DD8, 0x1000DDD, ERule::TouchPadP146}, {0x1000DF1, 0x1000DF3, ERule::TouchPadP146},
    {0x1000E02, 0x1000E03, ERule::TouchPadP146}, {0x1000E6E, 0x1000E6E, ERule::TouchPadP146},
    {0x1000E70, 0x1000E70, ERule::TouchPadP146},
    {0x1000C29, 0x1000C29, ERule::TouchPadP189}, {0x1000DEC, 0x1000DEC, ERule::TouchPadP189},
    {0x1000C32, 0x1000C32, ERule::TouchPadNoCaps800}, {0x1000E15, 0x1000E18, ERule::TouchPadNoCaps800},
    {0x1000E1A, 0x1000E1A, ERule::TouchPadNoCaps800}, {0x1000E1C, 0x1000E1D, ERule::TouchPadNoCaps800},
    {0x1000E20, 0x1000E22, ERule::TouchPadNoCaps800},
    {0x1000C33, 0x1000C33, ERule::TouchPadNoCaps800P177},
    {0x1000C34, 0x1000C34, ERule::TouchPadNoCaps800P177NoPeglet},
    {0x1000E19, 0x1000E19, ERule::TouchPadNoCaps800Caps2Bit1Or10},
    {0x1000DD2, 0x1000DD4, ERule::TouchPadCaps800P177}, {0x1000E00, 0x1000E01, ERule::TouchPadCaps800P177},
    {0x1000E47, 0x1000E4A, ERule::TouchPadCaps800P177},
    {0x1000DEA, 0x1000DEB, ERule::TouchPadStickPartner},
    {0x1000DFF, 0x1000DFF, ERule::NoButton}, {0x1000E11, 0x1000E14, ERule::NoButton},
    {0x1000E65, 0x1000E66, ERule::NoButton},
    {0x1000E23, 0x1000E26, ERule::ButtonTouchPad}, {0x1000E51, 0x1000E51, ERule::ButtonTouchPad},
    {0x1000E69, 0x1000E6A, ERule::ButtonTouchPad},
    {0x1000E33, 0x1000E36, ERule::ButtonTouchPadP177}, {0x1000E53, 0x1000E53, ERule::ButtonTouchPadP177},
    {0x1000E37, 0x1000E3A, ERule::NoButtonP177}, {0x1000E54, 0x1000E54, ERule::NoButtonP177},
    {0x1000E3B, 0x1000E3E, ERule::NoButtonP146}, {0x1000E6F, 0x1000E6F, ERule::NoButtonP146},
    {0x1000E4F, 0x1000E4F, ERule::NoButtonP372Zero},
    {0x1000E50, 0x1000E50, ERule::NoButtonP372NonZero},
    {0x1000E67, 0x1000E68, ERule::TouchPadP1BD},
    {0x1000E6B, 0x1000E6B, ERule::TouchPadStyle12},
    {0x1000E6C, 0x1000E6C, ERule::TouchPadStyle9085},
};

const SRule* FindRule(uint32_t id)
{
    for (const SRule& rule : kRules)
        if (id >= rule.first && id <= rule.last)
            return &rule;
    return nullptr;
}
}  // namespace

bool CSettingsProps::StickExists() const
{
    IQelAPI* api = new CLinuxQelAPI;
    api->AddRef();
    bool found = false;
    if (api->Initialize() == 0)
    {
        int position = -1;
        found = api->FindDevice(0, 5, &position) == 0;
        if (!found)
        {
            position = -1;
            found = api->FindDevice(0, 4, &position) == 0;
        }
    }
    api->Release();
    return found;
}

CPointingDevice* CSettingsProps::NewTemporaryDevice() const { return new CPointingDevice; }

bool CSettingsProps::IsSupported(uint32_t id) const
{
    if (id >= 0xFFFFFF00)
        return true;
    const SRule* rule = FindRule(id);
    if (!rule)
    {
        if ((id & 0x00FFFFFF) <= 2000)
            return GetDeviceForSetting(id).IsFeatureSupported(id);
        return false;
    }
    if (rule->rule == ERule::Always)
        return true;
    if (rule->rule == ERule::StickExists)
        return StickExists();

    const CPointingDevice& primary = *m_pPrimary;
    if (primary.m_lHandle == -1)
        return false;
    const auto P = [&](uint32_t property) { return primary.Property(property); };
    const int32_t type = P(0x10000102);
    const uint32_t caps = static_cast<uint32_t>(P(0x10000D5));
    const uint32_t caps2 = static_cast<uint32_t>(P(0x10000105));
    const bool touchPad = type == 2;
    const bool controlBar = type == 8 || type == 9;
    const bool noButton = touchPad && (caps & 0x8);
    const bool caps800 = (caps & 0x800) != 0;

    switch (rule->rule)
    {
    case ERule::Always:
    case ERule::StickExists:
        return true;
    case ERule::TouchPadOrBar:
        return touchPad || controlBar;
    case ERule::TouchPad:
        return touchPad;
    case ERule::Gestures:
        return m_ulDisplayGestures != 0 && primary.IsFeatureSupported(id);
    case ERule::TouchPadP146:
        return touchPad && P(0x10000146) != 0;
    case ERule::TouchPadP177:
        return touchPad && P(0x10000177) != 0;
    case ERule::TouchPadP189:
        return touchPad && P(0x10000189) != 0;
    case ERule::TouchPadNoCaps800:
        return touchPad && !caps800;
    case ERule::TouchPadNoCaps800P177:
        return touchPad && !caps800 && P(0x10000177) != 0;
    case ERule::TouchPadNoCaps800P177NoPeglet:
        return touchPad && !caps800 && P(0x10000177) != 0 && !IsPagePegletSet();
    case ERule::TouchPadNoCaps800P146:
        return touchPad && !caps800 && P(0x10000146) != 0;
    case ERule::TouchPadCaps800OrP375:
        return touchPad && (caps800 || P(0x1000375) != 0);
    case ERule::NoButtonP146:
        return noButton && P(0x10000146) != 0;
    case ERule::Never:
        return false;
    case ERule::TypeMouseOrStick:
        return type >= 1 && type <= 6;
    case ERule::TypeMouseStickOrBar:
        return (type >= 1 && type <= 6) || controlBar;
    case ERule::ControlBar:
        return controlBar;
    case ERule::Type8:
        return type == 8;
    case ERule::TouchPadCaps2Bit1Or10:
        return touchPad && (caps2 & 0x11);
    case ERule::TouchPadCaps2Bit2:
        return touchPad && (caps2 & 0x2);
    case ERule::TouchPadGestures:
        return touchPad && m_ulDisplayGestures != 0;
    case ERule::TouchPadCaps400000:
        return touchPad && (caps & 0x400000);
    case ERule::TouchPadCaps2000000:
        return touchPad && (caps & 0x2000000);
    case ERule::TouchPadNoCaps800Caps2Bit1Or10:
        return touchPad && !caps800 && (caps2 & 0x11);
    case ERule::TouchPadCaps800P177:
        return touchPad && caps800 && P(0x10000177) != 0;
    case ERule::TouchPadStickPartner:
    {
        if (!touchPad)
            return false;
        const int32_t partner = P(0x1000365);
        if (partner == -1)
            return false;
        std::unique_ptr<CPointingDevice> temporary(NewTemporaryDevice());
        return temporary && temporary->Select(partner, nullptr) == 0 && temporary->IsNubletDevice();
    }
    case ERule::NoButton:
        return noButton;
    case ERule::ButtonTouchPad:
        return touchPad && !noButton;
    case ERule::ButtonTouchPadP177:
        return touchPad && P(0x10000177) != 0 && !noButton;
    case ERule::NoButtonP177:
        return noButton && P(0x10000177) != 0;
    case ERule::NoButtonP372Zero:
        return noButton && P(0x1000372) == 0;
    case ERule::NoButtonP372NonZero:
        return noButton && P(0x1000372) != 0;
    case ERule::TouchPadP1BD:
        return touchPad && P(0x100001BD) != 0;
    case ERule::TouchPadStyle12:
        return touchPad && GetCplUIStyle() == 12;
    case ERule::TouchPadStyle9085:
        return touchPad && GetCplUIStyle() == 9085;
    }
    return false;
}
