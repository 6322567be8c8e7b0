// The floor that the device's page text is compared with: libxml2's HTML parser alone.
#pragma once

#include <string_view>

namespace Bench {

// One SAX parse of the page by libxml2's HTML parser on this thread, from its start to its end,
// with handlers that only count what they are given; gives its seconds. The parser reads the page
// where it lies, through the input reader a file would have, which on libxml2 2.9.14 is its
// quickest way in: a push of the whole page in one call, or a parse of it in memory, take longer.
double BareHtmlParse(std::string_view page);

}  // namespace Bench
