#include "QelControlTest.h"

#include <climits>

TEST(ParseNumberTest, ReadsAWholeNumberInAnyBaseOf32BitsAndLeavesTheValueAloneOtherwise)
{
    struct SCase
    {
        const char* word;
        int status;
        int value;
    };
    const SCase cases[] = {
        {"0x20", 0, 32},           {"012", 0, 10},          {" -5", 0, -5},          {"+7", 0, 7},
        {"0xFFFFFFFF", 0, -1},     {"4294967295", 0, -1},   {"-2147483648", 0, INT_MIN},
        // Anything after the number, a number that needs more than 32 bits, or no number at all.
        {"12abc", 2, 777},         {"5x", 2, 777},          {"30.9", 2, 777},        {"7 ", 2, 777},
        {"4294967296", 2, 777},    {"-2147483649", 2, 777}, {"99999999999999999999", 2, 777},
        {"abc", 2, 777},           {"", 2, 777},            {"-", 2, 777},           {"0x", 2, 777},
    };
    for (const SCase& c : cases)
    {
        int value = 777;
        EXPECT_EQ(c.status, ParseNumber(c.word, &value)) << c.word;
        EXPECT_EQ(c.value, value) << c.word;
    }
}

TEST(OptionHelpTest, NameFieldWrappingAndRange)
{
    const std::string words60 = std::string(30, 'b') + " " + std::string(29, 'c');  // 60 characters
    const std::string words61 = words60 + "d";
    EXPECT_EQ("touch               " + words60 + "\n", CTPOption("touch", words60, OptValue).GetHelp());
    EXPECT_EQ("touch               " + std::string(30, 'b') + "\n" + std::string(20, ' ') + std::string(29, 'c') +
                  "d\n",
              CTPOption("touch", words61, OptValue).GetHelp());
    // A name longer than the field is written whole.
    EXPECT_EQ("averyveryverylongname21x\n", CTPOption("averyveryverylongname21", "x", OptNone).GetHelp());
    EXPECT_EQ("speed               [value] Speed: Range (-3, 1024)\n",
              CTPOption("speed", "[value] Speed", OptValue, 1, 0, -3, 1024).GetHelp());
    EXPECT_EQ("all                 Every number\n", CTPOption("all", "Every number", OptValue, 1, 0, 0, -1).GetHelp());

    // Without a blank to break at the text is cut hard at 60, each continuation after 20 blanks.
    const std::string solid(130, 'x');
    EXPECT_EQ("long" + std::string(16, ' ') + std::string(60, 'x') + "\n" + std::string(20, ' ') +
                  std::string(60, 'x') + "\n" + std::string(20, ' ') + std::string(10, 'x') + "\n",
              CTPOption("long", solid, OptNone).GetHelp());
    // Once wrapped at a blank, a continuation without another one is cut hard too.
    const std::string tail = "a " + std::string(100, 'y');
    EXPECT_EQ("t" + std::string(19, ' ') + "a\n" + std::string(20, ' ') + std::string(59, 'y') + "\n" + std::string(20, ' ') +
                  std::string(41, 'y') + "\n",
              CTPOption("t", tail, OptNone).GetHelp());
}

TEST_F(QelControlTest, ValueOptionsParseCheckTheRangeAndWrite)
{
    Select();
    CTPOption ranged("touch", "Touch", OptValue, kDisableProperty, 0, 1, 100);
    CTPOption open("value", "Any", OptValue, kDisableProperty);
    struct SCase
    {
        CTPOption* option;
        const char* word;
        int status;
        uint32_t stored;
        std::string why;
    };
    const SCase cases[] = {
        {&ranged, "0x20", 0, 32, ""},
        {&ranged, "012", 0, 10, ""},
        {&ranged, "100", 0, 100, ""},
        {&ranged, "12abc", 2, 5, "touch: \"12abc\" is not a whole number from 1 to 100; see \"qelcontrol help\""},
        {&ranged, "abc", 2, 5, "touch: \"abc\" is not a whole number from 1 to 100; see \"qelcontrol help\""},
        {&ranged, "101", 3, 5, "touch: 101 is outside the range 1 to 100; see \"qelcontrol help\""},
        {&ranged, "0", 3, 5, "touch: 0 is outside the range 1 to 100; see \"qelcontrol help\""},
        {&open, "-7", 0, static_cast<uint32_t>(-7), ""},
        {&open, "0x7FFFFFFF", 0, 0x7FFFFFFF, ""},
        {&open, "7\n", 2, 5, "value: \"7\\x0A\" is not a whole number; see \"qelcontrol help\""},
        {&open, "1", 4, 5, "value: \"2\" is a word too many (it takes one value or none); see \"qelcontrol help\""},
    };
    for (const SCase& c : cases)
    {
        m_Driver.SetValue(0, kDisableItem, 5);
        CTPFailure::Clear();
        std::vector<std::string> words = {c.word};
        if (c.status == 4)
            words.push_back("2");
        const SRun run = RunWords(*c.option, words);
        EXPECT_EQ(c.status, run.status) << c.word;
        EXPECT_EQ(c.stored, m_Driver.Value(0, kDisableItem)) << c.word;
        EXPECT_EQ("", run.output) << c.word;
        EXPECT_EQ(c.why, CTPFailure::Text()) << c.word;
    }

    // Without a word the value is printed as a signed number.
    m_Driver.SetValue(0, kDisableItem, static_cast<uint32_t>(-3));
    const SRun read = RunWords(open, {});
    EXPECT_EQ(0, read.status);
    EXPECT_EQ("-3\n", read.output);
}

TEST_F(QelControlTest, EachKindOnAFailedReadOrWrite)
{
    Select();
    m_Driver.SetValue(0, kDisableItem, 5);
    m_Driver.unreadable.insert(kDisableItem);
    CTPOption status("status", "", OptStatus, kDisableProperty, 1);
    CTPOption value("value", "", OptValue, kDisableProperty);
    CTPOption setBits("enable", "", OptSetBits, kDisableProperty, 2);
    CTPOption clearBits("disable", "", OptClearBits, kDisableProperty, 1);

    // A status or value that cannot be read is not shown: both fail, and say what could not be read.
    for (CTPOption* option : {&status, &value, &setBits, &clearBits})
    {
        CTPFailure::Clear();
        const SRun run = RunWords(*option, {});
        EXPECT_EQ(1, run.status) << option->GetName();
        EXPECT_EQ("", run.output) << option->GetName();
        EXPECT_EQ(0u, CTPFailure::Text().rfind(option->GetName() + ": cannot read it: the driver did not read it", 0))
            << CTPFailure::Text();
    }
    EXPECT_EQ(5u, m_Driver.Value(0, kDisableItem));

    // Readable again: the bits change, and the write happens even when nothing would change, so a
    // refused write shows.
    m_Driver.unreadable.clear();
    EXPECT_EQ(0, RunWords(setBits, {}).status);
    EXPECT_EQ(7u, m_Driver.Value(0, kDisableItem));
    EXPECT_EQ(0, RunWords(clearBits, {}).status);
    EXPECT_EQ(6u, m_Driver.Value(0, kDisableItem));
    EXPECT_EQ("disabled\n", RunWords(status, {}).output);
    m_Driver.rejectedSets.insert(kDisableItem);
    EXPECT_EQ(1, RunWords(setBits, {}).status);
    EXPECT_EQ(0u, CTPFailure::Text().rfind("enable: cannot change it: the driver did not take it", 0))
        << CTPFailure::Text();
    EXPECT_EQ(1, RunWords(value, {"4"}).status);
    m_Driver.rejectedSets.clear();
    EXPECT_EQ(0, RunWords(setBits, {}).status);
    m_Driver.SetValue(0, kDisableItem, 1);
    EXPECT_EQ("enabled\n", RunWords(status, {}).output);

    CTPOption fixed("now", "", OptFixedValue, kDisableProperty, 9);
    EXPECT_EQ(0, RunWords(fixed, {}).status);
    EXPECT_EQ(9u, m_Driver.Value(0, kDisableItem));
    // A word after an option that takes none: refused before anything is read or written.
    for (CTPOption* option : {&status, &setBits, &clearBits, &fixed})
    {
        m_Driver.SetValue(0, kDisableItem, 1);
        const SRun run = RunWords(*option, {"again"});
        EXPECT_EQ(4, run.status) << option->GetName();
        EXPECT_EQ("", run.output) << option->GetName();
        EXPECT_EQ(1u, m_Driver.Value(0, kDisableItem)) << option->GetName();
        EXPECT_EQ(option->GetName() + ": \"again\" is a word too many (it takes none); see \"qelcontrol help\"",
                  CTPFailure::Text());
    }
    CTPOption noCallback("cb", "", OptCallback);
    EXPECT_EQ(0, RunWords(noCallback, {}).status);
    CTPOption callback("cb", "", OptCallback, 0, 0, 0, -1, [](CTPOption*) { return 4; });
    EXPECT_EQ(4, RunWords(callback, {}).status);
}

TEST_F(QelControlTest, AFeatureMatchesItsOptionsByExactNameAndListsThemOnHelp)
{
    Select();
    CTPFeature tap("tap", "Tap", "Tap Settings", kDisableProperty, 0x4);
    const std::string listing = "help                Print Option Help\n"
                                "enable              Enable Tap\n"
                                "disable             Disable Tap\n"
                                "status              Get Status of Tap\n";
    EXPECT_EQ(listing, tap.ListOptions());
    EXPECT_EQ("tap                 Tap Settings\n", tap.GetHelp());
    for (const char* help : {"help", "HELP", "Help"})
    {
        const SRun run = RunWords(tap, {help});
        EXPECT_EQ(0, run.status) << help;
        EXPECT_EQ(listing, run.output) << help;
    }
    struct SRefused
    {
        std::vector<std::string> words;
        int status;
        std::string why;
    };
    const SRefused refused[] = {
        {{}, 5, "tap needs an option; see \"qelcontrol tap help\""},
        {{"Enable"},
         5,
         "\"Enable\" is not an option of tap (option names are in lower case: \"enable\"); see \"qelcontrol tap help\""},
        {{"bogus"}, 5, "\"bogus\" is not an option of tap; see \"qelcontrol tap help\""},
        {{"help", "enable"}, 4, "tap help: \"enable\" is a word too many; see \"qelcontrol tap help\""},
        {{"enable", "now", "please"},
         4,
         "tap enable: \"now\" is a word too many (it takes none); see \"qelcontrol tap help\""},
    };
    m_Driver.SetValue(0, kDisableItem, 0);
    for (const SRefused& r : refused)
    {
        CTPFailure::Clear();
        const SRun run = RunWords(tap, r.words);
        EXPECT_EQ(r.status, run.status) << r.why;
        EXPECT_EQ("", run.output) << r.why;
        EXPECT_EQ(r.why, CTPFailure::Text());
        EXPECT_EQ(0u, m_Driver.Value(0, kDisableItem)) << r.why;
    }
    EXPECT_EQ(0, RunWords(tap, {"enable"}).status);
    EXPECT_EQ(4u, m_Driver.Value(0, kDisableItem));
    EXPECT_EQ("enabled\n", RunWords(tap, {"status"}).output);

    // A nested feature gives one line in the listing and takes the words after its name.
    CTPFeature outer("scroll", "Scroll Settings");
    outer.AddOption(nullptr);
    outer.AddOption(new CTPFeature("vert", "Vertical", "Vertical Scroll Settings", kDisableProperty, 0x8));
    EXPECT_EQ("vert                Vertical Scroll Settings\n", outer.ListOptions());
    EXPECT_EQ(0, RunWords(outer, {"vert", "enable"}).status);
    EXPECT_EQ(0xCu, m_Driver.Value(0, kDisableItem));
    EXPECT_EQ(5, RunWords(outer, {"vert"}).status);
    EXPECT_EQ("scroll vert needs an option; see \"qelcontrol scroll vert help\"", CTPFailure::Text());
    EXPECT_EQ(4, RunWords(outer, {"vert", "disable", "x"}).status);
    EXPECT_EQ("scroll vert disable: \"x\" is a word too many (it takes none); see \"qelcontrol scroll vert help\"",
              CTPFailure::Text());
    EXPECT_EQ(0xCu, m_Driver.Value(0, kDisableItem));
}

TEST(ArgListTest, AppendSetArgsAndTheCursor)
{
    CTPArgList* args = CTPArgList::Instance();
    const char* words[] = {"scroll", "vert"};
    args->Append(0, words);
    EXPECT_FALSE(args->HasMore());
    args->Append(2, words);
    EXPECT_EQ(2, args->Remaining());
    EXPECT_EQ("scroll", args->Current());
    args->Next();
    EXPECT_EQ("vert", args->Current());
    args->Append(1, words);
    EXPECT_EQ(3, args->Remaining());
    EXPECT_EQ("scroll", args->Current());
    EXPECT_EQ("vert", args->Ahead(1));
    EXPECT_EQ("", args->Ahead(3));
    args->EnterFeature("scroll");
    args->EnterFeature("vert");
    EXPECT_EQ("scroll vert", args->FeaturePath());
    args->SetArgs({"a"});
    EXPECT_EQ("", args->FeaturePath());
    EXPECT_EQ(1, args->Remaining());
    args->Next();
    EXPECT_FALSE(args->HasMore());
    EXPECT_EQ(0, args->Remaining());
    CTPArgList::Release();
    EXPECT_EQ(nullptr, CTPArgList::s_pInstance);
}
