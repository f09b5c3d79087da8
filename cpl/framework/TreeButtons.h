// The image buttons that float at the right of the navigation tree's selected item: a help button
// and a settings button on a hover-image button, and the decorator that places them whenever the
// selection or the expansion changes.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/window.h>

#include <string>
#include <vector>

class CQelTreeCtrl;
class wxTreeEvent;

// A flat button of two pictures: the normal one, and the hot one while the pointer is over it.
class CFlatButton : public wxWindow
{
public:
    CFlatButton(const wxBitmap& normal, const wxBitmap& hot, wxWindow* parent);
    ~CFlatButton() override;

    virtual void OnClick();
    virtual bool IsActive();

    void OnLeftClick(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnMouseEnter(wxMouseEvent& event);
    void OnPaintEvent(wxPaintEvent& event);
    // Paints nothing opaque, so the tree shows through around the picture.
    void OnEraseBackground(wxEraseEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    // A picture file of the panel's resource folder ("res/Help.png"); an empty bitmap when it
    // cannot be read.
    static wxBitmap LoadResourcePicture(const std::string& relativePath);

    wxBitmap m_bmpNormal;
    wxBitmap m_bmpHot;
    bool m_bHot = false;
};

class QelTreeCtrlButton : public CFlatButton
{
public:
    // A child window of the tree.
    QelTreeCtrlButton(const wxBitmap& normal, const wxBitmap& hot, CQelTreeCtrl* tree);

    void OnClick() override;
    // Whether the decorator shows the button beside the selected item.
    virtual bool ShouldShow();

    CQelTreeCtrl* m_pTree = nullptr;
};

class QelTreeCtrlHelpButton : public QelTreeCtrlButton
{
public:
    static const char* const kNormalPicture;  // "res/Help.png"
    static const char* const kHotPicture;     // "res/HelpHot.png"

    explicit QelTreeCtrlHelpButton(CQelTreeCtrl* tree);

    // The selected entry's help, when it offers help.
    void OnClick() override;
    bool ShouldShow() override;
};

class QelTreeCtrlSettingsButton : public QelTreeCtrlButton
{
public:
    static const char* const kNormalPicture;  // "res/Settings.png"
    static const char* const kHotPicture;     // "res/SettingsHot.png"

    explicit QelTreeCtrlSettingsButton(CQelTreeCtrl* tree);

    // The selected entry, when it offers settings, opened as a double click opens it.
    void OnClick() override;
    // An item is selected and enabled.
    bool IsActive() override;
    // The selected entry offers settings.
    bool ShouldShow() override;
};

// Places its buttons right to left at the selected item's line, the first added rightmost.
class QelTreeCtrlButtonDecorator : public wxEvtHandler
{
public:
    QelTreeCtrlButtonDecorator();
    ~QelTreeCtrlButtonDecorator() override;

    void Attach(CQelTreeCtrl* tree);
    // Hidden until placed; a missing button is ignored.
    void AddButton(QelTreeCtrlButton* button);
    void Reposition();

    void OnSelChanged(wxTreeEvent& event);
    void OnItemExpanded(wxTreeEvent& event);
    void OnItemCollapsed(wxTreeEvent& event);

    CQelTreeCtrl* m_pTree = nullptr;
    std::vector<QelTreeCtrlButton*> m_aButtons;  // not owned
};
