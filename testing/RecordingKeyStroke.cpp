#include "RecordingKeyStroke.h"

#include <mutex>

namespace
{
std::mutex& Lock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<SRecordedKeyStroke>& Strokes()
{
    static auto* strokes = new std::vector<SRecordedKeyStroke>;
    return *strokes;
}
}  // namespace

extern "C" void QelvBridgeKeyStroke(int keyCode, int pressed)
{
    std::lock_guard<std::mutex> guard(Lock());
    Strokes().push_back(SRecordedKeyStroke{keyCode, pressed, pthread_self()});
}

std::vector<SRecordedKeyStroke> CRecordedKeyStrokes::All()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Strokes();
}

size_t CRecordedKeyStrokes::Count()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Strokes().size();
}

void CRecordedKeyStrokes::Clear()
{
    std::lock_guard<std::mutex> guard(Lock());
    Strokes().clear();
}
