#include "platform/core/ScenePreload.h"

#include <algorithm>

#include "platform/core/Assets.h"

namespace bw {
namespace {

std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Every string value of a JSON document, depth first. Walked with a stack of its
// own: a damaged file may nest far deeper than the call stack goes (its load reports it).
void Strings(const Json& root, std::vector<std::string>& out) {
    std::vector<const Json*> todo{&root};
    while (!todo.empty()) {
        const Json& j = *todo.back();
        todo.pop_back();
        if (j.is_string()) out.push_back(j.get<std::string>());
        else if (j.is_array() || j.is_object()) {
            // Pushed in reverse so they come off in document order.
            const size_t mark = todo.size();
            for (const Json& v : j) todo.push_back(&v);
            std::reverse(todo.begin() + long(mark), todo.end());
        }
    }
}

} // namespace

ScenePreload::ScenePreload(Assets& assets, std::string sceneFile, Loaded loaded)
    : _assets(assets), _loaded(std::move(loaded)) {
    _seen.insert(sceneFile);
    _work.push_back({std::move(sceneFile), true});
}

bool ScenePreload::Loadable(const std::string& path) const {
    if (path.empty() || path.size() > 1024) return false;
    const std::string ext = Extension(path);
    if (ext.empty() || (ext != ".json" && !_assets.HasLoader(ext))) return false;
    const std::filesystem::path full = _assets.Resolve(path);
    std::error_code ec;
    return !full.empty() && std::filesystem::is_regular_file(full, ec);
}

void ScenePreload::Scan(const std::string& path) {
    auto doc = ReadJsonShared(_assets.Resolve(path), path);
    if (!doc || !doc.Value()->is_object()) return;
    const Json& d = *doc.Value();
    const bool scene = d.contains("objects");
    if (scene) _scenes.push_back(path);
    std::vector<std::string> refs;
    if (scene && d.contains("preload") && d["preload"].is_array())
        for (const Json& p : d["preload"]) {
            if (!p.is_string()) continue;
            const std::string entry = p.get<std::string>();
            std::vector<std::string> files = _assets.ListFolder(entry);
            refs.insert(refs.end(), files.begin(), files.end());
            if (files.empty()) refs.push_back(entry);
        }
    Strings(d, refs);
    // The references go just ahead of what is still to do, and the file itself
    // after them, so a file's dependencies are in the cache before it loads.
    std::vector<Work> found;
    for (const std::string& r : refs)
        if (Loadable(r) && _seen.insert(r).second) found.push_back({r, Extension(r) == ".json"});
    if (!scene) found.push_back({path, false});
    _work.insert(_work.begin() + long(_next), found.begin(), found.end());
}

bool ScenePreload::Step() {
    if (_next < _work.size()) {
        Work w = _work[_next++];
        if (w.Scan) Scan(w.Path);
        else if (auto a = _assets.LoadAny(w.Path); a && _loaded) _loaded(a.Value());
    }
    return !Done();
}

} // namespace bw
