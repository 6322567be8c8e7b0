// The device's command language: one command per line, as a script or a person types it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Device {

enum class CommandKind {
    Tap,            // tap ID (action ID is the same)
    Select,         // select ID INDEX
    Type,           // type ID TEXT...
    Pasteboard,     // paste-board TEXT... | paste-board --clear
    Slide,          // slide ID VALUE
    Toggle,         // toggle ID
    Dismiss,        // dismiss
    MemoryWarning,  // memory-warning
    Background,     // background
    Foreground,     // foreground
    Show,           // show
    Html,           // html
    Console,        // console on|off
    RefuseUrls,     // refuse-urls on|off
    Echo,           // echo TEXT...
    Quit,           // quit
};

struct Command {
    CommandKind kind = CommandKind::Show;
    std::string target;               // the control's interface-file id
    std::optional<std::string> text;  // typed, pasted or echoed text; none for paste-board --clear
    int index = 0;                    // select
    float value = 0;                  // slide
    bool on = false;                  // console, refuse-urls
};

// A line is a command, nothing (blank or a '#' comment), or a mistake with a one-line reason.
struct ParsedLine {
    std::optional<Command> command;
    std::string error;
};

// Words are separated by spaces or tabs. TEXT is the rest of the line after the words before
// it and the blanks that follow them, so inner and trailing spaces are kept; a trailing
// carriage return (a script written on another system) is dropped.
ParsedLine ParseCommand(std::string_view line);

// The commands in one line, for error lines and the usage text.
extern const std::string_view CommandSummary;

}  // namespace Device
