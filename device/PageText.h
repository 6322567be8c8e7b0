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
// break, in large pieces: neither the lines nor a copy of the page are held. A page of a few
// megabytes or more is read in parts on several threads at once; the lines of each part after the first
// are held until the parts before it are out, and each thread's parser holds a copy of its part.
void WritePageLines(std::string_view html, std::string_view mark, std::ostream& out);

}  // namespace Device
