/*
 * Turns shader names into linked GL programs, reading GLSL from one folder and remembering the
 * outcome of the first request for a name and variant. Get looks in the cache; on a miss, Build
 * expands both stages' sources, adds the variant's define and passes them to CompileProgram. A
 * failure is cached as well, as a null entry, so later requests go straight to the shared fallback
 * program without touching the files.
 */
#include "platform/render/ShaderLibrary.h"

#include <sstream>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/render/ShaderProgram.h"

namespace bw {

namespace {

// Locations 0 and 4 match MeshAttributes::Position and Model, so a mesh set up for any other
// program also draws with this one.
constexpr const char* FallbackVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * aModel * vec4(aPosition, 1.0); }
)";

constexpr const char* FallbackFragment = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// Both separators are refused on every platform, so "sub/a.glsl" and "..\a.glsl" fail alike. An
// empty name is refused because dir / "" names the folder itself.
bool PlainFileName(const std::string& s) {
    return !s.empty() && s.find('/') == std::string::npos && s.find('\\') == std::string::npos && s != "." && s != "..";
}

Result<std::string> ReadWithIncludes(const std::filesystem::path& dir, const std::string& file, int depth) {
    // The limit also ends include cycles: a file that includes itself fails at depth 9. Nothing
    // tracks repeats, so a file included twice is pasted twice.
    if (depth > 8) return MakeError(ErrorCode::InvalidValue, "shaders/" + file + ": includes nest too deeply");
    if (!PlainFileName(file))
        return MakeError(ErrorCode::InvalidValue,
                         "shaders/" + file + ": includes name files of the shader folder only");
    Result<std::string> text = ReadRegularFile(dir / file, "shaders/" + file, MaxJsonFileBytes);
    if (!text) return text.GetError();
    std::istringstream in(std::move(text.Value()));
    std::string out;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string_view l(line);
        size_t first = l.find_first_not_of(" \t");
        if (first != std::string_view::npos && l.substr(first).starts_with("#include")) {
            size_t q1 = l.find('"');
            // A missing first quote carries npos into q2, so the one test below covers both
            // quotes. For #include "a.glsl", q1 is 9 and q2 is 16, giving 6 characters from
            // position 10.
            size_t q2 = q1 == std::string_view::npos ? q1 : l.find('"', q1 + 1);
            if (q2 == std::string_view::npos)
                return MakeError(ErrorCode::ParseError,
                                 "shaders/" + file + ":" + std::to_string(lineNo) + ": expected #include \"file\"");
            auto inc = ReadWithIncludes(dir, std::string(l.substr(q1 + 1, q2 - q1 - 1)), depth + 1);
            if (!inc) return inc.GetError();
            out += inc.Value();
            out += '\n';
            continue;
        }
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace

ShaderLibrary::ShaderLibrary(std::filesystem::path dir) : _dir(std::move(dir)) {}
ShaderLibrary::~ShaderLibrary() = default;

bool ShaderLibrary::Exists(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    return PlainFileName(name) && std::filesystem::is_regular_file(dir / (name + ".frag"), ec);
}

Result<std::string> ShaderLibrary::ReadSource(const std::filesystem::path& dir, const std::string& file) {
    return ReadWithIncludes(dir, file, 0);
}

namespace {
// Inserts the variant's defines after the #version line.
std::string WithDefines(const std::string& src, bool encodeSrgb) {
    if (!encodeSrgb) return src;
    // GLSL accepts only comments and blanks ahead of #version, so the define has to follow that
    // line.
    size_t v = src.find("#version");
    size_t eol = v == std::string::npos ? std::string::npos : src.find('\n', v);
    if (eol == std::string::npos) return "#define BW_ENCODE_SRGB 1\n" + src;
    return src.substr(0, eol + 1) + "#define BW_ENCODE_SRGB 1\n" + src.substr(eol + 1);
}
} // namespace

Result<std::shared_ptr<ShaderProgram>> ShaderLibrary::Build(const std::string& name, bool encodeSrgb) {
    if (!PlainFileName(name)) return MakeError(ErrorCode::InvalidValue, "shader \"" + name + "\": not a plain name");
    std::error_code ec;
    // Tests for the file instead of trying to read it, so a .vert that exists but cannot be read
    // is reported, not replaced by mesh.vert.
    std::string vertFile = std::filesystem::is_regular_file(_dir / (name + ".vert"), ec) ? name + ".vert" : "mesh.vert";
    auto vs = ReadSource(_dir, vertFile);
    if (!vs) return vs.GetError();
    auto fs = ReadSource(_dir, name + ".frag");
    if (!fs) return fs.GetError();
    return CompileProgram(name, WithDefines(vs.Value(), encodeSrgb), WithDefines(fs.Value(), encodeSrgb));
}

ShaderProgram* ShaderLibrary::Fallback() {
    // Only success is kept: after a failure the next call compiles again.
    if (!_fallback) {
        auto p = CompileProgram("fallback", FallbackVertex, FallbackFragment);
        if (!p) {
            Log::Error(p.GetError().Message);
            return nullptr;
        }
        _fallback = p.Value();
    }
    return _fallback.get();
}

ShaderProgram* ShaderLibrary::Get(const std::string& name, bool encodeSrgb) {
    // The variants are separate programs, cached as "water" and "water+srgb" for example.
    const std::string key = encodeSrgb ? name + "+srgb" : name;
    auto it = _programs.find(key);
    if (it != _programs.end()) return it->second ? it->second.get() : Fallback();
    auto built = Build(name, encodeSrgb);
    if (!built) {
        Log::Error(built.GetError().Message + " (drawn with the fallback shader)");
        _programs.emplace(key, nullptr);
        return Fallback();
    }
    // The map keeps ownership, so the pointer is good for as long as the library lives.
    ShaderProgram* raw = built.Value().get();
    _programs.emplace(key, built.Value());
    return raw;
}

} // namespace bw
