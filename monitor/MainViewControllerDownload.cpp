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
    // Outside the guard: a client that cannot be made reaches LoadStats and shows no alert.
    Platform::Net::HttpClient client;
    try {
        // The body, the parser and the worker list reuse the memory of the refresh before, which
        // is already resident: fresh memory costs a page fault for every page written.
        client.GetText(StatsUrl(apiKey), body_);
        Platform::Json::Document document = ParseAccountDocumentInPlace(body_);
        std::vector<Worker> storage = currentStats_.Workers ? std::move(*currentStats_.Workers) : std::vector<Worker>{};
        currentStats_ = AccountStats{};
        ReadAccountStats(document, currentStats_, std::move(storage));
    } catch (...) {
        // The description names the failure's kind and the host at most, never the key.
        std::string description = Platform::DescribeFailure(std::current_exception());
        ShowAlert(FetchFailedAlertMessage, FetchFailedAlertTitle);
        Platform::Console::WriteLine(description);
    }
}

void MainViewController::ShowAlert(std::string_view message, std::string_view title)
{
    auto alert = ObjCRuntime::New<UIKit::UIAlertView>(title, message, nullptr, AlertButtonTitle);
    alert->Show();
}

}  // namespace PoolMonitor
