// The console: one function that writes one diagnostic line; tests capture it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Platform::Console {

// Writes one line (a newline is added) to standard error, or to the sink when one is set.
void WriteLine(std::string_view line);

using Sink = std::function<void(std::string_view)>;
// Replaces the sink; an empty sink restores standard error. Returns the previous sink.
Sink SetSink(Sink sink);

}  // namespace Platform::Console
