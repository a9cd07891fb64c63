// ShaderLibrary: the renderer's GLSL programs by name, built on first use from
// <dir>/<name>.frag and <dir>/<name>.vert (or the shared mesh.vert), with
// `#include "file.glsl"` lines resolved inside the same folder, in variants
// with or without BW_ENCODE_SRGB (for windows without an sRGB framebuffer,
// compiled in rather than branched on, as software rasterisers pay for both
// sides of a branch). A shader that
// is missing or fails to compile is logged once and drawn with a plain
// magenta fallback, so a content fault shows on screen instead of hiding.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/Result.h"

namespace bw {

class ShaderProgram;

class ShaderLibrary {
public:
    explicit ShaderLibrary(std::filesystem::path dir);
    ~ShaderLibrary();

    const std::filesystem::path& Dir() const { return _dir; }
    // The program for name (never null while a GL context is live); encodeSrgb
    // builds the variant that writes sRGB itself (BW_ENCODE_SRGB defined).
    ShaderProgram* Get(const std::string& name, bool encodeSrgb = false);
    // The fallback program (magenta, unlit).
    ShaderProgram* Fallback();

    // Whether dir holds a fragment shader for name.
    static bool Exists(const std::filesystem::path& dir, const std::string& name);
    // A source file with its includes expanded; errors name the file.
    static Result<std::string> ReadSource(const std::filesystem::path& dir, const std::string& file);

private:
    std::filesystem::path _dir;
    std::unordered_map<std::string, std::shared_ptr<ShaderProgram>> _programs;
    std::shared_ptr<ShaderProgram> _fallback;

    Result<std::shared_ptr<ShaderProgram>> Build(const std::string& name, bool encodeSrgb);
};

} // namespace bw
