// Turning a web page into lines of readable text with libxml2's HTML parser.
#include "device/PageText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <set>

namespace Device {

namespace {

constexpr std::string_view ItemMark = "- ";
constexpr std::string_view ItemIndent = "  ";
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

std::string_view NameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Collects lines; list items add a mark on their first line and an indent on the others.
class LineWriter {
public:
    void Text(std::string_view text, bool preformatted)
    {
        for (char c : text) {
            if (preformatted) {
                if (c == '\n') Break();
                else current_ += c;
            } else if (IsBlank(c)) {
                blank_ = true;
            } else {
                if (blank_ && !current_.empty()) current_ += ' ';
                blank_ = false;
                current_ += c;
            }
        }
    }

    void Break()
    {
        while (!current_.empty() && current_.back() == ' ') current_.pop_back();
        if (!current_.empty()) Emit();
        blank_ = false;
    }

    void Line(std::string text)
    {
        Break();
        current_ = std::move(text);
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
        levels_.pop_back();
    }

    std::vector<std::string> Finish()
    {
        Break();
        return std::move(lines_);
    }

private:
    struct Level {
        std::string first;
        std::string rest;
        bool used;
    };

    void Emit()
    {
        std::string line;
        for (Level& level : levels_) {
            line += level.used ? level.rest : level.first;
            level.used = true;
        }
        line += current_;
        lines_.push_back(std::move(line));
        current_.clear();
    }

    std::vector<std::string> lines_;
    std::string current_;
    bool blank_ = false;
    std::vector<Level> levels_;
};

class PageWalker {
public:
    void Walk(const xmlNode* node, LineWriter& out)
    {
        for (; node; node = node->next) Visit(node, out);
    }

private:
    void Visit(const xmlNode* node, LineWriter& out)
    {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) out.Text(reinterpret_cast<const char*>(node->content), preformatted_ > 0);
            return;
        }
        if (node->type != XML_ELEMENT_NODE) return;

        std::string_view name = NameOf(node);
        if (SilentElements.count(name)) return;
        if (name == "br") {
            out.Break();
        } else if (name == "tr") {
            out.Line(Row(node));
        } else if (name == "li") {
            std::string mark(ItemMark);
            if (!lists_.empty() && lists_.back().ordered) mark = std::to_string(++lists_.back().count) + ". ";
            out.BeginLevel(mark, std::string(mark.size(), ' '));
            Walk(node->children, out);
            out.EndLevel();
        } else if (BlockElements.count(name)) {
            bool list = name == "ul" || name == "ol";
            bool pre = name == "pre";
            if (list) lists_.push_back({name == "ol", 0});
            preformatted_ += pre;
            out.Break();
            Walk(node->children, out);
            out.Break();
            preformatted_ -= pre;
            if (list) lists_.pop_back();
        } else {
            Walk(node->children, out);
        }
    }

    // One table row on one line: each cell's text, blanks and breaks as single spaces.
    std::string Row(const xmlNode* row)
    {
        std::string line;
        bool first = true;
        for (const xmlNode* cell = row->children; cell; cell = cell->next) {
            if (cell->type != XML_ELEMENT_NODE || (NameOf(cell) != "td" && NameOf(cell) != "th")) continue;
            LineWriter cellText;
            Walk(cell->children, cellText);
            if (!first) line += CellSeparator;
            first = false;
            std::string joined;
            for (const std::string& part : cellText.Finish()) {
                if (!joined.empty()) joined += ' ';
                joined += part;
            }
            line += joined;
        }
        return line;
    }

    struct List {
        bool ordered;
        int count;
    };
    std::vector<List> lists_;
    int preformatted_ = 0;
};

struct DocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

std::vector<std::string> PageText(std::string_view html)
{
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX)) return {};
    std::unique_ptr<xmlDoc, DocumentFree> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, PageEncoding,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc) return {};
    LineWriter out;
    PageWalker().Walk(xmlDocGetRootElement(doc.get()), out);
    return out.Finish();
}

}  // namespace Device
