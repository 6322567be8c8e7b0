// The command language: what each line means, and one clear line for every mistake.
#include "device/Commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Device {
namespace {

// One line the parser must accept, with every field of the command it should produce; fields a
// kind does not use are expected at zero, empty or false.
struct GoodLine {
    const char* line;
    CommandKind kind;
    const char* target;
    // Unset when the command carries no text, empty when it carries empty text: "type apiKey"
    // gives "" while "paste-board --clear" gives none.
    std::optional<std::string> text;
    int index;
    float value;
    // The on/off switch; in the table below only "refuse-urls on" sets it.
    bool on;
};

// Test names show the line with its control characters spelled out.
void PrintLine(const char* line, std::ostream* out)
{
    *out << '"';
    // Walks to the terminating nul and writes carriage return, line feed and tab as escapes, so a
    // case such as "quit\r" prints on one line with the character visible.
    for (const char* c = line; *c; ++c) {
        if (*c == '\r') *out << "\\r";
        else if (*c == '\n') *out << "\\n";
        else if (*c == '\t') *out << "\\t";
        else *out << *c;
    }
    *out << '"';
}

// gtest finds this overload by argument-dependent lookup and uses it to name a parameter in test
// output, showing only its line.
void PrintTo(const GoodLine& line, std::ostream* out) { PrintLine(line.line, out); }

class GoodLines : public ::testing::TestWithParam<GoodLine> {};

// A good line parses with no error, and every field of its command matches the table.
TEST_P(GoodLines, ReadAsTheirCommand)
{
    const GoodLine& want = GetParam();
    ParsedLine parsed = ParseCommand(want.line);
    // Checked first and as ASSERT, so a failure shows the parser's message and the dereferences
    // below never touch an empty command.
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_TRUE(parsed.command);
    EXPECT_EQ(parsed.command->kind, want.kind);
    EXPECT_EQ(parsed.command->target, want.target);
    EXPECT_EQ(parsed.command->text, want.text);
    EXPECT_EQ(parsed.command->index, want.index);
    // Exact float comparison holds because 30.5 and -1000 are exactly representable, so a correct
    // parse equals the literal.
    EXPECT_EQ(parsed.command->value, want.value);
    EXPECT_EQ(parsed.command->on, want.on);
}

// Among other things, the table shows that "action" is another word for tap, that blanks around
// words are dropped while text keeps inner and trailing blanks, that '#' inside a command is plain
// text, that "--clear" alone means no text while "--clear me" is text, and that a trailing "\r" or
// "\r\n" is removed.
INSTANTIATE_TEST_SUITE_P(
    Commands, GoodLines,
    ::testing::Values(
        GoodLine{"tap refreshButton", CommandKind::Tap, "refreshButton", std::nullopt, 0, 0, false},
        GoodLine{"action infoButton", CommandKind::Tap, "infoButton", std::nullopt, 0, 0, false},
        GoodLine{"\t select  chooser   1  ", CommandKind::Select, "chooser", std::nullopt, 1, 0, false},
        GoodLine{"select chooser -1", CommandKind::Select, "chooser", std::nullopt, -1, 0, false},
        // Text keeps its inner and trailing blanks; a key can hold them.
        GoodLine{"type apiKey  my key  ", CommandKind::Type, "apiKey", std::string("my key  "), 0, 0, false},
        GoodLine{"type apiKey", CommandKind::Type, "apiKey", std::string(""), 0, 0, false},
        GoodLine{"type apiKey a#b", CommandKind::Type, "apiKey", std::string("a#b"), 0, 0, false},
        GoodLine{"paste-board fault-500", CommandKind::Pasteboard, "", std::string("fault-500"), 0, 0, false},
        GoodLine{"paste-board", CommandKind::Pasteboard, "", std::string(""), 0, 0, false},
        GoodLine{"paste-board --clear", CommandKind::Pasteboard, "", std::nullopt, 0, 0, false},
        GoodLine{"paste-board --clear me", CommandKind::Pasteboard, "", std::string("--clear me"), 0, 0, false},
        GoodLine{"slide interval 30.5", CommandKind::Slide, "interval", std::nullopt, 0, 30.5f, false},
        GoodLine{"slide interval -1e3", CommandKind::Slide, "interval", std::nullopt, 0, -1000.0f, false},
        GoodLine{"toggle payout", CommandKind::Toggle, "payout", std::nullopt, 0, 0, false},
        GoodLine{"dismiss", CommandKind::Dismiss, "", std::nullopt, 0, 0, false},
        GoodLine{"memory-warning", CommandKind::MemoryWarning, "", std::nullopt, 0, 0, false},
        GoodLine{"background", CommandKind::Background, "", std::nullopt, 0, 0, false},
        GoodLine{"foreground", CommandKind::Foreground, "", std::nullopt, 0, 0, false},
        GoodLine{"show", CommandKind::Show, "", std::nullopt, 0, 0, false},
        GoodLine{"html", CommandKind::Html, "", std::nullopt, 0, 0, false},
        GoodLine{"console off", CommandKind::Console, "", std::nullopt, 0, 0, false},
        GoodLine{"refuse-urls on", CommandKind::RefuseUrls, "", std::nullopt, 0, 0, true},
        GoodLine{"echo Step 1: # not a comment here", CommandKind::Echo, "", std::string("Step 1: # not a comment here"), 0, 0, false},
        GoodLine{"echo", CommandKind::Echo, "", std::string(""), 0, 0, false},
        // A script written on another system ends its lines with a carriage return.
        GoodLine{"quit\r", CommandKind::Quit, "", std::nullopt, 0, 0, false},
        GoodLine{"type apiKey demo\r\n", CommandKind::Type, "apiKey", std::string("demo"), 0, 0, false}));

// Blank, whitespace-only, comment and lone carriage-return lines give neither a command nor an
// error, so a script runner can skip them without a message.
TEST(Commands, BlankAndCommentLinesAreNothing)
{
    for (const char* line : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
        ParsedLine parsed = ParseCommand(line);
        EXPECT_FALSE(parsed.command) << line;
        EXPECT_TRUE(parsed.error.empty()) << line;
    }
}

// A line the parser must reject, with a fragment its error must contain.
struct BadLine {
    const char* line;
    const char* says;  // the error names the mistake
};

void PrintTo(const BadLine& line, std::ostream* out) { PrintLine(line.line, out); }

class BadLines : public ::testing::TestWithParam<BadLine> {};

// A rejected line gives no command, and its error holds the expected fragment and no line break,
// so it prints as exactly one line.
TEST_P(BadLines, GiveOneClearLine)
{
    ParsedLine parsed = ParseCommand(GetParam().line);
    EXPECT_FALSE(parsed.command);
    EXPECT_NE(parsed.error.find(GetParam().says), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
}

// The cases show that command words are case-sensitive ("Tap" is unknown), that extra words after
// a complete command are refused naming the first extra word, that whole numbers refuse fractions
// and out-of-range values, and that "nan" and "inf" are refused as numbers.
INSTANTIATE_TEST_SUITE_P(
    Commands, BadLines,
    ::testing::Values(BadLine{"frobnicate now", "unknown command 'frobnicate'"},
                      BadLine{"Tap refreshButton", "unknown command 'Tap'"},
                      BadLine{"tap", "control id is missing"},
                      BadLine{"tap a b", "unexpected words after the command: 'b'"},
                      BadLine{"select chooser", "segment index is missing"},
                      BadLine{"select chooser one", "not a whole number: 'one'"},
                      BadLine{"select chooser 1.5", "not a whole number: '1.5'"},
                      BadLine{"select chooser 99999999999", "not a whole number"},
                      BadLine{"slide interval", "value is missing"},
                      BadLine{"slide interval fast", "not a number: 'fast'"},
                      BadLine{"slide interval nan", "not a number: 'nan'"},
                      BadLine{"slide interval inf", "not a number: 'inf'"},
                      BadLine{"console", "say on or off"},
                      BadLine{"refuse-urls yes", "say on or off, not 'yes'"},
                      BadLine{"show everything", "unexpected words"},
                      BadLine{"quit now", "unexpected words"}));

// The unknown-command error contains the whole CommandSummary, so the same message tells the user
// which commands exist.
TEST(Commands, UnknownCommandListsTheCommands)
{
    ParsedLine parsed = ParseCommand("frobnicate");
    EXPECT_NE(parsed.error.find(std::string(CommandSummary)), std::string::npos);
}

}  // namespace
}  // namespace Device
