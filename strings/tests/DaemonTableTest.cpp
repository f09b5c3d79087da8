// The daemon's own text table: its identifier list and US table parse together, every listed
// identifier has a text, the texts other parts of the daemon rely on keep their wording, and
// each built library of the daemon gives every listed text through the string manager.
#include "StringMgr.h"
#include "StringMgrTestUtil.h"
#include "TempRoot.h"
#include "UiTextTable.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace
{
const std::string kEnhDir = QEL_UITEXT_ENH_SOURCE_DIR;

std::set<UiTextId> DaemonIdentifiers()
{
    std::set<UiTextId> identifiers;
    std::string error;
    EXPECT_TRUE(ReadUiTextIdentifierList(kEnhDir + "/ids.txt", identifiers, error)) << error;
    return identifiers;
}

UiTextMap DaemonUsTexts(const std::set<UiTextId>& identifiers)
{
    SUiTextTable table;
    std::string error;
    EXPECT_TRUE(ReadUiTextTable(kEnhDir + "/US.txt", table, error, &identifiers)) << error;
    return UiTextTableMap(table);
}
}  // namespace

TEST(DaemonTableTest, TheUsTableParsesAndHoldsATextForEveryListedIdentifier)
{
    const std::set<UiTextId> identifiers = DaemonIdentifiers();
    ASSERT_FALSE(identifiers.empty());
    const UiTextMap texts = DaemonUsTexts(identifiers);
    for (UiTextId id : identifiers)
    {
        const auto found = texts.find(id);
        ASSERT_NE(texts.end(), found) << id;
        EXPECT_FALSE(found->second.empty()) << id;
    }
    EXPECT_EQ(identifiers.size(), texts.size());
    // Asked for, but meant to find no text: the daemon then shows no box.
    EXPECT_EQ(0u, identifiers.count(256));
}

TEST(DaemonTableTest, TextsWhoseWordingOthersRelyOn)
{
    const struct
    {
        UiTextId id;
        const wchar_t* text;
    } cases[] = {
        // The tray's tooltip and its extension items; the panel's product name.
        {1, L"Qelvaro Pointing Device"},
        // The keystroke dialog's captions, as its layout creates them.
        {98, L"Record a Sequence of Keystrokes"},
        {96, L"Clear"},
        {95, L"Help"},
        {15, L"Start"},
        {100, L"Stop"},
        {99, L"Record"},
        {1223, L"Description"},
        // The driver warning, in the panel's words for it; the profiles caption.
        {167, L"Unable to connect to the Qelvaro Pointing Device Driver"},
        {2311, L"Profiles"},
    };
    const UiTextMap texts = DaemonUsTexts(DaemonIdentifiers());
    for (const auto& c : cases)
    {
        const auto found = texts.find(c.id);
        ASSERT_NE(texts.end(), found) << c.id;
        EXPECT_EQ(std::wstring(c.text), found->second) << c.id;
    }
    // Captions of their own, not copies of the texts they stand over.
    for (UiTextId caption : {166u, 186u, 8u})
        EXPECT_NE(texts.at(167), texts.at(caption)) << caption;
    EXPECT_NE(texts.at(185), texts.at(186));
    // Clear while recording undoes one keystroke: its caption is not Clear's.
    EXPECT_NE(texts.at(96), texts.at(97));
}

TEST(DaemonTableTest, OnlyTheFormatsTakeTextsAndNoTextLeansOnASingleLineBreak)
{
    const UiTextMap texts = DaemonUsTexts(DaemonIdentifiers());
    for (const auto& entry : texts)
    {
        const std::wstring& text = entry.second;
        // Text 5 takes the command line and text 3100 what could not be stored; every other text
        // is shown as it is.
        if (entry.first == 5 || entry.first == 3100)
            EXPECT_EQ("s", UiTextPlaceholders(text));
        else
            EXPECT_EQ(std::wstring::npos, text.find(L'%')) << entry.first;
        // Message boxes join single line breaks and keep pairs: only pairs are written.
        size_t at = 0;
        while ((at = text.find(L'\n', at)) != std::wstring::npos)
        {
            EXPECT_EQ(L"\n\n", text.substr(at, 2)) << entry.first;
            at += 2;
        }
    }
}

TEST(DaemonTableTest, EveryBuiltLibraryGivesEveryListedTextThroughTheStringManager)
{
    const std::set<UiTextId> identifiers = DaemonIdentifiers();
    const UiTextMap us = DaemonUsTexts(identifiers);
    std::vector<std::string> codes;
    std::istringstream in(QEL_UITEXT_CODES);
    for (std::string code; std::getline(in, code, ',');)
        codes.push_back(code);
    ASSERT_EQ(33u, codes.size());

    CScopedTempRoot root;
    const std::string directory = RavlinEnhResourceDir();
    for (const std::string& code : codes)
        CopyFileTo(std::string(QEL_UITEXT_ENH_BUILD_DIR) + "/libuitext" + code + ".so",
                   CStringMgr::LanguageFilePath(directory, code));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        unsetenv(name);
    for (const std::string& code : codes)
    {
        setenv("QELLANG", code.c_str(), 1);
        CStringMgr manager;
        manager.LoadLangResources(directory);
        EXPECT_EQ(identifiers.size(), manager.size()) << code;
        // Until translations exist every language holds the US texts.
        for (UiTextId id : identifiers)
            EXPECT_EQ(us.at(id), manager.LoadString(id)) << code << " " << id;
        // The tray does not start without its tooltip.
        EXPECT_FALSE(manager.LoadString(1).empty()) << code;
    }
    unsetenv("QELLANG");
}
