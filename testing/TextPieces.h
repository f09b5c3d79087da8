// Text checks shared by tests that read whole reports.
#pragma once
#include <string>
#include <vector>

// Each piece found after the one before; the first one missing, or empty.
inline std::string FirstMissingInOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t position = 0;
    for (const std::string& piece : pieces)
    {
        const size_t found = text.find(piece, position);
        if (found == std::string::npos)
            return piece;
        position = found + piece.size();
    }
    return "";
}

// How often the piece occurs, overlaps included.
inline size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}
