// Turning a web page into lines of readable text with libxml2's HTML parser, as it reads.
#include "device/PageText.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <libxml/encoding.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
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

// By first letter, so that the common inline elements are told apart in a comparison or two.
// Silent elements have content a browser never shows as text.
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

Kind KindOf(const char* name)
{
    for (const Named& element : Elements) {
        if (element.name[0] != name[0]) {
            if (element.name[0] > name[0]) break;
            continue;
        }
        std::size_t i = 1;
        while (element.name[i] != '\0' && element.name[i] == name[i]) ++i;
        if (element.name[i] == name[i]) return element.kind;
    }
    return Kind::Plain;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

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

    // Its state between two lines, as text; empty while a line is under way.
    std::string Seam() const
    {
        if (open_) return {};
        std::string seam(blank_ ? "w1" : "w0");
        for (const Level& level : levels_) {
            ((seam += '\x1f') += level.first) += '\x1f';
            (seam += level.rest) += level.used ? '1' : '0';
        }
        return seam;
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

    // Its state between two elements, as text; empty with a line, a table row or a cell open.
    std::string Seam() const
    {
        if (writers_.size() != 1 || !rows_.empty()) return {};
        std::string seam = writers_.front().Seam();
        if (seam.empty()) return {};
        seam += '|';
        for (Frame frame : frames_) seam += static_cast<char>('a' + static_cast<int>(frame));
        for (const List& list : lists_) (seam += list.ordered ? 'o' : 'u') += std::to_string(list.count);
        return seam + '|' + std::to_string(preformatted_) + '|' + std::to_string(ignoring_);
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
// holds a copy of the whole page.
struct PageSource {
    const char* at;
    const char* end;
};

int ReadPage(void* context, char* to, int length)
{
    PageSource& source = *static_cast<PageSource*>(context);
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)),
                                       static_cast<std::size_t>(source.end - source.at));
    std::memcpy(to, source.at, count);
    source.at += count;
    return static_cast<int>(count);
}

int ClosePage(void*) { return 0; }

struct ContextFree {
    void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};

// Our callbacks and the parser's options.
void SetUp(htmlParserCtxtPtr ctxt, PageReader& reader)
{
    xmlSAXHandler& sax = *ctxt->sax;
    sax = xmlSAXHandler{};
    sax.startElement = &OnStart;
    sax.endElement = &OnEnd;
    sax.characters = &OnCharacters;
    sax.cdataBlock = &OnCharacters;
    sax.ignorableWhitespace = &OnIgnorable;
    sax.initialized = 1;  // the first version of the handler: no namespaces, as the HTML parser uses
    ctxt->_private = &reader;

    htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}

// The page's bytes are UTF-8 whatever it declares: a declared encoding is not taken up once the
// input has one named.
void NameUtf8(htmlParserCtxtPtr ctxt)
{
    if (ctxt->input->encoding) xmlFree(const_cast<xmlChar*>(ctxt->input->encoding));
    ctxt->input->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(PageEncoding));
}

// For input that comes through a reader of its own, which passes the bytes through a converter.
void UseUtf8(htmlParserCtxtPtr ctxt)
{
    if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler(PageEncoding)) {
        xmlSwitchToEncoding(ctxt, utf8);
        NameUtf8(ctxt);
    }
}

// Reads the page's lines into `out` (see LineWriter) in one parse, handing `out` to `flush` whenever
// it has grown past a piece at a line's end, and once at the end.
void ReadWholePage(std::string_view html, std::string_view mark, std::string& out, const LineWriter::Flush& flush)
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
    SetUp(ctxt.get(), reader);
    UseUtf8(ctxt.get());
    htmlParseDocument(ctxt.get());
    reader.Finish();
    if (!out.empty()) flush(out);
}

// A long page is read in pieces on several threads, each piece by a parser of its own. Every
// piece begins at one repeated start tag (say, that of a list item) found where the parse stands
// between two elements, and its parser is first brought to that same place by the start tags of
// what is open there. A piece's lines count only when the parse before it ended in that same
// place (its seam); at the first seam that does not meet, the parse before it reads on through
// the rest of the page alone, so the lines are those of one parse in any case. The threads run
// libxml2 and this file's reader only: no platform object is touched.
constexpr std::size_t MinPieceSize = 1u << 20;
constexpr std::size_t MaxPieces = 16;
// Where the repeated start tag is first looked for: past the head and the page's own opening.
constexpr std::size_t ProbeOffset = 1u << 16;
constexpr int MaxProbes = 16;
constexpr std::size_t MaxTagLength = 64;

// One parse by libxml2's push parser. Each piece is handed over in one call: the parser's
// look-ahead across calls loses its place in quoted attribute values, so a call never ends
// inside a tag.
class PushParse {
public:
    PushParse(std::string& out, std::string_view mark, const LineWriter::Flush& flush)
        : reader_(out, mark, flush),
          ctxt_(htmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8))
    {
        if (!ctxt_ || !ctxt_->sax || !ctxt_->input) {
            ctxt_.reset();
            return;
        }
        // Created for UTF-8, the parser takes the bytes as they are, with no converter between.
        SetUp(ctxt_.get(), reader_);
        NameUtf8(ctxt_.get());
    }
    PushParse(const PushParse&) = delete;
    PushParse& operator=(const PushParse&) = delete;

    void Feed(std::string_view bytes)
    {
        if (ctxt_ && !bytes.empty()) htmlParseChunk(ctxt_.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
    }

    // The end of the page: what is still open is closed, and the last line ends.
    void Finish()
    {
        if (ctxt_) htmlParseChunk(ctxt_.get(), nullptr, 0, 1);
        reader_.Finish();
    }

    // Where the parser and the reader stand between two elements with every byte read, as a text
    // to compare; empty anywhere else (inside a tag, a comment, a script or a table row, or with
    // a line under way), where no other parse could take over.
    std::string Seam() const
    {
        if (!ctxt_ || ctxt_->instate != XML_PARSER_CONTENT || ctxt_->token != 0 || ctxt_->checkIndex != 0 ||
            ctxt_->disableSAX != 0)
            return {};
        const xmlParserInputPtr in = ctxt_->input;
        if (!in || !in->buf || xmlBufUse(in->buf->buffer) != static_cast<std::size_t>(in->cur - in->base)) return {};
        std::string seam = reader_.Seam();
        if (seam.empty()) return {};
        seam += '|' + std::to_string(ctxt_->html);
        for (int i = 0; i < ctxt_->nameNr; ++i) (seam += '<') += reinterpret_cast<const char*>(ctxt_->nameTab[i]);
        return seam;
    }

    // The start tags of what is open, outermost first.
    std::string OpenTags() const
    {
        std::string tags;
        for (int i = 0; ctxt_ && i < ctxt_->nameNr; ++i)
            ((tags += '<') += reinterpret_cast<const char*>(ctxt_->nameTab[i])) += '>';
        return tags;
    }

private:
    PageReader reader_;
    std::unique_ptr<htmlParserCtxt, ContextFree> ctxt_;
};

// A piece's lines are kept until the seam before it is found to meet; from then on they go out
// as they come.
struct Piece {
    Piece(std::string_view mark, const LineWriter::Flush& out)
        : flush([this, &out](std::string& lines) {
              if (streaming) out(lines);
          }),
          parse(text, mark, flush)
    {
    }

    bool streaming = false;
    std::string text;
    LineWriter::Flush flush;
    PushParse parse;
    bool primed = false;  // brought to the seam its piece begins at
};

std::size_t PieceCount(std::size_t pageSize)
{
    // The push parser takes a piece's length as an int, and the rest of the page may become one.
    if (pageSize > static_cast<std::size_t>(std::numeric_limits<int>::max())) return 1;
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    return std::min({threads, pageSize / MinPieceSize, MaxPieces});
}

// Whether a start tag begins at `at` right after the end of another tag.
bool TagAfterTag(std::string_view html, std::size_t at)
{
    return at > 0 && at + 1 < html.size() && html[at - 1] == '>' &&
           std::isalpha(static_cast<unsigned char>(html[at + 1]));
}

// The start tag at `at`, such as "<li>", or empty when it is longer than a repeated tag would be.
std::string_view StartTagAt(std::string_view html, std::size_t at)
{
    const std::size_t close = html.find_first_of("<>", at + 1);
    if (close == std::string_view::npos || html[close] != '>' || close - at + 1 > MaxTagLength) return {};
    return html.substr(at, close - at + 1);
}

// False when the page offers no seam to read it in pieces (nothing has been written then).
bool ReadLinesInPieces(std::string_view html, std::size_t count, std::string_view mark, const LineWriter::Flush& out)
{
    xmlInitParser();  // once, before other threads use the library
    // The first piece: a parse of the page's head up to a start tag where it stands between two
    // elements, tried at a few such tags.
    std::unique_ptr<Piece> first;
    std::string seam;
    std::string_view tag;
    std::size_t at = std::min(ProbeOffset, html.size() / count);
    for (int tries = 0; tries < MaxProbes && seam.empty(); ++tries) {
        at = html.find('<', at + 1);
        while (at != std::string_view::npos && !TagAfterTag(html, at)) at = html.find('<', at + 1);
        if (at == std::string_view::npos) return false;
        tag = StartTagAt(html, at);
        if (tag.empty()) continue;
        first = std::make_unique<Piece>(mark, out);
        first->parse.Feed(html.substr(0, at));
        seam = first->parse.Seam();
    }
    if (seam.empty()) return false;

    std::vector<std::size_t> starts{at};
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t next = html.find(tag, std::max(html.size() / count * k, starts.back() + 1));
        if (next == std::string_view::npos) break;
        starts.push_back(next);
    }
    starts.push_back(html.size());
    const std::size_t last = starts.size() - 2;  // the index of the last piece
    const std::string opening = first->parse.OpenTags();

    std::vector<std::unique_ptr<Piece>> pieces(last + 1);
    const auto readPiece = [&](std::size_t k) {
        try {
            auto piece = std::make_unique<Piece>(mark, out);
            piece->parse.Feed(opening);
            if (piece->parse.Seam() == seam) {
                piece->parse.Feed(html.substr(starts[k], starts[k + 1] - starts[k]));
                if (k == last) piece->parse.Finish();
                piece->primed = true;
            }
            pieces[k] = std::move(piece);
        } catch (...) {
            // Left empty: the parse before it reads on.
        }
    };
    {
        struct Joined {
            std::vector<std::thread> threads;
            ~Joined()
            {
                for (std::thread& thread : threads) thread.join();
            }
        } joined;
        try {
            for (std::size_t k = 1; k <= last; ++k) joined.threads.emplace_back(readPiece, k);
        } catch (...) {
            // Fewer threads than pieces: those without one are read by the parse before them.
        }
        first->streaming = true;
        first->parse.Feed(html.substr(starts[0], starts[1] - starts[0]));
    }

    Piece* current = first.get();
    for (std::size_t k = 1; k <= last; ++k) {
        Piece* piece = pieces[k].get();
        if (!piece || !piece->primed || current->parse.Seam() != seam) {
            current->parse.Feed(html.substr(starts[k]));
            current->parse.Finish();
            break;
        }
        if (!current->text.empty()) out(current->text);
        current = piece;
        current->streaming = true;
    }
    if (!current->text.empty()) out(current->text);
    return true;
}

// Reads the page's lines (see LineWriter), handing them to `flush` in pieces as they are made.
void ReadLines(std::string_view html, std::string_view mark, std::string& out, const LineWriter::Flush& flush)
{
    if (html.empty()) return;
    if (const std::size_t count = PieceCount(html.size()); count > 1 && ReadLinesInPieces(html, count, mark, flush)) return;
    ReadWholePage(html, mark, out, flush);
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
    // Lines hold no line break, so each piece splits back into them.
    std::vector<std::string> lines;
    std::string piece;
    ReadLines(html, {}, piece, [&](std::string& text) {
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            lines.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end + 1);
        }
        text.clear();
    });
    return lines;
}

}  // namespace Device
