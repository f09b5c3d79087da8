// A picture of an X screen for checks by content, never pixel by pixel: the root window taken with
// ImageMagick's import, kept as a PNG file (to look at after a failure) and read back as
// RGB pixels. The checks ask where a colour is, how much of a region differs from its background
// and how many bands of rows (lines of text) a region shows.
//
//   CScreenshot shot;
//   ASSERT_TRUE(shot.Take(":5", Root() + "/help.png", &error)) << error;
//   const SScreenBox tip = shot.BoxOf(background, SScreenBox{0, 0, 800, 600});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SScreenColour
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Left and top inclusive, right and bottom exclusive.
struct SScreenBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CScreenshot
{
public:
    // True when ImageMagick's import and convert are installed; otherwise *why says so.
    static bool CanTake(std::string* why = nullptr);

    // Takes the root window of the display into pngPath and reads its pixels.
    bool Take(const std::string& display, const std::string& pngPath, std::string* error = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    SScreenColour At(int x, int y) const;

    // The smallest box that holds every pixel of the colour inside the region; empty when none.
    SScreenBox BoxOf(SScreenColour colour, const SScreenBox& region) const;
    // The pixels of the region whose colour is another.
    int CountOtherThan(SScreenColour colour, const SScreenBox& region) const;
    // The colour that most pixels of the region have.
    SScreenColour MostCommonColour(const SScreenBox& region) const;
    // The smallest box that holds every pixel that differs from an earlier shot of the same screen:
    // what appeared or changed in between. Empty when nothing did.
    SScreenBox ChangedSince(const CScreenshot& earlier) const;
    // Runs of consecutive rows of the region that hold a pixel of another colour than the
    // background: the lines of text that the region shows.
    int CountRowBands(SScreenColour background, const SScreenBox& region) const;

private:
    SScreenBox Clip(const SScreenBox& region) const;
    bool Matches(int x, int y, SScreenColour colour) const;
    // The smallest box of the region's pixels for which wanted(x, y) holds.
    template <typename TWanted>
    SScreenBox BoxWhere(const SScreenBox& region, TWanted wanted) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;  // RGB, row by row
};
