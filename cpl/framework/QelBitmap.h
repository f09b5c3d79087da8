// A described picture: one image of its "Path" list, chosen by the number a linked control sends
// (sliders, check boxes, radio buttons, combo boxes) or cycled by clicks.
#pragma once

#include "QelCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/bitmap.h>
#include <wx/statbmp.h>

#include <string>
#include <vector>

class wxMouseEvent;

class CQelBitmap : public wxStaticBitmap, public CQelCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 19;
    // The flag the click cycle of numbered pictures (and check boxes) sets on the first number.
    static constexpr uint32_t kCycleFlag = 0x10000000;
    // Window styles: transparent without border, or a sunken border.
    static constexpr long kTransparentStyle = 0x100004;
    static constexpr long kSunkenStyle = 0x8000004;

    // Reads "BitmapButtonAction", "Style", "ImageType", "ScaleType" (only when the display manager
    // scales), "ImageResource" (the value record's text) and "Path".
    CQelBitmap(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelBitmap() override;

    int CreateWindow(wxWindow* parent) override;
    int Show(int flag) override;
    int UpdateEnableState() override;
    void ValueToWindow() override;
    // Any kind: SetImage (*value, or 0 without one).
    void OnLinkNotify(int code, void* value) override;
    wxWindow* GetWindow() override;

    // Shows the entry n names (0 for a negative n, else n modulo the number of images); the entry
    // already shown is not loaded again. A picture without images shows nothing.
    void SetImage(int32_t n);
    void LoadImage(int32_t entry);
    void ApplyScale();
    void OnClick();
    void CycleImage();
    void OnLButtonClk(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);

    uint32_t m_dwBitmapButtonAction = 0;
    uint32_t m_dwStyle = 0;
    uint32_t m_dwImageType = 0;
    uint32_t m_dwScaleType = 0;
    std::vector<std::wstring> m_Paths;
    int32_t m_lCurrentEntry = 0;
    int32_t m_lClickCounter = 0;
    wxBitmap m_Bitmap;

private:
    bool m_bCreated = false;
};

// The image list of a "Path" value: its words, empty ones skipped.
std::vector<std::wstring> ReadImagePaths(CRegistryKey* key);
