// The registry backend of the driver parameters: typed reads and writes through the hive's key API.
#pragma once

#include "Parameter.h"

class CosRegistry : public CRegistryBase
{
public:
    CosRegistry(const wchar_t* productName, const wchar_t* companyName) : CRegistryBase(productName, companyName) {}

    // Root codes: 0 the machine (HKLM), 5 the user (HKCU); any other answers 0.
    int RegCreatePath(int rootCode, const std::wstring& keyPath) override;
    int RegQuery(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) const override;
    int RegWrite(int rootCode, const std::wstring& keyPath, const wchar_t* valueName, SParameterValue& value) override;
};
