// The refresh texts: their exact lengths, the count format's one placeholder, the site's host,
// and error-page bodies that are well-formed, self-contained HTML.
#include "monitor/RefreshTexts.h"

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/AccountDocument.h"
#include "monitor/StatsPages.h"

namespace PoolMonitor {
namespace {

// One expected text: a name shown in failure traces, the text itself, and the byte length it must
// have.
struct Text {
    const char* name;
    std::string_view text;
    std::size_t length;
};

// Built once, on the first call, as a function-local static, so every test reads the same table.
// Each length is a byte count of the text as declared.
const std::vector<Text>& AllTexts()
{
    static const std::vector<Text> texts = {
        {"RateSuffix", RateSuffix, 5},
        {"CountFormat", CountFormat, 10},
        {"PoolSiteUrl", PoolSiteUrl, 18},
        {"PageBaseUrl", PageBaseUrl, 11},
        {"NoKeyMessage", NoKeyMessage, 14476},
        {"FetchFailedMessage", FetchFailedMessage, 5900},
    };
    return texts;
}

// Counts non-overlapping matches, because each search resumes just past the previous match. For
// example, "aaaa" with part "aa" gives 2, not 3.
std::size_t Occurrences(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string_view HostOf(std::string_view url)
{
    const std::size_t start = url.find("://") + 3;
    return url.substr(start, url.find('/', start) - start);
}

TEST(RefreshTexts, EachHasItsLengthInPrintableAscii)
{
    for (const Text& entry : AllTexts()) {
        // One test loops over all entries, so the trace names the entry in any failure raised
        // during this iteration.
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.text.size(), entry.length);
        // Any byte below space or above '~' counts as stray, so tabs, newlines and every byte of a
        // UTF-8 multibyte sequence fail. Taking unsigned char keeps high bytes from comparing as
        // negative.
        const auto stray = std::find_if(entry.text.begin(), entry.text.end(),
                                        [](unsigned char c) { return c < 0x20 || c > 0x7e; });
        // The reported number is the offset of the first stray byte within the text.
        EXPECT_EQ(stray, entry.text.end()) << "non-printable or non-ASCII at " << (stray - entry.text.begin());
    }
}

TEST(RefreshTexts, CountFormatHasOnePlaceholder)
{
    EXPECT_EQ(Occurrences(CountFormat, "{0}"), 1u);
    // Any other brace would be a second placeholder or a stray one left in the label.
    EXPECT_EQ(Occurrences(CountFormat, "{"), 1u);
    EXPECT_EQ(Occurrences(CountFormat, "}"), 1u);
}

TEST(RefreshTexts, SiteIsOnTheStatisticsHost)
{
    // Only the hosts are compared, so the schemes and paths of the two URLs may differ.
    EXPECT_EQ(HostOf(PoolSiteUrl), HostOf(StatsUrlPrefix));
}

// Every diagnostic a libxml2 parser gives while the object lives.
class Diagnostics {
public:
    // Installs Collect as libxml2's structured error handler, with this object's vector as its
    // context. The destructor clears the handler, so it never refers to a destroyed vector. Copies
    // are forbidden because a copy would hold a vector other than the one registered.
    Diagnostics() { xmlSetStructuredErrorFunc(&messages_, &Diagnostics::Collect); }
    ~Diagnostics() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // Messages are joined with no separator. An empty result means the parser reported nothing
    // while this object lived.
    std::string Joined() const
    {
        std::string out;
        for (const std::string& message : messages_) out += message;
        return out;
    }

private:
    static void Collect(void* sink, xmlErrorPtr error)
    {
        // A diagnostic without message text is stored as "?\n", so it still makes Joined
        // non-empty.
        static_cast<std::vector<std::string>*>(sink)->push_back(error && error->message ? error->message : "?\n");
    }

    std::vector<std::string> messages_;
};

// Lets unique_ptr release a parsed document with xmlFreeDoc instead of delete.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Evaluates the XPath over the whole document and returns the size of the resulting node set,
// which can include attribute nodes. It returns -1 when evaluation gives no node set, so a broken
// expression never passes as zero matches. Both the context and the result are freed on every
// return.
int MatchCount(xmlDoc* doc, const char* path)
{
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc),
                                                                             &xmlXPathFreeContext);
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context.get()), &xmlXPathFreeObject);
    return result && result->nodesetval ? result->nodesetval->nodeNr : -1;
}

struct Body {
    const char* name;
    std::string_view text;
};

// The body in the page frame, as the web view gets it.
std::string Framed(std::string_view body)
{
    // Splits the template at the first placeholder and puts the body between the two halves, so
    // the parser sees what the web view would get.
    const std::size_t at = PageTemplate.find(PagePlaceholder);
    return std::string(PageTemplate.substr(0, at)).append(body).append(PageTemplate.substr(at + PagePlaceholder.size()));
}

// gtest calls this to print a parameter, so failures name the body instead of dumping its bytes.
void PrintTo(const Body& body, std::ostream* out) { *out << body.name; }

class ErrorPageBody : public testing::TestWithParam<Body> {};

TEST_P(ErrorPageBody, ParsesCleanlyInThePageFrame)
{
    const std::string page = Framed(GetParam().text);
    Diagnostics diagnostics;
    // HTML_PARSE_NONET keeps the parser from fetching anything over the network while it reads the
    // page.
    const Doc doc(htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "UTF-8", HTML_PARSE_NONET));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(diagnostics.Joined(), "");
    // The body must supply at least one h2 that sits directly under body once the frame is around
    // it.
    EXPECT_GT(MatchCount(doc.get(), "/html/body/h2"), 0);
}

// The HTML parser closes a forgotten </li> or </p> without a word; the XML parser does not.
TEST_P(ErrorPageBody, EveryElementIsClosedAndNested)
{
    // The single <div> gives the fragment one root, which XML requires. Any unclosed or misnested
    // tag inside it then makes the XML parser report a diagnostic.
    const std::string fragment = "<div>" + std::string(GetParam().text) + "</div>";
    Diagnostics diagnostics;
    const Doc doc(xmlReadMemory(fragment.data(), static_cast<int>(fragment.size()), "body.xml", "UTF-8",
                                XML_PARSE_NONET));
    EXPECT_NE(doc, nullptr);
    EXPECT_EQ(diagnostics.Joined(), "");
}

TEST_P(ErrorPageBody, RunsNothingAndLoadsNothing)
{
    std::string lower(GetParam().text);
    // Lowercasing first means "<SCRIPT" or "JavaScript:" also match the banned list.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* banned : {"<script", "javascript:", "url(", "@import"})
        EXPECT_EQ(Occurrences(lower, banned), 0u) << banned;

    const std::string page = Framed(GetParam().text);
    const Doc doc(htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "UTF-8", HTML_PARSE_NONET));
    ASSERT_NE(doc, nullptr);
    // The union matches elements that can run code, load resources, submit data or link away, plus
    // any attribute named on..., src or href anywhere inside body. The count must be exactly 0; -1
    // would mean the expression failed.
    EXPECT_EQ(MatchCount(doc.get(),
                         "/html/body//*[self::script or self::style or self::img or self::link or self::iframe"
                         " or self::object or self::embed or self::form or self::a]"
                         " | /html/body//@*[starts-with(name(), 'on') or name() = 'src' or name() = 'href']"),
              0);
}

// The name generator gives each instantiation its body's name, for example
// ParsesCleanlyInThePageFrame/NoKeyMessage.
INSTANTIATE_TEST_SUITE_P(RefreshTexts, ErrorPageBody,
                         testing::Values(Body{"NoKeyMessage", NoKeyMessage},
                                         Body{"FetchFailedMessage", FetchFailedMessage}),
                         [](const testing::TestParamInfo<Body>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace PoolMonitor
