// Assets: loading and caching of content files under the assets root.
// Every file is loaded once and shared (std::shared_ptr); the cache lives as
// long as the Engine. The kind of a file is told by its extension (".gltf",
// ".wav", ...) or, for ".json", by its top-level key: "template" (an object
// template), "material", or "kind" naming a registered data-asset type.
// Loaders for the other kinds are registered by the subsystems that own them.
// A resource folder is "resources/NAME"; LoadAll returns its assets of one type
// in the order of their file names. A kind of file that the content names but
// need not ship (fonts, which the system provides) can have a locator: it is
// asked for the file only when the assets folder has none at that path.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/LoadContext.h"
#include "platform/core/Result.h"

namespace bw {

class GameObject;
struct TypeInfo;

class Asset {
public:
    virtual ~Asset() = default;
    std::string Name; // the asset's object name (a template's root name, else the file stem)
    std::string Path; // relative to the assets root
};

// An object template: a hierarchy outside every scene, copied by Engine::Instantiate.
class Template : public Asset {
public:
    ~Template() override;
    std::unique_ptr<GameObject> Root;
};

// Base of data-only assets whose fields are registered like a component's.
class DataAsset : public Asset {
public:
    const TypeInfo* Type() const { return _type; }

private:
    friend class Assets;
    const TypeInfo* _type = nullptr;
};

class Assets {
public:
    using LoaderFn = std::function<Result<std::shared_ptr<Asset>>(
        Assets&, const std::string& relPath, const std::filesystem::path& fullPath, const Json* document)>;

    explicit Assets(std::filesystem::path root);
    ~Assets();

    const std::filesystem::path& Root() const { return _root; }
    // The full path of a relative asset path; empty when it would leave the root.
    std::filesystem::path Resolve(std::string_view relPath) const;

    // Registers a loader for files with one of the extensions (".wav"), or for
    // ".json" files of a kind ("material") when extension is ".json".
    void RegisterLoader(const std::string& extensionOrKind, LoaderFn loader);
    // Whether a loader is registered for this extension (".wav") or JSON kind.
    bool HasLoader(const std::string& extensionOrKind) const { return _loaders.count(extensionOrKind) != 0; }
    // Whether the asset is in the cache.
    bool IsCached(std::string_view relPath) const { return _cache.count(std::string(relPath)) != 0; }

    // Finds a file of one extension (".ttf") outside the assets folder; its
    // error (MissingAsset, naming relPath) becomes the load's error.
    using LocatorFn = std::function<Result<std::filesystem::path>(const std::string& relPath)>;
    // Registers the locator for an extension, asked when the assets folder lacks the file.
    void RegisterLocator(const std::string& extension, LocatorFn locator);

    // Loads (or returns the cached) asset; fails when the file is missing, bad,
    // or not of type T.
    template <class T>
    Result<std::shared_ptr<T>> Load(std::string_view relPath) {
        auto any = LoadAny(relPath);
        if (!any) return any.GetError();
        auto typed = std::dynamic_pointer_cast<T>(any.Value());
        if (!typed)
            return MakeError(ErrorCode::WrongType, std::string(relPath) + ": is not an asset of the expected kind");
        return typed;
    }
    Result<std::shared_ptr<Asset>> LoadAny(std::string_view relPath);
    // Loads a file again (it arrived or changed after it was first loaded) and caches
    // the new asset in place of the old one; on failure the old one stays cached.
    // Whoever holds the old asset keeps it.
    Result<std::shared_ptr<Asset>> Reload(std::string_view relPath);

    // Every asset of type T in a folder (relative path), ordered by file name.
    // A missing folder gives an empty list; a bad file fails the whole call.
    template <class T>
    Result<std::vector<std::shared_ptr<T>>> LoadAll(std::string_view folder) {
        auto files = ListFolder(folder);
        std::vector<std::shared_ptr<T>> out;
        for (const std::string& rel : files) {
            auto any = LoadAny(rel);
            if (!any) return any.GetError();
            if (auto typed = std::dynamic_pointer_cast<T>(any.Value())) out.push_back(std::move(typed));
        }
        return out;
    }
    // Relative paths of the files in a folder, sorted by name.
    std::vector<std::string> ListFolder(std::string_view folder) const;

    // Drops every cached asset.
    void Clear();

private:
    std::filesystem::path _root;
    std::unordered_map<std::string, LoaderFn> _loaders;
    std::unordered_map<std::string, LocatorFn> _locators;
    std::unordered_map<std::string, std::shared_ptr<Asset>> _cache;
    std::vector<std::string> _loading; // files being loaded, to catch reference cycles

    Result<std::shared_ptr<Asset>> LoadJson(const std::string& rel, const std::filesystem::path& full);
};

// Reads a JSON file; the error names the file and the byte where parsing stopped.
Result<Json> ReadJsonFile(const std::filesystem::path& full, const std::string& relPath);
// The same, shared: with the shelf on, a file already parsed in this process is not read again.
Result<std::shared_ptr<const Json>> ReadJsonShared(const std::filesystem::path& full, const std::string& relPath);

// The asset shelf: decoded content kept from one engine to the next within a process. A
// process that plays run after run on fresh engines over the same content (the leaderboard
// server's verification worker) turns it on, and each engine after the first finds what the
// first decoded: parsed JSON files, meshes, textures, sound clips, convex hulls. Only what no
// run changes after decoding goes on the shelf, so an engine that finds a file there plays
// exactly as one that decoded it. Off by default: a window's textures and meshes hold GPU
// names that die with their context, and content being edited must be read again.
// Thread-safe; kept by full file path.
namespace AssetShelf {
// Turning it off also empties it.
void SetEnabled(bool enabled);
bool Enabled();
// What was kept under (kind, key), or null (always null while off).
std::shared_ptr<void> Find(std::string_view kind, const std::string& key);
// Keeps value under (kind, key) while the shelf is on.
void Keep(std::string_view kind, const std::string& key, std::shared_ptr<void> value);
} // namespace AssetShelf

} // namespace bw
