// Captions with their mnemonic per language, from descriptions in the store and the panel's texts.
#include "DescriptionFixture.h"
#include "QelLabeledCtrl.h"
#include "ScopedEnv.h"

namespace
{
class QelLabeledCtrlTest : public DescriptionTest
{
protected:
    // The caption of a description with a literal caption or a text id, and a key list.
    wxString Caption(const std::string& caption, uint32_t captionId, const std::string& keys, uint32_t flags = 0)
    {
        std::string lines = TextLine(Sub("L"), "_Caption", caption) + TextLine(Sub("L"), "ShortcutKeyList", keys) +
                            DwordLine(Sub("L"), "CaptionID", captionId) + DwordLine(Sub("L"), "ConfigFlags", flags);
        Describe(lines);
        CQelLabeledCtrl label(Key("L").get());
        return label.GetCaption();
    }
};

TEST_F(QelLabeledCtrlTest, MnemonicByLanguageIndexOrAlphabet)
{
    struct SCase
    {
        const char* language;
        const char* caption;
        uint32_t captionId;
        const char* keys;
        const char* expected;
    };
    const SCase cases[] = {
        {"US", "Tap to Click", 0, "T;GR=K", "&Tap to Click"},
        // The key is upper case; only the upper-case copy of the caption has it.
        {"GR", "Tap to Click", 0, "T;GR=K", "Tap to Clic&k"},
        {"US", "Enable", 0, "2", "En&able"},
        {"US", "Enable", 0, "9", "Enable"},
        {"US", "Enable", 0, "6", "Enable"},
        {"US", "Enable tapping", 0, "5R_E_S", "Enable tapping(&F)"},
        {"US", "Enable tapping", 0, "26R_E_S", "Enable tapping"},
        // Text 126 reads "&Buttons": its own mnemonic goes first.
        {"US", "", 126, "U", "B&uttons"},
        // The language code is found anywhere in an entry.
        {"US", "Yes or no", 0, "N;RUS=Y", "&Yes or no"},
        // An entry of the language without a key ends the search with the default key.
        {"JP", "Tap to Click", 0, "C;JP=;JP=T", "Tap to &Click"},
        {"US", "", 0, "T", ""},
        {"US", "Lower key", 0, "k", "Lower &key"},
        {"US", "No key here", 0, "Q", "No key here(&Q)"},
        {"US", "Key with spaces", 0, "  w  ", "Key &with spaces"},
        {"US", "Untouched", 0, "", "Untouched"},
        // An index counted before the old mnemonic goes may lie beyond the shortened caption.
        {"US", "(&A)b", 0, "4", "b&"},
    };
    for (const SCase& c : cases)
    {
        CScopedEnv language("QELLANG", c.language);
        EXPECT_EQ(wxString::FromUTF8(c.expected), Caption(c.caption, c.captionId, c.keys))
            << c.language << " " << c.caption << " " << c.keys;
    }
}

TEST_F(QelLabeledCtrlTest, NoMnemonicFlagDropsTheTextsOwnMarker)
{
    CScopedEnv language("QELLANG", "US");
    EXPECT_EQ("Buttons", Caption("", 126, "", 0x80));
    EXPECT_EQ("&Buttons", Caption("", 126, "", 0));
    EXPECT_EQ("Butto&ns", Caption("", 126, "N", 0x80));
}

TEST_F(QelLabeledCtrlTest, MessageTextByIdentifierAlone)
{
    CQelLabeledCtrl label(1202u);
    EXPECT_EQ("Warning", label.GetCaption());
    EXPECT_TRUE(label.m_strShortcutKeyList.empty());
}

TEST_F(QelLabeledCtrlTest, MissingDescriptionGivesAnEmptyCaption)
{
    Describe("");
    CQelLabeledCtrl label(Key("Nothing").get());
    EXPECT_EQ(0u, label.m_dwCaptionID);
    EXPECT_EQ("", label.GetCaption());
}
}  // namespace
