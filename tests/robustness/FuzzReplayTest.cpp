// Replays the inputs the fuzz targets found faulty (tests/fuzz/regressions/<target>/)
// through the same entry points, plus the real content of each kind as a baseline.
// An input that crashes again fails under the sanitizers; one that breaks an
// invariant aborts.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "FuzzEntries.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

namespace fs = std::filesystem;

struct Target {
    const char* Name; // folder under tests/fuzz/regressions/
    void (*Entry)(fuzz::Bytes);
    std::vector<const char*> Baseline; // real content files (under the build's assets) or folders
};

const Target Targets[] = {
    {"scene", fuzz::LoadSceneBytes, {"scenes", "resources/Knives/Chef.json"}},
    {"mixer", fuzz::LoadMixerBytes, {"mixer.json"}},
    {"gltf", fuzz::LoadGltfBytes, {"meshes/knife_chef.gltf", "meshes/launcher.gltf"}},
    {"wav", fuzz::LoadWavBytes, {"audio/click.wav", "audio/stick.wav"}},
    {"store", fuzz::OpenStoreBytes, {}},
};

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> FilesUnder(const fs::path& p) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) out.push_back(p);
    if (fs::is_directory(p, ec))
        for (const auto& e : fs::directory_iterator(p))
            if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Test names and failure messages show the case by name.
void PrintTo(const Target& c, std::ostream* os) { *os << c.Name; }

class FuzzReplayTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplayTest, SavedInputsLoadWithoutFaults) {
    const Target& t = GetParam();
    std::vector<fs::path> inputs = FilesUnder(fs::path(BW_FUZZ_REGRESSIONS) / t.Name);
    // A target without saved inputs would replay nothing and pass whatever its loader does.
    ASSERT_FALSE(inputs.empty()) << "no saved inputs under tests/fuzz/regressions/" << t.Name;
    for (const char* rel : t.Baseline)
        for (const fs::path& p : FilesUnder(BuildAssets() / rel)) inputs.push_back(p);
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = ReadAll(input);
        t.Entry(fuzz::Bytes(bytes.data(), bytes.size()));
    }
    RecordProperty("inputs", int(inputs.size()));
}

// Inputs made by hand for each loader: the empty file and a few shapes of nonsense.
TEST_P(FuzzReplayTest, NonsenseLoadsWithoutFaults) {
    const Target& t = GetParam();
    const std::string cases[] = {
        "",
        "{",
        "null",
        "[]",
        "{}",
        "\"x\"",
        "1e999",
        std::string(3, '\0'),
        "glTF\x02\0\0\0\xff\xff\xff\xff",
        R"({"objects":[{"name":"A","children":[{"name":"B","template":"resources/Fuzz/Fuzz.json"}]}]})",
        R"({"template":{"name":"T","template":"resources/Fuzz/Fuzz.json"}})",
        R"({"mixer":{"root":{"name":"M","gain":-1e39,"children":[{"name":"M"}]},"parameters":[{"name":"P","targets":["M.gain","M.gain"]}]}})",
        R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":-1,"uri":"../../etc/passwd"}],"bufferViews":[{"buffer":0,"byteLength":4294967295}],"accessors":[{"bufferView":0,"componentType":5126,"count":1000000000,"type":"VEC3"}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":0}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})",
        "SQLite format 3" + std::string(100, '\xff'),
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        t.Entry(fuzz::Bytes(reinterpret_cast<const uint8_t*>(c.data()), c.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLoader, FuzzReplayTest, ::testing::ValuesIn(Targets),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace bw::testing
