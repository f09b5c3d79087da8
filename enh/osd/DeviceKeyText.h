// A device's key name (its configuration key, "QelTouchPadPS2_01", "$OEM$TouchPad^v2^PS2") split
// into the parts the on-screen display and the application profiles build their keys from: the
// key name of the user's keys, the family key of the machine's keys, the marked parts, the kind
// and the kind with its port word. Six buffers of 256 characters, made by Set and freed by Free;
// a longer text is cut to what fits.
#pragma once

#include <cstddef>

class IQelDevice;

class CDeviceKeyText
{
public:
    static constexpr size_t kBufferChars = 256;
    // The device's key name property, a narrow text of at most 256 bytes.
    static constexpr int kKeyNameProperty = 0x10000603;

    CDeviceKeyText() {}
    ~CDeviceKeyText() { Free(); }
    CDeviceKeyText(const CDeviceKeyText&) = delete;
    CDeviceKeyText& operator=(const CDeviceKeyText&) = delete;

    // Makes the six buffers when missing and empties them; then, for a text, fills every one.
    void Set(const wchar_t* text);
    // The key name, the family key (here still equal to the key name) and the two marked parts.
    void Split(const wchar_t* text);
    void Free();
    // Set with the device's key name, each byte one character; empty when there is no device or
    // the name cannot be read.
    void SetFromDevice(IQelDevice* device);

    // The parts; empty texts before Set.
    const wchar_t* KeyName() const { return Text(m_pszKeyName); }
    const wchar_t* FamilyKey() const { return Text(m_pszFamilyKey); }
    const wchar_t* CaretPart() const { return Text(m_pszCaretPart); }
    const wchar_t* DollarPart() const { return Text(m_pszDollarPart); }
    const wchar_t* Kind() const { return Text(m_pszKind); }
    const wchar_t* KindAndPort() const { return Text(m_pszKindAndPort); }

private:
    static const wchar_t* Text(const wchar_t* buffer) { return buffer ? buffer : L""; }
    void Allocate();

    wchar_t* m_pszKeyName = nullptr;
    wchar_t* m_pszFamilyKey = nullptr;
    wchar_t* m_pszCaretPart = nullptr;
    wchar_t* m_pszDollarPart = nullptr;
    wchar_t* m_pszKind = nullptr;
    wchar_t* m_pszKindAndPort = nullptr;
};
