// Turning a web page into lines of readable text with libxml2's HTML parser, as it reads.
#include "device/PageText.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Device {

namespace {

constexpr std::string_view ItemMark = "- ";
constexpr std::string_view CellSeparator = " | ";
constexpr const char* PageEncoding = "UTF-8";
// Text is written out in pieces of about this size: a write a line would cost more than the line.
constexpr std::size_t PieceSize = 1u << 16;

// What an element does to the text. The parser gives names in lower case.
enum class Kind { Plain, Silent, LineBreak, Row, Cell, Item, List, OrderedList, Pre, Block };

struct Named {
    const char* name;
    Kind kind;
};

// In order, so that an element is looked for only among those of its first letter. Silent
// elements have content a browser never shows as text.
constexpr Named Elements[] = {
    {"address", Kind::Block}, {"article", Kind::Block}, {"aside", Kind::Block},
    {"blockquote", Kind::Block}, {"body", Kind::Block}, {"br", Kind::LineBreak},
    {"caption", Kind::Block},
    {"dd", Kind::Block}, {"div", Kind::Block}, {"dl", Kind::Block}, {"dt", Kind::Block},
    {"fieldset", Kind::Block}, {"figcaption", Kind::Block}, {"figure", Kind::Block}, {"footer", Kind::Block},
    {"form", Kind::Block},
    {"h1", Kind::Block}, {"h2", Kind::Block}, {"h3", Kind::Block}, {"h4", Kind::Block}, {"h5", Kind::Block},
    {"h6", Kind::Block}, {"head", Kind::Silent}, {"header", Kind::Block}, {"hr", Kind::Block}, {"html", Kind::Block},
    {"li", Kind::Item},
    {"main", Kind::Block},
    {"nav", Kind::Block},
    {"ol", Kind::OrderedList},
    {"p", Kind::Block}, {"pre", Kind::Pre},
    {"script", Kind::Silent}, {"section", Kind::Block}, {"style", Kind::Silent},
    {"table", Kind::Block}, {"tbody", Kind::Block}, {"td", Kind::Cell}, {"template", Kind::Silent},
    {"tfoot", Kind::Block}, {"th", Kind::Cell}, {"thead", Kind::Block}, {"title", Kind::Silent},
    {"tr", Kind::Row},
    {"ul", Kind::List},
};

// Where the elements of each first letter begin in Elements, and where those of the next do.
constexpr std::array<std::uint8_t, 27> LetterStarts()
{
    std::array<std::uint8_t, 27> starts{};
    std::size_t at = 0;
    for (std::size_t letter = 0; letter < starts.size(); ++letter) {
        while (at < std::size(Elements) && static_cast<std::size_t>(Elements[at].name[0] - 'a') < letter) ++at;
        starts[letter] = static_cast<std::uint8_t>(at);
    }
    return starts;
}
constexpr std::array<std::uint8_t, 27> FirstOfLetter = LetterStarts();

constexpr bool InLetterOrder()
{
    for (std::size_t k = 0; k < std::size(Elements); ++k) {
        if (Elements[k].name[0] < 'a' || Elements[k].name[0] > 'z') return false;
        if (k > 0 && Elements[k].name[0] < Elements[k - 1].name[0]) return false;
    }
    return true;
}
static_assert(InLetterOrder(), "each element is looked for among those of its first letter only");

Kind KindOf(const char* name)
{
    if (name[0] < 'a' || name[0] > 'z') return Kind::Plain;
    const std::size_t letter = static_cast<std::size_t>(name[0] - 'a');
    for (std::size_t k = FirstOfLetter[letter]; k < FirstOfLetter[letter + 1]; ++k) {
        const char* element = Elements[k].name;
        std::size_t i = 1;
        while (element[i] != '\0' && element[i] == name[i]) ++i;
        if (element[i] == name[i]) return Elements[k].kind;
    }
    return Kind::Plain;
}

constexpr std::array<bool, 256> BlankTable()
{
    std::array<bool, 256> blank{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\f'}) blank[c] = true;
    return blank;
}
constexpr std::array<bool, 256> Blanks = BlankTable();

bool IsBlank(char c) { return Blanks[static_cast<unsigned char>(c)]; }

// Writes lines into `out` where they are made, so that a line is copied once: each line after
// `mark` and ending in a line break, or, for a table cell, the lines joined by single spaces.
// List items add a mark on their first line and an indent on the others. A line is begun when
// its first character comes and taken back if it ends empty.
class LineWriter {
public:
    using Flush = std::function<void(std::string&)>;

    LineWriter(std::string& out, std::string_view mark, const Flush* flush)
        : out_(out), mark_(mark), flush_(flush)
    {
    }

    void Text(std::string_view text, bool preformatted)
    {
        if (preformatted) {
            while (!text.empty()) {
                const std::size_t end = std::min(text.find('\n'), text.size());
                if (end > 0) {
                    Open();
                    out_.append(text.data(), end);
                }
                if (end == text.size()) break;
                Break();
                text.remove_prefix(end + 1);
            }
            return;
        }
        // Words are appended whole; each run of blanks between them becomes one space.
        const char* at = text.data();
        const char* const end = at + text.size();
        while (at < end) {
            if (IsBlank(*at)) {
                blank_ = true;
                ++at;
                continue;
            }
            const char* word = at;
            while (at < end && !IsBlank(*at)) ++at;
            if (open_) {
                if (blank_) out_ += ' ';
            } else {
                Open();
            }
            blank_ = false;
            out_.append(word, static_cast<std::size_t>(at - word));
        }
    }

    void Break()
    {
        blank_ = false;
        if (!open_) return;
        open_ = false;
        std::size_t size = out_.size();
        while (size > textStart_ && out_[size - 1] == ' ') --size;
        if (size == textStart_) {
            out_.resize(lineStart_);
            return;
        }
        out_.resize(size);
        for (Level& level : levels_) level.used = true;
        if (!flush_) return;
        out_ += '\n';
        if (out_.size() >= PieceSize) (*flush_)(out_);
    }

    void Line(std::string_view text)
    {
        Break();
        if (text.empty()) return;
        Open();
        out_ += text;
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

    void Open()
    {
        if (open_) return;
        open_ = true;
        lineStart_ = out_.size();
        if (flush_) out_ += mark_;
        else if (!out_.empty()) out_ += ' ';
        for (const Level& level : levels_) out_ += level.used ? level.rest : level.first;
        textStart_ = out_.size();
    }

    std::string& out_;
    std::string_view mark_;
    const Flush* flush_;  // none for a table cell, whose lines are joined
    bool open_ = false;
    bool blank_ = false;
    std::size_t lineStart_ = 0;
    std::size_t textStart_ = 0;
    std::vector<Level> levels_;
};

// Follows the parser's events as a walk over the tree it would build: one frame per open
// element says what its end undoes. Nothing of the page is kept beyond the line being written
// and the open table row, so a long page costs time and memory in proportion to itself.
class PageReader {
public:
    PageReader(std::string& out, std::string_view mark, const LineWriter::Flush& flush)
    {
        writers_.emplace_back(out, mark, &flush);
    }

    void Start(const char* name)
    {
        if (ignoring_ > 0) {
            ++ignoring_;
            frames_.push_back(Frame::Ignored);
            return;
        }
        const Kind kind = KindOf(name);
        if (InRow()) {
            if (kind != Kind::Cell) {
                // A row's content that is not a cell.
                ++ignoring_;
                frames_.push_back(Frame::Ignored);
                return;
            }
            cells_.emplace_back();
            writers_.emplace_back(cells_.back(), std::string_view(), nullptr);
            frames_.push_back(Frame::Cell);
            return;
        }
        LineWriter& out = writers_.back();
        switch (kind) {
        case Kind::LineBreak:
            out.Break();
            [[fallthrough]];
        case Kind::Silent:
            ++ignoring_;
            frames_.push_back(Frame::Ignored);
            break;
        case Kind::Row:
            rows_.push_back(cells_.size());
            frames_.push_back(Frame::Row);
            break;
        case Kind::Item: {
            std::string mark(ItemMark);
            if (!lists_.empty() && lists_.back().ordered) mark = std::to_string(++lists_.back().count) + ". ";
            std::string rest(mark.size(), ' ');
            out.BeginLevel(std::move(mark), std::move(rest));
            frames_.push_back(Frame::Item);
            break;
        }
        case Kind::List:
        case Kind::OrderedList:
            lists_.push_back({kind == Kind::OrderedList, 0});
            out.Break();
            frames_.push_back(Frame::List);
            break;
        case Kind::Pre:
            ++preformatted_;
            out.Break();
            frames_.push_back(Frame::Pre);
            break;
        case Kind::Block:
            out.Break();
            frames_.push_back(Frame::Block);
            break;
        case Kind::Cell:  // a cell outside a row is an ordinary element
        case Kind::Plain: frames_.push_back(Frame::Plain); break;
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
            row_.clear();
            for (std::size_t i = rows_.back(); i < cells_.size(); ++i) {
                if (i > rows_.back()) row_ += CellSeparator;
                row_ += cells_[i];
            }
            cells_.resize(rows_.back());
            rows_.pop_back();
            writers_.back().Line(row_);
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
    std::deque<std::string> cells_;   // the open rows' cells so far; a cell's writer holds it
    std::vector<std::size_t> rows_;   // where each open row's cells begin in cells_
    std::vector<List> lists_;
    std::string row_;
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


// The parser pulls the page from where it lies a few kilobytes at a time, so that it never
// holds a copy of the whole page. A NUL is dropped on the way: a browser drops U+0000 in body
// text, while the parser would take it for the page's end or for a blank.
struct PageSource {
    const char* at;
    const char* end;
};

int ReadPage(void* context, char* to, int length)
{
    PageSource& source = *static_cast<PageSource*>(context);
    char* out = to;
    char* const limit = to + std::max(length, 0);
    while (out < limit && source.at < source.end) {
        const std::size_t count =
            std::min(static_cast<std::size_t>(limit - out), static_cast<std::size_t>(source.end - source.at));
        const void* nul = std::memchr(source.at, '\0', count);
        const std::size_t run = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - source.at) : count;
        std::memcpy(out, source.at, run);
        out += run;
        source.at += nul ? run + 1 : run;
    }
    return static_cast<int>(out - to);
}

int ClosePage(void*) { return 0; }

struct ContextFree {
    void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};

// The page's bytes are UTF-8 whatever it declares: a declared encoding is not taken up once the
// input has one named, and bytes that are not UTF-8 do not turn the rest of the page into Latin-1
// once a converter is in place.
void UseUtf8(htmlParserCtxtPtr ctxt)
{
    if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler(PageEncoding)) {
        xmlSwitchToEncoding(ctxt, utf8);
        if (ctxt->input->encoding) xmlFree(const_cast<xmlChar*>(ctxt->input->encoding));
        ctxt->input->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(PageEncoding));
    }
}

// Reads the page's lines (see LineWriter) in one parse from its start to its end, handing `out`
// to `flush` whenever it has grown past a piece at a line's end, and once at the end.
void ReadLines(std::string_view html, std::string_view mark, std::string& out, const LineWriter::Flush& flush)
{
    if (html.empty()) return;
    std::unique_ptr<htmlParserCtxt, ContextFree> ctxt(htmlNewParserCtxt());
    if (!ctxt || !ctxt->sax) return;
    PageSource source{html.data(), html.data() + html.size()};
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateIO(&ReadPage, &ClosePage, &source, XML_CHAR_ENCODING_NONE);
    if (!buffer) return;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return;
    }
    inputPush(ctxt.get(), input);

    PageReader reader(out, mark, flush);
    xmlSAXHandler& sax = *ctxt->sax;
    sax = xmlSAXHandler{};
    sax.startElement = &OnStart;
    sax.endElement = &OnEnd;
    sax.characters = &OnCharacters;
    sax.cdataBlock = &OnCharacters;
    sax.ignorableWhitespace = &OnIgnorable;
    sax.initialized = 1;  // the first version of the handler: no namespaces, as the HTML parser uses
    ctxt->_private = &reader;
    htmlCtxtUseOptions(ctxt.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    UseUtf8(ctxt.get());

    htmlParseDocument(ctxt.get());
    reader.Finish();
    if (!out.empty()) flush(out);
}

}  // namespace

void WritePageLines(std::string_view html, std::string_view mark, std::ostream& out)
{
    std::string piece;
    piece.reserve(PieceSize * 2);
    ReadLines(html, mark, piece, [&](std::string& text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    });
}

std::vector<std::string> PageText(std::string_view html)
{
    // Each piece is whole lines, each ending in a line break; the lines themselves hold none.
    std::vector<std::string> lines;
    std::string piece;
    ReadLines(html, {}, piece, [&](std::string& text) {
        for (std::string_view rest = text; !rest.empty();) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            lines.emplace_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        text.clear();
    });
    return lines;
}

}  // namespace Device
