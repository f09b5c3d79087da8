#include "Screenshot.h"

#include "ChildProcess.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace
{
// ImageMagick by its full path: another convert may come first in PATH.
const char* const kConvert = "/usr/bin/convert";
// import reads every window of the tree, popups included, as the user sees them; xwd of the root
// alone shows a popup without a window manager as a black box.
const char* const kImport = "/usr/bin/import";

// The next number of a PPM header, past blanks and "#" comment lines.
bool ReadHeaderNumber(std::istream& in, int* number)
{
    for (;;)
    {
        in >> std::ws;
        if (in.peek() != '#')
            break;
        std::string comment;
        std::getline(in, comment);
    }
    return static_cast<bool>(in >> *number);
}

// Reads a binary PPM (P6, maxval 255).
bool ReadPpm(const std::string& path, int* width, int* height, std::vector<uint8_t>* pixels)
{
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {0, 0};
    int maximum = 0;
    if (!in.read(magic, 2) || magic[0] != 'P' || magic[1] != '6' || !ReadHeaderNumber(in, width) ||
        !ReadHeaderNumber(in, height) || !ReadHeaderNumber(in, &maximum) || maximum != 255 || *width <= 0 ||
        *height <= 0)
        return false;
    in.get();
    pixels->assign(static_cast<size_t>(*width) * *height * 3, 0);
    in.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(pixels->size()));
    return in.gcount() == static_cast<std::streamsize>(pixels->size());
}
}  // namespace

bool CScreenshot::CanTake(std::string* why)
{
    for (const char* program : {kImport, kConvert})
    {
        if (access(program, X_OK) != 0)
        {
            if (why)
                *why = std::string(program) + " is not installed (package imagemagick)";
            return false;
        }
    }
    return true;
}

bool CScreenshot::Take(const std::string& display, const std::string& pngPath, std::string* error)
{
    if (!CanTake(error))
        return false;
    const std::string ppmPath = pngPath + ".ppm";
    std::string output;
    const int status = RunProgram({"sh", "-c",
                                   std::string(kImport) + " -display \"$1\" -window root miff:- | " + kConvert +
                                       " miff:- -write \"png:$2\" -depth 8 \"ppm:$3\"",
                                   "screenshot", display, pngPath, ppmPath},
                                  &output);
    const bool read = status == 0 && ReadPpm(ppmPath, &m_width, &m_height, &m_pixels);
    std::remove(ppmPath.c_str());
    if (!read && error)
        *error = "no screenshot of " + display + " (status " + std::to_string(status) + "): " + output;
    return read;
}

SScreenColour CScreenshot::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return SScreenColour{0, 0, 0};
    const size_t offset = (static_cast<size_t>(y) * m_width + x) * 3;
    return SScreenColour{m_pixels[offset], m_pixels[offset + 1], m_pixels[offset + 2]};
}

SScreenBox CScreenshot::Clip(const SScreenBox& region) const
{
    SScreenBox clipped;
    clipped.left = std::max(region.left, 0);
    clipped.top = std::max(region.top, 0);
    clipped.right = std::min(region.right, m_width);
    clipped.bottom = std::min(region.bottom, m_height);
    return clipped;
}

bool CScreenshot::Matches(int x, int y, SScreenColour colour) const
{
    const SScreenColour pixel = At(x, y);
    return pixel.red == colour.red && pixel.green == colour.green && pixel.blue == colour.blue;
}

template <typename TWanted>
SScreenBox CScreenshot::BoxWhere(const SScreenBox& region, TWanted wanted) const
{
    const SScreenBox area = Clip(region);
    SScreenBox box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
    {
        for (int x = area.left; x < area.right; ++x)
        {
            if (!wanted(x, y))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box.IsEmpty() ? SScreenBox() : box;
}

SScreenBox CScreenshot::BoxOf(SScreenColour colour, const SScreenBox& region) const
{
    return BoxWhere(region, [&](int x, int y) { return Matches(x, y, colour); });
}

SScreenBox CScreenshot::ChangedSince(const CScreenshot& earlier) const
{
    return BoxWhere(SScreenBox{0, 0, m_width, m_height}, [&](int x, int y) { return !earlier.Matches(x, y, At(x, y)); });
}

SScreenColour CScreenshot::MostCommonColour(const SScreenBox& region) const
{
    const SScreenBox area = Clip(region);
    std::map<uint32_t, int> counts;
    for (int y = area.top; y < area.bottom; ++y)
    {
        for (int x = area.left; x < area.right; ++x)
        {
            const SScreenColour pixel = At(x, y);
            ++counts[(uint32_t(pixel.red) << 16) | (uint32_t(pixel.green) << 8) | pixel.blue];
        }
    }
    uint32_t most = 0;
    int highest = 0;
    for (const auto& entry : counts)
    {
        if (entry.second > highest)
        {
            highest = entry.second;
            most = entry.first;
        }
    }
    return SScreenColour{static_cast<uint8_t>(most >> 16), static_cast<uint8_t>(most >> 8), static_cast<uint8_t>(most)};
}

int CScreenshot::CountOtherThan(SScreenColour colour, const SScreenBox& region) const
{
    const SScreenBox area = Clip(region);
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += Matches(x, y, colour) ? 0 : 1;
    return count;
}

int CScreenshot::CountRowBands(SScreenColour background, const SScreenBox& region) const
{
    const SScreenBox area = Clip(region);
    int bands = 0;
    bool inBand = false;
    for (int y = area.top; y < area.bottom; ++y)
    {
        SScreenBox row{area.left, y, area.right, y + 1};
        const bool marked = CountOtherThan(background, row) > 0;
        if (marked && !inBand)
            ++bands;
        inBand = marked;
    }
    return bands;
}
