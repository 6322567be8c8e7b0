// The main screen's download: the stored key, the document, the record, and the alert.
#include "monitor/AccountDocument.h"
#include "monitor/MainViewController.h"
#include "monitor/StoredSettings.h"
#include "platform/base/Console.h"
#include "platform/json/JsonReader.h"
#include "platform/net/HttpClient.h"
#include "platform/uikit/UIAlertView.h"

namespace PoolMonitor {

void MainViewController::LoadStats()
{
    try {
        std::string apiKey = StoredSettings::ReadApiKey();
        FetchStats(apiKey);
    } catch (...) {
        Platform::Console::WriteLine(LoadFailedLogLine);
    }
}

void MainViewController::FetchStats(const std::string& apiKey)
{
    // Making the client loads nothing, so it cannot fail outside the guard: libcurl is loaded by
    // the first request, where a missing library is a failed download like any other.
    Platform::Net::HttpClient client;
    try {
        client.GetText(StatsUrl(apiKey), body_);
        Platform::Json::Document document = ParseAccountDocumentInPlace(body_);
        ReleaseSmallBody();
        currentStats_ = AccountStats{};
        ReadAccountStats(document, currentStats_);
    } catch (...) {
        ReleaseSmallBody();
        // The description names the failure's kind and the host at most, never the key.
        std::string description = Platform::DescribeFailure(std::current_exception());
        ShowAlert(FetchFailedAlertMessage, FetchFailedAlertTitle);
        Platform::Console::WriteLine(description);
    }
}

void MainViewController::ReleaseSmallBody()
{
    // A large body is a mapping of its own (the device maps blocks from 32 MiB up): kept, the next
    // download writes into pages already resident instead of faulting each one in anew, and it
    // is live at the refresh's peak anyway. A smaller one is freed into the heap, which keeps it
    // warm for the next refresh by itself; kept, it would only split the heap.
    constexpr std::size_t kKeptBodyBytes = std::size_t{32} << 20;
    if (body_.capacity() < kKeptBodyBytes) std::string().swap(body_);
}

void MainViewController::ShowAlert(std::string_view message, std::string_view title)
{
    auto alert = ObjCRuntime::New<UIKit::UIAlertView>(title, message, nullptr, AlertButtonTitle);
    alert->Show();
}

}  // namespace PoolMonitor
