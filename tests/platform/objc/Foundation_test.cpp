// Foundation wrappers: UTF-8 text, numbers, URLs, dates and the placed user-defaults file.
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/locale/DeviceLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace Foundation;

TEST(Foundation, TextCrossesNSStringAsUtf8BothWays)
{
    // Includes accented, CJK and emoji text, so multibyte UTF-8 must survive the trip through the
    // object and through its raw handle.
    for (std::string text : {"", "plain", "Grüße, Zürich", "矿池 ⛏", "emoji 😀 end"}) {
        auto native = NSString::FromText(text);
        EXPECT_EQ(native->Text(), text);
        EXPECT_EQ(NSString::TextFrom(native->GetHandle()), text);
    }
    // A null handle gives nullopt, which is distinct from the empty string above.
    EXPECT_EQ(NSString::TextFrom(nullptr), std::nullopt);
}

TEST(Foundation, NumbersKeepTheirValue)
{
    auto n = NSNumber::FromInt(12);
    EXPECT_EQ(n->FloatValue(), 12.0f);
    EXPECT_EQ(n->StringValue(), "12");
    // IsNumber tells a number apart from a string whose text is also "12".
    EXPECT_TRUE(NSNumber::IsNumber(n->GetHandle()));
    EXPECT_FALSE(NSNumber::IsNumber(NSString::FromText("12")->GetHandle()));
}

TEST(Foundation, UrlsAndDates)
{
    EXPECT_EQ(ObjCRuntime::New<NSURL>("http://pool.test/a?b#c")->AbsoluteString(), "http://pool.test/a?b#c");
    auto now = NSDate::Now();
    // The two dates must differ by exactly the 5 seconds added.
    EXPECT_DOUBLE_EQ(now->AddingSeconds(5.0)->SecondsSince1970() - now->SecondsSince1970(), 5.0);
    EXPECT_FALSE(NSTimeZone::DefaultTimeZone()->Name().empty());
}

TEST(Foundation, UserDefaultsLandInTheTestsOwnDirectory)
{
    auto defaults = NSUserDefaults::StandardUserDefaults();
    defaults->SetObjectForKey(NSString::FromText("value"), "probeKey");
    // Synchronize must succeed, so a defaults file exists on disk before the directory scan below.
    ASSERT_TRUE(defaults->Synchronize());
    EXPECT_EQ(std::dynamic_pointer_cast<NSString>(defaults->ObjectForKey("probeKey"))->Text(), "value");
    std::filesystem::path dir = UserDefaultsDirectory();
    ASSERT_FALSE(dir.empty());
    bool found = false;
    // Any file ending in .plist in that directory counts as the defaults file.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        found = found || entry.path().extension() == ".plist";
    EXPECT_TRUE(found) << "no defaults file in " << dir;
    NSUserDefaults::ResetStandardForTesting();
    // The reset also clears the value seen through the object fetched before it.
    EXPECT_EQ(defaults->ObjectForKey("probeKey"), nullptr);
}

// What the defaults' files in the placed directory hold, all together.
std::string DefaultsOnDisk()
{
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(UserDefaultsDirectory()))
        if (entry.path().extension() == ".plist")
            if (std::ifstream in{entry.path(), std::ios::binary}) text.append(std::istreambuf_iterator<char>(in), {});
    return text;
}

// A write is skipped only when nothing changed: every kind of change reaches the file.
TEST(Foundation, EveryChangeToTheDefaultsIsWrittenOut)
{
    struct Case {
        const char* name;
        std::function<void(NSUserDefaults&)> change;
        bool held;
    };
    const Case cases[] = {
        {"set", [](NSUserDefaults& d) { d.SetObjectForKey(NSString::FromText("one"), "writtenKey"); }, true},
        {"replace", [](NSUserDefaults& d) { d.SetObjectForKey(NSString::FromText("two"), "writtenKey"); }, true},
        {"remove", [](NSUserDefaults& d) { d.RemoveObjectForKey("writtenKey"); }, false},
        {"set again", [](NSUserDefaults& d) { d.SetObjectForKey(NSString::FromText("three"), "writtenKey"); }, true},
        {"reset", [](NSUserDefaults&) { NSUserDefaults::ResetStandardForTesting(); }, false},
    };
    auto defaults = NSUserDefaults::StandardUserDefaults();
    // Synchronizing first gives a starting file. The cases run in order, and each builds on the
    // state left by the one before.
    ASSERT_TRUE(defaults->Synchronize());
    for (const Case& c : cases) {
        c.change(*defaults);
        ASSERT_TRUE(defaults->Synchronize()) << c.name;
        // The key must be on disk exactly when the case says it is held, so a skipped write of a
        // change fails here.
        EXPECT_EQ(DefaultsOnDisk().find("writtenKey") != std::string::npos, c.held) << c.name;
        ASSERT_TRUE(defaults->Synchronize()) << c.name << ", nothing left to write";
    }
}

// Placing the defaults elsewhere once GNUstep has read its configuration would be silently ignored:
// it fails instead, and the defaults stay where they were.
TEST(Foundation, UserDefaultsPlacedTooLateFail)
{
    const std::filesystem::path before = UserDefaultsDirectory();
    // Kept so the variable can be put back after the placement attempt below.
    const std::string config = std::getenv("GNUSTEP_CONFIG_FILE");
    // Using the standard defaults first makes the placement below late.
    NSUserDefaults::StandardUserDefaults()->Synchronize();
    const std::filesystem::path late = before / "late";
    char* argv[] = {const_cast<char*>("objc_bridge_test"), nullptr};
    try {
        PlaceUserDefaults(late, argv);
        ADD_FAILURE() << "placed after the configuration was read";
    } catch (const Platform::PlatformError& e) {
        // The error must name the directory it refused.
        EXPECT_NE(std::string(e.what()).find(late.string()), std::string::npos) << e.what();
    }
    // The process's own environment back, for the children it may start.
    setenv("GNUSTEP_CONFIG_FILE", config.c_str(), 1);
    setenv("POOL_USER_DEFAULTS_DIR", before.c_str(), 1);

    auto defaults = NSUserDefaults::StandardUserDefaults();
    defaults->SetObjectForKey(NSString::FromText("value"), "lateKey");
    ASSERT_TRUE(defaults->Synchronize());
    bool moved = false;
    for (const auto& entry : std::filesystem::directory_iterator(late)) moved = moved || entry.path().extension() == ".plist";
    // No .plist may appear in the late directory, so the defaults stayed where they were.
    EXPECT_FALSE(moved);
    // Removes the probe key so later tests and runs do not see it.
    defaults->RemoveObjectForKey("lateKey");
    defaults->Synchronize();
}

TEST(Foundation, DeviceLocaleGivesItsNumberSymbols)
{
    Platform::DeviceLocale::SetCurrentIdentifier("de_DE");
    // With de_DE, the decimal separator is ',' and the minus sign is '-', and the two infinity
    // texts must differ.
    const auto& de = Platform::DeviceLocale::CurrentNumberSymbols();
    EXPECT_EQ(de.decimalSeparator, ",");
    EXPECT_EQ(de.minusSign, "-");
    EXPECT_NE(de.negativeInfinity, de.positiveInfinity);
    Platform::DeviceLocale::SetCurrentIdentifier("en_US");
    EXPECT_EQ(Platform::DeviceLocale::CurrentNumberSymbols().decimalSeparator, ".");
    // The reference taken under de_DE must still read ',' after the switch to en_US.
    EXPECT_EQ(de.decimalSeparator, ",") << "what a caller holds outlives a change of locale";
}

}  // namespace
