// A fixture whose driver parameters live in a store the test fills: values below the driver's
// "Parameters" key of the machine root.
#pragma once

#include "Parameter.h"
#include "TempRoot.h"

#include <map>
#include <string>
#include <tuple>

class CMemoryRegistry : public CRegistryBase
{
public:
    CMemoryRegistry() : CRegistryBase(L"Ravlin", L"Qelvaro") { SetDriverKey(L"System\\CurrentControlSet\\Services\\Ravlin"); }

    int RegCreatePath(int, const std::wstring&) override { return 1; }
    int RegQuery(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) const override
    {
        auto found = m_Values.find(Address(rootCode, Trimmed(keyPath), valueName));
        if (found == m_Values.end())
            return 0;
        value.number = found->second;
        return 1;
    }
    int RegWrite(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) override
    {
        m_Values[Address(rootCode, Trimmed(keyPath), valueName)] = value.number;
        return 1;
    }

private:
    typedef std::tuple<int, std::wstring, std::wstring> Address;
    static std::wstring Trimmed(const std::wstring& path)
    {
        return (!path.empty() && path.back() == L'\\') ? path.substr(0, path.size() - 1) : path;
    }
    std::map<Address, uint32_t> m_Values;
};

class CDriverParameterStoreTest : public TempRootTest
{
protected:
    void SetUp() override { CParameter::s_pTPDriver = &m_Registry; }
    void TearDown() override { CParameter::s_pTPDriver = nullptr; }

    // A DWORD below "...\Parameters\<subkey>", or directly below "Parameters" for an empty subkey.
    void SetParameter(const std::string& subkey, const char* name, uint32_t value)
    {
        std::wstring path = m_Registry.GetParametersKey();
        if (!subkey.empty())
            path += L"\\" + std::wstring(subkey.begin(), subkey.end());
        SParameterValue dword;
        dword.type = eParamDWORD;
        dword.number = value;
        m_Registry.RegWrite(eRootMachine, path, std::wstring(name, name + std::char_traits<char>::length(name)).c_str(),
                            dword);
    }

private:
    CMemoryRegistry m_Registry;
};
