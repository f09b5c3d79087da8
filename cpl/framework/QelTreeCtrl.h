// The control framework's tree control. What the settings model already needs of it: the flag,
// shared by every tree of the panel, that says whether the media-player entries are on.
#pragma once

#include <cstdint>

class CQelTreeCtrl
{
public:
    // Set by the settings mapping whenever it reads, resets or writes the media-player setting.
    static inline int32_t s_bMediaPlayerEnabled = 0;
};
