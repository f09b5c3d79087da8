#include "Api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// An item as a typical owner serves it: fixed attribute flags, an optional value that is range
// checked in validation, required by a set, consumed again by get and set.
struct SItem
{
    uint32_t flags;
    bool takesValue;
    uint32_t limit; // a value at or above it is out of range
    uint32_t value;
    uint32_t defaultValue;
    uint32_t setStatus;
};

// Serves a table of items and records every call it gets, in order.
class CRecordingInterface : public CAPIInterface
{
public:
    CRecordingInterface()
    {
        items[0x10] = {3, true, 100, 7, 70, API_SUCCESS};
        items[0x20] = {3, true, 100, 8, 80, API_SUCCESS};
        items[0x30] = {1, false, 0, 9, 90, API_SUCCESS};
        items[0x40] = {2, true, 100, 0, 0, API_SUCCESS};
        items[0x60] = {3, true, 100, 6, 60, API_E_FAILED};
    }

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        Record("V", item);
        if (hook)
        {
            flags = hookFlags;
            return hook(api, item, 'V');
        }
        auto found = items.find(item);
        if (found == items.end())
            return API_E_NOT_SUPPORTED;
        flags = found->second.flags;
        if (found->second.takesValue)
        {
            uint32_t value;
            if (api->GetULong(&value))
            {
                if (value >= found->second.limit)
                    flags |= API_ATTRIBUTE_OUT_OF_RANGE;
            }
            else if (requestCode == API_REQUEST_SET)
                return API_E_MISSING_VALUE;
        }
        return api->PutValidate(flags, 4);
    }
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override
    {
        Record("G", item, ":" + std::to_string(state));
        if (hook)
            return hook(api, item, 'G');
        SItem& entry = items.at(item);
        uint32_t value;
        if (entry.takesValue)
            api->GetULong(&value);
        return api->PutULong(state == eDefaultState ? entry.defaultValue : entry.value);
    }
    uint32_t APISetItem(CAPI* api, uint32_t item) override
    {
        Record("S", item);
        if (hook)
            return hook(api, item, 'S');
        SItem& entry = items.at(item);
        uint32_t value;
        if (entry.takesValue)
        {
            if (!api->GetULong(&value))
                return API_E_MISSING_VALUE;
            if (entry.setStatus == API_SUCCESS)
                entry.value = value;
        }
        return entry.setStatus;
    }
    uint32_t APIStart(CAPI*) override { return Op("Start", API_E_FAILED); }
    uint32_t APIEnd(CAPI*) override { return Op("End", API_E_FAILED); }
    uint32_t APISaveState() override { return Op("Save", operationStatus); }
    uint32_t APILoadState(_EDefaultState state) override { return Op("Load:" + std::to_string(state), operationStatus); }
    uint32_t APIRedetect(CAPI*) override { return Op("Redetect", operationStatus); }
    uint32_t APIReconfigure(CAPI*) override { return Op("Reconfigure", operationStatus); }
    uint32_t APIDumpLogs() override { return Op("DumpLogs", operationStatus); }
    uint32_t APILoadDebugMasks(CAPI*) override { return Op("DebugMasks", operationStatus); }
    uint32_t APIUpdateClientParameters(CAPI*) override { return Op("UpdateClient", operationStatus); }

    std::string Calls() const
    {
        std::string text;
        for (const std::string& call : calls)
            text += (text.empty() ? "" : " ") + call;
        return text;
    }

    std::map<uint32_t, SItem> items;
    std::vector<std::string> calls;
    uint32_t operationStatus = API_E_OPERATION_FAILED;
    // When set, serves every item in place of the table (pass 'V', 'G' or 'S') with hookFlags.
    std::function<uint32_t(CAPI*, uint32_t, char)> hook;
    uint32_t hookFlags = 3;

private:
    void Record(const char* pass, uint32_t item, const std::string& suffix = "")
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%s%X", pass, item);
        calls.push_back(text + suffix);
    }
    uint32_t Op(const std::string& name, uint32_t status)
    {
        calls.push_back(name);
        return status;
    }
};

const uint32_t kGuard = 0xA5;
const int kGuardBytes = 8;

struct SResult
{
    uint32_t status;
    std::vector<uint8_t> output;
    bool guardIntact;
};

// Runs one request with the input words (or inputSize bytes of them) and an output buffer of
// outputSize bytes followed by guard bytes that must stay untouched.
SResult RunRequest(CAPIInterface& api, uint32_t code, const std::vector<uint32_t>& words, uint32_t outputSize, int inputSize = -1)
{
    std::vector<uint32_t> input(words);
    input.push_back(0xDEADBEEF); // past the end: never an item or a value
    std::vector<uint8_t> output(outputSize + kGuardBytes, kGuard);
    CAPI decoder(&api);
    uint32_t size = inputSize < 0 ? static_cast<uint32_t>(words.size() * 4) : static_cast<uint32_t>(inputSize);
    SResult result;
    result.status = decoder.ProcessApiRequest(1, code, input.data(), size, output.data(), outputSize);
    result.guardIntact = true;
    for (int i = 0; i < kGuardBytes; ++i)
        result.guardIntact = result.guardIntact && output[outputSize + i] == kGuard;
    output.resize(outputSize);
    result.output = output;
    return result;
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), bytes.data(), count * 4);
    return words;
}

uint32_t Attribute(uint32_t flags) { return flags | (4u << 16); }

struct SRequestCase
{
    const char* name;
    uint32_t code;
    std::vector<uint32_t> input;
    uint32_t outputSize;
    uint32_t status;
    const char* calls;
    std::vector<uint32_t> output; // checked from the buffer's start when not empty
    std::map<uint32_t, uint32_t> valuesAfter;
    int inputSize = -1;
};

const uint32_t GET = API_REQUEST_GET, SET = API_REQUEST_SET, ATTR = API_REQUEST_ATTRIBUTES, DEFAULTS = API_REQUEST_GET_DEFAULTS;

std::vector<SRequestCase> RequestCases()
{
    return {
        {"NoZeroWordMakesEveryWordAnItem", GET, {0x10, 0x30}, 8, API_SUCCESS, "Start V10 V30 G10:0 G30:0 End", {7, 9}, {}},
        {"SetWithoutZeroWordMissesItsValue", SET, {0x10, 0x20}, 0, API_E_MISSING_VALUE, "Start V10 End", {}, {{0x10, 7}}},
        {"LeftOverValuesFailBeforeAnyGet", GET, {0x30, 0, 5}, 4, API_E_BAD_INPUT, "Start V30 End", {Attribute(1)}, {}},
        {"SecondItemReadOnlyLeavesFirstUnset", SET, {0x10, 0x30, 0, 5}, 0, API_E_NOT_WRITABLE, "Start V10 V30 End", {}, {{0x10, 7}}},
        {"AttributeQueryReportsOutOfRange", ATTR, {0x10, 0x20, 0, 100, 1}, 8, API_SUCCESS, "Start V10 V20 End",
         {Attribute(0x8003), Attribute(3)}, {}},
        {"OutOfRangeFailsSetBeforeAnythingIsSet", SET, {0x20, 0x10, 0, 1, 100}, 0, API_E_OUT_OF_RANGE, "Start V20 V10 End", {},
         {{0x10, 7}, {0x20, 8}}},
        {"LastFailingItemDecidesOutOfRange", SET, {0x30, 0x10, 0, 100}, 0, API_E_OUT_OF_RANGE, "Start V30 V10 End", {}, {}},
        {"LastFailingItemDecidesReadOnly", SET, {0x10, 0x30, 0, 100}, 0, API_E_NOT_WRITABLE, "Start V10 V30 End", {}, {}},
        {"WriteOnlyItemFailsGet", GET, {0x40, 0x10, 0, 1, 2}, 8, API_E_NOT_READABLE, "Start V40 V10 End", {}, {}},
        {"OutOfRangeFailsGet", GET, {0x10, 0, 200}, 4, API_E_OUT_OF_RANGE, "Start V10 End", {}, {}},
        {"InputSizeNotWholeWords", GET, {0x10, 0x20}, 8, API_E_BAD_INPUT, "Start End", {}, {}, 6},
        {"EmptyInputSucceedsWithoutItems", SET, {0x10}, 0, API_SUCCESS, "Start End", {}, {}, 0},
        {"AttributeQueryWithoutOutput", ATTR, {0x10}, 0, API_E_NO_OUTPUT, "Start End", {}, {}},
        {"GetWithoutOutput", GET, {0x10}, 0, API_E_NO_OUTPUT, "Start End", {}, {}},
        {"GetDefaultsWithoutOutput", DEFAULTS, {0x10}, 0, API_E_NO_OUTPUT, "Start End", {}, {}},
        {"NoOutputIsCheckedBeforeInput", GET, {0x10}, 0, API_E_NO_OUTPUT, "Start End", {}, {}, 2},
        {"SetWithoutOutputSkipsGetPass", SET, {0x10, 0, 11}, 0, API_SUCCESS, "Start V10 S10 End", {}, {{0x10, 11}}},
        {"AttributeQueryOutputTooShort", ATTR, {0x10, 0x20, 0x30}, 8, API_E_OUTPUT_FULL, "Start V10 V20 V30 End",
         {Attribute(3), Attribute(3)}, {}},
        {"GetValuesOverflowOutput", GET, {0x10, 0x20, 0x30}, 8, API_E_OUTPUT_FULL, "Start V10 V20 V30 G10:0 G20:0 G30:0 End", {7, 8}, {}},
        {"PartialWordIsNotWritten", GET, {0x10, 0x20}, 6, API_E_OUTPUT_FULL, "Start V10 V20 End", {Attribute(3)}, {}},
        {"SetWithOutputReturnsValuesBeforeSet", SET, {0x10, 0x20, 0, 11, 12}, 8, API_SUCCESS,
         "Start V10 V20 G10:0 G20:0 S10 S20 End", {7, 8}, {{0x10, 11}, {0x20, 12}}},
        {"GetDefaultsPassesStateOne", DEFAULTS, {0x10, 0x30}, 8, API_SUCCESS, "Start V10 V30 G10:1 G30:1 End", {70, 90}, {}},
        {"SetPassFailureLeavesEarlierItemsSet", SET, {0x10, 0x60, 0x20, 0, 1, 2, 3}, 0, API_E_FAILED, "Start V10 V60 V20 S10 S60 End",
         {}, {{0x10, 1}, {0x20, 8}}},
        {"UnknownItemEndsValidation", GET, {0x10, 0x99, 0x20}, 12, API_E_NOT_SUPPORTED, "Start V10 V99 End", {}, {}},
    };
}

void PrintTo(const SRequestCase& c, std::ostream* out) { *out << c.name; }

class RequestTest : public ::testing::TestWithParam<SRequestCase>
{
};

TEST_P(RequestTest, StatusCallsAndOutput)
{
    const SRequestCase& c = GetParam();
    CRecordingInterface api;
    SResult result = RunRequest(api, c.code, c.input, c.outputSize, c.inputSize);
    EXPECT_EQ(c.status, result.status) << std::hex << result.status;
    EXPECT_EQ(c.calls, api.Calls());
    EXPECT_TRUE(result.guardIntact);
    if (!c.output.empty())
    {
        EXPECT_EQ(c.output, Words(result.output, c.output.size()));
    }
    for (const auto& value : c.valuesAfter)
        EXPECT_EQ(value.second, api.items[value.first].value) << std::hex << value.first;
}

INSTANTIATE_TEST_SUITE_P(Api, RequestTest, ::testing::ValuesIn(RequestCases()),
                         [](const ::testing::TestParamInfo<SRequestCase>& info) { return std::string(info.param.name); });

TEST(ApiRequestCodes, RequestsWithoutItemsReturnTheOperationsStatus)
{
    struct
    {
        uint32_t code;
        const char* operation;
    } cases[] = {
        {API_REQUEST_SAVE_STATE, "Save"},
        {API_REQUEST_LOAD_STATE, "Load:0"},
        {API_REQUEST_RELOAD_STATE, "Load:0"},
        {API_REQUEST_LOAD_DEFAULT_STATE, "Load:1"},
        {API_REQUEST_REDETECT, "Redetect"},
        {API_REQUEST_RECONFIGURE, "Reconfigure"},
        {API_REQUEST_LOAD_DEBUG_MASKS, "DebugMasks"},
        {API_REQUEST_DUMP_LOGS, "DumpLogs"},
        {API_REQUEST_UPDATE_CLIENT_PARAMETERS, "UpdateClient"},
    };
    for (const auto& c : cases)
    {
        CRecordingInterface api;
        // APIEnd answers 0xE0040001: the request must return the operation's status instead.
        EXPECT_EQ(API_E_OPERATION_FAILED, RunRequest(api, c.code, {0x10, 0, 1}, 4).status) << std::hex << c.code;
        EXPECT_EQ(std::string("Start ") + c.operation + " End", api.Calls()) << std::hex << c.code;
    }
}

TEST(ApiRequestCodes, UnknownCodeCallsNoItemAndNoEnd)
{
    for (uint32_t code : {0u, 0x80002004u, 0x8000A00Cu, 0x12345678u})
    {
        CRecordingInterface api;
        EXPECT_EQ(API_E_UNKNOWN_REQUEST, RunRequest(api, code, {0x10, 0, 1}, 4).status);
        EXPECT_EQ("Start", api.Calls());
    }
}

TEST(ApiRequestCodes, MissingInputBufferIsBadInput)
{
    CRecordingInterface api;
    CAPI decoder(&api);
    uint8_t output[4];
    EXPECT_EQ(API_E_BAD_INPUT, decoder.ProcessApiRequest(1, GET, nullptr, 4, output, sizeof(output)));
    EXPECT_EQ("Start End", api.Calls());
}

TEST(ApiRequestCodes, MissingOutputBufferCountsAsNone)
{
    CRecordingInterface api;
    CAPI decoder(&api);
    uint32_t input[] = {0x10};
    EXPECT_EQ(API_E_NO_OUTPUT, decoder.ProcessApiRequest(1, GET, input, sizeof(input), nullptr, 16));
}

TEST(ApiRequestCodes, DecoderCarriesConnectionRequestAndCurrentItem)
{
    CRecordingInterface api;
    std::vector<std::string> seen;
    api.hook = [&](CAPI* decoder, uint32_t item, char pass) {
        seen.push_back(std::string(1, pass) + std::to_string(decoder->GetConnection()) + ":" + std::to_string(decoder->GetCurrentItem()) +
                       ":" + std::to_string(decoder->GetRequestCode() == SET));
        return item == 0x10 && pass == 'V' ? decoder->PutValidate(3, 4) : API_SUCCESS;
    };
    CAPI decoder(&api);
    EXPECT_EQ(-1, decoder.GetSelectedDevice());
    uint32_t input[] = {0x10};
    EXPECT_EQ(API_SUCCESS, decoder.ProcessApiRequest(7, SET, input, sizeof(input), nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"V7:16:1", "S7:16:1"}), seen);
}

// The accessors, driven from inside an item operation the way the owners use them.
class AccessorTest : public ::testing::Test
{
protected:
    SResult RunHooked(uint32_t code, const std::vector<uint32_t>& words, uint32_t outputSize,
                      std::function<uint32_t(CAPI*, char)> body)
    {
        api.hook = [body](CAPI* decoder, uint32_t, char pass) {
            if (pass == 'V')
                return decoder->PutValidate(3, 4);
            return body(decoder, pass);
        };
        return RunRequest(api, code, words, outputSize);
    }

    CRecordingInterface api;
};

TEST_F(AccessorTest, GetBytesRoundsUpToWholeWords)
{
    std::vector<uint32_t> seen;
    // A 5-byte block occupies two words: the next value is the third.
    api.hook = [&](CAPI* decoder, uint32_t, char pass) {
        const uint8_t* block = static_cast<const uint8_t*>(decoder->GetBytes(5));
        uint32_t first = 0, next = 0;
        if (block)
            std::memcpy(&first, block, 4);
        int got = decoder->GetULong(&next);
        seen.insert(seen.end(), {first, next, static_cast<uint32_t>(got)});
        return pass == 'V' ? decoder->PutValidate(3, 4) : API_SUCCESS;
    };
    SResult result = RunRequest(api, SET, {0x70, 0, 0x11, 0x22, 0x33}, 0);
    EXPECT_EQ(API_SUCCESS, result.status);
    EXPECT_EQ((std::vector<uint32_t>{0x11, 0x33, 1, 0x11, 0x33, 1}), seen);
}

TEST_F(AccessorTest, GetBytesThatDoesNotFitEmptiesTheReadPosition)
{
    std::vector<int> seen;
    api.hook = [&](CAPI* decoder, uint32_t, char pass) {
        seen.push_back(decoder->GetBytes(12) != nullptr);
        uint32_t value = 0xFFFF;
        seen.push_back(decoder->GetULong(&value));
        seen.push_back(value == 0xFFFF);
        return pass == 'V' ? decoder->PutValidate(3, 4) : API_SUCCESS;
    };
    // Two value words are left unread, yet nothing counts as left over: the position was emptied.
    EXPECT_EQ(API_SUCCESS, RunRequest(api, SET, {0x70, 0, 1, 2}, 0).status);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 0, 0, 1}), seen);
}

TEST_F(AccessorTest, GetBytesWithoutValuesReturnsNone)
{
    bool none = false;
    api.hook = [&](CAPI* decoder, uint32_t, char) {
        none = decoder->GetBytes(4) == nullptr;
        return decoder->PutValidate(1, 4);
    };
    RunRequest(api, GET, {0x70}, 4);
    EXPECT_TRUE(none);
}

TEST_F(AccessorTest, PutBytesReservesExactlyWithoutPadding)
{
    std::vector<uint32_t> statuses;
    SResult result = RunHooked(GET, {0x70}, 12, [&](CAPI* decoder, char) {
        void* block = decoder->PutBytes(3);
        if (block)
            std::memcpy(block, "abc", 3);
        statuses.push_back(decoder->PutULong(0x44434241));
        statuses.push_back(decoder->PutBytes(6) == nullptr); // 5 bytes left
        statuses.push_back(decoder->PutULong(1));            // and the position is gone
        return API_SUCCESS;
    });
    EXPECT_EQ(API_SUCCESS, result.status);
    EXPECT_TRUE(result.guardIntact);
    EXPECT_EQ((std::vector<uint32_t>{API_SUCCESS, 1, API_E_OUTPUT_FULL}), statuses);
    EXPECT_EQ(0, std::memcmp(result.output.data(), "abcABCD", 7));
}

TEST_F(AccessorTest, PutBytesFillingTheOutputLeavesNoRoom)
{
    std::vector<uint32_t> statuses;
    SResult result = RunHooked(GET, {0x70}, 8, [&](CAPI* decoder, char) {
        statuses.push_back(decoder->PutBytes(8) != nullptr);
        statuses.push_back(decoder->PutULong(1));
        return API_SUCCESS;
    });
    EXPECT_EQ((std::vector<uint32_t>{1, API_E_OUTPUT_FULL}), statuses);
    EXPECT_TRUE(result.guardIntact);
}

TEST_F(AccessorTest, PutStringTable)
{
    struct
    {
        const char* text;
        uint32_t outputSize;
        uint32_t status;
        const char* bytes; // the output's bytes, terminators included
        size_t length;
    } cases[] = {
        {"abc", 4, API_SUCCESS, "abc\0", 4},
        {"abcd", 4, API_E_OUTPUT_FULL, "abc\0", 4}, // the terminator takes the last byte
        {"abcdefgh", 4, API_E_OUTPUT_FULL, "abc\0", 4},
        {"", 4, API_SUCCESS, "\0", 1},
    };
    for (const auto& c : cases)
    {
        SResult result = RunHooked(GET, {0x70}, c.outputSize, [&](CAPI* decoder, char) { return decoder->PutString(c.text); });
        EXPECT_EQ(c.status, result.status) << c.text;
        EXPECT_EQ(0, std::memcmp(result.output.data(), c.bytes, c.length)) << c.text;
        EXPECT_TRUE(result.guardIntact);
    }
}

TEST_F(AccessorTest, ValueAfterStringOverwritesItsTerminator)
{
    SResult result = RunHooked(GET, {0x70}, 8, [&](CAPI* decoder, char) {
        uint32_t status = decoder->PutString("ab");
        return status == API_SUCCESS ? decoder->PutULong(0x44434241) : status;
    });
    EXPECT_EQ(API_SUCCESS, result.status);
    EXPECT_EQ(0, std::memcmp(result.output.data(), "abABCD", 6));
}

TEST_F(AccessorTest, PutValidateWritesOnlyForAttributeQueryOrWithOutput)
{
    // A set whose get pass writes nothing: the output keeps the validation pass's attribute word.
    SResult withOutput = RunHooked(SET, {0x70}, 4, [](CAPI*, char) { return API_SUCCESS; });
    EXPECT_EQ(API_SUCCESS, withOutput.status);
    EXPECT_EQ(std::vector<uint32_t>{Attribute(3)}, Words(withOutput.output, 1));

    // Without an output position a get's validation writes nothing and succeeds.
    std::vector<uint32_t> statuses;
    api.hook = [&](CAPI* decoder, uint32_t, char pass) {
        if (pass != 'V')
            return API_SUCCESS;
        statuses.push_back(decoder->PutValidate(1, 4));
        return statuses.back();
    };
    EXPECT_EQ(API_SUCCESS, RunRequest(api, GET, {0x70, 0x70}, 4).status);
    EXPECT_EQ((std::vector<uint32_t>{API_SUCCESS, API_SUCCESS}), statuses);

    // The attribute query writes even then, and finds the output full.
    statuses.clear();
    EXPECT_EQ(API_E_OUTPUT_FULL, RunRequest(api, ATTR, {0x70, 0x70}, 4).status);
    EXPECT_EQ((std::vector<uint32_t>{API_SUCCESS, API_E_OUTPUT_FULL}), statuses);
}
}
