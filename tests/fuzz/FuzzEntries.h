// FuzzEntries: the loader entry points the fuzz targets drive, shared with the
// regression replays of tests/robustness/ so a saved input goes through exactly
// the path that found it. Each entry takes a file's bytes, writes them where
// the game would read them (a scratch folder) and loads them; it returns
// normally for any input. A broken invariant aborts with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace bw::fuzz {

using Bytes = std::span<const uint8_t>;

// The bytes as scenes/fuzz.json and as the template resources/Fuzz/Fuzz.json over a copy
// of the real content; loads the scene through a headless engine with the whole game
// installed and steps a few frames, then loads the template through the engine's assets.
void LoadSceneBytes(Bytes bytes);
// The bytes as mixer.json: read with LoadMixerFile; a mixer that loads is built and mixed.
void LoadMixerBytes(Bytes bytes);
// The bytes as a .glb (when they start with the glTF magic) or .gltf file, read by the
// renderer's mesh loader and by the collision-hull position reader.
void LoadGltfBytes(Bytes bytes);
// The bytes as a .wav file, decoded by the clip loader (the whole decode and, for a
// long file, the streaming reader); a clip that loads holds finite samples.
void LoadWavBytes(Bytes bytes);
// The bytes as the store's file: opened, read, written and saved; a saved value must be
// there after reopening.
void OpenStoreBytes(Bytes bytes);

// A scratch folder for the process, removed at exit.
const std::filesystem::path& ScratchFolder();
// The game's built content (BW_ASSETS, else the build tree's).
std::filesystem::path BuiltAssets();

} // namespace bw::fuzz
