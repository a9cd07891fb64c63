// Damages one file of the real content at a time (each kind of file the game
// reads) and runs the whole program over it: it must stop with exit status 1
// and an error line naming the damaged file, without crashing and without a
// sanitizer report.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "GameProcess.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

namespace fs = std::filesystem;

// Custom: Fix(content folder) does it; JsonSet: the value at the JSON pointer From becomes To.
enum class Damage { Truncate, Replace, Garbage, Remove, JsonSet, Custom };

struct BadFile {
    const char* Name;
    const char* File; // under the content folder
    Damage How;
    const char* From = ""; // Replace: the first occurrence of From becomes To
    const char* To = "";
    const char* Named = nullptr;                 // the file the error must name (default: File)
    void (*Fix)(const fs::path& file) = nullptr; // Custom: damages File (given as a full path)
    bool Bot = false; // the bot plays, for long enough to give up on a game that never starts
    const char* CopiedFrom =
        nullptr; // a file the content does not ship, put in first (a font that overrides the system's)
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Nested "children" levels, as a hand-made or generated file might hold by mistake.
std::string Nested(const std::string& name, int levels) {
    std::string text;
    text.reserve(size_t(levels) * 32);
    for (int i = 0; i < levels; ++i) text += "{\"name\":\"" + name + "\",\"children\":[";
    text += "{}";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

void DeepScene(const fs::path& file) { WriteAll(file, "{\"objects\":[" + Nested("Deep", 50000) + "]}"); }
void DeepTemplate(const fs::path& file) { WriteAll(file, "{\"template\":" + Nested("Deep", 50000) + "}"); }
void SplashOfNothing(const fs::path& file) { WriteAll(file, "{}"); }

// Padded past the size limit for content files with spaces (still valid JSON).
void HugeScene(const fs::path& file) {
    std::string bytes = ReadAll(file);
    bytes.insert(bytes.find('{') + 1, std::string(size_t(17) << 20, ' '));
    WriteAll(file, bytes);
}

void LinkLoop(const fs::path& file) {
    fs::remove(file);
    fs::create_symlink(file.filename(), file);
}

void EmptyFolder(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
}

// A PNG whose header claims 16384 x 16384 pixels: 1 GiB once decoded, from a file of a few bytes.
void HugePng(const fs::path& file) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) png += char((v >> s) & 0xff);
    };
    be32(13);
    png += "IHDR";
    be32(16384);
    be32(16384);
    png += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    be32(0);                                       // the CRC (not checked by the decoder)
    be32(0);
    png += "IDAT";
    be32(0);
    WriteAll(file, png);
}

// Returns false when the damage cannot be applied (the content changed under the test).
bool Apply(const BadFile& bad, const fs::path& root) {
    const fs::path file = root / bad.File;
    if (bad.How == Damage::Custom) {
        bad.Fix(file);
        return true;
    }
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
    case Damage::JsonSet: {
        nlohmann::json doc = nlohmann::json::parse(bytes);
        const nlohmann::json::json_pointer at(bad.From);
        if (!doc.contains(at.parent_pointer())) return false;
        doc[at] = nlohmann::json::parse(bad.To);
        bytes = doc.dump(1);
        break;
    }
    case Damage::Custom: break;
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
    {"TemplateWrongType", "resources/Knives/Chef.json", Damage::Replace, "\"Duration\": 0.13",
     "\"Duration\": \"soon\""},
    {"TemplateNegativeSize", "resources/Knives/Chef.json", Damage::Replace, "\"Size\": [\n     0.14",
     "\"Size\": [\n     -0.14"},
    {"MaterialMissingShader", "materials/knife.json", Damage::Replace, "\"shader\": \"lit\"",
     "\"shader\": \"nowhere\""},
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
    {"FontTruncated", "fonts/DejaVuSans.ttf", Damage::Truncate, "", "", nullptr, nullptr, false,
     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    // Counts, offsets and strides that wrap the bounds arithmetic or ask for the whole memory.
    {"GltfTexcoordCountPastTwoToThe63", "meshes/knife_chef.gltf", Damage::JsonSet, "/accessors/2/count",
     "9223372036854775808"},
    {"GltfPositionCountWrapsTimesTwelve", "meshes/knife_chef.gltf", Damage::JsonSet, "/accessors/0/count",
     "6148914691236517206"},
    {"GltfCountBeyondMemory", "meshes/knife_chef.gltf", Damage::JsonSet, "/accessors/0/count", "2147483647"},
    {"GltfByteOffsetNearTwoToThe64", "meshes/knife_chef.gltf", Damage::JsonSet, "/accessors/1/byteOffset",
     "18446744073709551000"},
    {"GltfIndicesCountWraps", "meshes/knife_chef.gltf", Damage::JsonSet, "/accessors/4/count", "9223372036854775809"},
    {"GltfViewOffsetNearTwoToThe64", "meshes/knife_chef.gltf", Damage::JsonSet, "/bufferViews/0/byteOffset",
     "18446744073709551000"},
    {"SceneNestedFiftyThousandLevels", "scenes/splash.json", Damage::Custom, "", "", nullptr, DeepScene},
    {"TemplateNestedFiftyThousandLevels", "resources/Knives/Chef.json", Damage::Custom, "", "", nullptr, DeepTemplate},
    {"SceneIsALinkLoop", "scenes/menu.json", Damage::Custom, "", "", nullptr, LinkLoop},
    {"ResourceFolderHoldsALinkLoop", "resources/Knives/Loop.json", Damage::Custom, "", "", nullptr, LinkLoop},
    {"SceneLargerThanTheLimit", "scenes/menu.json", Damage::Custom, "", "", nullptr, HugeScene},
    {"PngOfSixteenThousandPixelsASide", "textures/target_cat.png", Damage::Custom, "", "", nullptr, HugePng},
    // The content rules the game's code relies on, checked when the catalogue loads.
    {"KnifeWithoutItsTag", "resources/Knives/Chef.json", Damage::Replace, "\"tag\": \"Knife\"", "\"tag\": \"Spoon\""},
    {"KnifeThrowPlaysByItself", "resources/Knives/Chef.json", Damage::Replace, "\"World\": true,",
     "\"World\": true, \"AutoPlay\": true,"},
    {"KnifeSticksToNothing", "resources/Knives/Chef.json", Damage::Replace, "\"ParentName\": \"Wheel\"",
     "\"ParentName\": \"Spoke\""},
    {"TargetWithoutFractured", "resources/Targets/Cat.json", Damage::Replace, "\"name\": \"Fractured\"",
     "\"name\": \"Broken\""},
    {"WheelMaterialWithoutAColour", "resources/WheelMaterials/Dots.json", Damage::Replace, "\"_ColorB\"",
     "\"_ColorX\""},
    // Stuck knives meet knives in flight only, never each other (nor do two knives in flight).
    {"StuckKnivesMeetEachOther", "physics.json", Damage::Replace, "[\"KnifeHit\", \"StuckKnifeHit\"]",
     "[\"KnifeHit\", \"StuckKnifeHit\"], [\"StuckKnifeHit\", \"StuckKnifeHit\"]", "resources/Knives/Chef.json"},
    {"KnivesInFlightMeetEachOther", "physics.json", Damage::Replace, "[\"KnifeHit\", \"StuckKnifeHit\"]",
     "[\"KnifeHit\", \"KnifeHit\"]", "resources/Knives/Chef.json"},
    {"NoKnifeAtAll", "resources/Knives", Damage::Custom, "", "", nullptr, EmptyFolder},
    // Nothing ever hands over to "main": the bot gives up instead of waiting forever.
    {"SplashOfNothing", "scenes/splash.json", Damage::Custom, "", "", "no progress", SplashOfNothing, true},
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

    std::vector<std::string> args{"--headless",
                                  "--assets",
                                  content.Path().string(),
                                  "--frames",
                                  bad.Bot ? "5000" : "200",
                                  "--data-dir",
                                  data.Path().string(),
                                  "--seed",
                                  "1"};
    if (bad.Bot) args.push_back("--bot");
    GameRun run = RunGameBinary(args);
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

// A scene name the file system cannot take (over 255 bytes): an error, not an exception.
TEST(BadContent, ASceneNameTooLongForTheFileSystemIsAContentError) {
    TempDir data;
    const std::string name(300, 'x');
    GameRun run = RunGameBinary({"--headless", "--frames", "20", "--data-dir", data.Path().string(), "--scene", name});
    EXPECT_TRUE(run.CrashLines().empty()) << run.Output.substr(0, 4000);
    EXPECT_EQ(run.ExitCode, 1) << run.Output.substr(0, 4000);
    const std::vector<std::string> errors = run.ErrorLines();
    ASSERT_FALSE(errors.empty()) << run.Output.substr(0, 4000);
    EXPECT_NE(errors.front().find("scenes/" + name), std::string::npos) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfFile, BadContentTest, ::testing::ValuesIn(BadFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace bw::testing
