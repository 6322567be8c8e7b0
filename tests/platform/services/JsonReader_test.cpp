// The JSON reader: one value per document, member order and duplicates, and every conversion.
#include "platform/json/JsonReader.h"

#include "device/sample-service/AccountGenerator.h"
#include "platform/base/PlatformError.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Platform::ErrorKind;
using Platform::PlatformError;
using Platform::Json::Document;

// Reads a fixture whole, in binary so no bytes change. A missing file is reported by name through
// EXPECT_TRUE but the function still returns, with empty text, so the caller goes on to parse ""
// and fails a second way.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(POOL_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs f, which must fail as an unreadable document; returns the message.
template <typename F>
std::string UnreadableMessage(F&& f)
{
    // Only PlatformError is caught, and its kind must be DocumentUnreadable. Any other exception
    // escapes and fails the test.
    try {
        f();
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::DocumentUnreadable) << e.what();
        return e.what();
    }
    // If f returns normally, the empty string returned here makes any caller's find(...) give
    // npos, so the caller's EXPECT_NE fails as well.
    ADD_FAILURE() << "no failure";
    return {};
}

// The signed 64-bit limits. The table checks each limit and the value one past it, for numbers,
// exponents and texts.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// One row of the conversion table. Each optional holds the expected result of that conversion.
// nullopt means the conversion must throw DocumentUnreadable with a message naming member "v".
struct Conversion {
    const char* json;
    std::optional<double> toDouble;  // nullopt: the conversion fails
    std::optional<bool> toBoolean;
    std::optional<std::int64_t> toInt64;
};

// One row per cell family of the conversion table, with the counter's limits and one past them.
const Conversion kConversions[] = {
    // whole numbers
    {"0", 0.0, false, 0},
    {"250", 250.0, true, 250},
    {"-7", -7.0, true, -7},
    {"9223372036854775807", 9223372036854775807.0, true, kMax},
    {"-9223372036854775808", -9223372036854775808.0, true, kMin},
    {"9223372036854775808", 9223372036854775808.0, true, std::nullopt},
    {"18446744073709551615", 18446744073709551615.0, true, std::nullopt},
    // fractions: halfway rounds away from zero
    {"2.5", 2.5, true, 3},
    {"-2.5", -2.5, true, -3},
    {"1.4999", 1.4999, true, 1},
    {"0.49999999999999994", 0.49999999999999994, true, 0},
    {"0.1", 0.1, true, 0},
    {"0.0", 0.0, false, 0},
    {"-0.0", -0.0, false, 0},
    // exponents
    {"1e2", 100.0, true, 100},
    {"2.5E-1", 0.25, true, 0},
    {"1e300", 1e300, true, std::nullopt},
    {"9.2233720368547748e18", 9223372036854774784.0, true, 9223372036854774784},  // largest double below 2^63
    {"9.2233720368547758e18", 9223372036854775808.0, true, std::nullopt},          // 2^63
    {"-9.2233720368547758e18", -9223372036854775808.0, true, kMin},                // -2^63
    {"-9.223372036854777e18", -9223372036854777856.0, true, std::nullopt},         // next below -2^63
    // true, false, null
    {"true", 1.0, true, 1},
    {"false", 0.0, false, 0},
    {"null", 0.0, false, 0},
    // texts
    {R"("12.5")", 12.5, std::nullopt, std::nullopt},
    {R"("42")", 42.0, std::nullopt, 42},
    {R"("-7")", -7.0, std::nullopt, -7},
    {R"("1e3")", 1000.0, std::nullopt, std::nullopt},
    {R"("9223372036854775807")", 9223372036854775807.0, std::nullopt, kMax},
    {R"("-9223372036854775808")", -9223372036854775808.0, std::nullopt, kMin},
    {R"("9223372036854775808")", 9223372036854775808.0, std::nullopt, std::nullopt},
    {R"("-9223372036854775809")", -9223372036854775809.0, std::nullopt, std::nullopt},
    {R"("true")", std::nullopt, true, std::nullopt},
    {R"("TRUE")", std::nullopt, true, std::nullopt},
    {R"("False")", std::nullopt, false, std::nullopt},
    {R"("yes")", std::nullopt, std::nullopt, std::nullopt},
    {R"("truex")", std::nullopt, std::nullopt, std::nullopt},
    {R"("")", std::nullopt, std::nullopt, std::nullopt},
    {R"(" 5")", std::nullopt, std::nullopt, std::nullopt},
    {R"("+5")", std::nullopt, std::nullopt, std::nullopt},
    {R"("5 ")", std::nullopt, std::nullopt, std::nullopt},
    {R"("1,5")", std::nullopt, std::nullopt, std::nullopt},
    {R"("0x10")", std::nullopt, std::nullopt, std::nullopt},
    {R"("nan")", std::nullopt, std::nullopt, std::nullopt},
    {R"("inf")", std::nullopt, std::nullopt, std::nullopt},
    {R"("1e400")", std::nullopt, std::nullopt, std::nullopt},
    // objects and arrays
    {"{}", std::nullopt, std::nullopt, std::nullopt},
    {R"({"v": 1})", std::nullopt, std::nullopt, std::nullopt},
    {"[]", std::nullopt, std::nullopt, std::nullopt},
    {"[1]", std::nullopt, std::nullopt, std::nullopt},
};

// Each row's text is wrapped as member "v", so "2.5" is parsed as {"v": 2.5}. This is why every
// failure message is checked for member "v".
TEST(JsonConversions, EveryCellOfTheTable)
{
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.json);
        Document doc = Document::Parse(std::string(R"({"v": )") + c.json + "}");
        auto v = doc.Root().AsObject().Member("v");

        if (c.toDouble) {
            double d = v.ToDouble();
            EXPECT_EQ(d, *c.toDouble);
            EXPECT_EQ(std::signbit(d), std::signbit(*c.toDouble));
        } else {
            EXPECT_NE(UnreadableMessage([&] { v.ToDouble(); }).find("member \"v\""), std::string::npos);
        }
        if (c.toBoolean) {
            EXPECT_EQ(v.ToBoolean(), *c.toBoolean);
        } else {
            EXPECT_NE(UnreadableMessage([&] { v.ToBoolean(); }).find("member \"v\""), std::string::npos);
        }
        if (c.toInt64) {
            EXPECT_EQ(v.ToInt64(), *c.toInt64);
        } else {
            EXPECT_NE(UnreadableMessage([&] { v.ToInt64(); }).find("member \"v\""), std::string::npos);
        }
    }
}

TEST(JsonConversions, FailuresSayWhatIsWrong)
{
    // Each member fails a different way: a text that is not a number, a text that is not a truth
    // value, an array where a number is wanted, and a number past the int64 range.
    Document doc = Document::Parse(R"({"shares": "lots", "alive": "maybe", "rate": [1], "big": 1e30})");
    auto root = doc.Root().AsObject();
    EXPECT_EQ(UnreadableMessage([&] { root.Member("shares").ToInt64(); }),
              "member \"shares\": the text \"lots\" spells no whole number");
    EXPECT_EQ(UnreadableMessage([&] { root.Member("alive").ToBoolean(); }),
              "member \"alive\": the text \"maybe\" is neither true nor false");
    EXPECT_EQ(UnreadableMessage([&] { root.Member("rate").ToDouble(); }),
              "member \"rate\": expected a number, found an array");
    // The message prints the number in the form "1e+30", not as the document spelled it.
    EXPECT_EQ(UnreadableMessage([&] { root.Member("big").ToInt64(); }),
              "member \"big\": the number 1e+30 lies outside the range of a 64-bit counter");
}

TEST(JsonConversions, MessagesEscapeAndShortenDocumentText)
{
    std::string longText(200, 'x');
    // After the JSON escapes are decoded, the member name is the four bytes a, 0x01, quote, b. The
    // value is 200 x's.
    Document doc = Document::Parse("{\"a\\u0001\\\"b\": \"" + longText + "\"}");
    auto root = doc.Root().AsObject();
    std::string message = UnreadableMessage([&] { root.Member("a\x01\"b").ToInt64(); });
    // The control byte must not appear raw in the message. It is shown as \x01 and the quote as
    // \", and the 200-character text is cut so the whole message stays under 150 bytes.
    EXPECT_EQ(message.find('\x01'), std::string::npos) << message;
    EXPECT_NE(message.find("member \"a\\x01\\\"b\""), std::string::npos) << message;
    EXPECT_LT(message.size(), 150u) << message;
}

TEST(JsonDocument, AcceptsOneValueWithWhiteSpaceAround)
{
    // Space, tab, CR and LF are accepted around the value.
    EXPECT_TRUE(Document::Parse(" \t\r\n{}\n\t ").Root().IsObject());
    EXPECT_FALSE(Document::Parse("[1]").Root().IsObject());
    // The root need not be an object: a bare whole number is a whole document.
    EXPECT_EQ(Document::Parse("42").Root().ToInt64(), 42);
}

TEST(JsonDocument, RejectsAnythingButExactlyOneValue)
{
    // Each text is empty, holds more than one value, has something after the value, stops early,
    // breaks the grammar (trailing comma, single quotes, leading zero, NaN), or holds a number out
    // of range. Only the error kind is checked here, not the wording.
    const std::string texts[] = {
        "", "   ", "{} {}", "{}x", "{},", "{}}", "[1] 2", "1 2", "{", R"({"a": })", "nul", "tru",
        "\xef\xbb\xbf{}",                     // a byte-order mark is not white space
        std::string("{}\0", 3),               // nor is a NUL after the value
        "{}\f",                               // nor a form feed
        R"({"a": 1,})", "{'a': 1}", R"({"a": 01})", R"({"a": NaN})",
        R"({"a": -9223372036854775809})",     // beyond the reader's range of whole numbers
        R"({"a": 1e400})",                    // beyond the range of doubles
        Fixture("trailing-characters.json"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        UnreadableMessage([&] { Document::Parse(text); });
    }
}

TEST(JsonDocument, RejectsTextThatIsNotUtf8)
{
    // Bytes 0xff and 0xfe never occur in UTF-8. The failure must say so, even though they sit
    // inside a member name.
    std::string message = UnreadableMessage([] { Document::Parse("{\"rig-\xff\xfe\": {}}"); });
    EXPECT_NE(message.find("UTF-8"), std::string::npos) << message;
}

TEST(JsonDocument, TrailingCharactersAreNamedInTheMessage)
{
    std::string message = UnreadableMessage([] { Document::Parse("{} x"); });
    EXPECT_NE(message.find("characters follow the value"), std::string::npos) << message;
}

TEST(JsonDocument, ValuesStayValidWhenTheDocumentMoves)
{
    // The test requires that workers, taken from doc, still reads correctly after doc is moved
    // into moved. So values must not depend on the address of the Document object itself.
    Document doc = Document::Parse(Fixture("demo.json"));
    auto workers = doc.Root().AsObject().Member("workers").AsObject();
    Document moved = std::move(doc);
    EXPECT_EQ(workers.Member("gpu-box-3").AsObject().Member("shares").ToInt64(), 90412);
    EXPECT_EQ(moved.Root().AsObject().Member("hashrate").ToDouble(), 1487.25);
}

// Parsed in place, the text is the caller's again, as it was: the document holds nothing of it.
TEST(JsonDocument, ParsedInPlaceTheTextStaysWithTheCaller)
{
    const std::string demo = Fixture("demo.json");
    std::string text = demo;
    // ParseInPlace may use the string as scratch, but text must compare equal to the original
    // afterwards.
    Document doc = Document::ParseInPlace(text);
    EXPECT_EQ(text, demo);
    // Overwriting the caller's text before any lookup shows that names and values are read from
    // the document's own storage.
    std::fill(text.begin(), text.end(), '#');
    auto workers = doc.Root().AsObject().Member("workers").AsObject();
    EXPECT_EQ(workers.Names()[0], "rig-07.ams");
    EXPECT_EQ(workers.Member("gpu-box-3").AsObject().Member("shares").ToInt64(), 90412);

    std::string broken = "{\"a\": [1,";
    // The input ends inside an array, so parsing fails. The check below requires the buffer to be
    // restored on the failure path too.
    EXPECT_THROW(Document::ParseInPlace(broken), Platform::PlatformError);
    EXPECT_EQ(broken, "{\"a\": [1,") << "a failed parse gives the text back too";
}

// On Linux, /proc/self/statm gives total pages and then resident pages. Resident pages times the
// page size is the resident set in bytes. If the file cannot be read, resident stays 0.
std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The reader keeps one parser between documents, but never one that took a document above 16 MiB
// (whose buffers hold 64 MiB and more):
// once a large document is gone, the resident set comes back to within that of where it was.
// (A bound on memory, not a timing; the sanitizers' allocators keep what is freed, so they skip it.)
// GCC names AddressSanitizer with a macro, Clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define POOL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Defined from either compiler's detection, so the test below needs only one macro to skip.
#define POOL_ADDRESS_SANITIZER 1
#endif
#endif

TEST(JsonDocument, ParserKeptAfterALargeDocumentStaysWithinItsBound)
{
#if defined(POOL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory";
#endif
    // The allowed growth, 64 << 20 = 67,108,864 bytes, matching the buffer size given in the
    // comment above.
    constexpr std::size_t bound = 64u << 20;
    { Document warm = Document::Parse(Device::GenerateAccount(100)); }  // the small parser it keeps anyway
    // Returns freed heap pages to the system, so the resident set reflects live memory. It is
    // called again before the second measurement so both readings are taken alike.
    malloc_trim(0);
    const std::size_t before = ResidentBytes();
    {
        std::string text = Device::GenerateAccount(700'000);
        // More than 40 MiB guarantees the document is above the 16 MiB limit, so the parser that
        // read it must not be kept.
        ASSERT_GT(text.size(), std::size_t{40} << 20);
        Document doc = Document::Parse(std::move(text));
        // Reading all 700,000 workers makes sure the large parse really ran before the document
        // goes out of scope.
        ASSERT_EQ(doc.Root().AsObject().Member("workers").AsObject().Size(), 700'000u);
    }
    malloc_trim(0);
    const std::size_t after = ResidentBytes();
    // For example, with before at 30 MiB, after may be at most 94 MiB. A kept large parser would
    // exceed this.
    EXPECT_LE(after, before + bound) << "before " << before << " after " << after;
    // A small document afterwards still parses (with a fresh parser).
    EXPECT_TRUE(Document::Parse(Device::GenerateAccount(10)).Root().IsObject());
}

TEST(JsonObject, NamesKeepDocumentOrder)
{
    // Names must come back in document order, not sorted: "rig-07.ams" comes before "gpu-box-3".
    Document doc = Document::Parse(Fixture("demo.json"));
    auto workers = doc.Root().AsObject().Member("workers").AsObject();
    const std::vector<std::string_view> expected = {"rig-07.ams",   "gpu-box-3",    "s19-012",
                                                    "farm2.rack04", "miner-11-hel", "antminer-kitchen"};
    EXPECT_EQ(workers.Names(), expected);
    EXPECT_EQ(workers.Size(), expected.size());
}

TEST(JsonObject, DuplicateNameTakesFirstPlaceAndLastValue)
{
    Document doc = Document::Parse(Fixture("duplicate-names.json"));
    auto workers = doc.Root().AsObject().Member("workers").AsObject();
    // A repeated name is listed once, at its first position. Member returns the value from its
    // last occurrence, here alive true and shares 3.
    EXPECT_EQ(workers.Names(), (std::vector<std::string_view>{"rig-a", "rig-b"}));
    auto a = workers.Member("rig-a").AsObject();
    EXPECT_TRUE(a.Member("alive").ToBoolean());
    EXPECT_EQ(a.Member("shares").ToInt64(), 3);
}

// Objects above the scan limit use a hash index: the same rules must hold there.
TEST(JsonObject, LargeObjectsKeepOrderAndDuplicateRule)
{
    std::string text = "{";
    // Forty members, m0 to m39, with values 0 to 39. The loop leaves a trailing comma, which the
    // appended text below completes.
    for (int i = 0; i < 40; ++i) text += "\"m" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    // This repeats m3 and m0 and adds an empty name: 43 entries but 41 distinct names. Only "" is
    // new, so it lands at index 40.
    text += R"("m3": 300, "m0": "last", "": -1})";
    Document doc = Document::Parse(text);
    auto root = doc.Root().AsObject();
    ASSERT_EQ(root.Size(), 41u);
    EXPECT_EQ(root.Names()[0], "m0");
    EXPECT_EQ(root.Names()[3], "m3");
    EXPECT_EQ(root.Names()[39], "m39");
    EXPECT_EQ(root.Names()[40], "");
    EXPECT_EQ(root.Member("m3").ToInt64(), 300);
    // m0's last value is the text "last", so reading it as a whole number fails even though its
    // first value was 0.
    EXPECT_EQ(UnreadableMessage([&] { root.Member("m0").ToInt64(); }),
              "member \"m0\": the text \"last\" spells no whole number");
    EXPECT_EQ(root.Member("m39").ToInt64(), 39);
    EXPECT_EQ(root.Member("").ToInt64(), -1);
    // m40 was never written, so Member itself throws before any conversion.
    UnreadableMessage([&] { root.Member("m40"); });
}

// Small objects are read straight from the parse, large ones through an index: the duplicate
// rule, Size and Names must agree on both sides of the limit, however the object is first used.
TEST(JsonObject, SmallObjectsKeepTheDuplicateRule)
{
    struct Case {
        const char* json;
        std::vector<std::string_view> names;
        std::vector<std::int64_t> values;  // Member(names[i]) as a whole number
    };
    // In the third case, b, a, c, a, b gives names b, a, c in first-seen order and values 5, 4, 3
    // from the last occurrences.
    const Case cases[] = {
        {R"({"a": 1, "b": 2, "a": 3})", {"a", "b"}, {3, 2}},
        {R"({"a": 1, "a": 2, "a": 3})", {"a"}, {3}},
        {R"({"b": 1, "a": 2, "c": 3, "a": 4, "b": 5})", {"b", "a", "c"}, {5, 4, 3}},
        {R"({"": 7, "x": 8, "": 9})", {"", "x"}, {9, 8}},
        {R"({})", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case runs twice, with Names called first or only after Size and Member. This way,
        // any state the object builds on first use is checked in both orders.
        for (bool namesFirst : {false, true}) {
            Document doc = Document::Parse(std::string(R"({"o": )") + c.json + "}");
            auto object = doc.Root().AsObject().Member("o").AsObject();
            if (namesFirst) {
                EXPECT_EQ(object.Names(), c.names);
            }
            EXPECT_EQ(object.Size(), c.names.size());
            for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(object.Member(c.names[i]).ToInt64(), c.values[i]);
            EXPECT_EQ(object.Names(), c.names);
            // A missing name is reported against the member that holds the object, here "o".
            EXPECT_EQ(UnreadableMessage([&] { object.Member("zz"); }), "member \"zz\" is missing from member \"o\"");
        }
    }
}

TEST(JsonObject, GeneratedAccountReadsWhole)
{
    const std::size_t count = 5000;
    // A generated account with 5000 workers, read member by member to check that each one
    // converts.
    Document doc = Document::Parse(Device::GenerateAccount(count));
    auto workers = doc.Root().AsObject().Member("workers").AsObject();
    ASSERT_EQ(workers.Size(), count);
    std::size_t alive = 0;
    for (std::string_view name : workers.Names()) {
        auto worker = workers.Member(name).AsObject();
        alive += worker.Member("alive").ToBoolean();
        EXPECT_GE(worker.Member("shares").ToInt64(), worker.Member("stales").ToInt64());
    }
    // The test expects the generator to mark more than half of the workers alive, but not all of
    // them.
    EXPECT_GT(alive, count / 2);
    EXPECT_LT(alive, count);
}

TEST(JsonObject, MemberLookupIsExact)
{
    Document doc = Document::Parse(Fixture("case-mismatch.json"));
    auto root = doc.Root().AsObject();
    // Lookup is case-sensitive: "hashrate" is missing while "Hashrate" reads 50. At the root, the
    // message says "the document's root" instead of a member name.
    EXPECT_EQ(UnreadableMessage([&] { root.Member("hashrate"); }),
              "member \"hashrate\" is missing from the document's root");
    EXPECT_EQ(root.Member("Hashrate").ToDouble(), 50.0);
}

TEST(JsonObject, MissingMemberNamesWhereItWasLookedFor)
{
    Document doc = Document::Parse(Fixture("three-workers-second-missing-counterb.json"));
    auto workers = doc.Root().AsObject().Member("workers").AsObject();
    EXPECT_EQ(workers.Member("rig-01.fra").AsObject().Member("stales").ToInt64(), 12);
    // The failure names the worker it was looked for in, not the workers object or the root.
    EXPECT_EQ(UnreadableMessage([&] { workers.Member("rig-02.fra").AsObject().Member("stales"); }),
              "member \"stales\" is missing from member \"rig-02.fra\"");
}

TEST(JsonObject, AsObjectFailsForEveryOtherKind)
{
    // Each kind has its own name in messages. 3 is "a whole number" while 3.5 is "a number", and a
    // text holding "{}" is still "a text".
    const std::pair<const char*, const char*> cases[] = {
        {"null", "null"},        {"[]", "an array"}, {"3", "a whole number"},
        {"3.5", "a number"},     {"\"{}\"", "a text"}, {"true", "true"},
    };
    for (auto [json, kind] : cases) {
        SCOPED_TRACE(json);
        Document doc = Document::Parse(std::string(R"({"workers": )") + json + "}");
        auto workers = doc.Root().AsObject().Member("workers");
        EXPECT_FALSE(workers.IsObject());
        EXPECT_EQ(UnreadableMessage([&] { workers.AsObject(); }),
                  std::string("member \"workers\": expected an object, found ") + kind);
    }
    // When the root itself is not an object, the message names "the document's root".
    EXPECT_EQ(UnreadableMessage([] { Document::Parse(Fixture("root-array.json")).Root().AsObject(); }),
              "the document's root: expected an object, found an array");
}

TEST(JsonObject, LooseKindsFixtureReads)
{
    // The members hold mixed kinds that must convert by the table above. A worker whose alive is
    // null reads as false, and its shares as 0.
    Document doc = Document::Parse(Fixture("loose-kinds.json"));
    auto root = doc.Root().AsObject();
    EXPECT_EQ(root.Member("confirmed_reward").ToDouble(), 0.75);
    EXPECT_EQ(root.Member("hashrate").ToDouble(), 250.0);
    EXPECT_EQ(root.Member("estimated_gain").ToDouble(), 0.0);
    auto workers = root.Member("workers").AsObject();
    // The empty string is a valid worker name and keeps its place first.
    EXPECT_EQ(workers.Names(), (std::vector<std::string_view>{"", "idle-null", "texts"}));
    auto unnamed = workers.Member("").AsObject();
    EXPECT_TRUE(unnamed.Member("alive").ToBoolean());
    EXPECT_EQ(unnamed.Member("shares").ToInt64(), 42);
    EXPECT_EQ(unnamed.Member("stales").ToInt64(), 0);
    auto idle = workers.Member("idle-null").AsObject();
    EXPECT_FALSE(idle.Member("alive").ToBoolean());
    EXPECT_EQ(idle.Member("shares").ToInt64(), 0);
    auto texts = workers.Member("texts").AsObject();
    EXPECT_TRUE(texts.Member("alive").ToBoolean());
    EXPECT_EQ(texts.Member("shares").ToInt64(), 3);
    EXPECT_EQ(texts.Member("stales").ToInt64(), 1);
}

TEST(JsonObject, NamesWithEscapesAndNulsAreWhole)
{
    Document doc = Document::Parse(R"({"a\u0000b": 1, "\u00fcber": 2})");
    auto root = doc.Root().AsObject();
    // The string_view with an explicit length of 3 carries the NUL. A plain C string would end at
    // "a".
    EXPECT_EQ(root.Member(std::string_view("a\0b", 3)).ToInt64(), 1);
    EXPECT_EQ(root.Member("\xc3\xbc" "ber").ToInt64(), 2);
    // The lookup compares whole names, so "a" matches nothing even though the stored name begins
    // with "a" followed by a NUL.
    UnreadableMessage([&] { root.Member("a"); });
}

}  // namespace
