// The statistics pages shown in the main screen's web view: the page frame, the workers
// page and the summary page, and the texts they are made of.
#pragma once

#include <string>
#include <string_view>

#include "monitor/AccountStats.h"
#include "platform/locale/NumberSymbols.h"

namespace PoolMonitor {

// The frame of every page shown in the web view, sized for a 320-point-wide view.
inline constexpr std::string_view PageTemplate =
    "<!DOCTYPE html><html><head><meta name=\"viewport\" content=\"width=320\">"
    "<style>body{font:14px sans-serif;margin:10px}</style></head>"
    "<body>{PAGEBODY}</body></html>";
// Where a page's body goes in PageTemplate.
inline constexpr std::string_view PagePlaceholder = "{PAGEBODY}";

// The workers body: one list entry per worker, each entry joined from nine pieces.
inline constexpr std::string_view WorkersTableHead = "<ul>";
inline constexpr std::string_view NoWorkersText = "<li>The account shows no workers.</li>";
inline constexpr std::string_view WorkerRowPart1 = "<li>Worker: <b>";
inline constexpr std::string_view WorkerRowPart2 = "</b><br>Valid shares: ";
inline constexpr std::string_view WorkerRowPart3 = "<br>Stale shares: ";
inline constexpr std::string_view WorkerRowPart4 = " (now ";
inline constexpr std::string_view RunningCell =
    "<span style=\"color:#1a7f37;font-weight:600\">running</span>";
inline constexpr std::string_view IdleCell =
    "<span style=\"color:firebrick;font-weight:600\">idle</span>";
inline constexpr std::string_view WorkerRowPart5 = ")</li>";
inline constexpr std::string_view WorkersTableTail = "</ul>";

// The summary body: a one-row table of the confirmed and the estimated reward.
inline constexpr std::string_view SummaryHead1 = "<table border=\"1\">";
inline constexpr std::string_view SummaryHead2 =
    "<caption>Rewards up to now</caption><tr><th>Confirmed</th><th>Estimated</th></tr>";
inline constexpr std::string_view SummaryPart1 = "<tr><td>";
inline constexpr std::string_view SummaryPart2 = "</td><td>";
inline constexpr std::string_view SummaryPart3 = "</td></tr>";
inline constexpr std::string_view SummaryTail1 = "</table>";
inline constexpr std::string_view SummaryTail2 = "<p>The estimate may vary.</p>";

// PageTemplate with every PagePlaceholder replaced by the body, left to right; the inserted
// body is never searched again, so a placeholder inside it stays as it is.
std::string FillTemplate(std::string_view body);

// The text as HTML text: & < > " ' become character references, all else is unchanged.
std::string HtmlText(std::string_view text);

// The workers page of the record. Fails with ArgumentNull when the record holds no worker
// list (the zeroed record); an empty list is a page that says so.
std::string BuildWorkersPage(const AccountStats& stats, const Platform::NumberSymbols& symbols);

// The summary page of the record: its confirmed and its estimated reward.
std::string BuildSummaryPage(const AccountStats& stats, const Platform::NumberSymbols& symbols);

}  // namespace PoolMonitor
