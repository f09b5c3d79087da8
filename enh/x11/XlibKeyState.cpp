// The layer object, made on first use, and key states in the form the gesture code was written
// against.
#include "RavlinEnhXlib.h"

namespace
{
constexpr uint64_t kShiftL = 0xFFE1;
constexpr uint64_t kShiftR = 0xFFE2;
constexpr uint64_t kControlL = 0xFFE3;
constexpr uint64_t kControlR = 0xFFE4;
constexpr int32_t kKeyDown = -32768;

int32_t KeyBits(CRavlinEnhXlib* layer, uint64_t keysym)
{
    int32_t word = layer->IsModifierDown(keysym) ? 1 : 0;
    if (layer->IsKeyDown(keysym))
        word |= kKeyDown;
    return word;
}
}  // namespace

// Every caller holds the GUI lock or runs on the GUI thread: no lock of its own.
CRavlinEnhXlib* CRavlinEnhXlib::GetInstance()
{
    // The toolkit's paint events may ask for it on the GUI thread while a feed thread does.
    static std::mutex creation;
    std::lock_guard<std::mutex> guard(creation);
    if (!s_pInstance)
        s_pInstance = new CRavlinEnhXlib;
    return s_pInstance;
}

int32_t CRavlinEnhXlib::GetKeyState(uint64_t keysym)
{
    CRavlinEnhXlib* layer = GetInstance();
    int32_t word = KeyBits(layer, keysym);
    if (keysym == kControlR)
        word |= KeyBits(layer, kControlL);
    else if (keysym == kShiftR)
        word |= KeyBits(layer, kShiftL);
    return word;
}
