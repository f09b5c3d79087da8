#include "DiagReport.h"

#include "KernelInterface.h"
#include "Localizer.h"
#include "OsUtil.h"
#include "Paths.h"
#include "QelAPI.h"
#include "RegistryKey.h"
#include "StringUtil.h"
#include "SystemText.h"
#include "UserFiles.h"

#include <wx/defs.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <exception>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
const wchar_t kRule[] = L"----------------------------------------";
const size_t kDefaultFolderChars = 4096;
// The driver's request to write its transaction logs.
const int kDumpLogsRequest = static_cast<int>(0x8000203C);
const int kMaxDevices = 256;

// HKEY_USERS: the store holds no keys under it; only its dump line can show it.
const HKEY kUsersRoot = reinterpret_cast<HKEY>(static_cast<intptr_t>(-0x7FFFFFFD));  // 0x80000003

struct SReportKey
{
    HKEY root;
    const wchar_t* path;
    int viaCallback;
};

// The keys of the registry section, in order. The driver's own copy of the suite's keys comes
// through the callback; the store's copy is dumped directly.
const SReportKey kReportKeys[] = {
    {HKEY_LOCAL_MACHINE, nullptr, 0},  // the driver's service key, built with the product identifier
    {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\ACPI", 0},
    {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\HID", 0},
    {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum\\SERENUM", 0},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Qelvaro", 1},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Qelvaro", 0},
    {HKEY_CURRENT_USER, L"SOFTWARE\\Qelvaro", 1},
    {HKEY_CURRENT_USER, L"SOFTWARE\\Qelvaro", 0},
    {HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0},
    {HKEY_CURRENT_USER, L"Control Panel\\Mouse", 0},
    {kUsersRoot, L".DEFAULT\\Control Panel\\Mouse", 0},
    {HKEY_CLASSES_ROOT, L"CLSID\\{7C4B19D2-8E53-4A06-B1F7-3D92E6A08C54}\\InProcServer32", 0},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0},
};

// Logs the driver writes again on request: removed first, so that only the fresh dump is reported.
const char* const kDriverLogs[] = {"Control.KTL", "Packet.KTL", "PacketOS.KTL", "ProcessedPackets.KTL"};
const char* const kReportedLogs[] = {"Control.KTL",       "Packet.KTL",         "NGIControl.KTL",
                                     "NGIPacket.KTL",     "UsbControl.KTL",     "UsbPacket.KTL",
                                     "SentOSPackets.KTL", "ProcessedPackets.KTL", "Enhancement.KTL"};
const char kEnhancementLog[] = "Enhancement.KTL";

std::string LogFile(const char* name) { return QelvaroPath(std::string("/tmp/") + name); }

// Wide output of the report is UTF-8 whatever the process's locale, so that no text is cut at a
// character the locale cannot write.
void OrientAsUtf8(FILE* file)
{
    static const locale_t s_Utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (s_Utf8)
    {
        const locale_t previous = uselocale(s_Utf8);
        fwide(file, 1);
        uselocale(previous);
    }
    else
    {
        fwide(file, 1);
    }
}

FILE* OpenStream(int fd, const char* mode)
{
    FILE* file = fdopen(fd, mode);
    if (!file)
    {
        close(fd);
        return nullptr;
    }
    OrientAsUtf8(file);
    return file;
}

bool WriteBytes(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

IQelDevice* NewDeviceObject()
{
    IQelDevice* device = new CLinuxQelDevice;
    device->AddRef();
    return device;
}
}  // namespace

CDiagReport::MessageBoxProc CDiagReport::s_pfnMessageBox = &QelMessageBox;

CDiagReport::CDiagReport(IQelAPI* api, WriteKeyCallback callback) : CDiagReport(api, callback, NewDeviceObject()) {}

CDiagReport::CDiagReport(IQelAPI* api, WriteKeyCallback callback, IQelDevice* device)
    : m_lShowHoardexID(0),
      m_lFullDiagnostics(0),
      m_pApi(api),
      m_pfnWriteKeyCallback(callback),
      m_Device(device),
      m_lCurrentHandle(-1),
      m_pDetailsText(nullptr),
      m_lDetailsCapacity(kInitialDetailsCapacity)
{
    m_szScratchText[0] = L'\0';
    const char* home = std::getenv("HOME");
    if (home && *home)
    {
        m_sDefaultFolder = SystemToWide(home);
        if (m_sDefaultFolder.size() > kDefaultFolderChars)
            m_sDefaultFolder.resize(kDefaultFolderChars);
    }
    else
    {
        m_sDefaultFolder = SystemToWide(QelvaroPath("/tmp").c_str());
    }
}

// A details text already handed out belongs to its receiver.
CDiagReport::~CDiagReport() {}

// ---- Saving ----

FILE* CDiagReport::CreateTemporaryFile()
{
    // A name of its own, made exclusively with mode 0600: nothing another user put in /tmp is
    // followed or written to.
    std::string name = QelvaroPath("/tmp/QelDiag." + std::to_string(getpid()) + ".XXXXXX");
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE* file = OpenStream(fd, "w");
    if (!file)
    {
        unlink(buffer.data());
        return nullptr;
    }
    m_sOutputFile = buffer.data();
    m_sOutputPath = SystemToWide(buffer.data());
    return file;
}

int CDiagReport::Save(const wchar_t* path, const wchar_t* header, int showMessage)
{
    if (!path)
        return SaveWithDefaultName(header, showMessage);

    int result = 0;
    FILE* file = CreateTemporaryFile();
    if (file)
    {
        if (header)
            _ftprintf(file, L"%s", header);
        WriteReport(&file);
        // A report that could not be written out whole is not passed off as saved.
        const bool written = !file || fclose(file) == 0;
        if (written)
            result = CopyFile(m_sOutputPath.c_str(), path, 1, 0600, 0);
        unlink(m_sOutputFile.c_str());
    }
    m_sOutputPath.clear();
    m_sOutputFile.clear();
    return result;
}

int CDiagReport::SaveWithDefaultName(const wchar_t* header, int showMessage)
{
    tzset();
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    std::vector<wchar_t> path(m_sDefaultFolder.size() + 64);
    _stprintf(path.data(), path.size(), L"%s%sQelDiag%.4d-%.2d-%.2d_%.2d-%.2d-%.2d_XXXXXX.log", m_sDefaultFolder.c_str(),
              L"/", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    // The name is taken with a part nobody can foresee and its file made at once, exclusively
    // and with mode 0600: in a shared folder such as /tmp no one can place a file or a link there
    // first. The report then takes its place.
    std::string name;
    bool reserved = false;
    if (WideToSystem(path.data(), name))
    {
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        const int fd = mkostemps(buffer.data(), 4, O_CLOEXEC);
        if (fd >= 0)
        {
            close(fd);
            name = buffer.data();
            const std::wstring taken = SystemToWide(name);
            std::copy(taken.begin(), taken.end(), path.begin());
            path[taken.size()] = L'\0';
            reserved = true;
        }
    }
    const int result = reserved ? Save(path.data(), header, 1) : 0;
    if (reserved && !result)
        unlink(name.c_str());
    if (showMessage)
    {
        const wchar_t* format =
            result ? L"Diagnostic information saved in \"%s\"" : L"Could not save diagnostic information to \"%s\"";
        std::vector<wchar_t> text(path.size() + 64);
        _stprintf(text.data(), text.size(), format, path.data());
        ShowDiagnosticsMessage(text.data());
    }
    return result;
}

int CDiagReport::ShowDiagnosticsMessage(const wchar_t* text)
{
    // QelMessageBox joins single line breaks and keeps pairs, and answers with the wx identifier.
    if (!s_pfnMessageBox)
        return kMessageBoxOk;
    return s_pfnMessageBox(nullptr, text, L"Diagnostics", wxOK | wxICON_INFORMATION);
}

// ---- Sections ----

void CDiagReport::WriteReport(FILE** file)
{
    if (!file || !*file)
        return;
    FILE* out = *file;
    _ftprintf(out, L"System Info\n%s\n", kRule);
    _ftprintf(out, L"OS Platform              %s %s\n", L"32-bit", L"Linux");
    struct utsname names;
    if (uname(&names) == 0)
    {
        _ftprintf(out, L"OS Release               %s\n", SystemToWide(names.release).c_str());
        _ftprintf(out, L"Processor Architecture   %s\n", SystemToWide(names.machine).c_str());
    }

    WriteDriverInfo(out);

    // Handles only grow; an answer that does not move on ends the walk instead of repeating it.
    int handle = -1;
    for (int count = 0; m_pApi && count < kMaxDevices; ++count)
    {
        const int previous = handle;
        if (m_pApi->FindDevice(0, 0, &handle) != 0 || handle <= previous)
            break;
        _ftprintf(out, L"\nDevice %i\n%s\n", handle, kRule);
        wchar_t* details = StoreDeviceDetails(handle);
        _ftprintf(out, L"%s", details ? details : L"");
        delete[] details;
    }

    _ftprintf(out, L"\nEnviroment Info\n%s\n", kRule);
    WriteEnvironment(out);

    _ftprintf(out, L"\nRegistry Info\n%s\n", kRule);
    for (const SReportKey& key : kReportKeys)
    {
        const std::wstring path = key.path ? std::wstring(key.path)
                                           : GetStringWithQelUUID(L"SYSTEM\\CurrentControlSet\\Services\\Ravlin", L"",
                                                                  L"", L"", L"");
        if (!DumpKey(file, key.root, path.c_str(), key.viaCallback))
            return;
    }
    WriteLogs(*file);
}

void CDiagReport::WriteDriverInfo(FILE* file)
{
    if (!file)
        return;
    if (!m_pApi)
    {
        _ftprintf(file, L"\nError in loading QelAPI\n");
        _ftprintf(file, L"%s\n", kRule);
        return;
    }
    _ftprintf(file, L"\nDriver Info\n%s\n", kRule);
    // An unreadable property prints as 0.
    auto read = [this](int id) {
        int value = 0;
        return m_pApi->GetProperty(id, &value) == 0 ? static_cast<uint32_t>(value) : 0u;
    };
    const uint32_t revision = read(0x10000004);
    if (revision & 0xFF)
        _ftprintf(file, L"Driver Revision %d.%d.%d.%d\n", revision >> 24, (revision >> 16) & 0xFF,
                  (revision >> 8) & 0xFF, revision & 0xFF);
    else
        _ftprintf(file, L"Driver Revision %d.%d.%d\n", revision >> 24, (revision >> 16) & 0xFF, (revision >> 8) & 0xFF);
    const uint32_t api = read(0x01000002);
    _ftprintf(file, L"API Version %d.%d.%d\n", api >> 24, (api >> 16) & 0xFF, (api >> 8) & 0xFF);
    const std::wstring uuid = GetQelUUID(nullptr, L"_", L"\\");
    if (!uuid.empty())
        _ftprintf(file, L"Driver UUID %s\n", uuid.c_str());
    _ftprintf(file, L"Devices Present %d\n", static_cast<int>(read(0x10000003)));
    int maximum = static_cast<int>(read(0x10000002));
    if (maximum > 0)
        --maximum;
    _ftprintf(file, L"Maximum Handle Value %d\n", maximum);
    _ftprintf(file, L"Default Handle Value %d\n", static_cast<int>(read(0x0100006F)));
}

void CDiagReport::WriteEnvironment(FILE* file)
{
    if (!file)
        return;
    for (char** entry = environ; entry && *entry; ++entry)
        _ftprintf(file, L"%s\n", SystemToWide(*entry).c_str());
}

int CDiagReport::DumpKey(FILE** file, HKEY root, const wchar_t* path, int viaCallback)
{
    if (!file)
        return 0;
    if (!viaCallback && *file)
    {
        CRegistryKey key;
        if (key.Open(root, path, 0))
        {
            key.Close();
            DumpRegistryKey(*file, root, path, 0);
            return 1;
        }
    }
    if (m_pfnWriteKeyCallback && !m_sOutputPath.empty())
    {
        if (*file)
            fclose(*file);
        *file = nullptr;
        m_pfnWriteKeyCallback(m_sOutputPath.c_str(), root, path);
        // Appended to again only while it is still our own file, not a link put in its place.
        const int fd = open(m_sOutputFile.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            *file = OpenStream(fd, "a");
        return *file ? 1 : 0;
    }
    return *file ? 1 : 0;
}

void CDiagReport::WriteLogs(FILE* file)
{
    if (!file)
        return;
    _ftprintf(file, L"\n");
    for (const char* name : kDriverLogs)
        unlink(LogFile(name).c_str());
    if (m_pApi)
        m_pApi->HardwareBroadcast(kDumpLogsRequest);
    for (const char* name : kReportedLogs)
        AppendLogFile(file, SystemToWide(LogFile(name).c_str()).c_str());
    unlink(LogFile(kEnhancementLog).c_str());
}

bool CDiagReport::IsTransientOpenError(int error)
{
    switch (error)
    {
    case EINTR:
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
        return true;
    default:
        return false;
    }
}

int CDiagReport::AppendLogFile(FILE* file, const wchar_t* logPath)
{
    if (!file || !logPath)
        return 0;
    std::string name;
    if (!WideToSystem(logPath, name))
        return 0;
    int fd = -1;
    for (int attempt = 1;; ++attempt)
    {
        // Not through a link, and never waiting for a writer when a pipe stands in the log's place.
        fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            break;
        if (!IsTransientOpenError(errno) || attempt >= kLogOpenAttempts)
            return 0;
        SleepForSecondsNanoseconds(0, kLogOpenRetryMilliseconds * 1000000L);
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(fd);
        return 0;
    }
    // The log's bytes go out as they are, past the stream's conversion, so that no locale can cut
    // or change them; the stream is flushed first and put back at the end after.
    fflush(file);
    const int out = fileno(file);
    std::vector<char> block(1 << 16);
    for (;;)
    {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !WriteBytes(out, block.data(), static_cast<size_t>(got)))
            break;
    }
    close(fd);
    fseek(file, 0, SEEK_END);
    return 1;
}

void WriteKernelRegistryKey(const wchar_t* file, HKEY root, const wchar_t* keyPath)
{
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    if (!kernel)
        return;
    try
    {
        // The driver opens the file by the name the report gave it on disk.
        std::string name;
        if (file && !WideToSystem(file, name))
            return;
        kernel->WriteKernelRegistryKey(name,
                                       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(root)),
                                       keyPath ? NarrowLow8(keyPath) : std::string());
    }
    catch (const std::exception&)
    {
        // The driver is gone: the report goes on without that key.
    }
}
