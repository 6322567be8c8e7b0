// One downloaded body through the reader and both pages, as a refresh takes it, checked against
// the document rules worked out on a second JSON reader and against the pages' own properties;
// shared by the fuzzer and its regression test.
#pragma once

#include "monitor/AccountDocument.h"
#include "monitor/AccountStats.h"
#include "monitor/StatsPages.h"
#include "platform/base/PlatformError.h"
#include "platform/json/JsonReader.h"
#include "platform/locale/NumberSymbols.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

namespace PoolFuzz {

// A property of the reader or the pages that does not hold: a fault, never bad input.
class PipelineFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The plain symbols, and a locale whose symbols are longer than one byte.
inline Platform::NumberSymbols PlainSymbols() { return {}; }
inline Platform::NumberSymbols WideSymbols()
{
    return {",", "+", "\xe2\x88\x92", "NaN", "\xe2\x88\x9e", "\xe2\x88\x92\xe2\x88\x9e"};
}

inline void Require(bool holds, const char* what)
{
    if (!holds) throw PipelineFault(what);
}

// Valid UTF-8, and with controls: free of control characters too, as a console line must be.
// A page may hold the controls that a document spelled as escapes inside a name.
inline bool IsUtf8(std::string_view text, bool allowControls)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (!allowControls && (c < 0x20 || c == 0x7f)) return false;
            ++i;
            continue;
        }
        std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (length == 0 || c > 0xf4 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second >= 0xa0) || (c == 0xf0 && second < 0x90) ||
            (c == 0xf4 && second >= 0x90))
            return false;
        i += length;
    }
    return true;
}

inline std::size_t CountOf(std::string_view text, std::string_view piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// A failure of the reader is a DocumentUnreadable with a message a console line can carry.
inline void CheckReaderFailure(const Platform::PlatformError& failure)
{
    Require(failure.Kind() == Platform::ErrorKind::DocumentUnreadable, "the reader failed with another kind");
    const std::string message = failure.what();
    Require(!message.empty(), "the reader failed without a message");
    Require(IsUtf8(message, false), "the reader's message is not one printable line");
}

// Every '<' of a workers page belongs to the page's own markup: a name never adds one.
inline void CheckWorkersPage(const std::string& page, const PoolMonitor::AccountStats& record)
{
    using namespace PoolMonitor;
    const std::vector<Worker>& workers = *record.Workers;
    std::size_t markup = CountOf(FillTemplate(""), "<") + CountOf(WorkersTableHead, "<") +
                         CountOf(WorkersTableTail, "<");
    if (workers.empty()) {
        markup += CountOf(NoWorkersText, "<");
    } else {
        const std::size_t entry = CountOf(WorkerRowPart1, "<") + CountOf(WorkerRowPart2, "<") +
                                  CountOf(WorkerRowPart3, "<") + CountOf(WorkerRowPart4, "<") +
                                  CountOf(WorkerRowPart5, "<");
        for (const Worker& worker : workers)
            markup += entry + CountOf(worker.IsRunning ? RunningCell : IdleCell, "<");
    }
    Require(CountOf(page, "<") == markup, "a worker's name added markup to the workers page");
    Require(CountOf(page, "<li>") == std::max<std::size_t>(workers.size(), 1), "the workers page lost an entry");
    for (const Worker& worker : workers)
        Require(page.find(HtmlText(worker.WorkerName)) != std::string::npos, "a worker's name is not on the page");
    Require(IsUtf8(page, true), "the workers page is not UTF-8 text");
}

// ---- The rules worked out on another JSON reader, to compare the record with.

using Other = nlohmann::ordered_json;  // keeps document order; a repeated name keeps its first place, its last value

template <class T>
std::optional<T> Attempt(const std::function<T()>& conversion)
{
    try {
        return conversion();
    } catch (const Platform::PlatformError& failure) {
        CheckReaderFailure(failure);
        return std::nullopt;
    }
}

// How a text spells a number is the reader's own choice: for texts the reader's answer stands.
inline std::optional<double> ExpectDouble(const Other& v, const Platform::Json::Value& ours)
{
    switch (v.type()) {
    case Other::value_t::number_integer: return static_cast<double>(v.get<std::int64_t>());
    case Other::value_t::number_unsigned: return static_cast<double>(v.get<std::uint64_t>());
    case Other::value_t::number_float: return v.get<double>();
    case Other::value_t::boolean: return v.get<bool>() ? 1.0 : 0.0;
    case Other::value_t::null: return 0.0;
    case Other::value_t::string: return Attempt<double>([&] { return ours.ToDouble(); });
    default: return std::nullopt;
    }
}

inline std::optional<bool> ExpectBoolean(const Other& v)
{
    switch (v.type()) {
    case Other::value_t::number_integer: return v.get<std::int64_t>() != 0;
    case Other::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
    case Other::value_t::number_float: return v.get<double>() != 0.0;
    case Other::value_t::boolean: return v.get<bool>();
    case Other::value_t::null: return false;
    case Other::value_t::string: {
        std::string word = v.get<std::string>();
        std::transform(word.begin(), word.end(), word.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (word == "true") return true;
        if (word == "false") return false;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// Fractions round to the nearest whole number, halves away from zero (the reader's choice).
inline std::optional<std::int64_t> ExpectCounter(const Other& v, const Platform::Json::Value& ours)
{
    switch (v.type()) {
    case Other::value_t::number_integer: return v.get<std::int64_t>();
    case Other::value_t::number_unsigned: {
        const std::uint64_t n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    case Other::value_t::number_float: {
        const double rounded = std::round(v.get<double>());
        if (!(rounded >= -0x1p63 && rounded < 0x1p63)) return std::nullopt;
        return static_cast<std::int64_t>(rounded);
    }
    case Other::value_t::boolean: return v.get<bool>() ? 1 : 0;
    case Other::value_t::null: return 0;
    case Other::value_t::string: return Attempt<std::int64_t>([&] { return ours.ToInt64(); });
    default: return std::nullopt;
    }
}

struct Expected {
    PoolMonitor::AccountStats record;
    bool completes = false;
};

// The record the reading steps must leave, filled member by member until the first failure.
inline Expected ExpectedReading(const Other& root, const Platform::Json::Document& document)
{
    using namespace PoolMonitor;
    Expected expected;
    AccountStats& record = expected.record;
    const Platform::Json::Object ours = document.Root().AsObject();
    auto member = [](const Other& object, std::string_view name) -> const Other* {
        auto found = object.find(std::string(name));
        return found == object.end() ? nullptr : &*found;
    };
    for (auto [name, field] : {std::pair{JsonKeySummaryA, &record.SummaryValueA},
                               std::pair{JsonKeyTotalRate, &record.TotalRate},
                               std::pair{JsonKeySummaryB, &record.SummaryValueB}}) {
        const Other* value = member(root, name);
        if (!value) return expected;
        std::optional<double> number = ExpectDouble(*value, ours.Member(name));
        if (!number) return expected;
        *field = *number;
    }
    const Other* workers = member(root, JsonKeyWorkers);
    if (!workers || !workers->is_object()) return expected;
    const Platform::Json::Object ourWorkers = ours.Member(JsonKeyWorkers).AsObject();
    std::vector<Worker>& list = record.Workers.emplace();
    for (const auto& [name, fields] : workers->items()) {
        if (!fields.is_object()) return expected;
        const Platform::Json::Object ourFields = ourWorkers.Member(name).AsObject();
        const Other* running = member(fields, JsonKeyRunning);
        const Other* counterA = member(fields, JsonKeyCounterA);
        const Other* counterB = member(fields, JsonKeyCounterB);
        Worker worker;
        worker.WorkerName = name;
        std::optional<bool> isRunning = running ? ExpectBoolean(*running) : std::nullopt;
        if (!isRunning) return expected;
        std::optional<std::int64_t> a = counterA ? ExpectCounter(*counterA, ourFields.Member(JsonKeyCounterA)) : std::nullopt;
        if (!a) return expected;
        std::optional<std::int64_t> b = counterB ? ExpectCounter(*counterB, ourFields.Member(JsonKeyCounterB)) : std::nullopt;
        if (!b) return expected;
        worker.IsRunning = *isRunning;
        worker.CounterA = *a;
        worker.CounterB = *b;
        list.push_back(std::move(worker));
    }
    expected.completes = true;
    return expected;
}

inline bool SameRecord(const PoolMonitor::AccountStats& a, const PoolMonitor::AccountStats& b)
{
    auto same = [](const PoolMonitor::Worker& x, const PoolMonitor::Worker& y) {
        return x.WorkerName == y.WorkerName && x.IsRunning == y.IsRunning && x.CounterA == y.CounterA &&
               x.CounterB == y.CounterB;
    };
    if (a.SummaryValueA != b.SummaryValueA || a.TotalRate != b.TotalRate || a.SummaryValueB != b.SummaryValueB ||
        a.Workers.has_value() != b.Workers.has_value())
        return false;
    return !a.Workers || std::equal(a.Workers->begin(), a.Workers->end(), b.Workers->begin(), b.Workers->end(), same);
}

// Parses and reads the body, then builds both pages from whatever record the reading left,
// in two locales. Bad input ends in the failures a refresh catches; anything else escapes.
inline void RunDocumentPipeline(std::string_view bytes)
{
    using namespace PoolMonitor;
    const Other other = Other::parse(bytes.begin(), bytes.end(), nullptr, false);
    std::optional<Platform::Json::Document> document;
    try {
        document.emplace(ParseAccountDocument(std::string(bytes)));
    } catch (const Platform::PlatformError& failure) {
        // Rejecting a number or a nesting beyond its range is the reader's right; so no check here.
        CheckReaderFailure(failure);
        return;
    }
    Require(document->Root().IsObject(), "a parsed document's root is not an object");
    Require(!other.is_discarded(), "the reader took a text that is not exactly one JSON value");
    Require(other.is_object(), "the reader took a root that is not an object");

    AccountStats record;
    bool completed = false;
    try {
        ReadAccountStats(*document, record);
        completed = true;
        Require(record.Workers.has_value(), "a complete reading left no worker list");
    } catch (const Platform::PlatformError& failure) {
        CheckReaderFailure(failure);
    }
    const Expected expected = ExpectedReading(other, *document);
    Require(completed == expected.completes, completed ? "the reading went through where the rules fail it"
                                                       : "the reading failed where the rules let it through");
    Require(SameRecord(record, expected.record), "the record differs from the one the rules give");

    if (record.Workers) {
        std::unordered_set<std::string_view> names;
        for (const Worker& worker : *record.Workers)
            Require(names.insert(worker.WorkerName).second, "a worker name stands twice in the list");
    }

    for (const Platform::NumberSymbols& symbols : {PlainSymbols(), WideSymbols()}) {
        const std::string summary = BuildSummaryPage(record, symbols);
        Require(summary.starts_with(FillTemplate("").substr(0, PageTemplate.find(PagePlaceholder))),
                "the summary page does not start with the page frame");
        Require(IsUtf8(summary, true), "the summary page is not UTF-8 text");
        if (record.Workers) {
            CheckWorkersPage(BuildWorkersPage(record, symbols), record);
        } else {
            try {
                BuildWorkersPage(record, symbols);
                Require(false, "a record without a worker list gave a workers page");
            } catch (const Platform::PlatformError& failure) {
                Require(failure.Kind() == Platform::ErrorKind::ArgumentNull,
                        "a record without a worker list failed with another kind");
            }
        }
    }
}

}  // namespace PoolFuzz
