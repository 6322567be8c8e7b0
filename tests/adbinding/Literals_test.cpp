// Every literal of the binding whose length the application states, in one table.
#include "adbinding/Plessa.h"

#include <gtest/gtest.h>

namespace {

namespace N = Plessa::NativeNames;

// name labels the trace, text is the literal itself, and length is the count the application
// states for it.
struct Literal {
    const char* name;
    std::string_view text;
    std::size_t length;
};

// One row for each literal. The argument names come first, then the native class and message
// names.
const Literal literals[] = {
    {"RequestArgumentName", Plessa::AdBannerView::RequestArgumentName, 7},
    {"ValueArgumentName", Plessa::AdBannerView::ValueArgumentName, 5},
    {"LocationArgumentName", Plessa::AdRequest::LocationArgumentName, 11},
    {"KeywordArgumentName", Plessa::AdRequest::KeywordArgumentName, 7},
    {"banner class", N::BannerClass, 13},
    {"unit identifier getter", N::UnitIdentifier, 8},
    {"unit identifier setter", N::SetUnitIdentifier, 12},
    {"host controller getter", N::HostController, 18},
    {"host controller setter", N::SetHostController, 22},
    {"load message", N::LoadAd, 12},
    {"request class", N::RequestClass, 10},
    {"test device getter", N::TestDeviceList, 11},
    {"test device setter", N::SetTestDeviceList, 15},
    {"gender getter", N::GenderCode, 6},
    {"gender setter", N::SetGenderCode, 10},
    {"version class message", N::LibraryVersion, 10},
    {"default request class message", N::CreateDefault, 7},
    {"birth date message", N::SetBirthDate, 30},
    {"coordinates message", N::SetCoordinates, 43},
    {"location text message", N::SetLocationText, 27},
    {"keyword message", N::AppendKeyword, 11},
};

TEST(LiteralsTest, EveryStatedLengthHoldsAndTheTextIsAscii)
{
    for (const Literal& l : literals) {
        SCOPED_TRACE(l.name);
        // A literal whose size differs from its stated length fails here, with the text shown.
        EXPECT_EQ(l.text.size(), l.length) << l.text;
        // Only the bytes 0x21 to 0x7e pass. A space fails, and so does every byte of a multi-byte
        // UTF-8 sequence, whether char is signed (the byte is negative) or unsigned (the byte is
        // at least 0x80).
        for (char c : l.text) EXPECT_TRUE(c > 0x20 && c < 0x7f) << l.text;
    }
}

}  // namespace
