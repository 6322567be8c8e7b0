// The main screen's refresh: labels, pages, the selected page and the error page.
#include "monitor/MainViewController.h"
#include "monitor/NumberText.h"
#include "monitor/RefreshTexts.h"
#include "monitor/Required.h"
#include "monitor/StatsPages.h"
#include "monitor/StoredSettings.h"
#include "platform/foundation/NSURL.h"
#include "platform/locale/DeviceLocale.h"
#include "platform/uikit/UIApplication.h"

namespace PoolMonitor {
namespace {

// Replaces the "{0}" in CountFormat with the count, written with the device's number symbols. A
// count of 3 puts "3" where "{0}" stood.
std::string CountText(std::int64_t count)
{
    static constexpr std::string_view placeholder = "{0}";
    std::string text(CountFormat);
    std::size_t at = text.find(placeholder);
    return text.replace(at, placeholder.size(), NumberText(count, Platform::DeviceLocale::CurrentNumberSymbols()));
}

Foundation::NSURLRef PageBase() { return ObjCRuntime::New<Foundation::NSURL>(PageBaseUrl); }

}  // namespace

// Runs the whole refresh in order. An exception from any step, such as UpdateLabels finding no
// worker list, skips the remaining steps and shows the error page instead.
void MainViewController::ReloadStats()
{
    try {
        LoadStats();
        UpdateLabels();
        BuildStatsPages();
        ShowStatsBox();
    } catch (...) {
        Foundation::SharedTextRef page =
            Foundation::SharedText::Make(FillTemplate(StoredSettings::HasApiKey() ? FetchFailedMessage : NoKeyMessage));
        // Both page fields point at one shared buffer. Whichever segment is selected later shows
        // the same error page.
        workersPage_ = page;
        summaryPage_ = page;
        // With no web view connected the page cannot be shown; it waits in the page fields.
        if (auto web = wvwStats()) web->LoadHtmlString(page, PageBase());
    }
}

void MainViewController::UpdateLabels()
{
    const Platform::NumberSymbols& symbols = Platform::DeviceLocale::CurrentNumberSymbols();
    Required(lblTotalRate(), "lblTotalRate")->SetText(NumberText(currentStats_.TotalRate, symbols) + std::string(RateSuffix));

    // Without a worker list the miner counts cannot be computed. The throw reaches ReloadStats and
    // puts up the error page.
    if (!currentStats_.Workers)
        throw Platform::PlatformError(Platform::ErrorKind::Runtime, "the account record holds no worker list");
    std::int64_t running = 0;
    std::int64_t idle = 0;
    // Each worker is counted once, as running or as idle. For example, 5 workers with 2 running
    // give running 2 and idle 3.
    for (const Worker& worker : *currentStats_.Workers) (worker.IsRunning ? running : idle) += 1;

    Required(lblMinersIdle(), "lblMinersIdle")->SetText(CountText(idle));
    Required(lblMinersRunning(), "lblMinersRunning")->SetText(CountText(running));
}

void MainViewController::BuildStatsPages()
{
    const Platform::NumberSymbols& symbols = Platform::DeviceLocale::CurrentNumberSymbols();
    workersPage_ = Foundation::SharedText::Make(BuildWorkersPage(currentStats_, symbols));
    summaryPage_ = Foundation::SharedText::Make(BuildSummaryPage(currentStats_, symbols));
}

const std::string& MainViewController::PageText(const Foundation::SharedTextRef& page)
{
    // A page that was never built reads as this static empty string. The returned reference stays
    // valid after the call.
    static const std::string none;
    return page ? page->Text() : none;
}

void MainViewController::ShowStatsBox()
{
    // Segment 0 shows the workers page, and any other index shows the summary page.
    int index = Required(segStatsChooser(), "segStatsChooser")->SelectedSegmentIndex();
    Required(wvwStats(), "wvwStats")->LoadHtmlString(index == 0 ? workersPage_ : summaryPage_, PageBase());
}

void MainViewController::RefreshNow(const Foundation::NSObjectRef&) { ReloadStats(); }

void MainViewController::ChangeStatsBox(const Foundation::NSObjectRef&) { ShowStatsBox(); }

void MainViewController::VisitPoolSite(const Foundation::NSObjectRef&)
{
    // The pool site is opened outside the application through the shared application object.
    auto application = UIKit::UIApplication::SharedApplication();
    // A refusal shows nothing.
    application->OpenUrl(ObjCRuntime::New<Foundation::NSURL>(PoolSiteUrl));
}

}  // namespace PoolMonitor
