// The plug-in catalogue: every installed plug-in and its actions, read once per process from the
// machine hive below "SOFTWARE\Qelvaro\RavlinPlugIns". Actions are addressed by their ordinal,
// their position in a walk over all plug-ins and, within each, over its actions.
#pragma once

#include "QelList.h"
#include "RegistryKey.h"

#include <cstdint>
#include <cwchar>

enum EPluginName
{
    EPluginName_Short = 0,
    EPluginName_Long = 1,
};

// The plug-in root key of the machine hive.
extern const wchar_t* const pszRAVLIN_PLUGINS_KEY;  // "SOFTWARE\Qelvaro\RavlinPlugIns"

class CPlugInAction : public CListObjectBase
{
public:
    CPlugInAction();
    ~CPlugInAction() override;
    CPlugInAction(const CPlugInAction&) = delete;
    CPlugInAction& operator=(const CPlugInAction&) = delete;

    // Reads the action below the open plug-in key; 1 when it is usable. Only whether the
    // resource module text is null matters.
    int Init(CRegistryKey* plugInKey, const wchar_t* subkeyName, const wchar_t* resourceModule,
             const wchar_t* plugInName);
    // Stores one name: with resourceFlag non-null the text of textId from the user's language
    // library, else the narrow text; 1 when both copies were made.
    int SetPlugInNames(EPluginName which, const char* text, const void* resourceFlag, uint32_t textId);

    // The key is an action identifier carried in the pointer value.
    int Matches(void* key) override;
    // By action identifier, unsigned.
    int CompareSort(CListObjectBase* other) override;

    uint32_t GetActionID() const { return m_dwActionID; }
    const wchar_t* GetPlugInName() const { return m_pszPlugInName; }
    const wchar_t* GetShortNameW() const { return m_pwszShortName; }
    const char* GetShortName() const { return m_pszShortName; }
    const wchar_t* GetLongNameW() const { return m_pwszLongName; }
    const char* GetLongName() const { return m_pszLongName; }
    const wchar_t* GetHelpFileW() const { return m_pwszHelpFile; }
    const char* GetHelpFile() const { return m_pszHelpFile; }
    const wchar_t* GetWindowMessageW() const { return m_pwszWindowMessage; }
    const char* GetWindowMessage() const { return m_pszWindowMessage; }
    const wchar_t* GetRegistryValueToChangeW() const { return m_pwszRegistryValueToChange; }
    const char* GetRegistryValueToChange() const { return m_pszRegistryValueToChange; }
    uint32_t GetBitmapID() const { return m_dwBitmapID; }
    uint32_t GetValidZones() const { return m_dwValidZones; }
    uint32_t GetValidDevices() const { return m_dwValidDevices; }
    uint32_t GetHelpCommand() const { return m_dwHelpCommand; }
    uint32_t GetHelpData() const { return m_dwHelpData; }
    uint32_t GetOrderID() const { return m_dwOrderID; }
    uint32_t GetKeySequence() const { return m_dwKeySequence; }

private:
    // Reads an optional text of the action into a narrow copy and a wide copy made back from it.
    bool ReadText(CRegistryKey* plugInKey, const wchar_t* valueName, const wchar_t* subkeyName, char*& narrow,
                  wchar_t*& wide);

    uint32_t m_dwActionID;
    const wchar_t* m_pszPlugInName;  // the owning plug-in's name, not owned
    wchar_t* m_pwszShortName;
    char* m_pszShortName;
    wchar_t* m_pwszLongName;
    char* m_pszLongName;
    wchar_t* m_pwszHelpFile;
    char* m_pszHelpFile;
    wchar_t* m_pwszWindowMessage;
    char* m_pszWindowMessage;
    uint32_t m_dwBitmapID;
    uint32_t m_dwValidZones;
    uint32_t m_dwValidDevices;
    uint32_t m_dwHelpCommand;
    uint32_t m_dwHelpData;
    uint32_t m_dwOrderID;
    uint32_t m_dwKeySequence;
    wchar_t* m_pwszRegistryValueToChange;
    char* m_pszRegistryValueToChange;
};

// One plug-in with its actions in ascending identifier order.
class CPlugIn : public CListObjectBase, public CQelList<CPlugInAction>
{
public:
    CPlugIn();
    ~CPlugIn() override;

    // Reads the plug-in's actions; the number accepted (0: the plug-in is dropped).
    int Init(const wchar_t* name);
    // The key is a wide plug-in name, compared over the whole name ignoring case.
    int Matches(void* key) override;

    const wchar_t* GetName() const { return m_pwszName; }

private:
    wchar_t* m_pwszName;
};

class CPlugInList : public CQelList<CPlugIn>
{
public:
    CPlugInList() : m_lTotal(0) {}

    // Reads every plug-in; 1 when the plug-in root key exists, else 0 with an empty catalogue.
    int Init();
    // The action of an ordinal, null past the end.
    CPlugInAction* FindPlugIn(uint32_t ordinal) const;
    // The ordinal of that action of the first plug-in whose name matches, 0xFFFFFFFF when none.
    uint32_t FindOrdinal(const wchar_t* name, uint32_t actionId) const;

    int32_t GetTotal() const { return m_lTotal; }

private:
    int32_t m_lTotal;  // actions of all plug-ins
};
