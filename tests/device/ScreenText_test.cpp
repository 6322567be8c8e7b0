// Rendering of a hand-made screen and of web pages as text.
#include "device/PageText.h"
#include "device/ScreenText.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sstream>
#include <string>
#include <vector>

namespace Device {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using UIKit::Inspection::Alert;
using UIKit::Inspection::ViewNode;

ViewNode Node(std::string className, std::string id, ObjCRuntime::RectangleF frame)
{
    ViewNode node;
    node.className = std::move(className);
    node.identifier = std::move(id);
    node.frame = frame;
    return node;
}

// A window holding one screen with a control of every kind, a hidden one among them.
ViewNode SampleScreen()
{
    ViewNode window = Node("UIWindow", "", {0, 0, 320, 480});
    window.backgroundColor = "white";
    ViewNode root = Node("MainView", "root", {0, 20, 320, 460});

    ViewNode label = Node("UILabel", "rateLabel", {10, 56, 300, 30});
    label.text = "1,487.25 MH/s";
    ViewNode quoted = Node("UILabel", "note", {10, 90, 300, 20});
    quoted.text = "say \"hi\"\nthen go";
    ViewNode button = Node("UIButton", "refreshButton", {10, 418, 100, 34});
    button.text = "Refresh";
    ViewNode field = Node("UITextField", "apiKey", {10, 72, 230, 31});
    ViewNode chooser = Node("UISegmentedControl", "chooser", {10, 116, 300, 30});
    chooser.segments = {"Workers", "Summary"};
    chooser.selectedSegment = 1;
    ViewNode slider = Node("UISlider", "interval", {10, 138, 300, 23});
    slider.value = 15.5f;
    slider.minimum = 1;
    slider.maximum = 60;
    ViewNode toggle = Node("UISwitch", "payout", {226, 180, 94, 27});
    toggle.on = true;
    ViewNode hidden = Node("UIView", "panel", {0, 0, 10, 10});
    hidden.hidden = true;
    hidden.subviews.push_back(Node("UILabel", "insideHidden", {0, 0, 5, 5}));
    ViewNode web = Node("UIWebView", "stats", {0, 152, 320, 258});
    web.html = Foundation::SharedText::Make("<html><body><p>Hello <b>there</b></p><script>alert(1)</script></body></html>");
    web.baseUrl = "http://pool.test/";

    root.subviews = {label, quoted, button, field, chooser, slider, toggle, hidden, web};
    window.subviews = {root};
    return window;
}

TEST(ScreenText, RendersEachVisibleViewWithItsState)
{
    EXPECT_EQ(RenderViews(SampleScreen()),
              "  UIWindow (0,0 320x480) background white\n"
              "    [root] MainView (0,20 320x460)\n"
              "      [rateLabel] UILabel (10,56 300x30) text \"1,487.25 MH/s\"\n"
              "      [note] UILabel (10,90 300x20) text \"say \\\"hi\\\"\\nthen go\"\n"
              "      [refreshButton] UIButton (10,418 100x34) title \"Refresh\"\n"
              "      [apiKey] UITextField (10,72 230x31) text none\n"
              "      [chooser] UISegmentedControl (10,116 300x30) segments: Workers | Summary (selected)\n"
              "      [interval] UISlider (10,138 300x23) value 15.5 (range 1 to 60)\n"
              "      [payout] UISwitch (226,180 94x27) on\n"
              "      [stats] UIWebView (0,152 320x258) page (base http://pool.test/):\n"
              "        | Hello there\n");
}

TEST(ScreenText, MarksASegmentedControlWithNoSelection)
{
    ViewNode chooser = Node("UISegmentedControl", "chooser", {0, 0, 100, 30});
    chooser.segments = {"Workers", "Summary"};
    chooser.selectedSegment = -1;
    EXPECT_EQ(RenderViews(chooser), "  [chooser] UISegmentedControl (0,0 100x30) segments: Workers | Summary (none selected)\n");
}

TEST(ScreenText, AWebViewWithoutAPageSaysSo)
{
    EXPECT_EQ(RenderViews(Node("UIWebView", "stats", {0, 0, 1, 1})), "  [stats] UIWebView (0,0 1x1) page none\n");
}

TEST(ScreenText, AlertsStackWithTheTopOneMarked)
{
    std::vector<Alert> alerts{{"First", "one", "OK"}, {"Second", "line one\nline two", "Close"}};
    EXPECT_EQ(RenderAlerts(alerts),
              "alert 1 of 2:\n"
              "  title: First\n"
              "  message: one\n"
              "  button: OK\n"
              "alert 2 of 2 (top):\n"
              "  title: Second\n"
              "  message: line one\n"
              "           line two\n"
              "  button: Close\n");
    EXPECT_EQ(RenderAlerts({}), "alerts: none\n");
}

TEST(ScreenText, NoWindowIsSaid)
{
    EXPECT_EQ(RenderScreen(std::nullopt, {}), "screen: none (the application shows no window)\nalerts: none\n");
}

TEST(PageText, TableRowsAreLinesOfCells)
{
    const std::string page =
        "<!DOCTYPE html><html><head><title>Not shown</title><style>td{color:red}</style></head><body>"
        "<table border=\"1\"><caption>Rewards up to now</caption>"
        "<tr><th>Confirmed</th><th>Estimated</th></tr>"
        "<tr><td>0.04182736</td><td>0.00291044<br>per day</td></tr></table>"
        "<p>The estimate may vary.</p></body></html>";
    EXPECT_THAT(PageText(page), ElementsAre("Rewards up to now", "Confirmed | Estimated",
                                            "0.04182736 | 0.00291044 per day", "The estimate may vary."));
}

TEST(PageText, ScriptsAndStylesShowNothing)
{
    EXPECT_THAT(PageText("<p>before</p><script>document.write('<p>injected</p>')</script>"
                         "<style>p { color: red }</style><noscript></noscript><p>after</p>"),
                ElementsAre("before", "after"));
}

TEST(PageText, ListItemsAreMarkedAndBreaksStartLines)
{
    const std::string page =
        "<ul><li>Worker: <b>rig-07.ams</b><br>Valid shares: 184,223<br>Stale shares: 912 (now "
        "<span style=\"color:#1a7f37\">running</span>)</li>"
        "<li>Worker: <b>s19 &amp; co</b></li></ul>"
        "<ol><li>first</li><li>second</li></ol>";
    EXPECT_THAT(PageText(page), ElementsAre("- Worker: rig-07.ams", "  Valid shares: 184,223",
                                            "  Stale shares: 912 (now running)", "- Worker: s19 & co",
                                            "1. first", "2. second"));
}

TEST(PageText, BlanksCollapseAndBlocksSplit)
{
    EXPECT_THAT(PageText("<div>  one \n\t two  </div><h1>Title</h1>tail <i>text</i>"),
                ElementsAre("one two", "Title", "tail text"));
}

TEST(PageText, BrokenOrEmptyPagesStillRead)
{
    EXPECT_THAT(PageText(""), IsEmpty());
    EXPECT_THAT(PageText("<p>unclosed <b>bold<p>next"), ElementsAre("unclosed bold", "next"));
    EXPECT_THAT(PageText("plain text only"), ElementsAre("plain text only"));
}

// Lines are written where they are made and taken back when they end empty: nothing of an empty
// line may stay behind, neither a cell's joining space nor an item's mark.
TEST(PageText, EmptyLinesLeaveNothingBehind)
{
    struct Case {
        const char* page;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"<table><tr><td><p> </p>a</td><td></td></tr></table>", {"a |"}},
        {"<ul><li> <br> </li><li>x</li></ul>", {"- x"}},
        {"<ul><li><pre>  \n  y</pre>z</li></ul>", {"-   y", "  z"}},
        {"<table><tr><td><ul><li>a</li><li>b<br>c</li></ul></td><td> </td><td>d</td></tr></table>",
         {"- a - b   c |  | d"}},
        {"<ol><li>one<ul><li>in</li></ul>after</li><li>two</li></ol>", {"1. one", "   - in", "   after", "2. two"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PageText(c.page), c.lines) << c.page;
}

// A page far longer than one written piece: every line whole, marked, and in order.
TEST(PageText, LongPageIsWrittenWholeInPieces)
{
    constexpr int workers = 20000;
    std::string page = "<html><body><ul>";
    std::string expected;
    for (int i = 0; i < workers; ++i) {
        const std::string n = std::to_string(i);
        page += "<li>Worker: <b>rig-" + n + "</b><br>Valid shares: " + n + "</li>";
        expected += "  | - Worker: rig-" + n + "\n  |   Valid shares: " + n + "\n";
    }
    page += "</ul></body></html>";
    std::ostringstream out;
    WritePageLines(page, "  | ", out);
    EXPECT_EQ(out.str(), expected);

    std::size_t count = 0;
    for (std::string_view line : PageText(page)) {
        EXPECT_EQ(line.find('\n'), std::string_view::npos);
        ++count;
    }
    EXPECT_EQ(count, 2u * workers);
}

// Where two renderings of a long page first part, told in a line rather than the whole texts.
std::string FirstDifference(const std::string& got, const std::string& expected)
{
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    if (at == got.size() && at == expected.size()) return {};
    const std::size_t line = got.rfind('\n', at) == std::string::npos ? 0 : got.rfind('\n', at) + 1;
    return "at byte " + std::to_string(at) + ": got \"" + got.substr(line, 60) + "\", expected \"" +
           expected.substr(line, 60) + "\"";
}

// Long pages whose repeated tags stand where a parse begun there would read them differently
// (a numbered list, whose count only the parse from the start knows; the list's own tag inside
// a script, a comment or an attribute value): the text is that of the one parse from the start.
TEST(PageText, LongPagesAreOneParse)
{
    constexpr int items = 48000;  // about 2.7 MB of them
    const auto build = [](const std::string& open, const std::string& close, int count, auto&& item,
                          const std::string& middle = {}) {
        std::string page = "<!DOCTYPE html><html><head><title>Not shown</title></head><body>" + open;
        for (int i = 0; i < count; ++i) {
            if (i == count / 2) page += middle;
            page += item(i);
        }
        return page + close + "</body></html>";
    };
    const auto listItem = [](int i) {
        const std::string n = std::to_string(i);
        return "<li>Worker: <b>rig-" + n + "</b><br>Valid shares: " + n + "</li>";
    };
    const auto itemLines = [](int count, bool numbered) {
        std::string lines;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            const std::string mark = numbered ? std::to_string(i + 1) + ". " : "- ";
            lines += "  | " + mark + "Worker: rig-" + n + "\n  | " + std::string(mark.size(), ' ') +
                     "Valid shares: " + n + "\n";
        }
        return lines;
    };
    // A long run of the list's own tag where no element begins, in the middle of the items and
    // about as long.
    std::string hidden;
    for (int i = 0; i < items; ++i) hidden += "<li>hidden item " + std::to_string(i) + ", never shown as text</li>";

    struct Case {
        const char* name;
        std::string page;
        std::string lines;
    };
    std::string rowLines;
    for (int i = 0; i < items; ++i) rowLines += "  | a" + std::to_string(i) + " | b" + std::to_string(i) + "\n";
    const Case cases[] = {
        {"list items", build("<ul>", "</ul>", items, listItem), itemLines(items, false)},
        {"numbered items", build("<ol>", "</ol>", items, listItem), itemLines(items, true)},
        {"table rows",
         build("<table>", "</table>", items,
               [](int i) { return "<tr><td>a" + std::to_string(i) + "</td><td>b" + std::to_string(i) + "</td></tr>"; }),
         rowLines},
        {"a script across the middle", build("<ul>", "</ul>", items, listItem, "<script>" + hidden + "</script>"),
         itemLines(items, false)},
        {"a comment across the middle", build("<ul>", "</ul>", items, listItem, "<!--" + hidden + "-->"),
         itemLines(items, false)},
        {"an attribute across the middle",
         build("<ul>", "</ul>", items, listItem, "<li title=\"" + hidden + "\">shown</li>"),
         [&] {
             std::string lines = itemLines(items, false);
             const std::string before = itemLines(items / 2, false);
             return before + "  | - shown\n" + lines.substr(before.size());
         }()},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        WritePageLines(c.page, "  | ", out);
        EXPECT_EQ(FirstDifference(out.str(), c.lines), "") << c.name;
    }
}

// The workers page as the application writes it, each name already HTML text.
std::string WorkersPage(const std::vector<std::string>& names)
{
    std::string page =
        "<!DOCTYPE html><html><head><meta name=\"viewport\" content=\"width=320\">"
        "<style>body{font:14px sans-serif;margin:10px}</style></head><body><ul>";
    for (std::size_t i = 0; i < names.size(); ++i) {
        page += "<li>Worker: <b>" + names[i] + "</b><br>Valid shares: " + std::to_string(i) +
                "<br>Stale shares: 0 (now <span style=\"color:#1a7f37;font-weight:600\">running</span>)</li>";
    }
    return page + "</ul></body></html>";
}

std::vector<std::string> WorkerLines(const std::string& name, std::size_t i)
{
    // Blanks that end a line are not shown.
    return {name.empty() ? "- Worker:" : "- Worker: " + name, "  Valid shares: " + std::to_string(i),
            "  Stale shares: 0 (now running)"};
}

// Names that a pool hands over as they are: a NUL is dropped as a browser drops it from the text
// (never ending the line or the page), and markup in a name is text. Each worker reads the same
// on a small page and among 120k others, where the page is many megabytes.
TEST(PageText, HostileWorkerNamesReadTheSameOnAnyPage)
{
    using namespace std::string_literals;
    struct Name {
        std::string html;  // as the page holds it
        std::string text;  // as it is shown
    };
    const Name hostile[] = {
        {"\0lead"s, "lead"},
        {"in\0side"s, "inside"},
        {"trail\0"s, "trail"},
        {"\0\0"s, ""},
        {"&lt;b&gt;bold&lt;/b&gt; &amp;amp; &lt;script&gt;x()&lt;/script&gt;", "<b>bold</b> &amp; <script>x()</script>"},
        {"&lt;/b&gt;&lt;/li&gt;&lt;/ul&gt;&lt;/body&gt;&lt;/html&gt;", "</b></li></ul></body></html>"},
        {"&lt;!-- not a comment", "<!-- not a comment"},
        {"rig-07 \0 &lt;/b"s, "rig-07 </b"},
    };
    constexpr std::size_t others = 60'000;  // on each side
    for (const std::size_t before : {std::size_t{0}, others}) {
        const std::size_t after = before;
        std::vector<std::string> names;
        std::vector<std::string> lines;
        const auto add = [&](const std::string& html, const std::string& text) {
            const std::vector<std::string> worker = WorkerLines(text, names.size());
            lines.insert(lines.end(), worker.begin(), worker.end());
            names.push_back(html);
        };
        for (std::size_t i = 0; i < before; ++i) add("rig-" + std::to_string(i), "rig-" + std::to_string(i));
        for (const Name& name : hostile) add(name.html, name.text);
        for (std::size_t i = 0; i < after; ++i) add("tail-" + std::to_string(i), "tail-" + std::to_string(i));
        const std::string page = WorkersPage(names);

        const std::vector<std::string> read = PageText(page);
        ASSERT_EQ(read.size(), lines.size()) << names.size() << " workers";
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(read[i], lines[i]) << "line " << i << " of " << names.size() << " workers";

        std::string written;
        for (const std::string& line : lines) written += "  | " + line + "\n";
        std::ostringstream out;
        WritePageLines(page, "  | ", out);
        EXPECT_EQ(FirstDifference(out.str(), written), "") << names.size() << " workers";
    }
}

// A page whose last line is never closed by the page, long or short: the line is read, and ends
// in a line break like every other.
TEST(PageText, UnclosedTailIsRead)
{
    std::string words;
    while (words.size() < (3u << 20)) words += "word ";
    const std::string pages[] = {"<p>tail", "<html><body><div>" + words + "</div><p>tail"};
    for (const std::string& page : pages) {
        const std::vector<std::string> lines = PageText(page);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "tail") << page.size() << " bytes";
        std::ostringstream out;
        WritePageLines(page, "| ", out);
        EXPECT_TRUE(out.str().ends_with("\n| tail\n") || out.str() == "| tail\n") << page.size() << " bytes";
    }
}

}  // namespace
}  // namespace Device
