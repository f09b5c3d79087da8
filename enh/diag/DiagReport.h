// The diagnostics report: one text file describing the system, the driver, every pointing device,
// the process environment, the suite's registry keys and the transaction logs of the driver and the
// daemon; and the device description texts that the report and the control panel's device status
// page show. The report runs on its caller's thread and blocks it.
#pragma once

#include "QelDevice.h"
#include "QelWrap.h"
#include "RegistryEx.h"

#include <cstdio>
#include <string>

class IQelAPI;

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

class CDiagReport
{
public:
    // Appends a dump of root\keyPath to the file at outputPath (the control panel and qelcontrol
    // have the driver do it; the daemon passes none).
    typedef void (*WriteKeyCallback)(const wchar_t* outputPath, HKEY root, const wchar_t* keyPath);
    // The box the outcome of a default-named report is told in: QelMessageBox, or a test's recorder.
    typedef int (*MessageBoxProc)(HWND parent, const wchar_t* text, const wchar_t* caption, long style);
    static MessageBoxProc s_pfnMessageBox;

    // The device properties are read through a device object of the device API.
    CDiagReport(IQelAPI* api, WriteKeyCallback callback);
    // The same over a device object made elsewhere, whose one reference the report takes over.
    CDiagReport(IQelAPI* api, WriteKeyCallback callback, IQelDevice* device);
    ~CDiagReport();
    CDiagReport(const CDiagReport&) = delete;
    CDiagReport& operator=(const CDiagReport&) = delete;

    // ---- The report ----

    // The report to path (the default name when path is null); non-zero when it reached the path.
    int Save(const wchar_t* path, const wchar_t* header = nullptr, int showMessage = 0);
    // The report in the default folder, named after the local time with six characters nobody can
    // foresee ("QelDiag<date>_<time>_XXXXXX.log"), its file made exclusively with mode 0600 before
    // anything is written; with showMessage the outcome is shown in a box.
    int SaveWithDefaultName(const wchar_t* header = nullptr, int showMessage = 1);
    // Every section; the registry section may close and reopen the file, so the handle may be null
    // on return.
    void WriteReport(FILE** file);
    void WriteDriverInfo(FILE* file);
    void WriteEnvironment(FILE* file);
    // One registry key, directly or through the callback; 0 when the report can no longer be written.
    int DumpKey(FILE** file, HKEY root, const wchar_t* path, int viaCallback);
    // Appends the log's bytes unchanged; 1 when the log was copied.
    int AppendLogFile(FILE* file, const wchar_t* logPath);
    // The box titled "Diagnostics"; the answer as wx identifier (5100 OK, 5101 Cancel, 5103 Yes, 5104 No).
    static int ShowDiagnosticsMessage(const wchar_t* text);

    // How a log that exists but does not open is waited for: errors that pass by themselves (no
    // descriptors or memory left, an interrupted call) are retried a few times; any other fails at once.
    static const int kLogOpenAttempts = 5;
    static const int kLogOpenRetryMilliseconds = 100;
    static bool IsTransientOpenError(int error);

    // The folder of default-named reports: HOME, or /tmp when HOME is unset or empty.
    const std::wstring& GetDefaultFolder() const { return m_sDefaultFolder; }

    // ---- Device description texts ----

    // The details of the device as "label\tvalue\n" lines, allocated with new[]; the caller frees it
    // with delete[].
    wchar_t* StoreDeviceDetails(int handle);
    void AppendLine(const wchar_t* label, const wchar_t* value);
    // Hands the text built so far over to the caller (null when there is none).
    wchar_t* TakeDetails();

    // Naming operations. Texts built here live in the scratch text until the next such call.
    const wchar_t* GetDeviceTypeName(int type, int caps);
    static const wchar_t* GetPortName(int portFlags);
    static const wchar_t* GetKeyboardControllerName(int code);
    const wchar_t* GetButtonActionText(int actionBits);
    void AppendButtonActionWords(int actionBits);
    const wchar_t* GetModifierKeysText(int keyBits);
    static const wchar_t* GetLockTypeText(int code);
    const wchar_t* GetBezelGeometryText(int shapeBits);
    const wchar_t* GetButtonsText(int buttonBits, int upDown);
    const wchar_t* GetGesturesText(int enabled, int tap, int drag, int dragLock);
    static const wchar_t* GetAsicName(int code);
    const wchar_t* GetSensorTypeName(int moduleCode, int type);
    const wchar_t* GetProductTypeName(int productCode, int type);
    const wchar_t* FormatFirmwareRevision(int value);
    const wchar_t* FormatSerialNumber(int low, int high);
    const wchar_t* FormatRectangle(int left, int top, int right, int bottom);
    const wchar_t* FormatPoint(int x, int y);
    const wchar_t* GetBoardNumberText();
    const wchar_t* GetProductIdVersionText();
    const wchar_t* GetOemName();
    // The two serial parts of the selected device.
    void GetSerialNumberParts(int& low, int& high);
    int GetHoardexID();
    void AppendHoardexLine();

    static const int kHoardexNotSupported = 0x9654A7;

    // ---- Options ----

    // Ends the details with the "Hoardex ID" line.
    int m_lShowHoardexID;
    // Three-number firmware revisions.
    int m_lFullDiagnostics;

private:
    static const int kScratchChars = 512;
    static const int kInitialDetailsCapacity = 2048;

    // A numeric property, 0 when it cannot be read.
    int Property(int id);
    // A text property decoded from UTF-8; empty when it cannot be read.
    std::wstring TextProperty(int id);
    // A query of the device's identification property.
    int Query(int number);
    const wchar_t* Scratch(const wchar_t* format, ...);
    void AppendInteger(const wchar_t* label, int value);
    void AppendYesNo(const wchar_t* label, int value);
    bool IsTouchpad();

    // Opens the temporary report file; null when it cannot be made.
    FILE* CreateTemporaryFile();
    void WriteLogs(FILE* file);

    IQelAPI* m_pApi;
    WriteKeyCallback m_pfnWriteKeyCallback;
    // The temporary file while Save runs, empty otherwise; as the callback gets it and as the file
    // system names it.
    std::wstring m_sOutputPath;
    std::string m_sOutputFile;
    wchar_t m_szScratchText[kScratchChars];
    QelDevice m_Device;
    int m_lCurrentHandle;
    wchar_t* m_pDetailsText;
    int m_lDetailsCapacity;
    std::wstring m_sDefaultFolder;
};

// The report's way to a key of the driver's own registry, for the panel and the command-line tool:
// the driver appends a dump of root\keyPath to the file. Nothing without a driver interface.
void WriteKernelRegistryKey(const wchar_t* file, HKEY root, const wchar_t* keyPath);

// Integer text in base 10, 16 (lower case, no prefix) or 8, copied into buffer (at least 34 characters).
wchar_t* FormatInteger(int value, wchar_t* buffer, int base);

