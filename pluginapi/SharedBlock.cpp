#include "SharedBlock.h"

#include "Paths.h"
#include "PlugInCatalogue.h"
#include "SystemText.h"
#include "UserFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
wchar_t pszRAVLINAPI_SHARED_MUTEX_NAME[128] = L"RavlinAPIMutex";
wchar_t pszRAVLINAPI_SHARED_MEMORY_FILENAME[128] = L"RavlinAPIMemMap";
void* g_hMyInstance = nullptr;
}

CSharedVariables* g_pSharedVariables = nullptr;
CPlugInList* g_pPlugInList = nullptr;
uint32_t CActivePlugIn::s_dwStartTimeout = 0;

// Three-finger tap, button mode and four-finger tap have no enumerator of their own.
const SZoneMapEntry g_ZoneMapTable[kZoneMapCount] = {
    {TP_ZoneID_TopLeft, L"TopLeftCorner"},
    {TP_ZoneID_TopRight, L"TopRightCorner"},
    {TP_ZoneID_BottomLeft, L"BottomLeftCorner"},
    {TP_ZoneID_BottomRight, L"BottomRightCorner"},
    {TP_ZoneID_LeftButton, L"LeftButton"},
    {TP_ZoneID_MiddleButton, L"MiddleButton"},
    {TP_ZoneID_RightButton, L"RightButton"},
    {TP_ZoneID_UpButton, L"UpButton"},
    {TP_ZoneID_DownButton, L"DownButton"},
    {TP_ZoneID_2FingerTap, L"2FingerTap"},
    {0x80000000u, L"3FingerTap"},
    {TP_ZoneID_ExButton1, L"ExButton1"},
    {TP_ZoneID_ExButton2, L"ExButton2"},
    {TP_ZoneID_ExButton3, L"ExButton3"},
    {TP_ZoneID_ExButton4, L"ExButton4"},
    {TP_ZoneID_ExButton5, L"ExButton5"},
    {TP_ZoneID_ExButton6, L"ExButton6"},
    {TP_ZoneID_ExButton7, L"ExButton7"},
    {TP_ZoneID_ExButton8, L"ExButton8"},
    {TP_ZoneID_StickTap, L"PressToSelect"},
    {TP_ZoneID_Button4, L"Button4"},
    {TP_ZoneID_Button5, L"Button5"},
    {0x00000008u, L"ButtonMode"},
    {TP_ZoneID_3FingerPress, L"3FingerPress"},
    {TP_ZoneID_PalmOnPad, L"PalmOnPad"},
    {TP_ZoneID_2FingerDoubleTap, L"2FingerDoubleTap"},
    {0x00800000u, L"4FingerTap"},
};

namespace
{
// Callbacks this process stored in bindings; only these are ever called from here.
std::mutex g_CallbackLock;
std::set<void*>& OwnCallbacks()
{
    static std::set<void*>* callbacks = new std::set<void*>();
    return *callbacks;
}

// Attach and detach of this process: the lock file's descriptor (kept open for the process's life
// once taken) and the number of attaches not yet detached.
std::mutex g_AttachLock;
int g_nLockFile = -1;
int g_nAttachCount = 0;

class ScopedUmask
{
public:
    ScopedUmask() : m_old(umask(0)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

// A file of the block in the temporary folder, named for the effective user.
std::string TempFilePath(const wchar_t* name)
{
    std::string file;
    WideToSystem(name, file);
    return QelvaroPath("/tmp/") + file + "." + std::to_string(static_cast<unsigned long>(geteuid()));
}

bool IsOwnRegularFile(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

int FlockRetrying(int fd, int operation)
{
    int result;
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// Opens (creating) the lock file without following a link; -1 unless it is this user's regular file.
int OpenLockFile()
{
    const std::string path = SharedMutexPath();
    int fd;
    {
        ScopedUmask clearedUmask;
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !IsOwnRegularFile(status))
    {
        close(fd);
        return -1;
    }
    return fd;
}

int Attach(void* instance)
{
    std::lock_guard<std::mutex> guard(g_AttachLock);
    g_hMyInstance = instance;
    // Every device object attaches: a further attach shares the one descriptor and mapping.
    if (g_nAttachCount > 0 && g_pSharedVariables)
    {
        ++g_nAttachCount;
        return 1;
    }

    // A process that detached keeps its descriptor, and with it its shared lock.
    bool build = false;
    if (g_nLockFile < 0)
    {
        const int fd = OpenLockFile();
        if (fd < 0)
            return 0;
        // Every attached process holds a shared lock, so the exclusive one is only to be had while
        // no other process uses the block: only then is it rebuilt.
        if (FlockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
        {
            build = true;
        }
        else if (errno != EWOULDBLOCK || FlockRetrying(fd, LOCK_SH) != 0)
        {
            // The blocking shared lock above waits only for a builder to finish its block.
            close(fd);
            return 0;
        }
        g_nLockFile = fd;
    }

    if (!MapShared())
    {
        if (build)
        {
            // Let a later attach of this process, or another process, build it.
            close(g_nLockFile);
            g_nLockFile = -1;
        }
        return 0;
    }
    if (build)
    {
        new (g_pSharedVariables) CSharedVariables();
        // The conversion is not atomic, but a process that slips in between only builds the same
        // initial block again before this one has used it.
        FlockRetrying(g_nLockFile, LOCK_SH);
    }
    g_nAttachCount = 1;
    return 1;
}

int Detach()
{
    std::lock_guard<std::mutex> guard(g_AttachLock);
    if (g_nAttachCount > 1)
    {
        --g_nAttachCount;
        return 1;
    }
    g_nAttachCount = 0;
    if (g_pSharedVariables)
    {
        ReleaseSharedMemoryRegion(g_pSharedVariables, kSharedBlockSize);
        g_pSharedVariables = nullptr;
    }
    delete g_pPlugInList;
    g_pPlugInList = nullptr;
    return 1;
}
}  // namespace

std::string SharedMutexPath()
{
    return TempFilePath(pszRAVLINAPI_SHARED_MUTEX_NAME);
}

std::string SharedMemoryPath()
{
    return TempFilePath(pszRAVLINAPI_SHARED_MEMORY_FILENAME);
}

CActivePlugIn::CActivePlugIn()
    : m_nDevice(-1),
      m_eZone(0),
      m_dwActionID(0),
      m_dwPadding1(0),
      m_pCallback(nullptr),
      m_dwCallbackPid(0),
      m_dwFailures(0),
      m_bConfigurable(0),
      m_dwActionHandle(0),
      m_eZoneType(EPluginZoneType_Rectangle),
      m_eActivationType(static_cast<EPluginActivationType>(1)),
      m_rcZone{0, 0, 0, 0},
      m_Donut{0, 0, 0, 0, 0, 0},
      m_dwRepeatInterval(0),
      m_dwHoldInterval(500),
      m_dwPadding2(0)
{
    std::memset(m_szPlugInName, 0, sizeof(m_szPlugInName));
    std::memset(m_szStart, 0, sizeof(m_szStart));
}

int CActivePlugIn::StoreOwnCallback(void* callback)
{
    if (!callback)
        return 0;
    {
        std::lock_guard<std::mutex> guard(g_CallbackLock);
        OwnCallbacks().insert(callback);
    }
    m_pCallback = callback;
    m_dwCallbackPid = static_cast<uint32_t>(getpid());
    return 1;
}

void CActivePlugIn::ClearCallback()
{
    m_pCallback = nullptr;
    m_dwCallbackPid = 0;
}

void* CActivePlugIn::GetOwnCallback() const
{
    // Read once: another process may change the record meanwhile.
    void* const callback = m_pCallback;
    if (!callback || m_dwCallbackPid != static_cast<uint32_t>(getpid()))
        return nullptr;
    std::lock_guard<std::mutex> guard(g_CallbackLock);
    return OwnCallbacks().count(callback) ? callback : nullptr;
}

CTouchPadPlugIns::CTouchPadPlugIns() : m_nDevice(-1), m_dwDeviceType(0)
{
    std::memset(m_szDeviceName, 0, sizeof(m_szDeviceName));
    std::memset(m_szConfigName, 0, sizeof(m_szConfigName));
    for (int i = 0; i < kZoneMapCount; ++i)
        m_ZoneMaps[i].m_eZone = g_ZoneMapTable[i].zone;
    // Gesture slots start all zero, unlike the other bindings, until each is first set up.
    std::memset(static_cast<void*>(m_GesturePlugIns), 0, sizeof(m_GesturePlugIns));
}

CSharedVariables::CSharedVariables()
{
}

extern "C" {

int DllMain(void* instance, int reason, void* /*reserved*/)
{
    switch (reason)
    {
    case 1:
        return Attach(instance);
    case 0:
        return Detach();
    default:
        return 1;
    }
}

int MapShared(void)
{
    if (g_pSharedVariables)
        return 1;
    const std::string path = SharedMemoryPath();
    // Only this user's own regular file is taken; the map itself refuses links.
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && !IsOwnRegularFile(status))
        return 0;
    void* address = MapSharedMemoryRegion(path.c_str(), kSharedBlockSize, 1, 0, 0600);
    if (!address)
        return 0;
    g_pSharedVariables = static_cast<CSharedVariables*>(address);
    return 1;
}

CTouchPadPlugIns* FindTPPlugIns(int device)
{
    if (!g_pSharedVariables || device < 0 || device >= kMaxTouchPads)
        return nullptr;
    CTouchPadPlugIns* table = &g_pSharedVariables->m_TouchPads[device];
    return table->m_nDevice == device ? table : nullptr;
}

}  // extern "C"
