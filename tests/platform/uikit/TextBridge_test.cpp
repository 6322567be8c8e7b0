// Text through every crossing into native strings and back: by length, whole, or a named failure.
#include "TestClasses.h"

#include "platform/adsdk/internal/AdSdkInternal.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TextBridge.h"
#include "platform/uikit/Inspection.h"
#include "platform/uikit/internal/Text.h"

#include <functional>

namespace UIKitTest {
namespace {

using namespace ObjCRuntime;
using Platform::ErrorKind;
using Platform::PlatformError;

class TextBridgeTest : public UIKitFixture {};

std::string MegabyteOfMixedText()
{
    const std::string_view piece("ab\0\xC3\xBC\xF0\x9F\x98\x80 ", 10);  // ASCII, U+0000, 2- and 4-byte forms
    std::string text;
    while (text.size() + piece.size() <= (1u << 20)) text += piece;
    return text;
}

struct TextCase {
    const char* name;
    std::string text;
};

const std::vector<TextCase>& Texts()
{
    // The table is static, so the megabyte text is built once and shared by every crossing.
    static const std::vector<TextCase> texts = {
        {"empty", ""},
        {"ASCII", "plain text"},
        {"U+0000 inside", std::string("rig\0evil</b>", 12)},
        {"U+0000 alone", std::string(1, '\0')},
        {"U+FEFF first", "\xEF\xBB\xBF" "key"},
        {"U+FEFF twice first", "\xEF\xBB\xBF\xEF\xBB\xBF"},
        {"U+FEFF only", "\xEF\xBB\xBF"},
        {"4-byte UTF-8", "\xF0\x9F\x98\x80 and \xF4\x8F\xBF\xBF"},
        {"1 MB", MegabyteOfMixedText()},
    };
    return texts;
}

const std::vector<std::pair<const char*, std::string>>& InvalidTexts()
{
    static const std::vector<std::pair<const char*, std::string>> texts = {
        {"Latin-1 byte", "caf\xE9"},
        {"cut sequence", "ab\xE2\x82"},
        {"overlong NUL", "\xC0\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"U+FEFF then bad", "\xEF\xBB\xBF\xFF"},
    };
    return texts;
}

// Each crossing: the text in as a native string, read back out through the same crossing.
struct Crossing {
    const char* name;
    std::function<std::optional<std::string>(std::string_view)> roundTrip;
};

// The window is passed in so the web view crossings have a key window to add their page to.
std::vector<Crossing> Crossings(const UIKit::UIWindowRef& window)
{
    return {
        {"native string",
         [](std::string_view t) {
             UIKit::internal::Retained native = UIKit::internal::Retained::Adopt(Foundation::NewNativeString(t));
             return Foundation::NativeStringText(native.Get());
         }},
        {"NSString wrapper", [](std::string_view t) { return std::optional(Foundation::NSString::FromText(t)->Text()); }},
        {"description", [](std::string_view t) { return std::optional(Foundation::NSString::FromText(t)->Description()); }},
        {"UIKit text",
         [](std::string_view t) { return UIKit::internal::TextOf(UIKit::internal::NewString(t).Get(), "test"); }},
        {"ad library text", [](std::string_view t) { return AdSdk::TextOf(AdSdk::NewString(t)); }},
        {"label",
         [](std::string_view t) {
             auto label = New<UIKit::UILabel>(RectangleF{});
             label->SetText(t);
             return label->Text();
         }},
        {"text field",
         [](std::string_view t) {
             auto field = New<UIKit::UITextField>(RectangleF{});
             field->SetText(t);
             return field->Text();
         }},
        {"button title",
         [](std::string_view t) {
             auto button = New<UIKit::UIButton>(RectangleF{});
             button->SetTitle(t);
             return std::optional(button->Title());
         }},
        {"pasteboard", [](std::string_view t) {
             auto board = UIKit::UIPasteboard::GeneralPasteboard();
             board->SetString(t);
             return board->String();
         }},
        {"alert title", [](std::string_view t) {
             auto alert = New<UIKit::UIAlertView>(t, "message", nullptr, "OK");
             alert->Show();
             // The title is read before dismissing, because the dismissal removes the alert from
             // the list.
             std::string title = UIKit::Inspection::Alerts().back().title;
             UIKit::Inspection::DismissTopAlert();
             return std::optional(title);
         }},
        {"shared native string",
         [](std::string_view t) {
             UIKit::internal::Retained native = UIKit::internal::Retained::Adopt(
                 Foundation::NewSharedNativeString(Foundation::SharedText::Make(std::string(t))));
             return Foundation::NativeStringText(native.Get());
         }},
        // The platform's own methods read a shared string through its characters.
        {"shared string copied by the platform",
         [](std::string_view t) {
             UIKit::internal::Retained native = UIKit::internal::Retained::Adopt(
                 Foundation::NewSharedNativeString(Foundation::SharedText::Make(std::string(t))));
             // An alloc and initWithString: pair makes the platform's own copy, which reads the
             // shared string through its characters.
             Handle allocated = Send<Handle>(GetClass("NSString"), Sel("alloc"));
             UIKit::internal::Retained copy =
                 UIKit::internal::Retained::Adopt(Send<Handle>(allocated, Sel("initWithString:"), native.Get()));
             return Foundation::NativeStringText(copy.Get());
         }},
        {"shared web view page", [window](std::string_view t) {
             auto page = New<UIKit::UIWebView>(RectangleF{});
             window->AddSubview(page);
             page->LoadHtmlString(Foundation::SharedText::Make(std::string(t)), nullptr);
             // The page is read from the last subview, because it was the last view added to the
             // window.
             std::string html = UIKit::Inspection::FrontScreen()->subviews.back().html->Text();
             // Removing the page keeps the window's subviews from growing over the many cases.
             page->RemoveFromSuperview();
             return std::optional(html);
         }},
        {"web view page", [window](std::string_view t) {
             auto page = New<UIKit::UIWebView>(RectangleF{});
             window->AddSubview(page);
             page->LoadHtmlString(t, nullptr);
             std::string html = UIKit::Inspection::FrontScreen()->subviews.back().html->Text();
             page->RemoveFromSuperview();
             return std::optional(html);
         }},
    };
}

TEST_F(TextBridgeTest, EveryCrossingKeepsTheTextWhole)
{
    std::optional<std::string> held;
    // The pasteboard crossing needs read and write services, so they are routed through held.
    UIKit::Device::SetSystemServices({nullptr, [&] { return held; },
                                      [&](const std::optional<std::string>& text) { held = text; }});
    for (const Crossing& crossing : Crossings(MakeKeyWindow())) {
        for (const TextCase& c : Texts()) {
            std::optional<std::string> back = crossing.roundTrip(c.text);
            ASSERT_TRUE(back.has_value()) << crossing.name << ", " << c.name;
            // The size is checked first so that text cut at an embedded NUL shows up as a length
            // mismatch.
            EXPECT_EQ(back->size(), c.text.size()) << crossing.name << ", " << c.name;
            // EXPECT_TRUE is used instead of EXPECT_EQ so a failure does not print both strings,
            // which can be a megabyte each.
            EXPECT_TRUE(*back == c.text) << crossing.name << ", " << c.name;
        }
    }
}

TEST_F(TextBridgeTest, BytesThatAreNotUtf8AreANamedFailureOnEveryCrossing)
{
    // These stubs let the pasteboard crossing reach its text check instead of failing for lack of
    // a service.
    UIKit::Device::SetSystemServices({nullptr, [] { return std::optional<std::string>(); },
                                      [](const std::optional<std::string>&) {}});
    for (const Crossing& crossing : Crossings(MakeKeyWindow())) {
        for (const auto& [name, text] : InvalidTexts()) {
            try {
                std::optional<std::string> back = crossing.roundTrip(text);
                // Any return, text or none, counts as a failure. Only an InvalidText error passes.
                ADD_FAILURE() << crossing.name << ", " << name << ": gave " << (back ? "a text" : "none");
            } catch (const PlatformError& e) {
                EXPECT_EQ(e.Kind(), ErrorKind::InvalidText) << crossing.name << ", " << name << ": " << e.Description();
            }
        }
    }
}

TEST_F(TextBridgeTest, TheFailureSaysWhereTheTextStopsBeingUtf8)
{
    try {
        Foundation::NSString::FromText("caf\xE9");
        FAIL() << "made a string of Latin-1 bytes";
    } catch (const PlatformError& e) {
        // Positions are counted from 1. The three ASCII bytes pass, and the fourth of the four
        // bytes is the one that fails.
        EXPECT_EQ(e.Description(), "InvalidText: the text is not UTF-8 (byte 4 of 4 starts no UTF-8 sequence)");
    }
}

TEST_F(TextBridgeTest, ARefusedTextLeavesTheControlAsItWas)
{
    auto field = New<UIKit::UITextField>(RectangleF{});
    field->SetText("demo");
    // The refused text must throw before anything changes, so the field keeps "demo".
    EXPECT_THROW(field->SetText("caf\xE9"), PlatformError);
    EXPECT_EQ(field->Text(), "demo");
}

TEST_F(TextBridgeTest, ANativeStringWithNoUtf8FormIsANamedFailure)
{
    // Half of a surrogate pair: the first UTF-16 unit of U+1F600.
    UIKit::internal::Retained whole = UIKit::internal::NewString("\xF0\x9F\x98\x80");
    // Taking the first UTF-16 unit leaves only half of the pair.
    Handle half = Send<Handle>(whole.Get(), Sel("substringToIndex:"), 1ul);
    ASSERT_NE(half, nullptr);
    try {
        Foundation::NativeStringText(half);
        FAIL() << "read a lone surrogate as UTF-8";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidText);
    }
    // A null native string reads as no text rather than an error.
    EXPECT_EQ(Foundation::NativeStringText(nullptr), std::nullopt);
}

// The check skips ASCII a block and a word at a time: every sequence, good or bad, placed at each
// offset across two blocks and their words, must get the verdict of its own bytes, with the first
// bad byte reported where it stands whatever ASCII comes before or after it.
TEST(Utf8Check, VerdictIsTheSameAtEveryOffsetAcrossWordsAndBlocks)
{
    struct Sequence {
        const char* name;
        std::string bytes;
        std::size_t validPrefix;  // of the sequence alone
    };
    const Sequence sequences[] = {
        {"2-byte", "\xC3\xA9", 2},
        {"3-byte", "\xE2\x82\xAC", 3},
        {"4-byte", "\xF0\x9F\x98\x80", 4},
        {"highest code point", "\xF4\x8F\xBF\xBF", 4},
        {"lone continuation byte", "\x80", 0},
        {"Latin-1 byte", "\xE9", 0},
        {"byte FF", "\xFF", 0},
        {"overlong NUL", "\xC0\x80", 0},
        {"overlong 3-byte", "\xE0\x80\xAF", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"lead F5", "\xF5\x80\x80\x80", 0},
        {"good, then a third byte that continues nothing", "\xC3\xA9\xA9", 2},
        {"3-byte cut by ASCII", "\xE2\x82" "a", 0},
    };
    // Block is 64 bytes, and the offsets run to 2 * 64 + 8 = 136, so each sequence crosses two
    // block boundaries and the word boundaries inside them.
    constexpr std::size_t Block = 64;
    for (const Sequence& sequence : sequences) {
        for (std::size_t at = 0; at <= 2 * Block + 8; ++at) {
            // The trailing ASCII runs are 0, 1 and 67 bytes, so the scan goes on past the sequence
            // into a later block.
            for (std::size_t after : {std::size_t{0}, std::size_t{1}, Block + 3}) {
                const std::string text = std::string(at, 'a') + sequence.bytes + std::string(after, 'b');
                // A valid sequence makes the whole text valid. Otherwise the prefix ends at the
                // leading ASCII plus the sequence's own valid bytes. For example, "good, then a
                // third byte" after 70 ASCII bytes expects 72.
                const std::size_t expected =
                    sequence.validPrefix == sequence.bytes.size() ? text.size() : at + sequence.validPrefix;
                ASSERT_EQ(Foundation::Utf8ValidPrefix(text), expected)
                    << sequence.name << " after " << at << " ASCII bytes, " << after << " after it";
            }
        }
    }
}

TEST(Utf8Check, ASequenceCutByTheEndOfTheTextIsBadWhereItStarts)
{
    // Each cut sequence sits at the very end of the text, so its start, which equals at, is the
    // expected prefix length.
    for (const std::string_view cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"}) {
        for (std::size_t at = 0; at <= 72; ++at) {
            const std::string text = std::string(at, 'a') + std::string(cut);
            ASSERT_EQ(Foundation::Utf8ValidPrefix(text), at) << cut.size() << " bytes after " << at;
        }
    }
    EXPECT_EQ(Foundation::Utf8ValidPrefix(""), 0u);
    // NUL bytes are valid UTF-8, so 1000 of them give a prefix of 1000.
    EXPECT_EQ(Foundation::Utf8ValidPrefix(std::string(1000, '\0')), 1000u);
}

// A load hands the web view the page's own buffer, and a copy of a shared string is the string.
TEST_F(TextBridgeTest, ASharedPageIsNeverCopied)
{
    auto window = MakeKeyWindow();
    auto view = New<UIKit::UIWebView>(RectangleF{});
    window->AddSubview(view);
    Foundation::SharedTextRef page = Foundation::SharedText::Make("<p>caf\xC3\xA9</p>");
    view->LoadHtmlString(page, nullptr);
    // The front screen's page compares equal to the shared text the test made, not to a copy of
    // it.
    EXPECT_EQ(UIKit::Inspection::FrontScreen()->subviews.back().html, page);

    UIKit::internal::Retained native = UIKit::internal::Retained::Adopt(Foundation::NewSharedNativeString(page));
    EXPECT_EQ(Foundation::SharedTextOf(native.Get()), page);
    // "<p>caf" is 6 units, the two-byte sequence counts as 1 unit, and "</p>" is 4, for 6 + 1 + 4
    // = 11. Index 6 is therefore that sequence's unit.
    EXPECT_EQ(Send<unsigned long>(native.Get(), Sel("length")), 11ul);  // UTF-16 units
    EXPECT_EQ(Send<unsigned short>(native.Get(), Sel("characterAtIndex:"), 6ul), 0xE9);
    UIKit::internal::Retained copy = UIKit::internal::Retained::Adopt(Send<Handle>(native.Get(), Sel("copy")));
    // The copy returns the same handle, so no new string is made.
    EXPECT_EQ(copy.Get(), native.Get());
    // An ordinary native string carries no shared text, so the lookup gives nullptr.
    EXPECT_EQ(Foundation::SharedTextOf(UIKit::internal::NewString("<p>").Get()), nullptr);
    EXPECT_EQ(Foundation::NewSharedNativeString(nullptr), nullptr);
}

}  // namespace
}  // namespace UIKitTest
