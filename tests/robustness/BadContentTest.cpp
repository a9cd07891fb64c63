// Damages one file of the real content at a time (each kind of file the game
// reads) and runs the whole program over it: it must stop with exit status 1
// and an error line naming the damaged file, without crashing and without a
// sanitizer report.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "GameProcess.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

namespace fs = std::filesystem;

enum class Damage { Truncate, Replace, Garbage, Remove };

struct BadFile {
    const char* Name;
    const char* File;    // under the content folder
    Damage How;
    const char* From = ""; // Replace: the first occurrence of From becomes To
    const char* To = "";
    const char* Named = nullptr; // the file the error must name (default: File)
    const char* CopiedFrom = nullptr; // a file the content does not ship, put in first (a font that overrides the system's)
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns false when the damage cannot be applied (the content changed under the test).
bool Apply(const BadFile& bad, const fs::path& root) {
    const fs::path file = root / bad.File;
    std::string bytes = ReadAll(file);
    if (bytes.empty()) return false;
    switch (bad.How) {
    case Damage::Truncate: bytes.resize(bytes.size() / 2); break;
    case Damage::Garbage: {
        std::mt19937 random(7);
        for (char& c : bytes) c = char(random());
        break;
    }
    case Damage::Replace: {
        size_t at = bytes.find(bad.From);
        if (at == std::string::npos) return false;
        bytes.replace(at, std::string(bad.From).size(), bad.To);
        break;
    }
    case Damage::Remove: fs::remove(file); return true;
    }
    WriteAll(file, bytes);
    return true;
}

const BadFile BadFiles[] = {
    {"SceneTruncated", "scenes/menu.json", Damage::Truncate},
    {"SceneMissingTemplate", "scenes/splash.json", Damage::Replace, "\"objects\": [",
     "\"objects\": [ {\"name\": \"Ghost\", \"template\": \"resources/Knives/Ghost.json\"},"},
    {"SceneWrongType", "scenes/splash.json", Damage::Replace, "\"FieldOfView\": 50", "\"FieldOfView\": \"wide\""},
    {"SceneHugeNumber", "scenes/splash.json", Damage::Replace, "\"FieldOfView\": 50", "\"FieldOfView\": 1e300"},
    // Past a double's range the JSON parser itself gives up (this once ended the program).
    {"SceneNumberOverflow", "scenes/splash.json", Damage::Replace, "\"FieldOfView\": 50", "\"FieldOfView\": 1e999"},
    {"TemplateTruncated", "resources/Knives/Chef.json", Damage::Truncate},
    {"TemplateWrongType", "resources/Knives/Chef.json", Damage::Replace, "\"Duration\": 0.13", "\"Duration\": \"soon\""},
    {"TemplateNegativeSize", "resources/Knives/Chef.json", Damage::Replace, "\"Size\": [\n     0.14",
     "\"Size\": [\n     -0.14"},
    {"MaterialMissingShader", "materials/knife.json", Damage::Replace, "\"shader\": \"lit\"", "\"shader\": \"nowhere\""},
    {"MaterialWrongType", "materials/knife.json", Damage::Replace, "\"_Glossiness\": 0.7", "\"_Glossiness\": [true]"},
    {"ColorSchemeBadColour", "schemes/Candy.json", Damage::Replace, "\"#cc79a7\"", "\"#zz79a7\""},
    {"ColorSchemeTruncated", "schemes/Candy.json", Damage::Truncate},
    {"MixerTruncated", "mixer.json", Damage::Truncate},
    {"MixerHugeGain", "mixer.json", Damage::Replace, "\"gain\": 0", "\"gain\": 1e30"},
    {"MixerUnknownTarget", "mixer.json", Damage::Replace, "\"Music.gain\"", "\"Nowhere.gain\""},
    {"PhysicsTruncated", "physics.json", Damage::Truncate},
    {"PhysicsUnknownLayer", "physics.json", Damage::Replace, "[\"Pieces\", \"Pieces\"]", "[\"Pieces\", \"Nowhere\"]"},
    // Without physics.json there is only the "Default" layer: the first object on another fails.
    {"PhysicsMissing", "physics.json", Damage::Remove, "", "", "scenes/splash.json"},
    {"GltfTruncated", "meshes/knife_chef.gltf", Damage::Truncate},
    {"GltfBadAccessor", "meshes/knife_chef.gltf", Damage::Replace, "\"accessors\": [", "\"accessors\": [ 7,"},
    {"WavTruncated", "audio/click.wav", Damage::Truncate},
    {"WavGarbage", "audio/click.wav", Damage::Garbage},
    {"PngTruncated", "textures/target_cat.png", Damage::Truncate},
    {"PngGarbage", "textures/target_cat.png", Damage::Garbage},
    {"FontTruncated", "fonts/DejaVuSans.ttf", Damage::Truncate, "", "", nullptr,
     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
};

// Test names and failure messages show the case by name.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.Name; }

class BadContentTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadContentTest, StopsWithOneErrorNamingTheFile) {
    const BadFile& bad = GetParam();
    TempDir content, data;
    CopyContent(content.Path());
    if (bad.CopiedFrom) {
        fs::create_directories((content.Path() / bad.File).parent_path());
        fs::copy_file(bad.CopiedFrom, content.Path() / bad.File, fs::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(Apply(bad, content.Path())) << bad.File << " no longer holds the text this case damages";

    GameRun run = RunGameBinary({"--headless", "--assets", content.Path().string(), "--frames", "200", "--data-dir",
                                 data.Path().string(), "--seed", "1"});
    SCOPED_TRACE(run.Output.substr(0, 4000));
    EXPECT_TRUE(run.CrashLines().empty()) << run.CrashLines().front();
    EXPECT_EQ(run.ExitCode, 1);
    const std::vector<std::string> errors = run.ErrorLines();
    ASSERT_FALSE(errors.empty()) << "no error line";
    const std::string named = bad.Named ? bad.Named : bad.File;
    EXPECT_NE(errors.front().find(named), std::string::npos) << "the error does not name " << named;
    // One clear line: not a dump of the file.
    EXPECT_LT(errors.front().size(), 1000u) << errors.front().substr(0, 300) << "...";
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfFile, BadContentTest, ::testing::ValuesIn(BadFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace bw::testing
