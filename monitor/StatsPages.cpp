// Building the statistics pages from the account record.
#include "monitor/StatsPages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "monitor/NumberText.h"
#include "platform/base/PlatformError.h"

namespace PoolMonitor {
namespace {

constexpr std::string_view AmpersandReference = "&amp;";
constexpr std::string_view LessThanReference = "&lt;";
constexpr std::string_view GreaterThanReference = "&gt;";
constexpr std::string_view QuoteReference = "&quot;";
constexpr std::string_view ApostropheReference = "&#39;";

constexpr std::string_view NoWorkerListMessage =
    "the account record holds no worker list yet; refresh once its statistics have downloaded";

// The pieces of an entry other than its name, its counters and its state cell.
constexpr std::size_t EntryFixedSize = WorkerRowPart1.size() + WorkerRowPart2.size() + WorkerRowPart3.size() +
                                       WorkerRowPart4.size() + WorkerRowPart5.size();
constexpr std::size_t MaxCounterDigits = 20;

// The characters that HTML text writes as references, and their references.
constexpr std::array<std::string_view, 256> ReferenceTable()
{
    std::array<std::string_view, 256> table{};
    table['&'] = AmpersandReference;
    table['<'] = LessThanReference;
    table['>'] = GreaterThanReference;
    table['"'] = QuoteReference;
    table['\''] = ApostropheReference;
    return table;
}
constexpr std::array<std::string_view, 256> References = ReferenceTable();
constexpr std::size_t LongestReference =
    std::max({AmpersandReference.size(), LessThanReference.size(), GreaterThanReference.size(),
              QuoteReference.size(), ApostropheReference.size()});

// What each character's reference adds to the text's length: 0 for characters written as they are.
constexpr std::array<std::uint8_t, 256> ReferenceGrowthTable()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        if (!References[c].empty()) table[c] = static_cast<std::uint8_t>(References[c].size() - 1);
    return table;
}
constexpr std::array<std::uint8_t, 256> ReferenceGrowth = ReferenceGrowthTable();

// How much longer the text's HTML text is than the text; no branch per character.
std::size_t HtmlGrowth(std::string_view text)
{
    std::size_t growth = 0;
    for (char c : text) growth += ReferenceGrowth[static_cast<unsigned char>(c)];
    return growth;
}

void AppendHtmlText(std::string& out, std::string_view text)
{
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view reference = References[static_cast<unsigned char>(text[i])];
        if (reference.empty()) continue;
        out.append(text.substr(plainStart, i - plainStart));
        out.append(reference);
        plainStart = i + 1;
    }
    out.append(text.substr(plainStart));
}

char* Write(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A short text (most names) copied without a call: two overlapping words, or two halves of one.
char* WriteShort(char* out, std::string_view text)
{
    const char* from = text.data();
    const std::size_t n = text.size();
    if (n >= 8 && n <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
    } else if (n > 0 && n < 4) {
        out[0] = from[0];
        out[n / 2] = from[n / 2];
        out[n - 1] = from[n - 1];
    } else if (n > 16) {
        std::memcpy(out, from, n);
    }
    return out + n;
}

// The two state cells, each padded to one fixed width, so that either is copied in one fixed
// step; the padding is written over by what follows.
constexpr std::size_t CellWidth = 64;
static_assert(RunningCell.size() <= CellWidth && IdleCell.size() <= CellWidth);
constexpr std::array<std::array<char, CellWidth>, 2> PaddedCells()
{
    std::array<std::array<char, CellWidth>, 2> cells{};
    for (std::size_t i = 0; i < IdleCell.size(); ++i) cells[0][i] = IdleCell[i];
    for (std::size_t i = 0; i < RunningCell.size(); ++i) cells[1][i] = RunningCell[i];
    return cells;
}
constexpr std::array<std::array<char, CellWidth>, 2> Cells = PaddedCells();
constexpr std::array<std::size_t, 2> CellSizes = {IdleCell.size(), RunningCell.size()};

char* WriteCell(char* out, bool running)
{
    std::memcpy(out, Cells[running].data(), CellWidth);
    return out + CellSizes[running];
}

char* WriteHtmlText(char* out, std::string_view text)
{
    for (char c : text) {
        const std::string_view reference = References[static_cast<unsigned char>(c)];
        if (reference.empty()) *out++ = c;
        else out = Write(out, reference);
    }
    return out;
}

// Replaces out with the pieces joined, sized once.
void Join(std::string& out, std::initializer_list<std::string_view> pieces)
{
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    out.clear();
    out.reserve(size);
    for (std::string_view piece : pieces) out.append(piece);
}

constexpr std::size_t PlaceholderCount()
{
    std::size_t count = 0;
    for (std::size_t at = PageTemplate.find(PagePlaceholder); at != std::string_view::npos;
         at = PageTemplate.find(PagePlaceholder, at + PagePlaceholder.size()))
        ++count;
    return count;
}

// Fills the template in one buffer sized once for the page, so a long body is never copied
// whole: the template up to its first placeholder, then the body as writeBody appends it
// (exactly bodySize bytes), then the rest of the template scanned on from behind that
// placeholder, with the body copied again at any later one.
template <typename WriteBody>
std::string MakePage(std::size_t bodySize, WriteBody&& writeBody)
{
    constexpr std::size_t placeholders = PlaceholderCount();
    std::string page;
    const std::size_t firstMatch = PageTemplate.find(PagePlaceholder);
    if (firstMatch == std::string_view::npos) return std::string(PageTemplate);  // the template alone
    page.reserve(PageTemplate.size() - placeholders * PagePlaceholder.size() + placeholders * bodySize);
    page.append(PageTemplate.substr(0, firstMatch));
    const std::size_t bodyStart = page.size();
    writeBody(page);
    std::size_t scanFrom = firstMatch + PagePlaceholder.size();
    for (;;) {
        const std::size_t match = PageTemplate.find(PagePlaceholder, scanFrom);
        if (match == std::string_view::npos) break;
        page.append(PageTemplate.substr(scanFrom, match - scanFrom));
        page.append(page, bodyStart, bodySize);
        scanFrom = match + PagePlaceholder.size();
    }
    page.append(PageTemplate.substr(scanFrom));
    return page;
}

// Entries are written into a small buffer that stays in the cache and is appended to the page
// a block at a time: the page's buffer is written once, and no entry costs a call per piece.
class EntryWriter {
public:
    EntryWriter(std::string& page, const Platform::NumberSymbols& symbols, bool namesNeedReferences)
        : page_(page), symbols_(symbols), namesNeedReferences_(namesNeedReferences),
          longestCounter_(MaxCounterDigits + symbols.minusSign.size())
    {
    }
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    void Add(const Worker& worker)
    {
        // The cell's padding may reach past the entry's end.
        const std::size_t bound = EntryFixedSize + CellWidth + worker.WorkerName.size() * LongestReference +
                                  2 * longestCounter_;
        if (bound > static_cast<std::size_t>(buffer_.data() + buffer_.size() - at_)) {
            Flush();
            if (bound > buffer_.size()) return AddLong(worker);
        }
        char* out = Write(at_, WorkerRowPart1);
        out = namesNeedReferences_ ? WriteHtmlText(out, worker.WorkerName) : WriteShort(out, worker.WorkerName);
        out = Write(out, WorkerRowPart2);
        out = WriteNumberText(out, worker.CounterA, symbols_);
        out = Write(out, WorkerRowPart3);
        out = WriteNumberText(out, worker.CounterB, symbols_);
        out = Write(out, WorkerRowPart4);
        out = WriteCell(out, worker.IsRunning);
        at_ = Write(out, WorkerRowPart5);
    }

    void Flush()
    {
        page_.append(buffer_.data(), static_cast<std::size_t>(at_ - buffer_.data()));
        at_ = buffer_.data();
    }

private:
    // An entry too long for the buffer (a very long name) goes to the page piece by piece.
    void AddLong(const Worker& worker)
    {
        page_.append(WorkerRowPart1);
        AppendHtmlText(page_, worker.WorkerName);
        page_.append(WorkerRowPart2);
        AppendNumberText(page_, worker.CounterA, symbols_);
        page_.append(WorkerRowPart3);
        AppendNumberText(page_, worker.CounterB, symbols_);
        page_.append(WorkerRowPart4);
        page_.append(worker.IsRunning ? RunningCell : IdleCell);
        page_.append(WorkerRowPart5);
    }

    std::string& page_;
    const Platform::NumberSymbols& symbols_;
    bool namesNeedReferences_;
    std::size_t longestCounter_;
    std::array<char, 16384> buffer_;
    char* at_ = buffer_.data();
};

}  // namespace

std::string FillTemplate(std::string_view body)
{
    return MakePage(body.size(), [&](std::string& page) { page.append(body); });
}

std::string HtmlText(std::string_view text)
{
    std::string html;
    html.reserve(text.size());
    AppendHtmlText(html, text);
    return html;
}

std::string BuildWorkersPage(const AccountStats& stats, const Platform::NumberSymbols& symbols)
{
    if (!stats.Workers)
        throw Platform::PlatformError(Platform::ErrorKind::ArgumentNull, std::string(NoWorkerListMessage));
    const std::vector<Worker>& workers = *stats.Workers;

    // The body's exact size first, so that the page is allocated once and never regrows.
    std::size_t bodySize = WorkersTableHead.size() + WorkersTableTail.size();
    std::size_t nameGrowth = 0;
    if (workers.empty()) bodySize += NoWorkersText.size();
    for (const Worker& worker : workers) {
        nameGrowth += HtmlGrowth(worker.WorkerName);
        bodySize += EntryFixedSize + (worker.IsRunning ? RunningCell.size() : IdleCell.size()) +
                    worker.WorkerName.size() + NumberTextSize(worker.CounterA, symbols) +
                    NumberTextSize(worker.CounterB, symbols);
    }
    bodySize += nameGrowth;

    return MakePage(bodySize, [&](std::string& body) {
        body.append(WorkersTableHead);
        if (workers.empty()) {
            body.append(NoWorkersText);
        } else {
            // Most lists hold no name that needs a reference: their names are copied as they are.
            EntryWriter entries(body, symbols, nameGrowth != 0);
            for (const Worker& worker : workers) entries.Add(worker);
            entries.Flush();
        }
        body.append(WorkersTableTail);
    });
}

std::string BuildSummaryPage(const AccountStats& stats, const Platform::NumberSymbols& symbols)
{
    const std::string valueA = NumberText(stats.SummaryValueA, symbols);
    const std::string valueB = NumberText(stats.SummaryValueB, symbols);
    std::string figures;
    Join(figures, {SummaryPart1, valueA, SummaryPart2, valueB, SummaryPart3});

    const std::size_t bodySize = SummaryHead1.size() + SummaryHead2.size() + figures.size() +
                                 SummaryTail1.size() + SummaryTail2.size();
    return MakePage(bodySize, [&](std::string& body) {
        body.append(SummaryHead1);
        body.append(SummaryHead2);
        body.append(figures);
        body.append(SummaryTail1);
        body.append(SummaryTail2);
    });
}

}  // namespace PoolMonitor
