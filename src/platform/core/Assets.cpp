/*
 * Turns a relative path into one shared asset object, and keeps decoded content for later engines
 * in a process-wide shelf. A load goes from the per-engine cache to the path check, the optional
 * locator, the shelf and at last a registered loader, and its result is stored on the way back.
 * Loaders receive the Assets object and may load further files through it, so loads nest, and the
 * list of files in progress stops a cycle. The shelf is guarded by its own mutex, while the cache
 * and that list have no lock.
 */
#include "platform/core/Assets.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "platform/core/FileRead.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneLoader.h"

namespace bw {

// Defined here, where GameObject is a complete type, because the header only declares it and
// destroying the unique_ptr needs the full class.
Template::~Template() = default;

Assets::Assets(std::filesystem::path root) : _root(std::move(root)) {}

Assets::~Assets() = default;

// The check works on the text of the path alone, so the result may name a file that does not
// exist. Whole components are compared: "a/../b" is refused even though it would end up inside the
// root, while "a..b" is an ordinary name.
std::filesystem::path Assets::Resolve(std::string_view relPath) const {
    std::filesystem::path rel(relPath);
    if (relPath.empty() || rel.is_absolute()) return {};
    for (const auto& part : rel)
        if (part == "..") return {}; // content paths never leave the assets root
    return _root / rel;
}

// A second registration under the same key replaces the first. LoadAny looks extensions up in
// lower case with their dot, so ".wav" is found for "HIT.WAV" but a key of ".WAV" never would be.
void Assets::RegisterLoader(const std::string& extensionOrKind, LoaderFn loader) {
    _loaders[extensionOrKind] = std::move(loader);
}

void Assets::RegisterLocator(const std::string& extension, LocatorFn locator) {
    _locators[extension] = std::move(locator);
}

std::vector<std::string> Assets::ListFolder(std::string_view folder) const {
    std::vector<std::string> out;
    std::filesystem::path dir = Resolve(folder);
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return out;
    // The non-throwing forms throughout. An entry whose kind cannot be told (a link loop, a
    // dangling link) stays in the list, so that loading it fails with its name.
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind) && !kind) continue;
        // The folder is put back in front, with forward slashes, so that each entry can go
        // straight to LoadAny.
        out.push_back((std::filesystem::path(folder) / it->path().filename()).generic_string());
    }
    // Directory iteration has no defined order. The comparison is by character, so "10.json" comes
    // before "2.json".
    std::sort(out.begin(), out.end());
    return out;
}

// Assets that someone still holds live on, and the shelf is not touched.
void Assets::Clear() { _cache.clear(); }

namespace {

struct Shelf {
    // Atomic because Enabled and Find read it without taking the mutex.
    std::atomic<bool> On{false};
    std::mutex Mutex;
    // Keyed by (kind, key). A shared_ptr<void> still destroys the object as its real type, but
    // whoever takes it out must cast to the type that was put in under that kind.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<void>, std::less<>> Kept;
};

Shelf& TheShelf() {
    static Shelf shelf;
    return shelf;
}

// Decoded files that stay as they were decoded: their engine-wide cache already shares them
// between every user of a run, and nothing of the game writes to them. Templates (objects),
// materials (the game retints them) and fonts (their glyph atlases grow) are built afresh.
bool Shelved(const std::string& ext) {
    // Expects an extension already in lower case. JSON is absent because ReadJsonShared shelves
    // the parsed tree instead, from which each engine builds its own asset.
    return ext == ".gltf" || ext == ".glb" || ext == ".png" || ext == ".jpg" || ext == ".wav" || ext == ".ogg";
}

} // namespace

// The flag changes under the same mutex that Keep holds while testing it, so no late Keep can add
// an entry after the map has been emptied.
void AssetShelf::SetEnabled(bool enabled) {
    Shelf& shelf = TheShelf();
    std::lock_guard lock(shelf.Mutex);
    shelf.On = enabled;
    if (!enabled) shelf.Kept.clear();
}

bool AssetShelf::Enabled() { return TheShelf().On; }

std::shared_ptr<void> AssetShelf::Find(std::string_view kind, const std::string& key) {
    Shelf& shelf = TheShelf();
    if (!shelf.On) return nullptr;
    std::lock_guard lock(shelf.Mutex);
    auto it = shelf.Kept.find(std::pair<std::string, std::string>(kind, key));
    return it == shelf.Kept.end() ? nullptr : it->second;
}

void AssetShelf::Keep(std::string_view kind, const std::string& key, std::shared_ptr<void> value) {
    Shelf& shelf = TheShelf();
    std::lock_guard lock(shelf.Mutex);
    if (shelf.On && value) shelf.Kept[{std::string(kind), key}] = std::move(value);
}

Result<std::shared_ptr<const Json>> ReadJsonShared(const std::filesystem::path& full, const std::string& relPath) {
    const bool shelf = AssetShelf::Enabled();
    if (shelf)
        if (auto kept = AssetShelf::Find("json", full.string())) return std::static_pointer_cast<const Json>(kept);
    Result<Json> doc = ReadJsonFile(full, relPath);
    if (!doc) return doc.GetError();
    auto shared = std::make_shared<const Json>(std::move(doc.Value()));
    // The const is cast away only because the shelf stores shared_ptr<void>; the lookup above puts
    // it back. The tree is shared, so nobody may write to it.
    if (shelf) AssetShelf::Keep("json", full.string(), std::const_pointer_cast<Json>(shared));
    return std::shared_ptr<const Json>(shared);
}

Result<Json> ReadJsonFile(const std::filesystem::path& full, const std::string& relPath) {
    Result<std::string> text = ReadRegularFile(full, relPath, MaxJsonFileBytes);
    if (!text) return text.GetError();
    // The parser's text quotes the token it stopped in, which can be a whole embedded buffer.
    auto shortened = [](std::string text) {
        if (text.size() > 240) text = text.substr(0, 240) + "...";
        return text;
    };
    try {
        // Parsed from the bytes read, not a copy; the bytes go once the tree is built.
        Json parsed = Json::parse(text.Value());
        text.Value() = std::string();
        return parsed;
    } catch (const Json::parse_error& e) {
        return MakeError(ErrorCode::ParseError,
                         relPath + ": not valid JSON at byte " + std::to_string(e.byte) + ": " + shortened(e.what()));
    } catch (const Json::exception& e) { // e.g. a number too large for a double
        return MakeError(ErrorCode::ParseError, relPath + ": not valid JSON: " + shortened(e.what()));
    } catch (const std::bad_alloc&) {
        return MakeError(ErrorCode::InvalidValue, relPath + ": too large to parse");
    }
}

// The old entry has to leave the cache first, or LoadAny would simply return it. Only this one
// path is loaded afresh: files it refers to still come from the cache if they are there.
Result<std::shared_ptr<Asset>> Assets::Reload(std::string_view relPath) {
    const std::string rel(relPath);
    std::shared_ptr<Asset> old;
    if (auto it = _cache.find(rel); it != _cache.end()) {
        old = std::move(it->second);
        _cache.erase(it);
    }
    auto fresh = LoadAny(rel);
    if (!fresh && old) _cache[rel] = std::move(old);
    return fresh;
}

Result<std::shared_ptr<Asset>> Assets::LoadAny(std::string_view relPathView) {
    std::string rel(relPathView);
    // The key is the path as spelled, so "a/b.png" and "a/./b.png" are cached as two assets.
    if (auto it = _cache.find(rel); it != _cache.end()) return it->second;
    std::filesystem::path full = Resolve(rel);
    if (full.empty()) return MakeError(ErrorCode::MissingAsset, rel + ": not a path inside the assets folder");
    std::string ext = full.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        auto locator = _locators.find(ext);
        if (locator == _locators.end()) return MakeError(ErrorCode::MissingAsset, rel + ": file not found");
        auto located = locator->second(rel);
        if (!located) return located.GetError();
        full = located.Value();
    }
    // A file enters the cache only when its load is finished, so a cycle gets past the cache
    // lookup and ends here. If a.json loads b.json and that loads a.json, the list holds both and
    // the second request for a.json fails.
    if (std::find(_loading.begin(), _loading.end(), rel) != _loading.end())
        return MakeError(ErrorCode::InvalidValue, rel + ": refers to itself through other files");

    const bool shelved = Shelved(ext) && AssetShelf::Enabled();
    if (shelved)
        if (auto kept = AssetShelf::Find("asset", full.string() + '\n' + rel)) {
            auto asset = std::static_pointer_cast<Asset>(kept);
            _cache[rel] = asset;
            return asset;
        }
    _loading.push_back(rel);
    // This error stands when neither branch below recognises the extension.
    Result<std::shared_ptr<Asset>> result = MakeError(ErrorCode::ParseError, rel + ": unknown kind of file");
    if (ext == ".json") {
        result = LoadJson(rel, full);
    } else if (auto l = _loaders.find(ext); l != _loaders.end()) {
        result = l->second(*this, rel, full, nullptr);
    }
    _loading.pop_back();

    if (!result) return result;
    std::shared_ptr<Asset> asset = result.Value();
    // Fills in only what the loader left blank, and does so before the asset is shelved, so that a
    // later engine gets it complete.
    if (asset->Path.empty()) asset->Path = rel;
    if (asset->Name.empty()) asset->Name = full.stem().string();
    // Reached only on success; a failed load leaves no entry and is tried again at the next
    // request.
    _cache[rel] = asset;
    if (shelved) AssetShelf::Keep("asset", full.string() + '\n' + rel, asset);
    return asset;
}

Result<std::shared_ptr<Asset>> Assets::LoadJson(const std::string& rel, const std::filesystem::path& full) {
    auto doc = ReadJsonShared(full, rel);
    if (!doc) return doc.GetError();
    // Loaders get a pointer into this document, which is sure to live only until this function
    // returns.
    const Json& d = *doc.Value();
    if (!d.is_object()) return MakeError(ErrorCode::WrongType, rel + ": /: expected an object");
    if (d.contains("template")) return LoadTemplateAsset(*this, rel, d);
    // The order decides when several keys are present: "template" wins, then a top-level key named
    // like a registered kind, then the value of "kind". Keys starting with a dot are extensions
    // and are skipped.
    for (auto& [kind, loader] : _loaders)
        if (!kind.empty() && kind[0] != '.' && d.contains(kind)) return loader(*this, rel, full, &d);
    if (d.contains("kind")) {
        if (!d["kind"].is_string()) return MakeError(ErrorCode::WrongType, rel + ": /kind: expected a string");
        std::string kind = d["kind"].get<std::string>();
        if (auto l = _loaders.find(kind); l != _loaders.end()) return l->second(*this, rel, full, &d);
        // No loader has this kind's name, so it is taken as a registered data-asset type.
        return LoadDataAsset(*this, rel, d);
    }
    return MakeError(ErrorCode::ParseError, rel + ": /: not a template, material or data file");
}

} // namespace bw
