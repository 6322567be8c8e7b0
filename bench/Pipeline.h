// The refresh pipeline as the application runs it, and the same pipeline written on nlohmann::ordered_json.
#pragma once

#include "monitor/AccountStats.h"
#include "platform/locale/NumberSymbols.h"

#include <string>

namespace Bench {

struct Pages {
    std::string workers;
    std::string summary;
};

// The product's steps: the document read into a fresh record as FetchStats does, the document
// dropped, then both pages built from the record.
Pages RunPipeline(std::string body, const Platform::NumberSymbols& symbols);

// The peer: the same record filled from nlohmann::ordered_json (which keeps document order, as
// the workers page needs), then the product's own page builders, so that the pages are the same.
Pages RunNlohmannPipeline(const std::string& body, const Platform::NumberSymbols& symbols);

// The same on nlohmann::json, whose objects are sorted maps: the workers come in name order, so
// its workers page differs; it shows the library's cost without ordered_json's linear look-ups.
Pages RunNlohmannSortedPipeline(const std::string& body, const Platform::NumberSymbols& symbols);

}  // namespace Bench
