// One setting profile of the user: a described snapshot of the user's two per-user hive files. Its
// files are path + ".qel" (the description), path + ".enhance" and path + ".kernel" (byte copies
// of the enhancement and kernel hive files).
#pragma once

#include <cstdint>
#include <string>

class CProfile
{
public:
    // Kinds of profile, in the order they are listed.
    static constexpr int32_t kFixed = 1;  // the profile dialog neither saves over nor deletes it
    static constexpr int32_t kUser = 2;
    static constexpr int32_t kOther = 0;

    // "\" in the path becomes "/", an extension after the last "/" is dropped; the hive files are
    // those of the effective user (empty when the password database does not know the user).
    CProfile(int32_t type, const std::wstring& description, const std::wstring& path);
    // Virtual so that the engine's tests can watch a load apply a profile.
    virtual ~CProfile() = default;
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // Writes the three files from the user's hive files; 1 on success. The files are written
    // under temporary names and put in place only when all three were written, so a failure
    // leaves a profile saved earlier under this path as it was.
    int Save();
    // Puts the profile's hive copies in place of the user's hive files; 1 only when both went in.
    // Nothing is reloaded here. Both copies are made beside the hive files first and renamed over
    // them only when both succeeded, so a failure applies nothing.
    virtual int Apply();
    // Removes the three files; failures are ignored.
    void Delete();
    // 1 when all three files exist.
    int Exists() const;

    int32_t GetType() const { return m_lType; }
    const std::wstring& GetDescription() const { return m_sDescription; }
    // Takes effect in the files at the next Save.
    void SetDescription(const std::wstring& description) { m_sDescription = description; }
    const std::wstring& GetName() const { return m_sName; }
    const std::wstring& GetPath() const { return m_sPath; }
    const std::wstring& GetEnhanceHiveFile() const { return m_sEnhanceHiveFile; }
    const std::wstring& GetKernelHiveFile() const { return m_sKernelHiveFile; }

    static constexpr const wchar_t* kProfileExtension = L".qel";
    static constexpr const wchar_t* kEnhanceExtension = L".enhance";
    static constexpr const wchar_t* kKernelExtension = L".kernel";

private:
    int32_t m_lType;
    std::wstring m_sDescription;
    std::wstring m_sName;
    std::wstring m_sPath;
    std::wstring m_sEnhanceHiveFile;
    std::wstring m_sKernelHiveFile;
};

// A wide path as the C library takes it: the low byte of each character, at most 4096 of them.
std::string NarrowProfilePath(const std::wstring& path);
