// Reading the account document: the record as far as it was filled when a member fails,
// document order, duplicate names, and the URL formed from the key.
#include "monitor/AccountDocument.h"
#include "platform/base/PlatformError.h"
#include "platform/json/JsonReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using namespace PoolMonitor;

struct Outcome {
    bool failed = false;
    AccountStats record;
};

Outcome Read(const std::string& text)
{
    Outcome out;
    try {
        auto document = ParseAccountDocument(text);
        ReadAccountStats(document, out.record);
    } catch (const Platform::PlatformError&) {
        out.failed = true;
    }
    return out;
}

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(POOL_SOURCE_DIR) + "/tests/fixtures/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const kTwoWorkers =
    R"({"confirmed_reward":1.5,"hashrate":250,"estimated_gain":0.25,"workers":{"b":{"alive":true,"shares":3,"stales":1},"a":{"alive":false,"shares":7,"stales":0}}})";

// One table drives every case, and each document stops at a different member, so the record shows
// how far reading got before the throw.
TEST(AccountDocument, RecordIsFilledAsFarAsTheDocumentGoes)
{
    // Case: a, rate and b are the expected SummaryValueA, TotalRate and SummaryValueB; a negative
    // a skips those three checks, and workers is the expected list size or -1 for an empty
    // optional.
    struct Case {
        const char* what;
        std::string text;
        bool failed;
        double a, rate, b;
        int workers;  // -1: no list
    };
    // Each member that is read before a failing one stays filled, and later ones stay at their
    // defaults. For example, "no summary B" reads confirmed_reward 1 and hashrate 2, then fails on
    // the missing estimated_gain, so b stays 0 and no list exists. "a worker not an object" keeps
    // worker "a" and fails on "b":7, leaving one worker. Member names match case-sensitively, so
    // "Confirmed_Reward" counts as missing.
    const Case cases[] = {
        {"complete", kTwoWorkers, false, 1.5, 250, 0.25, 2},
        {"not JSON", "hashrate: 1", true, 0, 0, 0, -1},
        {"trailing characters", std::string(kTwoWorkers) + "x", true, 0, 0, 0, -1},
        {"root array", "[1,2]", true, 0, 0, 0, -1},
        {"no summary A", R"({"hashrate":1,"estimated_gain":2,"workers":{}})", true, 0, 0, 0, -1},
        {"rate of the wrong kind", R"({"confirmed_reward":1,"hashrate":[],"estimated_gain":2,"workers":{}})", true, 1, 0, 0, -1},
        {"no summary B", R"({"confirmed_reward":1,"hashrate":2,"workers":{}})", true, 1, 2, 0, -1},
        {"workers null", R"({"confirmed_reward":1,"hashrate":2,"estimated_gain":3,"workers":null})", true, 1, 2, 3, -1},
        {"workers a number", R"({"confirmed_reward":1,"hashrate":2,"estimated_gain":3,"workers":5})", true, 1, 2, 3, -1},
        {"empty workers", R"({"confirmed_reward":1,"hashrate":2,"estimated_gain":3,"workers":{}})", false, 1, 2, 3, 0},
        {"second of three lacks a counter", Fixture("three-workers-second-missing-counterb.json"), true, -1, -1, -1, 1},
        {"a worker not an object",
         R"({"confirmed_reward":1,"hashrate":2,"estimated_gain":3,"workers":{"a":{"alive":1,"shares":1,"stales":1},"b":7}})",
         true, 1, 2, 3, 1},
        {"name differs only in case", R"({"Confirmed_Reward":1,"hashrate":2,"estimated_gain":3,"workers":{}})", true, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // All cases share one test, so the trace labels each failed expectation with its case.
        SCOPED_TRACE(c.what);
        Outcome out = Read(c.text);
        EXPECT_EQ(out.failed, c.failed);
        if (c.a >= 0) {
            EXPECT_EQ(out.record.SummaryValueA, c.a);
            EXPECT_EQ(out.record.TotalRate, c.rate);
            EXPECT_EQ(out.record.SummaryValueB, c.b);
        }
        ASSERT_EQ(out.record.Workers.has_value(), c.workers >= 0);
        if (c.workers >= 0) {
            EXPECT_EQ(static_cast<int>(out.record.Workers->size()), c.workers);
        }
    }
}

// Parsed in place, the body stays with the caller as it came, and the record reads from the parse.
TEST(AccountDocument, BodyParsedInPlaceStaysWithTheCaller)
{
    std::string body = kTwoWorkers;
    AccountStats record;
    ReadAccountStats(ParseAccountDocumentInPlace(body), record);
    EXPECT_EQ(body, kTwoWorkers);
    ASSERT_TRUE(record.Workers);
    EXPECT_EQ(record.Workers->size(), 2u);
    std::string array = "[1]";
    // A root that is not an object is rejected by the in-place parse just as it is by the copying
    // one.
    EXPECT_THROW(ParseAccountDocumentInPlace(array), Platform::PlatformError);
}

TEST(AccountDocument, WorkersKeepDocumentOrderAndTheirValues)
{
    // In kTwoWorkers, "b" comes before "a", so the list order here is document order and not
    // sorted order.
    Outcome out = Read(kTwoWorkers);
    ASSERT_FALSE(out.failed);
    const auto& w = *out.record.Workers;
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].WorkerName, "b");
    EXPECT_TRUE(w[0].IsRunning);
    EXPECT_EQ(w[0].CounterA, 3);
    EXPECT_EQ(w[1].WorkerName, "a");
    EXPECT_FALSE(w[1].IsRunning);
    EXPECT_EQ(w[1].CounterA, 7);
    // The JSON gives 250 without a fraction, and TotalRate holds it as the double 250.0.
    EXPECT_EQ(out.record.TotalRate, 250.0) << "a whole number reads as its double";
}

TEST(AccountDocument, LooseKindsConvertAsTheTableSays)
{
    // According to this test: null reads as 0 or false, the string "12.5" as 12.5, true as 1.0,
    // "4" as 4, 1 as running, 2.0 as 2 and false as 0. The empty key is accepted as a worker name.
    Outcome out = Read(
        R"({"confirmed_reward":null,"hashrate":"12.5","estimated_gain":true,"workers":{"":{"alive":null,"shares":null,"stales":"4"},"x":{"alive":1,"shares":2.0,"stales":false}}})");
    ASSERT_FALSE(out.failed);
    EXPECT_EQ(out.record.SummaryValueA, 0.0);
    EXPECT_EQ(out.record.TotalRate, 12.5);
    EXPECT_EQ(out.record.SummaryValueB, 1.0);
    const auto& w = *out.record.Workers;
    EXPECT_EQ(w[0].WorkerName, "") << "a worker under the empty name";
    EXPECT_FALSE(w[0].IsRunning);
    EXPECT_EQ(w[0].CounterA, 0);
    EXPECT_EQ(w[0].CounterB, 4);
    EXPECT_TRUE(w[1].IsRunning) << "running given as 1";
    EXPECT_EQ(w[1].CounterA, 2);
    EXPECT_EQ(w[1].CounterB, 0);
}

TEST(AccountDocument, DuplicateNameCountsOnceInItsFirstPlaceWithItsLastValue)
{
    // "rig" appears first and third. The list holds two entries, with "rig" at index 0 carrying
    // its last values (alive false, shares 2).
    Outcome out = Read(
        R"({"confirmed_reward":0,"hashrate":0,"estimated_gain":0,"workers":{"rig":{"alive":true,"shares":1,"stales":1},"other":{"alive":true,"shares":5,"stales":5},"rig":{"alive":false,"shares":2,"stales":2}}})");
    ASSERT_FALSE(out.failed);
    const auto& w = *out.record.Workers;
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].WorkerName, "rig");
    EXPECT_FALSE(w[0].IsRunning);
    EXPECT_EQ(w[0].CounterA, 2);
    EXPECT_EQ(w[1].WorkerName, "other");
}

// Workers objects above a handful of members are first read in one straight pass; a name that
// repeats, even after a failing worker whose value a later occurrence replaces, must give the
// same record and the same failure as reading through the index.
std::string ManyWorkers(const std::vector<std::string>& extra)
{
    // Builds workers w0 to w11, each with shares equal to its index, so twelve members always
    // precede the extras.
    std::string text = R"({"confirmed_reward":1,"hashrate":2,"estimated_gain":3,"workers":{)";
    for (int i = 0; i < 12; ++i)
        text += "\"w" + std::to_string(i) + "\":{\"alive\":true,\"shares\":" + std::to_string(i) + ",\"stales\":0},";
    for (const std::string& member : extra) text += member + ",";
    // Each member is appended with a trailing comma; the last comma becomes the brace that closes
    // workers, and the returned "}" closes the root.
    text.back() = '}';
    return text + "}";
}

TEST(AccountDocument, LargeWorkersObjectKeepsTheDuplicateRuleAndItsFailures)
{
    // Case: failure is compared with what() word for word, and a negative w3shares skips the check
    // on worker 3.
    struct Case {
        const char* what;
        std::string text;
        std::string failure;      // empty: no failure
        std::size_t workers;      // the list's size afterwards
        std::int64_t w3shares;    // worker 3's CounterA, if it is in the list
    };
    // Traces: in "overrules a failing value", "bad":7 is replaced by a valid later "bad", so
    // nothing fails. The list then holds 14 entries, with "bad" at its first place, index 12. When
    // the repeat of w3 fails, the list stops at w0 to w2 (size 3), because the failure is reported
    // at w3's first place. A failing "x" after a harmless repeat of w1 leaves all twelve workers.
    const Case cases[] = {
        {"distinct names", ManyWorkers({}), "", 12, 3},
        {"a later occurrence replaces a value", ManyWorkers({R"("w3":{"alive":false,"shares":33,"stales":1})"}), "", 12, 33},
        {"a later occurrence overrules a failing value",
         ManyWorkers({R"("bad":7)", R"("w13":{"alive":1,"shares":1,"stales":1})", R"("bad":{"alive":1,"shares":2,"stales":2})"}),
         "", 14, 3},
        {"a failing value without repeats",
         ManyWorkers({R"("w12":{"alive":1,"shares":1})", R"("w13":{"alive":1,"shares":1,"stales":1})"}),
         "member \"stales\" is missing from member \"w12\"", 12, 3},
        {"a repeat that fails fails in the first place",
         ManyWorkers({R"("w3":{"alive":"maybe","shares":1,"stales":1})"}),
         "member \"alive\": the text \"maybe\" is neither true nor false", 3, -1},
        {"a repeat before a failing value",
         ManyWorkers({R"("w1":{"alive":1,"shares":9,"stales":9})", R"("x":[])"}),
         "member \"x\": expected an object, found an array", 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountStats record;
        std::string failure;
        try {
            ReadAccountStats(ParseAccountDocument(c.text), record);
        } catch (const Platform::PlatformError& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.failure);
        // The three summary members are valid in every case here, so the list exists even when a
        // worker fails.
        ASSERT_TRUE(record.Workers.has_value());
        ASSERT_EQ(record.Workers->size(), c.workers);
        // Only the first twelve entries are named "w" plus their index, because extras such as
        // "bad" or "w13" follow them.
        for (std::size_t i = 0; i < std::min<std::size_t>(c.workers, 12); ++i)
            EXPECT_EQ((*record.Workers)[i].WorkerName, "w" + std::to_string(i));
        if (c.w3shares >= 0) {
            EXPECT_EQ((*record.Workers)[3].CounterA, c.w3shares);
        }
    }
}

// A worker object's three members are found in one scan: repeats, extra members and a missing
// one must read as separate look-ups would, the first failing read in the order of the fields.
TEST(AccountDocument, WorkerMembersReadAsSeparateLookUps)
{
    struct Case {
        const char* worker;
        std::string failure;  // empty: reads as alive true, shares 5, stales 1
    };
    // Fields are read in the order alive, shares, stales. A later repeat gives the last value, and
    // unknown members are ignored. "alive":[] fails before the missing shares is noticed, and
    // "Stales" does not count as stales.
    const Case cases[] = {
        {R"({"stales":1,"x":[],"shares":5,"alive":true})", ""},
        {R"({"alive":false,"shares":2,"stales":1,"alive":true,"shares":5})", ""},
        {R"({"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"alive":1,"shares":5,"stales":1,"shares":5})", ""},
        {R"({"shares":5,"stales":1})", "member \"alive\" is missing from member \"w\""},
        {R"({"alive":[],"stales":1})", "member \"alive\": expected true or false, found an array"},
        {R"({"alive":1,"shares":"x"})", "member \"shares\": the text \"x\" spells no whole number"},
        {R"({"alive":1,"shares":5,"Stales":1})", "member \"stales\" is missing from member \"w\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worker);
        AccountStats record;
        std::string failure;
        try {
            ReadAccountStats(ParseAccountDocument(std::string(R"({"confirmed_reward":1,"hashrate":2,"estimated_gain":3,"workers":{"w":)") +
                                                  c.worker + "}}"),
                             record);
        } catch (const Platform::PlatformError& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.failure);
        ASSERT_TRUE(record.Workers.has_value());
        // A worker that fails is never appended, so on failure the list exists but is empty.
        ASSERT_EQ(record.Workers->size(), c.failure.empty() ? 1u : 0u);
        if (!c.failure.empty()) continue;
        const Worker& w = record.Workers->front();
        EXPECT_TRUE(w.IsRunning);
        EXPECT_EQ(w.CounterA, 5);
        EXPECT_EQ(w.CounterB, 1);
    }
}

TEST(AccountDocument, UrlIsThePrefixFollowedByTheKeyUnchanged)
{
    // The key is appended as it stands, with no escaping of space, "?", "#" or "/"; an empty key
    // gives just the prefix.
    EXPECT_EQ(StatsUrl(""), StatsUrlPrefix);
    EXPECT_EQ(StatsUrl("abc"), std::string(StatsUrlPrefix) + "abc");
    EXPECT_EQ(StatsUrl("a b?c#d/e"), std::string(StatsUrlPrefix) + "a b?c#d/e");
}

}  // namespace
