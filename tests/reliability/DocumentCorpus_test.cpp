// The fuzzer's properties over every document in tests/fixtures, in the ordinary and the sanitizer
// build: its seeds, and each input it has found to fail once it is kept there as a fixture.
#include "fuzz/DocumentPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Reliability {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Documents()
{
    std::vector<fs::path> documents;
    for (const auto& entry : fs::directory_iterator(fs::path(POOL_SOURCE_DIR) / "tests/fixtures"))
        if (entry.path().extension() == ".json") documents.push_back(entry.path());
    std::sort(documents.begin(), documents.end());
    return documents;
}

class DocumentCorpus : public ::testing::TestWithParam<fs::path> {};

TEST_P(DocumentCorpus, KeepsTheReadersAndThePagesProperties)
{
    std::ifstream in(GetParam(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        PoolFuzz::RunDocumentPipeline(bytes);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocumentCorpus, ::testing::ValuesIn(Documents()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name;
                             for (char c : info.param.stem().string()) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace Reliability
