// libFuzzer entry: arbitrary bytes as a downloaded account document, through the reader and both pages.
#include "fuzz/DocumentPipeline.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A PipelineFault or any failure the refresh would not expect escapes: libFuzzer stops and keeps the input.
    PoolFuzz::RunDocumentPipeline(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
