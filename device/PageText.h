// A web page as readable text, the way the device shows the web view's page on its screen.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Device {

// Parses the page with libxml2's forgiving HTML parser and gives its visible text: block
// elements on lines of their own, list items marked "- ", table rows as one line with the
// cells separated by " | ", runs of blanks as one space. The head, scripts and styles show
// nothing. An empty or unparsable page gives no lines.
std::vector<std::string> PageText(std::string_view html);

// The same lines written to `out` as the page is read, each after `mark` and ending in a line
// break, in large pieces: neither the lines nor a copy of the page are held. The page is read in
// one parse from its start on this thread, so the lines are the same whatever its size. A NUL in
// the page is dropped, as a browser drops it from the text it shows.
void WritePageLines(std::string_view html, std::string_view mark, std::ostream& out);

}  // namespace Device
