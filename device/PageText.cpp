// Turning a web page into lines of readable text with libxml2's HTML parser, as it reads.
#include "device/PageText.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <libxml/encoding.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <set>

namespace Device {

namespace {

constexpr std::string_view ItemMark = "- ";
constexpr std::string_view CellSeparator = " | ";
constexpr const char* PageEncoding = "UTF-8";

// Elements whose content a browser never shows as text.
const std::set<std::string_view> SilentElements{"head", "script", "style", "template", "title"};

const std::set<std::string_view> BlockElements{
    "address", "article", "aside", "blockquote", "body", "caption", "dd", "div", "dl", "dt",
    "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
    "header", "hr", "html", "main", "nav", "ol", "p", "pre", "section", "table", "tbody",
    "tfoot", "thead", "ul"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Collects lines and hands each one on; list items add a mark on their first line and an
// indent on the others.
class LineWriter {
public:
    explicit LineWriter(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

    void Text(std::string_view text, bool preformatted)
    {
        if (preformatted) {
            for (char c : text) {
                if (c == '\n') Break();
                else current_ += c;
            }
            return;
        }
        // Words are appended whole; each run of blanks between them becomes one space.
        for (std::size_t i = 0; i < text.size();) {
            if (IsBlank(text[i])) {
                blank_ = true;
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < text.size() && !IsBlank(text[end])) ++end;
            if (blank_ && !current_.empty()) current_ += ' ';
            blank_ = false;
            current_.append(text, i, end - i);
            i = end;
        }
    }

    void Break()
    {
        while (!current_.empty() && current_.back() == ' ') current_.pop_back();
        if (!current_.empty()) Emit();
        blank_ = false;
    }

    void Line(std::string_view text)
    {
        Break();
        current_ = text;
        Break();
    }

    void BeginLevel(std::string first, std::string rest)
    {
        Break();
        levels_.push_back({std::move(first), std::move(rest), false});
    }

    void EndLevel()
    {
        Break();
        if (!levels_.empty()) levels_.pop_back();
    }

private:
    struct Level {
        std::string first;
        std::string rest;
        bool used;
    };

    void Emit()
    {
        if (levels_.empty()) {
            sink_(current_);
        } else {
            line_.clear();
            for (Level& level : levels_) {
                line_ += level.used ? level.rest : level.first;
                level.used = true;
            }
            line_ += current_;
            sink_(line_);
        }
        current_.clear();
    }

    std::function<void(std::string_view)> sink_;
    std::string current_;
    std::string line_;
    bool blank_ = false;
    std::vector<Level> levels_;
};

// Follows the parser's events as a walk over the tree it would build: one frame per open
// element says what its end undoes. Nothing of the page is kept beyond the line being written
// and the open table row, so a long page costs time and memory in proportion to itself.
class PageReader {
public:
    explicit PageReader(std::function<void(std::string_view)> sink) { writers_.emplace_back(std::move(sink)); }

    void Start(std::string_view name)
    {
        if (ignoring_ > 0 || (InRow() && name != "td" && name != "th")) {
            // Inside what shows nothing, or a row's content that is not a cell.
            ++ignoring_;
            frames_.push_back(Frame::Ignored);
            return;
        }
        if (InRow()) {
            cells_.emplace_back();
            writers_.emplace_back([this, at = cells_.size() - 1](std::string_view part) {
                std::string& cell = cells_[at];
                if (!cell.empty()) cell += ' ';
                cell += part;
            });
            frames_.push_back(Frame::Cell);
            return;
        }
        LineWriter& out = writers_.back();
        if (SilentElements.count(name) || name == "br") {
            if (name == "br") out.Break();
            ++ignoring_;
            frames_.push_back(Frame::Ignored);
        } else if (name == "tr") {
            rows_.push_back(cells_.size());
            frames_.push_back(Frame::Row);
        } else if (name == "li") {
            std::string mark(ItemMark);
            if (!lists_.empty() && lists_.back().ordered) mark = std::to_string(++lists_.back().count) + ". ";
            std::string rest(mark.size(), ' ');
            out.BeginLevel(std::move(mark), std::move(rest));
            frames_.push_back(Frame::Item);
        } else if (BlockElements.count(name)) {
            const bool list = name == "ul" || name == "ol";
            const bool pre = name == "pre";
            if (list) lists_.push_back({name == "ol", 0});
            preformatted_ += pre;
            out.Break();
            frames_.push_back(list ? Frame::List : pre ? Frame::Pre : Frame::Block);
        } else {
            frames_.push_back(Frame::Plain);
        }
    }

    void End()
    {
        if (frames_.empty()) return;
        const Frame frame = frames_.back();
        frames_.pop_back();
        switch (frame) {
        case Frame::Ignored: --ignoring_; break;
        case Frame::Plain: break;
        case Frame::Item: writers_.back().EndLevel(); break;
        case Frame::Block:
        case Frame::List:
        case Frame::Pre:
            writers_.back().Break();
            if (frame == Frame::Pre) --preformatted_;
            if (frame == Frame::List && !lists_.empty()) lists_.pop_back();
            break;
        case Frame::Cell: writers_.back().Break(); writers_.pop_back(); break;
        case Frame::Row: {
            // One table row on one line: each cell's text, its lines joined by single spaces.
            std::string line;
            for (std::size_t i = rows_.back(); i < cells_.size(); ++i) {
                if (i > rows_.back()) line += CellSeparator;
                line += cells_[i];
            }
            cells_.resize(rows_.back());
            rows_.pop_back();
            writers_.back().Line(line);
            break;
        }
        }
    }

    void Characters(std::string_view text)
    {
        // Text outside every element has no place in the parser's tree, which drops it.
        if (frames_.empty() || ignoring_ > 0 || InRow()) return;
        writers_.back().Text(text, preformatted_ > 0);
    }

    void Finish()
    {
        while (!frames_.empty()) End();
        writers_.front().Break();
    }

private:
    enum class Frame { Ignored, Plain, Item, Block, List, Pre, Row, Cell };
    struct List {
        bool ordered;
        int count;
    };

    bool InRow() const { return !frames_.empty() && frames_.back() == Frame::Row; }

    std::vector<Frame> frames_;
    std::deque<LineWriter> writers_;  // the page's own, then one per open table cell
    std::vector<std::string> cells_;  // the open rows' cells so far
    std::vector<std::size_t> rows_;   // where each open row's cells begin in cells_
    std::vector<List> lists_;
    int preformatted_ = 0;
    int ignoring_ = 0;
};

PageReader& ReaderOf(void* context) { return *static_cast<PageReader*>(static_cast<htmlParserCtxtPtr>(context)->_private); }

void OnStart(void* context, const xmlChar* name, const xmlChar**) { ReaderOf(context).Start(reinterpret_cast<const char*>(name)); }
void OnEnd(void* context, const xmlChar*) { ReaderOf(context).End(); }
void OnCharacters(void* context, const xmlChar* text, int length)
{
    ReaderOf(context).Characters({reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)});
}
// As in the parser's own tree, blanks it calls ignorable are dropped.
void OnIgnorable(void*, const xmlChar*, int) {}

struct ContextFree {
    void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};

}  // namespace

void ForEachPageLine(std::string_view html, const std::function<void(std::string_view)>& line)
{
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX)) return;
    std::unique_ptr<htmlParserCtxt, ContextFree> ctxt(htmlNewParserCtxt());
    if (!ctxt || !ctxt->sax) return;
    // The parser reads the page where it lies: a static buffer is not copied.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateStatic(html.data(), static_cast<int>(html.size()), XML_CHAR_ENCODING_NONE);
    if (!buffer) return;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return;
    }
    inputPush(ctxt.get(), input);

    xmlSAXHandler& sax = *ctxt->sax;
    sax = xmlSAXHandler{};
    sax.startElement = &OnStart;
    sax.endElement = &OnEnd;
    sax.characters = &OnCharacters;
    sax.cdataBlock = &OnCharacters;
    sax.ignorableWhitespace = &OnIgnorable;
    sax.initialized = 1;  // the first version of the handler: no namespaces, as the HTML parser uses
    PageReader reader(line);
    ctxt->_private = &reader;

    htmlCtxtUseOptions(ctxt.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    // The page's bytes are UTF-8 whatever it declares.
    if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler(PageEncoding)) {
        xmlSwitchToEncoding(ctxt.get(), utf8);
        if (ctxt->input->encoding) xmlFree(const_cast<xmlChar*>(ctxt->input->encoding));
        ctxt->input->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(PageEncoding));
    }
    htmlParseDocument(ctxt.get());
    reader.Finish();
}

std::vector<std::string> PageText(std::string_view html)
{
    std::vector<std::string> lines;
    ForEachPageLine(html, [&](std::string_view text) { lines.emplace_back(text); });
    return lines;
}

}  // namespace Device
