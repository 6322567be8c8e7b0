// Parsing of the device's command lines; nothing here touches the screen.
#include "device/Commands.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Device {

// Quoted whole in the unknown-command error; it is written apart from Grammars, so a command added
// there has to be added here by hand to appear in that message.
const std::string_view CommandSummary =
    "tap ID, action ID, select ID INDEX, type ID TEXT, paste-board TEXT|--clear, slide ID VALUE, "
    "toggle ID, dismiss, memory-warning, background, foreground, show, html, console on|off, "
    "refuse-urls on|off, echo TEXT, quit";

namespace {

// Only spaces and tabs split words; any other character, a form feed included, is part of a word.
constexpr std::string_view Blanks = " \t";
constexpr char CommentMark = '#';
// Compared with the whole rest of the line, so "paste-board --clear extra" or a trailing space
// after the flag puts that literal text on the pasteboard instead of clearing it.
constexpr std::string_view ClearFlag = "--clear";
constexpr std::string_view OnWord = "on";
constexpr std::string_view OffWord = "off";

// How a command's words after its name are read.
enum class Shape {
    Nothing,    // show
    Id,         // tap ID
    IdIndex,    // select ID INDEX
    IdText,     // type ID TEXT...
    IdValue,    // slide ID VALUE
    Text,       // echo TEXT...
    Switch,     // console on|off
};

struct Grammar {
    std::string_view name;
    CommandKind kind;
    Shape shape;
    std::string_view usage;
};

// Searched by exact, case-sensitive name; "tap" and "action" give the same kind and differ only in
// the name and usage shown in errors.
constexpr std::array Grammars{
    Grammar{"tap", CommandKind::Tap, Shape::Id, "tap ID"},
    Grammar{"action", CommandKind::Tap, Shape::Id, "action ID"},
    Grammar{"select", CommandKind::Select, Shape::IdIndex, "select ID INDEX"},
    Grammar{"type", CommandKind::Type, Shape::IdText, "type ID TEXT"},
    Grammar{"paste-board", CommandKind::Pasteboard, Shape::Text, "paste-board TEXT | paste-board --clear"},
    Grammar{"slide", CommandKind::Slide, Shape::IdValue, "slide ID VALUE"},
    Grammar{"toggle", CommandKind::Toggle, Shape::Id, "toggle ID"},
    Grammar{"dismiss", CommandKind::Dismiss, Shape::Nothing, "dismiss"},
    Grammar{"memory-warning", CommandKind::MemoryWarning, Shape::Nothing, "memory-warning"},
    Grammar{"background", CommandKind::Background, Shape::Nothing, "background"},
    Grammar{"foreground", CommandKind::Foreground, Shape::Nothing, "foreground"},
    Grammar{"show", CommandKind::Show, Shape::Nothing, "show"},
    Grammar{"html", CommandKind::Html, Shape::Nothing, "html"},
    Grammar{"console", CommandKind::Console, Shape::Switch, "console on|off"},
    Grammar{"refuse-urls", CommandKind::RefuseUrls, Shape::Switch, "refuse-urls on|off"},
    Grammar{"echo", CommandKind::Echo, Shape::Text, "echo TEXT"},
    Grammar{"quit", CommandKind::Quit, Shape::Nothing, "quit"},
};

// Reads words off the front of a line, keeping the rest for text arguments.
class Words {
public:
    // Blanks are skipped at once, so a non-empty Rest() always begins with a word's first
    // character.
    explicit Words(std::string_view line) : rest_(line) { SkipBlanks(); }

    // Takes the characters up to the next blank, then skips the blanks after them; for "tap  b1 "
    // the first call gives "tap" with "b1 " left, and the second gives "b1" with nothing left, so
    // the trailing space does not count as an extra word.
    std::string_view Next()
    {
        std::size_t end = rest_.find_first_of(Blanks);
        std::string_view word = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end);
        SkipBlanks();
        return word;
    }
    std::string_view Rest() const { return rest_; }
    bool Empty() const { return rest_.empty(); }

private:
    void SkipBlanks()
    {
        std::size_t start = rest_.find_first_not_of(Blanks);
        rest_ = start == std::string_view::npos ? std::string_view() : rest_.substr(start);
    }

    std::string_view rest_;
};

// Leaves command empty and sets error, e.g. "select: a segment index is missing (usage: select ID
// INDEX)".
ParsedLine Mistake(const Grammar& grammar, std::string_view what)
{
    ParsedLine parsed;
    parsed.error = std::string(grammar.name) + ": " + std::string(what) + " (usage: " + std::string(grammar.usage) + ")";
    return parsed;
}

ParsedLine Mistake(const Grammar& grammar, std::string_view what, std::string_view word)
{
    return Mistake(grammar, std::string(what) + " '" + std::string(word) + "'");
}

// The whole word must be used: "3x" and an out-of-range "99999999999" both fail, and from_chars
// also refuses a leading '+'.
bool ReadInt(std::string_view word, int& out)
{
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc() && end == word.data() + word.size();
}

// from_chars accepts "inf" and "nan"; the isfinite check turns them into a mistake.
bool ReadFloat(std::string_view word, float& out)
{
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

}  // namespace

ParsedLine ParseCommand(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    Words words(line);
    // A blank line or one whose first word starts with '#' yields neither a command nor an error.
    if (words.Empty() || words.Rest().front() == CommentMark) return {};

    std::string_view name = words.Next();
    const Grammar* grammar = nullptr;
    // The loop does not stop at a match, so if two entries shared a name the later one would win.
    for (const Grammar& g : Grammars)
        if (g.name == name) grammar = &g;
    if (!grammar) {
        ParsedLine parsed;
        parsed.error = "unknown command '" + std::string(name) + "'; the commands are: " + std::string(CommandSummary);
        return parsed;
    }

    Command command;
    command.kind = grammar->kind;
    switch (grammar->shape) {
    case Shape::Nothing:
        break;
    case Shape::Id:
    case Shape::IdIndex:
    case Shape::IdText:
    case Shape::IdValue:
        // All four ID shapes take the control id as a single word; an id cannot hold blanks.
        if (words.Empty()) return Mistake(*grammar, "a control id is missing");
        command.target = std::string(words.Next());
        if (grammar->shape == Shape::IdIndex) {
            if (words.Empty()) return Mistake(*grammar, "a segment index is missing");
            std::string_view word = words.Next();
            if (!ReadInt(word, command.index)) return Mistake(*grammar, "the index is not a whole number:", word);
        } else if (grammar->shape == Shape::IdValue) {
            if (words.Empty()) return Mistake(*grammar, "a value is missing");
            std::string_view word = words.Next();
            if (!ReadFloat(word, command.value)) return Mistake(*grammar, "the value is not a number:", word);
        } else if (grammar->shape == Shape::IdText) {
            // The text may be empty: "type f1" gives a command whose text is "", not a mistake.
            command.text = std::string(words.Rest());
            return ParsedLine{command, {}};
        }
        break;
    case Shape::Text:
        // Any other text, or none, is stored as given, so a bare "paste-board" or "echo" sets the
        // text to "".
        if (command.kind == CommandKind::Pasteboard && words.Rest() == ClearFlag)
            command.text.reset();
        else
            command.text = std::string(words.Rest());
        return ParsedLine{command, {}};
    case Shape::Switch: {
        if (words.Empty()) return Mistake(*grammar, "say on or off");
        std::string_view word = words.Next();
        if (word != OnWord && word != OffWord) return Mistake(*grammar, "say on or off, not", word);
        // Only the exact lower-case words are accepted; "ON" is a mistake.
        command.on = word == OnWord;
        break;
    }
    }
    // Catches words after a complete command, e.g. "show now" or "slide s1 0.5 1".
    if (!words.Empty()) return Mistake(*grammar, "unexpected words after the command:", words.Rest());
    return ParsedLine{command, {}};
}

}  // namespace Device
