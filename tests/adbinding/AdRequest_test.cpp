// The request binding: the class messages, the number sends and the kept test-device list.
#include "AdTestSupport.h"

#include "platform/foundation/NSArray.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>

using namespace AdTest;
using namespace ObjCRuntime;
using Plessa::AdRequest;
using Platform::ErrorKind;

namespace {

// Shows the kept list; declared here, so it sends through the superclass record.
class InspectableRequest : public AdRequest {
public:
    using AdRequest::AdRequest;
    ~InspectableRequest() override;
    // KeptList returns the field itself, a strong reference, unlike the banner's weak controller
    // reference.
    Foundation::NSArrayRef KeptList() const { return testDeviceListRef; }
};
InspectableRequest::~InspectableRequest() = default;

// A request each way that the binding makes them: its own (direct) and the lookup's (super).
struct Maker {
    const char* name;
    std::function<Plessa::AdRequestRef()> make;
};
// Each table-driven test below runs once for each maker. The direct path and the superclass-record
// path must behave the same.
const Maker makers[] = {
    {"default constructor", [] { return New<AdRequest>(); }},
    {"wrapper lookup", [] { return LookedUp<AdRequest>(Plessa::NativeNames::RequestClass); }},
};

class AdRequestTest : public AdFixture {
protected:
    // Runs before each test, so every test sees InspectableRequest entered in the class map under
    // the library's request class name.
    void SetUp() override { ClassMap::AddAllocationOnly<InspectableRequest>(Plessa::NativeNames::RequestClass.data()); }
};

TEST_F(AdRequestTest, CreateDefaultWrapsTheLibrarysDefaultRequest)
{
    auto request = AdRequest::CreateDefault();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->NativeClassName(), Plessa::NativeNames::RequestClass);
    // CreateDefault wraps the library's answer through the lookup, so its wrapper does not send
    // directly.
    EXPECT_FALSE(request->SendDirect()) << "made by the wrapper lookup";
    // A second call gives a different wrapper.
    EXPECT_NE(AdRequest::CreateDefault(), request) << "a new request each time";
}

TEST_F(AdRequestTest, CreateDefaultGivesNoneWhenTheLibraryAnswersNil)
{
    // Makes the library's default-request message answer nil. AdFixture::TearDown restores the
    // normal answer after each test.
    AdSdk::Inspection::AnswerDefaultRequestWith(nullptr);
    Plessa::AdRequestRef request;
    // A nil answer becomes a null pointer and does not raise.
    EXPECT_NO_THROW(request = AdRequest::CreateDefault());
    EXPECT_EQ(request, nullptr);
    // The null that CreateDefault gave is refused by LoadAd like any missing request.
    ExpectPlatformError([&] { New<Plessa::AdBannerView>()->LoadAd(request); }, ErrorKind::ArgumentNull,
                        Plessa::AdBannerView::RequestArgumentName);
}

TEST_F(AdRequestTest, CreateDefaultGivesTheRegisteredWrapperOfAnObjectThatHasOne)
{
    auto mine = New<AdRequest>();
    AdSdk::Inspection::AnswerDefaultRequestWith(mine->GetHandle());
    // An object that already has a registered wrapper comes back as that wrapper, so no second one
    // is made.
    EXPECT_EQ(AdRequest::CreateDefault(), mine);

    auto text = Foundation::NSString::FromText("not a request");
    AdSdk::Inspection::AnswerDefaultRequestWith(text->GetHandle());
    // A string answer cannot be taken as a request, so the read raises InvalidCast naming the
    // library's request class.
    ExpectPlatformError([] { AdRequest::CreateDefault(); }, ErrorKind::InvalidCast, Plessa::NativeNames::RequestClass);
}

TEST_F(AdRequestTest, StaticMembersGiveNoneForANullClass)
{
    // With no library class the class messages go to the null handle, which answers zero
    // without a lookup; the wrapper lookup then gives none.
    for (std::string_view message : {Plessa::NativeNames::LibraryVersion, Plessa::NativeNames::CreateDefault}) {
        Handle answer = IntPtr_objc_msgSend(GetClass("NoSuchAdLibraryClass"), Sel(message));
        EXPECT_EQ(answer, nullptr);
        // Looking up the null handle gives no wrapper and does not raise.
        EXPECT_EQ(ObjectBridge::Lookup(answer), nullptr);
    }
}

TEST_F(AdRequestTest, LibraryVersionIsANativeString)
{
    Foundation::NSStringRef version = AdRequest::LibraryVersion();
    ASSERT_NE(version, nullptr);
    // The version text matches what the inspection reports, character for character.
    EXPECT_EQ(version->Text(), AdSdk::Inspection::VersionText());
}

TEST_F(AdRequestTest, GenderCodeCarriesValuesUnchanged)
{
    // Negative values and both int32 extremes are included. No range check may clip or reject any
    // of them.
    const std::int32_t values[] = {0, 1, 2, -1, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max(), 123456789};
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        auto request = maker.make();
        for (std::int32_t value : values) {
            request->SetGenderCode(value);
            EXPECT_EQ(RequestRecordOf(request)->genderCode, value);
            EXPECT_EQ(request->GenderCode(), value);
        }
    }
}

TEST_F(AdRequestTest, BirthDateCarriesItsThreeNumbersInOrder)
{
    struct Date {
        std::int32_t month, day, year;
    };
    // The dates include impossible ones, such as month -1 and day 99, plus the int32 extremes, so
    // nothing is validated. {12, 31, 1999} shows that the order is kept: if month and day were
    // swapped, 31 would be recorded as the month.
    const Date dates[] = {{12, 31, 1999}, {2, 29, 2024}, {-1, 0, std::numeric_limits<std::int32_t>::max()},
                          {std::numeric_limits<std::int32_t>::min(), 99, -5}};
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        auto request = maker.make();
        for (const Date& d : dates) {
            request->SetBirthDate(d.month, d.day, d.year);
            auto recorded = RequestRecordOf(request)->birthDate;
            ASSERT_TRUE(recorded);
            EXPECT_EQ(recorded->month, d.month);
            EXPECT_EQ(recorded->day, d.day);
            EXPECT_EQ(recorded->year, d.year);
        }
    }
}

TEST_F(AdRequestTest, CoordinatesCarryEachFloatBitForBit)
{
    using L = std::numeric_limits<float>;
    struct Place {
        float latitude, longitude, accuracy;
    };
    // The cases include signed zero, the smallest denormal, the largest float, both infinities and
    // a NaN.
    const Place places[] = {{52.5200f, 13.4050f, 10.0f},
                            {-90.0f, -180.0f, 0.0f},
                            {-0.0f, L::denorm_min(), L::max()},
                            {L::infinity(), -L::infinity(), L::quiet_NaN()}};
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        auto request = maker.make();
        for (const Place& p : places) {
            request->SetCoordinates(p.latitude, p.longitude, p.accuracy);
            auto recorded = RequestRecordOf(request)->coordinates;
            ASSERT_TRUE(recorded);
            // The bits are compared because == fails on NaN and treats -0.0 as equal to 0.0. A
            // lost sign bit or a changed NaN would pass an == check.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(recorded->latitude), std::bit_cast<std::uint32_t>(p.latitude));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(recorded->longitude), std::bit_cast<std::uint32_t>(p.longitude));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(recorded->accuracy), std::bit_cast<std::uint32_t>(p.accuracy));
        }
    }
}

TEST_F(AdRequestTest, TextMembersRejectOnlyAMissingText)
{
    const std::string words = "Z\xC3\xBCrich, near the lake";  // Zürich
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        auto request = maker.make();
        request->SetLocationText(words);
        request->AppendKeyword("mining");
        // An empty keyword is accepted and appended like any other text.
        request->AppendKeyword("");

        ExpectPlatformError([&] { request->SetLocationText(std::nullopt); }, ErrorKind::ArgumentNull,
                            AdRequest::LocationArgumentName);
        ExpectPlatformError([&] { request->AppendKeyword(std::nullopt); }, ErrorKind::ArgumentNull,
                            AdRequest::KeywordArgumentName);

        auto record = RequestRecordOf(request);
        EXPECT_EQ(record->locationText, words) << "unchanged by the rejected call";
        // The keywords keep the order they were appended in, and the rejected std::nullopt added
        // nothing to them.
        EXPECT_EQ(record->keywords, (std::vector<std::string>{"mining", ""}));
    }
}

TEST_F(AdRequestTest, TestDeviceListIsSentAndKept)
{
    auto request = New<InspectableRequest>();
    // The read before any set finds nil and gives none.
    EXPECT_EQ(request->TestDeviceList(), nullptr);

    auto devices = Foundation::NSArray::FromObjects({Foundation::NSString::FromText("simulator")});
    request->SetTestDeviceList(devices);
    // The library received the array's own handle.
    EXPECT_EQ(RequestRecordOf(request)->testDevices, devices->GetHandle());
    // The binding keeps the array it sent until the next set.
    EXPECT_EQ(request->KeptList(), devices);
    EXPECT_EQ(request->TestDeviceList(), devices);

    // Setting none sends the null handle and clears the kept field.
    request->SetTestDeviceList(nullptr);
    EXPECT_EQ(RequestRecordOf(request)->testDevices, nullptr) << "none sends the null handle";
    EXPECT_EQ(request->KeptList(), nullptr);

    // A later read stores what the library answers.
    Send<void>(request->GetHandle(), Sel(Plessa::NativeNames::SetTestDeviceList), devices->GetHandle());
    // The native set bypassed the binding. The field is only filled once this read stores the
    // library's answer.
    EXPECT_EQ(request->TestDeviceList(), devices);
    EXPECT_EQ(request->KeptList(), devices);
}

TEST_F(AdRequestTest, TestDeviceListOfAnotherClassRaisesInvalidCastAndKeepsTheField)
{
    auto request = New<InspectableRequest>();
    // An empty array is still a list to keep.
    auto devices = Foundation::NSArray::FromObjects({});
    request->SetTestDeviceList(devices);

    auto text = Foundation::NSString::FromText("not an array");
    Send<void>(request->GetHandle(), Sel(Plessa::NativeNames::SetTestDeviceList), text->GetHandle());
    ExpectPlatformError([&] { request->TestDeviceList(); }, ErrorKind::InvalidCast, Plessa::NativeNames::ArrayClass);
    // After the failed cast, the field still holds the array from the earlier set.
    EXPECT_EQ(request->KeptList(), devices);
}

}  // namespace
