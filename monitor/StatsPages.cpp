// Building the statistics pages from the account record.
#include "monitor/StatsPages.h"

#include <algorithm>
#include <array>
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

// Room for a short name and two counters beside the fixed pieces of an entry, so that
// most lists never grow the buffer.
constexpr std::size_t EntryFixedSize = WorkerRowPart1.size() + WorkerRowPart2.size() +
                                       WorkerRowPart3.size() + WorkerRowPart4.size() +
                                       RunningCell.size() + WorkerRowPart5.size();
constexpr std::size_t EntryVariableGuess = 40;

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

// Appends the pieces joined in one step: the buffer grows once and each piece is copied once.
void AppendJoined(std::string& out, std::initializer_list<std::string_view> pieces)
{
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    if (out.capacity() - out.size() < size) out.reserve(std::max(out.capacity() * 2, out.size() + size));
    for (std::string_view piece : pieces) out.append(piece);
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

// Fills the template in a single buffer, so a long body is never copied whole: the template
// up to its first placeholder, then the body as the caller appends it, then the rest of the
// template scanned on from behind that placeholder, with the body again at any later one.
class PageWriter {
public:
    explicit PageWriter(std::size_t bodySizeGuess)
        : firstMatch_(PageTemplate.find(PagePlaceholder))
    {
        page_.reserve(PageTemplate.size() + bodySizeGuess);
        page_.append(PageTemplate.substr(0, firstMatch_));
        bodyStart_ = page_.size();
    }

    // The body is appended here, behind the template text that precedes it.
    std::string& BodyBuffer() { return page_; }

    std::string Finish() &&
    {
        if (firstMatch_ == std::string_view::npos) {
            page_.resize(bodyStart_);  // no placeholder: the template alone
            return std::move(page_);
        }
        const std::size_t bodySize = page_.size() - bodyStart_;
        std::size_t scanFrom = firstMatch_ + PagePlaceholder.size();
        for (;;) {
            const std::size_t match = PageTemplate.find(PagePlaceholder, scanFrom);
            if (match == std::string_view::npos) break;
            page_.append(PageTemplate.substr(scanFrom, match - scanFrom));
            page_.append(page_, bodyStart_, bodySize);
            scanFrom = match + PagePlaceholder.size();
        }
        page_.append(PageTemplate.substr(scanFrom));
        return std::move(page_);
    }

private:
    std::size_t firstMatch_;
    std::size_t bodyStart_ = 0;
    std::string page_;
};

}  // namespace

std::string FillTemplate(std::string_view body)
{
    PageWriter writer(body.size());
    writer.BodyBuffer().append(body);
    return std::move(writer).Finish();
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

    PageWriter writer(WorkersTableHead.size() + WorkersTableTail.size() +
                      (workers.empty() ? NoWorkersText.size()
                                       : workers.size() * (EntryFixedSize + EntryVariableGuess)));
    std::string& body = writer.BodyBuffer();
    body.append(WorkersTableHead);
    if (workers.empty()) {
        body.append(NoWorkersText);
    } else {
        // Scratch texts reused for every entry, so a long list allocates only while they grow.
        std::string name, counterA, counterB;
        for (const Worker& worker : workers) {
            name.clear();
            AppendHtmlText(name, worker.WorkerName);
            counterA.clear();
            AppendNumberText(counterA, worker.CounterA, symbols);
            counterB.clear();
            AppendNumberText(counterB, worker.CounterB, symbols);
            AppendJoined(body, {WorkerRowPart1, name, WorkerRowPart2, counterA, WorkerRowPart3, counterB,
                                WorkerRowPart4, worker.IsRunning ? RunningCell : IdleCell, WorkerRowPart5});
        }
    }
    body.append(WorkersTableTail);
    return std::move(writer).Finish();
}

std::string BuildSummaryPage(const AccountStats& stats, const Platform::NumberSymbols& symbols)
{
    const std::string valueA = NumberText(stats.SummaryValueA, symbols);
    const std::string valueB = NumberText(stats.SummaryValueB, symbols);
    std::string figures;
    Join(figures, {SummaryPart1, valueA, SummaryPart2, valueB, SummaryPart3});

    PageWriter writer(SummaryHead1.size() + SummaryHead2.size() + figures.size() + SummaryTail1.size() +
                      SummaryTail2.size());
    std::string& body = writer.BodyBuffer();
    body.append(SummaryHead1);
    body.append(SummaryHead2);
    body.append(figures);
    body.append(SummaryTail1);
    body.append(SummaryTail2);
    return std::move(writer).Finish();
}

}  // namespace PoolMonitor
