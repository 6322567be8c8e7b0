// Every literal of the account monitor has exactly the length the application was designed with.
#include "monitor/AccountDocument.h"
#include "monitor/FlipsideViewController.h"
#include "monitor/MainViewController.h"
#include "monitor/StoredSettings.h"

#include <gtest/gtest.h>

namespace {

using namespace PoolMonitor;

// Accepts bytes 0x20 to 0x7e and newline only; tab, other control bytes, DEL and every byte above
// 0x7e fail.
bool IsAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c > 0x7e || (c < 0x20 && c != '\n')) return false;
    return true;
}

TEST(Literals, HaveTheirLengths)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t length;
    };
    // string_view size counts bytes, so each expected length is a byte count that the ASCII check
    // below keeps equal to the character count.
    const Case cases[] = {
        {"StatsUrlPrefix", StatsUrlPrefix, 23},
        {"JsonKeySummaryA", JsonKeySummaryA, 16},
        {"JsonKeyTotalRate", JsonKeyTotalRate, 8},
        {"JsonKeySummaryB", JsonKeySummaryB, 14},
        {"JsonKeyWorkers", JsonKeyWorkers, 7},
        {"JsonKeyRunning", JsonKeyRunning, 5},
        {"JsonKeyCounterA", JsonKeyCounterA, 6},
        {"JsonKeyCounterB", JsonKeyCounterB, 6},
        {"FetchFailedAlertMessage", FetchFailedAlertMessage, 57},
        {"FetchFailedAlertTitle", FetchFailedAlertTitle, 5},
        {"AlertButtonTitle", AlertButtonTitle, 2},
        {"LoadFailedLogLine", LoadFailedLogLine, 19},
        {"ApiKeySetting", ApiKeySetting, 6},
        {"CheckIntervalSetting", CheckIntervalSetting, 13},
        {"PayoutNotificationsSetting", PayoutNotificationsSetting, 14},
        {"DowntimeNotificationsSetting", DowntimeNotificationsSetting, 12},
        {"SwitchOnValue", SwitchOnValue, 3},
        {"SwitchOffValue", SwitchOffValue, 2},
        {"MainNibName", MainNibName, 8},
        {"BannerUnitId", BannerUnitId, 15},
        {"AdLogBefore", AdLogBefore, 11},
        {"AdLogAfter", AdLogAfter, 8},
        {"FlipsideNibName", FlipsideNibName, 12},
        {"IntervalSuffix", IntervalSuffix, 5},
        {"KeyLoadFailedLogLine", KeyLoadFailedLogLine, 14},
        {"IntervalLoadFailedLogLine", IntervalLoadFailedLogLine, 16},
        {"SwitchesLoadFailedLogLine", SwitchesLoadFailedLogLine, 16},
    };
    for (const Case& c : cases) {
        // The constant's name is streamed so that a failure names the literal it concerns.
        EXPECT_EQ(c.text.size(), c.length) << c.name;
        EXPECT_TRUE(IsAscii(c.text)) << c.name;
    }
}

}  // namespace
