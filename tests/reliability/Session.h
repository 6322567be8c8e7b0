// A device session for the reliability tests: the pool monitor against the in-process sample
// service, the user's steps in words, the main screen's record, and a record of everything the
// session showed, so that a test can look for a secret in all of it afterwards.
#pragma once

#include "device/Simulator.h"
#include "monitor/AccountStats.h"
#include "monitor/MainViewController.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Reliability {

// The key of the good account: tests/fixtures holds its document under this name, so the sample
// service answers it. Distinctive, so that any copy of it in a line, a screen or a file is found.
inline constexpr std::string_view SecretKey = "k3y-SECRET-9f7c";
inline constexpr std::string_view KeychainFileName = "keychain";

// This process's device directory, whose defaults folder holds the process's user defaults.
std::filesystem::path DeviceRoot();

// A new installation in DeviceRoot(), en_US, with the sample service in this process.
Device::Simulator::Options SessionOptions();

class Session {
public:
    // Sets the device up and, unless told not to, launches the application.
    explicit Session(Device::Simulator::Options options = SessionOptions(), bool launch = true);

    void Launch();
    Device::Simulator& Device() { return *device_; }

    // Settings: open, type the key, Done; the main screen is in front again.
    void StoreKey(const std::string& key);
    // Taps Refresh.
    void Refresh();
    // The screen and the alerts as they are now, kept for the scan; with rendering off only the
    // alerts are kept (a page of a million entries takes long to render).
    std::string Show();
    void SetRendering(bool on) { rendering_ = on; }

    std::shared_ptr<PoolMonitor::MainViewController> MainController() const;
    PoolMonitor::AccountStats Stats() const;

    std::size_t ConsoleMark() const { return device_->ConsoleLines().size(); }
    std::vector<std::string> ConsoleSince(std::size_t mark) const;

    // Everything shown so far: console lines, alert texts, screens with the settings screen's key
    // field left out (it shows the key by design), and the web view's pages.
    std::vector<std::string> Shown() const;

private:
    void Keep(const std::string& screen);

    std::unique_ptr<Device::Simulator> device_;
    std::vector<std::string> screens_;
    std::vector<std::string> alertTexts_;
    bool rendering_ = true;
};

// Every regular file under root, at any depth, whose bytes hold the text.
std::vector<std::filesystem::path> FilesHolding(const std::filesystem::path& root, std::string_view text);

// The field-by-field comparison of two records, for messages.
std::string Describe(const PoolMonitor::AccountStats& stats);
bool SameRecord(const PoolMonitor::AccountStats& a, const PoolMonitor::AccountStats& b);

}  // namespace Reliability
