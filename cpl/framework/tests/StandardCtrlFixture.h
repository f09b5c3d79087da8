// The standard controls on a real settings model over the recording device double, with their real
// windows on a frame under Xvfb: controls they are linked to that record what they hear, message
// boxes answered by the test, and the toolkit's own events sent to the windows.
#pragma once

#include "Localizer.h"
#include "SettingsFixture.h"

#include <wx/event.h>
#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A control of a given type that records each link notification as (kind, value), kNoValue for none,
// and counts its enable-state updates.
class CLinkRecorder : public CQelCtrl
{
public:
    static constexpr int64_t kNoValue = -(int64_t(1) << 40);
    explicit CLinkRecorder(uint32_t type) { m_dwType = type; }
    void OnLinkNotify(int code, void* value) override
    {
        m_Notes.emplace_back(code, value ? *static_cast<int32_t*>(value) : kNoValue);
    }
    int UpdateEnableState() override
    {
        ++m_iUpdates;
        return 1;
    }
    std::vector<std::pair<int, int64_t>> m_Notes;
    int m_iUpdates = 0;
};
typedef std::vector<std::pair<int, int64_t>> Notes;

struct SShownMessage
{
    std::string text;
    std::string caption;
    long style;
    bool operator==(const SShownMessage& other) const
    {
        return text == other.text && caption == other.caption && style == other.style;
    }
};

class StandardCtrlTest : public SettingsTest
{
protected:
    static constexpr int kTouchPad = 2;
    static inline int s_Applies = 0;

    void SetUp() override
    {
        SettingsTest::SetUp();
        if (IsSkipped())
            return;
        // Window ids are counted process-wide; each test gives back the ones it took.
        m_iFirstId = CQelCtrl::s_iNextId;
        s_Shown.clear();
        s_iAnswer = kMessageBoxOk;
        g_pfnQelMessageBoxScript = Answer;
        // Counts what the controls ask of the settings' Apply button.
        s_Applies = 0;
        CQelCtrl::s_pfnEnableSettingsApply = [](int flag) { s_Applies += flag; };
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Controls", wxDefaultPosition, wxSize(400, 300));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        // The controls are their windows: they go before the frame that holds them.
        m_Controls.clear();
        if (m_pFrame)
            m_pFrame->Destroy();
        PumpGuiEvents();
        g_pfnQelMessageBoxScript = nullptr;
        CQelCtrl::s_pfnEnableSettingsApply = nullptr;
        if (m_iFirstId)
            CQelCtrl::s_iNextId = m_iFirstId;
        SettingsTest::TearDown();
    }

    // Hive lines placing the control of that subkey at (10, 10), 220 by 24 pixels.
    static std::string Placed(const std::string& name)
    {
        return DwordLine(Sub(name), "Left", 10) + DwordLine(Sub(name), "Top", 10) + DwordLine(Sub(name), "Width", 220) +
               DwordLine(Sub(name), "Height", 24);
    }
    // The settings of a touchpad with these values, each of them valid on it.
    void OpenWith(const std::map<int, int>& values)
    {
        m_Devices = {{0, {{0x10000102, kTouchPad}}}};
        for (const auto& value : values)
            m_Devices[0][value.first] = value.second;
        Open(0);
        for (const auto& value : values)
            m_pPrimary->m_Valid.insert(value.first);
    }
    // The control of that subkey as the manager makes it: constructed with its type, attached, and
    // its window created on the frame.
    template <class T>
    T* Make(const std::string& name, bool window = true)
    {
        T* control = new T(Key(name).get(), m_pManager.get());
        control->m_dwType = T::kType;
        m_Controls.emplace_back(control);
        control->AttachSettings(m_pSettings.get());
        if (window)
            control->CreateWindow(m_pFrame);
        return control;
    }
    // The toolkit's command event of that type, sent to the window as a click sends it.
    static void Send(wxWindow* window, wxEventType type, int state = 0)
    {
        wxCommandEvent event(type, window->GetId());
        event.SetEventObject(window);
        event.SetInt(state);
        window->ProcessWindowEvent(event);
    }
    // The writes the device received of one setting.
    std::vector<int> WritesOf(int id) const
    {
        std::vector<int> writes;
        for (const auto& write : m_pPrimary->m_Writes)
            if (write.first == id)
                writes.push_back(write.second);
        return writes;
    }

    static int Answer(HWND, const wxString& text, const wxString& caption, long style)
    {
        s_Shown.push_back({text.ToStdString(wxConvUTF8), caption.ToStdString(wxConvUTF8), style});
        return s_iAnswer;
    }

    static inline std::vector<SShownMessage> s_Shown;
    static inline int s_iAnswer = kMessageBoxOk;
    wxFrame* m_pFrame = nullptr;
    int m_iFirstId = 0;
    std::vector<std::unique_ptr<CQelCtrl>> m_Controls;
};
