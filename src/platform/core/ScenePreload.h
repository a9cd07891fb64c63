// ScenePreload: the assets a scene will need, loaded into the Assets cache a
// few at a time before the scene is built, so that an asynchronous scene load
// spreads its file reading and decoding over frames instead of stalling one.
// What a scene needs is read from its file: every string that names a content
// file of a kind the Assets can load (a mesh, a material, a template, a
// sound...), followed into the JSON files it names, plus the entries of the
// scene's "preload" list: files, resource folders, or other scenes whose own
// needs come along (a scene that loads another one as it starts).
//   { "preload": ["resources/Knives", "scenes/menu.json"], "objects": [ ... ] }
// Files that fail here are left for the scene's own load to report in full.
// The engine drives it at frame step 7 (Engine::LoadScene).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace bw {

class Asset;
class Assets;

class ScenePreload {
public:
    // Called with every asset as it lands in the cache (systems may upload it to the GPU).
    using Loaded = std::function<void(const std::shared_ptr<Asset>&)>;

    ScenePreload(Assets& assets, std::string sceneFile, Loaded loaded = {});

    // Does the next piece of work: reads one file's references or loads one asset.
    // Returns false once nothing is left.
    bool Step();
    bool Done() const { return _next >= _work.size(); }
    // Pieces done and known so far (the total grows while files are read).
    size_t Finished() const { return _next; }
    size_t Known() const { return _work.size(); }
    // The scene files whose needs it has read: its own, and those its "preload" list named.
    const std::vector<std::string>& Scenes() const { return _scenes; }

private:
    struct Work {
        std::string Path;
        bool Scan = false; // a JSON file: read it for references (then load it unless it is a scene)
    };
    Assets& _assets;
    Loaded _loaded;
    std::vector<Work> _work;
    size_t _next = 0;
    std::unordered_set<std::string> _seen;
    std::vector<std::string> _scenes;

    void Scan(const std::string& path);
    bool Loadable(const std::string& path) const;
};

} // namespace bw
