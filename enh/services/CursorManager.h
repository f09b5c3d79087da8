// The overlay cursor: while a gesture runs, a small picture beside the mouse pointer tells the user
// which one (scrolling, circular scrolling, zoom, rotation, ...). The picture is shown in an
// undecorated top-level frame cut to its shape and kept above other windows. The engine keeps one
// CCursorManager: it loads the pictures of the twelve cursor kinds at start-up and shows the
// overlay of one kind for an owner (the zone, device or action that started the gesture) until
// that owner, or anyone with no owner, takes it away. It also warps the pointer and clicks for
// zones and actions.
//
// Used on the GUI thread and on device feed threads that hold the GUI lock. The manager's state
// (owner, kind, last position) changes at once on either; GTK lets only the GUI thread touch
// windows, so the window work (create, move, show, destroy) of a call on another thread is handed
// to the GUI thread and done there in the order of the calls.
//
// Toolkit headers stay out of this one (the engine's header includes it); the frame class is in
// WxShapedFrame.h.
#pragma once

#include "WinHelpers.h"

#include <cstdint>
#include <functional>
#include <memory>

class CRegistryEx;
class CWxShapedFrame;
class wxBitmap;
class wxWindow;

// The overlay window: a shaped frame made from a picture, whose pixels of the mask colour are
// see-through. Owned by the manager; made, moved, shown and destroyed on the GUI thread.
class CCursorWindow
{
public:
    // parent may be null; the mask colour is 0x00BBGGRR; the frame's style is style | extraStyle.
    CCursorWindow(wxWindow* parent, const wxBitmap* picture, uint32_t maskColour, long style, long extraStyle);
    // The frame is the toolkit's: Destroy hands it back; the object itself goes with delete.
    ~CCursorWindow();
    CCursorWindow(const CCursorWindow&) = delete;
    CCursorWindow& operator=(const CCursorWindow&) = delete;

    void Show(bool show);
    // To (x, y), size kept.
    void MoveTo(int32_t x, int32_t y, int32_t repaint);
    // Hides the frame and asks the toolkit to destroy it.
    void Destroy();

    // The frame as a window, null once it is destroyed.
    wxWindow* GetWindow() const;
    const wxBitmap* GetPicture() const { return m_pPicture; }
    uint32_t GetMaskColour() const { return m_uMaskColour; }

private:
    CWxShapedFrame* m_pFrame;
    const wxBitmap* m_pPicture;  // the manager's, not owned
    uint32_t m_uMaskColour;
    // Tracks the frame, so that a frame the toolkit destroyed on its own is not used again.
    struct STracker;
    std::unique_ptr<STracker> m_pTracker;
};

class CCursorManager
{
public:
    // Cursor kinds 0 to 11 have pictures; kind 12 is "no overlay".
    static constexpr uint32_t kCursorKinds = 13;
    static constexpr uint32_t kNoCursor = 12;
    // Where the kinds' values are, under HKLM.
    static const wchar_t* const kProductKey;
    static const wchar_t* const kBitmapCursorsKey;
    // White pixels of a picture are see-through.
    static constexpr uint32_t kMaskColour = 0x00FFFFFF;
    // Simple border, stay on top, shaped, float on parent, no taskbar entry.
    static constexpr long kOverlayStyle = 0x0200801A;

    // One kind's picture and where it lies beside the pointer.
    struct SCursorEntry
    {
        uint32_t uBitmapID;  // "BitmapID" of its cursor resource; 0 without a picture
        wxBitmap* pBitmap;   // owned; null without a picture
        int32_t lOffsetX;
        int32_t lOffsetY;
    };

    // The registry value naming each kind's cursor resource and the resource without one.
    struct SCursorKindValue
    {
        uint32_t kind;
        const wchar_t* valueName;
        int32_t defaultResource;
    };
    // In loading order: 0, 1, 10, 11, 2 to 9.
    static const SCursorKindValue s_aKindValues[kCursorKinds - 1];

    // No pictures, no overlay, no owner, kind 12.
    CCursorManager();
    // Destroys the overlay and deletes the pictures.
    ~CCursorManager();
    CCursorManager(const CCursorManager&) = delete;
    CCursorManager& operator=(const CCursorManager&) = delete;

    // Clears the owner, loads the pictures of kinds 0 to 11 from HKLM "Software\Qelvaro\RavlinEnh"
    // through the image manager (a kind keeps a picture it has) and clears the last position. 1.
    int LoadCursors();
    // One kind: its cursor resource from the value (the default without one; a negative value
    // counts as its absolute value, 0 is none), the resource's key under "BitmapCursors", its
    // "BitmapID" picture and its "Anchor" (or "XOffset" and "YOffset") placement. productKey may be
    // closed (the defaults apply).
    void LoadCursorKind(uint32_t kind, CRegistryEx& productKey, const wchar_t* valueName, int32_t defaultResource);

    // Shows the overlay of a kind for the owner, or with kind 12 removes it (the owner's or, with a
    // null owner, anyone's). The same kind again, a kind above 12 and a kind without a picture
    // change nothing. A kind with another picture replaces the window, one with the same picture
    // moves it; the owner takes over either way. flags are not read.
    void SetCursor(void* owner, uint32_t flags, uint32_t kind);
    // Removes the overlay when owner holds it, or when owner is null and anyone does.
    void RestoreCursor(void* owner);
    // Places the overlay at the pointer position plus the current kind's offset and records the
    // position; nothing without an owner.
    void MoveTo(POINT point);
    // With an overlay, 1 when the point is the pointer position it was last placed at; else 0.
    int PtInCursorRect(POINT point);

    // Warps the pointer: 1 when the X server took it, else 0.
    int SetCursorPos(POINT point);
    // A left click (right: a right click) at the pointer through the engine's input: down, then up,
    // one record at a time. 1.
    int Click(int right);
    // Confining the pointer has no effect in this system. 1.
    int ClipCursor(const RECT* rect);
    int ReleaseClip();

    // ---- State the callers read ----

    // The object that showed the overlay; null while none is shown.
    void* GetOwner() const { return m_pOwner; }
    uint32_t GetCurrentKind() const { return static_cast<uint32_t>(m_lCurrentKind); }
    const SCursorEntry& GetCursorEntry(uint32_t kind) const { return m_aCursors[kind < kCursorKinds ? kind : kNoCursor]; }
    // The picture identifier of the overlay; 0 while none is shown.
    uint32_t GetOverlayBitmapID() const { return m_uOverlayBitmapID; }
    const RECT& GetLastPosition() const { return m_rcLastPos; }
    // The overlay window as the GUI thread has it now (after the window work handed to it so far
    // has run): null when there is none. GUI thread only.
    CCursorWindow* GetOverlayWindow();

private:
    // The window work, done on the GUI thread in the order asked; shared with the hand-offs that
    // are still on their way.
    struct SWindowWork;

    // Destroys the overlay, clears its picture and the owner, kind 12.
    void RemoveOverlay();
    // Runs the work at once on the GUI thread (after any still waiting), else hands it over.
    void DoWindowWork(std::function<void(SWindowWork&)> work);

    void* m_pOwner;
    SCursorEntry m_aCursors[kCursorKinds];
    uint32_t m_uOverlayBitmapID;
    RECT m_rcLastPos;
    int32_t m_lCurrentKind;
    std::shared_ptr<SWindowWork> m_pWindowWork;
};
