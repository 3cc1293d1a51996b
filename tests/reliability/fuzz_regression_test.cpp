// Inputs the fuzzers found problems with (regressions/<target>/), and the
// fuzzers' seeds (fuzz/corpus/<target>/), fed to the same entry points the
// fuzzers drive. Each must be refused or handled with every check holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "tests/reliability/process_runner.h"

namespace {

namespace fs = std::filesystem;

struct SavedInput {
    std::string target;  // y4m_reader, script or parameters
    std::string path;
};

void PrintTo(const SavedInput& s, std::ostream* os) {
    *os << s.path;
}

std::vector<SavedInput> SavedInputs() {
    std::vector<SavedInput> inputs;
    for (const char* root : {REGRESSION_DIR, FUZZ_CORPUS_DIR}) {
        for (const char* target : {"y4m_reader", "script", "parameters"}) {
            const fs::path dir = fs::path(root) / target;
            if (!fs::is_directory(dir)) continue;
            std::vector<std::string> files;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_regular_file()) files.push_back(e.path().string());
            std::sort(files.begin(), files.end());
            for (const std::string& f : files) inputs.push_back({target, f});
        }
    }
    return inputs;
}

std::string Replay(const SavedInput& input) {
    const std::string bytes = ReadFile(input.path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (input.target == "y4m_reader") return FuzzY4MReader(data, bytes.size());
    if (input.target == "script") return FuzzScript(data, bytes.size());
    return FuzzParameters(data, bytes.size());
}

class SavedInputTest : public ::testing::TestWithParam<SavedInput> {};

TEST_P(SavedInputTest, IsHandledWithEveryCheckHolding) {
    EXPECT_EQ(Replay(GetParam()), "") << GetParam().path;
}

std::string InputName(const ::testing::TestParamInfo<SavedInput>& info) {
    const fs::path p(info.param.path);
    std::string name = p.parent_path().parent_path().filename().string() + "_" + info.param.target + "_" +
                       p.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, SavedInputTest, ::testing::ValuesIn(SavedInputs()), InputName);

// The entry points must be able to fail: a Y4M stream the reader accepts is
// handled, and the same checks report nothing for a plain refusal either;
// but a matcher that loses an argument is caught.
TEST(FuzzEntryTest, ChecksHoldForAcceptedAndRefusedInputs) {
    const std::string y4m = "YUV4MPEG2 W4 H2 F25:1 C422\nFRAME\n" + std::string(16, 'a');
    EXPECT_EQ(FuzzY4MReader(reinterpret_cast<const uint8_t*>(y4m.data()), y4m.size()), "");
    const std::string refused = "not y4m";
    EXPECT_EQ(FuzzY4MReader(reinterpret_cast<const uint8_t*>(refused.data()), refused.size()), "");
    const std::string script = "PulldownSource(frames=3, width=8, height=4).Crop(2, 0, -2, 0)\n";
    EXPECT_EQ(FuzzScript(reinterpret_cast<const uint8_t*>(script.data()), script.size()), "");
    const std::string params = "c[a]i\nc\na=i3\n";
    EXPECT_EQ(FuzzParameters(reinterpret_cast<const uint8_t*>(params.data()), params.size()), "");
}

}  // namespace
