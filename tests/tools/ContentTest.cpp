// The generated meshes, pictures and sounds keep the promises the renderer,
// the physics and the mixer rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "ContentFiles.h"

#define STB_VORBIS_HEADER_ONLY
#include BW_STB_VORBIS_FILE

namespace bw::tools::test {

namespace {

// AllMeshes and the knife test splice these names into paths such as meshes/knife_chef.gltf, so a
// knife that is not listed here goes unchecked.
const char* const Knives[] = {"chef", "kunai", "cleaver", "dagger", "machete", "katana"};

struct TargetInfo {
    std::string Name;
    int Pieces = 0;
};

// The characters and their piece counts, as the build declares them ("cat:15,frog:12,...").
std::vector<TargetInfo> Targets() {
    std::vector<TargetInfo> out;
    std::stringstream list(BW_TOOLS_TARGET_PIECES);
    std::string entry;
    while (std::getline(list, entry, ',')) {
        size_t colon = entry.find(':');
        // For "cat:15" the colon is at 3, giving the name "cat" and stoi("15"). The build's list
        // must hold a number after each colon, because stoi throws on anything else.
        out.push_back({entry.substr(0, colon), std::stoi(entry.substr(colon + 1))});
    }
    return out;
}

// Builds the paths from the build's lists instead of scanning the folder, so a mesh that was never
// written shows up as a load failure.
std::vector<std::string> AllMeshes() {
    std::vector<std::string> out = {"meshes/wheel.gltf", "meshes/launcher.gltf", "meshes/title_plate.gltf"};
    for (const char* k : Knives) out.push_back(std::string("meshes/knife_") + k + ".gltf");
    for (const TargetInfo& t : Targets()) {
        out.push_back("meshes/target_" + t.Name + "_model.gltf");
        for (int i = 0; i < t.Pieces; ++i)
            out.push_back("meshes/target_" + t.Name + "_piece_" + std::to_string(i) + ".gltf");
    }
    return out;
}

// Records a failure but lets the test go on with an empty mesh: no primitives, so loops over them
// do nothing, and Min 1e30 with Max -1e30, so size checks on it fail as well. ASSERT_TRUE would
// not compile here, as it needs a function returning void.
LoadedMesh MustLoad(const std::string& relative) {
    std::string why;
    std::optional<LoadedMesh> mesh = LoadMesh(AssetPath(relative), why);
    EXPECT_TRUE(mesh.has_value()) << relative << ": " << why;
    return mesh.value_or(LoadedMesh{});
}

} // namespace

TEST(GeneratedMeshes, EveryMeshHasTheLayoutAndWindingTheRendererExpects) {
    for (const std::string& path : AllMeshes()) {
        SCOPED_TRACE(path);
        LoadedMesh mesh = MustLoad(path);
        for (const LoadedPrimitive& p : mesh.Primitives) {
            for (size_t i = 0; i < p.Normals.size(); ++i) {
                // The ASSERTs leave the whole test at the first bad vertex, which avoids thousands
                // of repeated messages. Colors is indexed by the count of Normals, so both arrays
                // must have the same length.
                ASSERT_NEAR(glm::length(p.Normals[i]), 1.0f, 1e-3f) << "vertex " << i;
                ASSERT_GE(p.Colors[i].a, 0.999f);
                ASSERT_TRUE(glm::all(glm::greaterThanEqual(glm::vec3(p.Colors[i]), glm::vec3(0.0f))));
                ASSERT_TRUE(glm::all(glm::lessThanEqual(glm::vec3(p.Colors[i]), glm::vec3(1.0f))));
            }
            EXPECT_EQ(MisorientedTriangles(p), 0) << "front faces must be counter-clockwise";
            EXPECT_EQ(OpenEdges(p), 0) << "every solid is closed";
        }
        // The two checks above cannot tell a solid turned inside out, with its normals flipped
        // too, from a good one: it is still closed and agrees with its normals. Its signed volume,
        // however, is negative.
        EXPECT_GT(mesh.Volume, 0.0) << "faces point outwards";
    }
}

TEST(GeneratedMeshes, WheelIsAUnitPuckWithPolarUvsAndWhiteColour) {
    LoadedMesh wheel = MustLoad("meshes/wheel.gltf");
    EXPECT_NEAR(wheel.Max.x, 1.0f, 1e-4f);
    EXPECT_NEAR(wheel.Min.x, -1.0f, 1e-3f);
    EXPECT_NEAR(wheel.Max.z, 0.15f, 1e-5f);
    EXPECT_NEAR(wheel.Min.z, -0.15f, 1e-5f);
    for (const LoadedPrimitive& p : wheel.Primitives)
        for (size_t i = 0; i < p.Positions.size(); ++i) {
            glm::vec3 pos = p.Positions[i];
            EXPECT_EQ(p.Colors[i], glm::vec4(1.0f));
            float r = glm::length(glm::vec2(pos));
            EXPECT_LT(p.Uvs[i].y, 0.999f) << "the rim stays off the row that wraps to the centre";
            // Picks vertices on the two flat faces. Close to the centre the angle is poorly
            // defined, and from 0.9 outwards the simple radius rule is not asserted.
            if (std::abs(std::abs(pos.z) - 0.15f) < 1e-5f && r > 0.05f && r < 0.9f) {
                // On the faces: v is the radius and u the angle from +X.
                EXPECT_NEAR(p.Uvs[i].y, r, 1e-4f);
                float angle = std::atan2(pos.y, pos.x);
                // atan2 gives -pi to pi while u runs from 0 to 1, so negative angles move up a
                // full turn: straight down is -pi/2, becomes 4.712 and expects u = 0.75.
                if (angle < 0.0f) angle += 6.2831853f;
                float u = p.Uvs[i].x;
                // At +X the texture meets itself, so u 0 and u 1 mean the same direction while the
                // computed angle yields just one of them. The last two terms accept either side of
                // that seam.
                EXPECT_TRUE(std::abs(u - angle / 6.2831853f) < 1e-3f || std::abs(u - 1.0f) < 1e-3f || u < 1e-3f)
                    << "u " << u << " at angle " << angle;
            }
        }
}

TEST(GeneratedMeshes, KnivesPointUpWithTheirOriginJustBelowTheTip) {
    for (const char* name : Knives) {
        SCOPED_TRACE(name);
        LoadedMesh knife = MustLoad(std::string("meshes/knife_") + name + ".gltf");
        // With the tip at 0.12 and a length of 0.8 to 0.9, the other end lies between about -0.68
        // and -0.78.
        EXPECT_NEAR(knife.Max.y, 0.12f, 0.003f);
        const float length = knife.Max.y - knife.Min.y;
        EXPECT_GE(length, 0.8f);
        EXPECT_LE(length, 0.9f);
        EXPECT_LE(knife.Max.x - knife.Min.x, 0.145f);
        EXPECT_LE(knife.Max.z - knife.Min.z, 0.05f + 1e-4f);
        // Max + Min is twice the offset of the box's centre, so 0.03 allows the centre to sit
        // 0.015 off the axis.
        EXPECT_NEAR(knife.Max.x + knife.Min.x, 0.0f, 0.03f) << "centred on x";
        EXPECT_NEAR(knife.Max.z + knife.Min.z, 0.0f, 1e-3f) << "centred on z";
    }
}

TEST(GeneratedMeshes, LauncherAndTitlePlateHaveTheirPromisedSizes) {
    LoadedMesh launcher = MustLoad("meshes/launcher.gltf");
    EXPECT_NEAR(launcher.Max.y, 0.0f, 1e-4f);
    EXPECT_NEAR(launcher.Min.y, -0.12f, 1e-3f);
    EXPECT_NEAR(launcher.Max.x, 0.15f, 0.005f);
    LoadedMesh plate = MustLoad("meshes/title_plate.gltf");
    EXPECT_NEAR(plate.Max.x - plate.Min.x, 2.4f, 1e-3f);
    EXPECT_NEAR(plate.Max.y - plate.Min.y, 0.7f, 1e-3f);
    EXPECT_NEAR(plate.Max.z - plate.Min.z, 0.25f, 1e-3f);
    EXPECT_NEAR(glm::length(plate.Max + plate.Min), 0.0f, 1e-3f) << "centred on the origin";
}

TEST(GeneratedTargets, ModelsSitOnTheWheelFaceWithinTheirTextureSquare) {
    for (const TargetInfo& t : Targets()) {
        SCOPED_TRACE(t.Name);
        LoadedMesh model = MustLoad("meshes/target_" + t.Name + "_model.gltf");
        // 0.15 is the z of the wheel's front face as the wheel test pins it; changing the wheel's
        // thickness means changing both.
        EXPECT_NEAR(model.Min.z, 0.15f, 1e-4f) << "the back rests on the wheel's face";
        EXPECT_GE(model.Max.z, 0.33f);
        EXPECT_LE(model.Max.z, 0.45f);
        EXPECT_NEAR(model.Max.x, 0.72f, 2e-3f);
        EXPECT_NEAR(model.Min.y, -0.72f, 2e-3f);
        for (const LoadedPrimitive& p : model.Primitives)
            for (size_t i = 0; i < p.Positions.size(); ++i) {
                // Planar from the front: the whole character lies inside its texture.
                glm::vec2 expected = (glm::vec2(p.Positions[i]) / 0.72f + 1.0f) * 0.5f;
                // The expected UV maps -0.72 to 0, 0 to 0.5 and 0.72 to 1 on both axes, so the
                // picture and the mesh share one square centred on the origin.
                ASSERT_NEAR(p.Uvs[i].x, expected.x, 1e-4f);
                ASSERT_NEAR(p.Uvs[i].y, expected.y, 1e-4f);
                // The left and top borders are tested per vertex; the right and bottom ones are
                // already held to within 2e-3 by the Max.x and Min.y checks above.
                ASSERT_GE(expected.x, -1e-3f);
                ASSERT_LE(expected.y, 1.0f + 1e-3f);
            }
    }
}

TEST(GeneratedTargets, PiecesAreConvexSolidsThatReassembleTheModel) {
    for (const TargetInfo& t : Targets()) {
        SCOPED_TRACE(t.Name);
        ASSERT_GE(t.Pieces, 8);
        ASSERT_LE(t.Pieces, 16);
        const std::string prefix = "meshes/target_" + t.Name;
        // Pieces are numbered from 0, so with 15 of them the last is piece_14 and a file named
        // piece_15 must not exist. A leftover from an earlier build with more pieces fails here
        // too.
        EXPECT_FALSE(std::filesystem::exists(AssetPath(prefix + "_piece_" + std::to_string(t.Pieces) + ".gltf")))
            << "the generator made more pieces than the build lists";
        LoadedMesh model = MustLoad(prefix + "_model.gltf");
        // Adds up the pieces for the comparison with the model: a lost cell pulls the ratio below
        // 1 and overlapping cells push it above, with 0.2 percent allowed for rounding.
        double volume = 0.0;
        for (int i = 0; i < t.Pieces; ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            LoadedMesh piece = MustLoad(prefix + "_piece_" + std::to_string(i) + ".gltf");
            // Must stop the test, since Primitives[0] is read next and a mesh that failed to load
            // has none.
            ASSERT_EQ(piece.Primitives.size(), 1u);
            EXPECT_LE(ConvexityError(piece.Primitives[0]), 3e-5) << "a vertex lies outside a face plane";
            EXPECT_GT(piece.Volume, 1e-5);
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(piece.Min, model.Min - 1e-4f)));
            EXPECT_TRUE(glm::all(glm::lessThanEqual(piece.Max, model.Max + 1e-4f)));
            volume += piece.Volume;
        }
        // The model is the dome plus the features, the pieces are the dome's cells plus the same features.
        EXPECT_NEAR(volume / model.Volume, 1.0, 0.002);
    }
}

TEST(GeneratedPictures, TexturesArePngRgba8OfTheirSizes) {
    std::vector<std::pair<std::string, int>> textures = {
        {"textures/icon.png", 256}, {"textures/icon_trophy.png", 128}, {"textures/icon_gift.png", 128}};
    for (int i = 0; i < 4; ++i) textures.push_back({"textures/wheel_pattern_" + std::to_string(i) + ".png", 512});
    for (const TargetInfo& t : Targets()) textures.push_back({"textures/target_" + t.Name + ".png", 512});
    for (const auto& [path, size] : textures) {
        SCOPED_TRACE(path);
        std::optional<LoadedImage> img = LoadPng(AssetPath(path));
        ASSERT_TRUE(img.has_value());
        EXPECT_EQ(img->BitDepth, 8);
        EXPECT_EQ(img->ColorType, 6) << "RGBA";
        EXPECT_EQ(img->Width, size);
        EXPECT_EQ(img->Height, size);
    }
}

TEST(GeneratedPictures, WheelPatternWeightsAddUpToOneEverywhere) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::optional<LoadedImage> img = LoadPng(AssetPath("textures/wheel_pattern_" + std::to_string(i) + ".png"));
        ASSERT_TRUE(img.has_value());
        int used[3] = {0, 0, 0};
        for (size_t p = 0; p < img->Rgba.size(); p += 4) {
            // Rounding three weights to bytes separately can shift the sum: 0.5, 0.25 and 0.25
            // become 128, 64 and 64, which is 256. Hence the tolerance.
            const int sum = img->Rgba[p] + img->Rgba[p + 1] + img->Rgba[p + 2];
            ASSERT_NEAR(sum, 255, 2) << "pixel " << p / 4;
            // Counts pixels where one channel clearly dominates. As the three add up to about 255,
            // no pixel can count for two channels.
            for (int c = 0; c < 3; ++c) used[c] += img->Rgba[p + c] > 200;
        }
        // 1000 pixels is about 0.4 percent of a 512 by 512 picture, enough to show that the colour
        // is really there and not just a few blended edge pixels.
        for (int c = 0; c < 3; ++c) EXPECT_GT(used[c], 1000) << "every scheme colour shows (channel " << c << ")";
    }
}

TEST(GeneratedPictures, DesktopIconsComeInEverySizeFromOneDrawing) {
    for (int size : {48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const std::string file = std::string(BW_TOOLS_ICONS) + "/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/apps/" + BW_TOOLS_APP_ID + ".png";
        std::optional<LoadedImage> img = LoadPng(file);
        ASSERT_TRUE(img.has_value()) << file;
        EXPECT_EQ(img->Width, size);
        EXPECT_EQ(img->Height, size);
        // Rows are stored one after another with four bytes per pixel, alpha last: in the 48-pixel
        // icon, (24, 24) is at (24 * 48 + 24) * 4 + 3 = 4707.
        auto alpha = [&](int x, int y) { return img->Rgba[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0) << "clear outside the rounded tile";
        EXPECT_EQ(alpha(size / 2, size / 2), 255) << "opaque inside it";
    }
    // The window's icon (the content's) is the 256-pixel desktop icon.
    EXPECT_EQ(ReadBytes(std::string(BW_TOOLS_ICONS) + "/256x256/apps/" + BW_TOOLS_APP_ID + ".png"),
              ReadBytes(AssetPath("textures/icon.png")));
    std::optional<std::string> svg =
        ReadBytes(std::string(BW_TOOLS_ICONS) + "/scalable/apps/" + BW_TOOLS_APP_ID + ".svg");
    ASSERT_TRUE(svg.has_value());
    EXPECT_NE(svg->find("viewBox=\"0 0 512 512\""), std::string::npos);
    EXPECT_EQ(svg->find("<image"), std::string::npos) << "vector shapes, not an embedded picture";
}

namespace {

struct SoundCase {
    std::string Path;
    int Channels;
    double MinSeconds, MaxSeconds;
};

// The music's WAV is the generator's; the game gets it encoded (audio/music.ogg).
const SoundCase Sounds[] = {
    {AssetPath("audio/throw.wav"), 1, 0.12, 0.25}, {AssetPath("audio/stick.wav"), 1, 0.1, 0.2},
    {AssetPath("audio/break.wav"), 1, 0.6, 1.0},   {AssetPath("audio/gameover.wav"), 1, 1.2, 1.8},
    {AssetPath("audio/click.wav"), 1, 0.03, 0.08}, {WorkPath("audio/music.wav"), 2, 60.0, 130.0},
};

// The step from the last frame back to the first is no bigger than the music's usual steps.
void ExpectLoopsSeamlessly(const std::vector<float>& s, int channels) {
    const size_t frames = s.size() / size_t(channels);
    for (int ch = 0; ch < channels; ++ch) {
        double meanStep = 0.0;
        // Samples are interleaved, so neighbours in one channel are `channels` apart: in stereo,
        // frame 5 on the right is index 11. Comparing adjacent indices would measure left against
        // right.
        for (size_t i = 1; i < frames; ++i) meanStep += std::abs(s[i * channels + ch] - s[(i - 1) * channels + ch]);
        meanStep /= static_cast<double>(frames);
        // Playback jumps from the last frame to the first, and a step far above the average would
        // be heard as a click. Scaling the limit by the mean step makes it independent of
        // loudness.
        EXPECT_LT(std::abs(s[ch] - s[(frames - 1) * channels + ch]), 3.0 * meanStep) << "channel " << ch;
    }
}

} // namespace

TEST(GeneratedSounds, WavFilesAreMasteredAsPromised) {
    for (const SoundCase& c : Sounds) {
        SCOPED_TRACE(c.Path);
        std::string why;
        std::optional<LoadedWav> wav = LoadWav(c.Path, why);
        ASSERT_TRUE(wav.has_value()) << why;
        EXPECT_EQ(wav->Format, 1) << "PCM";
        EXPECT_EQ(wav->SampleRate, 48000);
        EXPECT_EQ(wav->Bits, 16);
        EXPECT_EQ(wav->Channels, c.Channels);
        EXPECT_GE(wav->Seconds(), c.MinSeconds);
        EXPECT_LE(wav->Seconds(), c.MaxSeconds);
        double peak = 0.0, sum = 0.0;
        for (float s : wav->Samples) {
            peak = std::max(peak, static_cast<double>(std::abs(s)));
            sum += s;
        }
        // -1 dB is a peak of about 0.891, and the tolerance admits 0.861 to 0.923. A silent file
        // gives minus infinity and fails.
        EXPECT_NEAR(20.0 * std::log10(peak), -1.0, 0.3) << "peak-normalised to -1 dBFS";
        EXPECT_LT(std::abs(sum / wav->Samples.size()), 0.002) << "no DC offset";
    }
}

TEST(GeneratedSounds, EffectsStartAndEndSilentAndTheMusicLoopsSeamlessly) {
    std::string why;
    for (const SoundCase& c : Sounds) {
        // One channel marks an effect; the stereo music is skipped because it has to loop, not
        // fade to silence.
        if (c.Channels != 1) continue;
        SCOPED_TRACE(c.Path);
        std::optional<LoadedWav> wav = LoadWav(c.Path, why);
        ASSERT_TRUE(wav.has_value()) << why;
        // 0.002 is about 65 steps of a 16-bit sample. Starting or stopping at a higher level would
        // click.
        EXPECT_LT(std::abs(wav->Samples.front()), 0.002f);
        EXPECT_LT(std::abs(wav->Samples.back()), 0.002f);
    }
    std::optional<LoadedWav> music = LoadWav(WorkPath("audio/music.wav"), why);
    ASSERT_TRUE(music.has_value()) << why;
    const std::vector<float>& s = music->Samples;
    const size_t frames = s.size() / 2;
    ExpectLoopsSeamlessly(s, 2);
    // Several sections: the loudness changes over the loop rather than repeating one bar.
    std::vector<double> bars;
    const size_t bar = 96000; // 2 s at 120 bpm
    // Takes whole bars and drops an incomplete one at the end, whose energy would otherwise be
    // divided by a full bar's length and look too quiet.
    for (size_t b = 0; (b + 1) * bar <= frames; ++b) {
        double e = 0.0;
        for (size_t i = b * bar; i < (b + 1) * bar; ++i) e += s[i * 2] * s[i * 2];
        // Mean power of the left channel in dB. The 1e-12 keeps a silent bar at -120 dB instead of
        // taking the logarithm of zero.
        bars.push_back(10.0 * std::log10(e / bar + 1e-12));
    }
    const auto [lo, hi] = std::minmax_element(bars.begin(), bars.end());
    // 4 dB means the loudest bar has about 2.5 times the mean power of the quietest.
    EXPECT_GT(*hi - *lo, 4.0);
}

TEST(GeneratedSounds, TheGameGetsTheMusicAsOggVorbisOfTheSameLoop) {
    std::string why;
    std::optional<LoadedWav> wav = LoadWav(WorkPath("audio/music.wav"), why);
    ASSERT_TRUE(wav.has_value()) << why;
    int channels = 0, rate = 0;
    short* decoded = nullptr;
    // Returns the number of samples per channel, or a negative value on failure, and allocates the
    // interleaved output with malloc. The caller owns that buffer, hence the free below once the
    // samples are copied.
    const int frames = stb_vorbis_decode_filename(AssetPath("audio/music.ogg").c_str(), &channels, &rate, &decoded);
    ASSERT_GT(frames, 0) << "audio/music.ogg does not decode";
    std::vector<float> ogg(decoded, decoded + size_t(frames) * size_t(channels));
    std::free(decoded);
    for (float& v : ogg) v /= 32768.0f;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000);
    // To the sample: a longer or shorter stream would move the loop point.
    ASSERT_EQ(ogg.size(), wav->Samples.size());
    ExpectLoopsSeamlessly(ogg, 2);
    // The same music, in step with the WAV: a shift of even one sample would leave far more error.
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < ogg.size(); ++i) {
        signal += double(wav->Samples[i]) * wav->Samples[i];
        error += double(ogg[i] - wav->Samples[i]) * (ogg[i] - wav->Samples[i]);
    }
    // 15 dB requires the signal's energy to be more than about 32 times that of the difference.
    EXPECT_GT(10.0 * std::log10(signal / error), 15.0) << "signal to coding noise, dB";
    // Coding noise on a -1 dBFS master must not reach full scale (the decoder would clip it).
    float peak = 0.0f;
    for (float v : ogg) peak = std::max(peak, std::abs(v));
    // A clipped sample decodes to 32767 / 32768, practically 1, so it cannot pass a limit of 0.99.
    EXPECT_LT(peak, 0.99f) << "the decoded music clips";
    // The WAV's 48000 frames of two 16-bit samples make 1536 kbit/s, so the Ogg file has to
    // average below about 192 kbit/s.
    EXPECT_LT(std::filesystem::file_size(AssetPath("audio/music.ogg")) * 8,
              std::filesystem::file_size(WorkPath("audio/music.wav")))
        << "at most an eighth of the WAV";
}

} // namespace bw::tools::test
