// LoadContext: the state of reading one data file (scene, template, material,
// data asset). It tracks the JSON pointer of the value being read so every
// fault names the file and the place, collects object ids for references,
// and defers reference fix-ups until every object of the file exists.
// Inside the loader a fault is thrown as LoadFailure and caught at the loader's
// boundary, where it becomes a bw::Error; it never leaves the core module.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Result.h"

namespace bw {

using Json = nlohmann::json;
class Assets;
class GameObject;

// A data file's fault on its way to the loader's boundary; what() is the message.
struct LoadFailure : std::exception {
    explicit LoadFailure(Error err) : Err(std::move(err)) {}
    const char* what() const noexcept override { return Err.Message.c_str(); }

    Error Err;
};

class LoadContext {
public:
    LoadContext(std::string file, Assets* assets) : File(std::move(file)), AssetStore(assets) {}

    std::string File;                                 // path of the file, relative to the assets root
    Assets* AssetStore;                               // where asset references are loaded from
    std::unordered_map<std::string, GameObject*> Ids; // "id" of objects in this file

    // The JSON pointer of the value being read, e.g. "/objects/0/components/2/Speed".
    std::string Pointer() const;
    // Throws a LoadFailure naming file, pointer and what is wrong.
    [[noreturn]] void Fail(ErrorCode code, const std::string& what) const;
    // Runs after every object of the file exists (object and component references).
    void Defer(std::function<void(LoadContext&)> fixup);
    void RunDeferred();

    // Pushes a pointer segment for the lifetime of the scope.
    class Scope {
    public:
        Scope(LoadContext& ctx, std::string segment) : _ctx(ctx) { _ctx._path.push_back(std::move(segment)); }
        Scope(LoadContext& ctx, size_t index) : Scope(ctx, std::to_string(index)) {}
        ~Scope() { _ctx._path.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& _ctx;
    };

    // Expect a JSON type, failing with WrongType otherwise.
    void ExpectNumber(const Json& j) const;
    void ExpectObject(const Json& j) const;
    void ExpectArray(const Json& j) const;
    void ExpectString(const Json& j) const;

private:
    std::vector<std::string> _path;
    struct Fixup {
        std::vector<std::string> Path;
        std::function<void(LoadContext&)> Run;
    };
    std::vector<Fixup> _fixups;
};

const char* JsonTypeName(const Json& j);
// How deeply arrays and objects nest in JSON text (0 for a scalar), found by a scan
// that stops counting at `stop`: for parsers that recurse once per level.
int JsonNestingDepth(std::string_view text, int stop);
// A value for an error message: a scalar as written (shortened), an array or object
// by its kind only (it may be huge or nested past any recursion).
std::string ShortJson(const Json& j);

} // namespace bw
