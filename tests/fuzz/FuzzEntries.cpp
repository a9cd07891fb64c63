/*
 * Feeds raw bytes to the game's loaders for scenes, mixers, sounds, meshes and the store, and
 * checks what they make of them. Each entry writes its input to a place of its own under one
 * scratch folder, which lasts for the whole process, and then loads it from there. A refused input
 * is a normal result. Only a broken promise, such as a non-finite sample or an index past the
 * vertices, reaches Broken and ends the process.
 */
#include "FuzzEntries.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/GameInstall.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/MixerDef.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/MeshPositions.h"
#include "platform/render/GltfLoader.h"
#include "platform/render/Mesh.h"
#include "platform/store/KeyValueStore.h"
#include "support/TestGame.h"

namespace bw::fuzz {
namespace {

namespace fs = std::filesystem;

// abort runs no static destructors, so the scratch folder stays on disk with the input that
// failed.
[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    std::abort();
}

void WriteFile(const fs::path& file, Bytes bytes) {
    fs::create_directories(file.parent_path());
    // The same path serves input after input, so the file is truncated: a short input must not
    // keep the tail of a longer one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) Broken("cannot write the scratch file " + file.string());
}

struct Scratch {
    fs::path Path;
    Scratch() {
        std::random_device rd;
        for (;;) {
            Path = fs::temp_directory_path() / ("bw-fuzz-" + std::to_string(rd()) + std::to_string(rd()));
            std::error_code ec;
            // create_directory returns true only when it made the folder itself, so a name already
            // taken leads to a new draw.
            if (fs::create_directory(Path, ec)) break;
        }
        Log::SetEcho(std::getenv("BW_FUZZ_ECHO") != nullptr);
    }
    ~Scratch() {
        // With an error code remove_all reports a failed removal instead of throwing, and an
        // exception leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

// A copy of the built content under the scratch folder, made once.
const fs::path& ContentCopy() {
    static const fs::path root = [] {
        fs::path dst = ScratchFolder() / "assets";
        fs::copy(BuiltAssets(), dst, fs::copy_options::recursive);
        return dst;
    }();
    return root;
}

} // namespace

const fs::path& ScratchFolder() {
    static Scratch scratch;
    return scratch.Path;
}

fs::path BuiltAssets() {
    if (const char* env = std::getenv("BW_ASSETS"); env && *env) return env;
    return BW_BUILD_ASSETS_DIR;
}

void LoadSceneBytes(Bytes bytes) {
    const fs::path& root = ContentCopy();
    WriteFile(root / "scenes/fuzz.json", bytes);
    WriteFile(root / "resources/Fuzz/Fuzz.json", bytes);
    {
        testing::TestGame game(
            testing::TestGameDef{.AssetsRoot = root, .DataDir = ScratchFolder() / "data", .Seed = 1});
        Engine& engine = game.E();
        // This check and the one on the install come before the fuzzed scene is asked for, so that
        // a failure of the setup is not taken for a result of the scene.
        if (engine.Fatal()) Broken("the real content must load");
        app::GameInstallDef def; // in memory: nothing is written
        def.AutoPlayerName = "Fuzz";
        auto installed = game.Install(def);
        if (!installed) Broken("the game must install on the real content: " + installed.GetError().Message);
        if (engine.LoadSceneNow("fuzz", LoadMode::Single))
            for (int i = 0; i < 3 && !engine.QuitRequested(); ++i) engine.Frame();
        (void)engine.GetAssets().LoadAny("resources/Fuzz/Fuzz.json");
    }
}

void LoadMixerBytes(Bytes bytes) {
    const fs::path folder = ScratchFolder() / "mixer";
    WriteFile(folder / "mixer.json", bytes);
    Assets assets(folder);
    auto def = LoadMixerFile(assets, "mixer.json");
    if (!def) {
        if (def.GetError().Message.find("mixer.json") == std::string::npos)
            Broken("a mixer error must name the file: " + def.GetError().Message);
        return;
    }
    if (def->Groups.empty()) Broken("a loaded mixer has a root group");
    AudioMixer mixer(*def);
    std::vector<float> out(2 * 256);
    mixer.Render(out.data(), 256);
    // Each parameter is set to the value the file gives it and a block is mixed after each; the
    // loop below tests what the last mix left in out.
    for (const MixerParameterDef& p : def->Parameters) {
        mixer.SetFloat(p.Name, p.Value);
        mixer.Render(out.data(), 256);
    }
    for (float s : out)
        if (!std::isfinite(s)) Broken("the mixer produced a non-finite sample");
}

void LoadWavBytes(Bytes bytes) {
    const std::string rel = "audio/fuzz.wav";
    const fs::path file = ScratchFolder() / "wav" / rel;
    WriteFile(file, bytes);
    auto clip = DecodeAudioFile(file, rel);
    if (!clip) {
        // rfind from position 0 can match only at the start, so the message has to begin with
        // "audio/fuzz.wav: ".
        if (clip.GetError().Message.rfind(rel + ": ", 0) != 0)
            Broken("a clip error must name the file: " + clip.GetError().Message);
        return;
    }
    const AudioClip& c = **clip;
    if (c.Frames() <= 0) Broken("a loaded clip holds frames");
    std::vector<float> block(2 * 512);
    if (std::unique_ptr<ClipStream> stream = c.OpenStream()) {
        // Read counts frames of two samples: when it returns 100, the first 200 floats of the
        // block are tested and the stale rest is left out. A result of 0 or less ends the loop.
        for (int got; (got = stream->Read(block.data(), 512)) > 0;)
            for (int i = 0; i < 2 * got; ++i)
                if (!std::isfinite(block[size_t(i)])) Broken("a streamed clip produced a non-finite sample");
    }
    for (float s : c.Samples())
        if (!std::isfinite(s)) Broken("a decoded clip holds a non-finite sample");
}

void LoadGltfBytes(Bytes bytes) {
    // The length is tested first because the string takes four bytes. An input of three bytes or
    // fewer is therefore read as .gltf.
    const bool binary = bytes.size() >= 4 && std::string(reinterpret_cast<const char*>(bytes.data()), 4) == "glTF";
    const std::string rel = binary ? "meshes/fuzz.glb" : "meshes/fuzz.gltf";
    const fs::path file = ScratchFolder() / "gltf" / rel;
    WriteFile(file, bytes);
    if (auto geometry = ReadGltfGeometry(file, rel)) {
        for (uint32_t i : geometry->Indices)
            if (i >= geometry->Vertices.size()) Broken("a loaded mesh indexes past its vertices");
        // The sum is taken in size_t, as in 32 bits a FirstIndex of 4294967295 plus a count of 1
        // would wrap to 0 and pass.
        for (const Submesh& s : geometry->Submeshes)
            if (size_t(s.FirstIndex) + s.IndexCount > geometry->Indices.size())
                Broken("a loaded mesh's submesh reaches past its indices");
    }
    if (auto positions = LoadMeshPositions(file, rel)) {
        for (const Vec3& p : *positions)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                Broken("a hull position is not finite");
    }
}

void OpenStoreBytes(Bytes bytes) {
    const fs::path folder = ScratchFolder() / "store";
    std::error_code ec;
    // The whole folder goes, not just store.db, so nothing an earlier input left beside the file
    // can affect this one.
    fs::remove_all(folder, ec);
    WriteFile(folder / "store.db", bytes);
    bool onDisk = false;
    {
        auto store = KeyValueStore::Open(folder / "store.db");
        (void)store->GetInt("Music", 1);
        (void)store->GetInt("", 0);
        store->SetInt("fuzz", 12345);
        onDisk = !store->InMemory() && store->Save().Ok();
    }
    // Reopening is tested only if the store was on disk and the save succeeded. The first store
    // has gone out of scope by now, and the default of 0 differs from 12345, so a missing value is
    // noticed.
    if (onDisk) {
        auto again = KeyValueStore::Open(folder / "store.db");
        if (again->InMemory() || !again->MovedAside().empty() || again->GetInt("fuzz", 0) != 12345)
            Broken("a saved value must be there after reopening");
    }
}

} // namespace bw::fuzz
