/*
 * Tracks where in a JSON file the loader is, so that errors can name the place, and holds back
 * work that must wait. Scope objects push and pop path segments, and Fail joins them into a
 * pointer and throws. Defer stores a copy of the current path with each fix-up, so one that fails
 * later still reports the place that asked for it. The nesting scan works on raw text, before any
 * parsing.
 */
#include "platform/core/LoadContext.h"

#include <algorithm>

namespace bw {

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::discarded: return "nothing";
    case Json::value_t::binary: return "binary data";
    // Covers the signed, unsigned and floating-point kinds.
    default: return "a number";
    }
}

std::string LoadContext::Pointer() const {
    if (_path.empty()) return "/";
    std::string p;
    for (const std::string& s : _path) {
        p += '/';
        for (char c : s) {
            // JSON Pointer escapes, so that a slash within a key isn't taken for a separator: the
            // key "a/b" becomes "a~1b".
            if (c == '~') p += "~0";
            else if (c == '/') p += "~1";
            else p += c;
        }
    }
    return p;
}

void LoadContext::Fail(ErrorCode code, const std::string& what) const {
    throw LoadFailure{MakeError(code, File + ": " + Pointer() + ": " + what)};
}

void LoadContext::Defer(std::function<void(LoadContext&)> fixup) { _fixups.push_back({_path, std::move(fixup)}); }

void LoadContext::RunDeferred() {
    // Fix-ups may add fix-ups (nested templates); run until none are left.
    for (size_t i = 0; i < _fixups.size(); ++i) {
        std::vector<std::string> saved = _path;
        _path = _fixups[i].Path;
        // Moved out before the call, because a fix-up that defers another may reallocate the
        // vector and move the running function away. The loop uses an index for the same reason.
        auto run = std::move(_fixups[i].Run);
        run(*this);
        _path = std::move(saved);
    }
    _fixups.clear();
}

void LoadContext::ExpectNumber(const Json& j) const {
    if (!j.is_number()) Fail(ErrorCode::WrongType, std::string("expected a number, found ") + JsonTypeName(j));
}
void LoadContext::ExpectObject(const Json& j) const {
    if (!j.is_object()) Fail(ErrorCode::WrongType, std::string("expected an object, found ") + JsonTypeName(j));
}
void LoadContext::ExpectArray(const Json& j) const {
    if (!j.is_array()) Fail(ErrorCode::WrongType, std::string("expected an array, found ") + JsonTypeName(j));
}
void LoadContext::ExpectString(const Json& j) const {
    if (!j.is_string()) Fail(ErrorCode::WrongType, std::string("expected a string, found ") + JsonTypeName(j));
}

int JsonNestingDepth(std::string_view text, int stop) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size() && deepest < stop; ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" doesn't end the string. Brackets within strings
            // don't count: [{"a":"]"}] has depth 2.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // The floor at 0 keeps stray closers from hiding later levels: "]][" still gives 1.
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

std::string ShortJson(const Json& j) {
    if (j.is_structured()) return std::string("an ") + (j.is_array() ? "array" : "object");
    std::string text = j.dump();
    // Long scalars are cut to 80 bytes plus the dots.
    if (text.size() > 80) text = text.substr(0, 80) + "...";
    return text;
}

} // namespace bw
