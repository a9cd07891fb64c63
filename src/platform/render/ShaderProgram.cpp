/*
 * Compiles pairs of GLSL sources into linked programs and sets their uniforms by name.
 * CompileProgram is the one place that creates a ShaderProgram: it compiles the stages, fixes the
 * attribute locations, links, collects the underscore uniforms and stamps the object with the GL
 * context's generation, which the destructor checks. The setters write to whichever program is
 * current, so Use has to come before Set.
 */
#include "platform/render/ShaderProgram.h"

#include <vector>

#include "platform/render/Gl.h"

#include "platform/render/GlContext.h"

namespace bw {

ShaderProgram::~ShaderProgram() {
    // A program name means something only in the context that issued it; in a later context the
    // same number may belong to another object.
    if (GlContext::Owns(_gen) && _program) glDeleteProgram(_program);
}

int ShaderProgram::Uniform(std::string_view name) {
    auto it = _uniforms.find(std::string(name));
    if (it != _uniforms.end()) return it->second;
    // The copy supplies the terminating null that GL needs and a string_view may lack. A result of
    // -1 is cached too, so a missing uniform is queried once.
    std::string key(name);
    int loc = glGetUniformLocation(_program, key.c_str());
    _uniforms.emplace(std::move(key), loc);
    return loc;
}

void ShaderProgram::Use() const { glUseProgram(_program); }

void ShaderProgram::Set(std::string_view name, float v) {
    // Location 0 is valid, so only negative values are skipped.
    if (int l = Uniform(name); l >= 0) glUniform1f(l, v);
}
void ShaderProgram::Set(std::string_view name, int v) {
    if (int l = Uniform(name); l >= 0) glUniform1i(l, v);
}
void ShaderProgram::Set(std::string_view name, Vec2 v) {
    if (int l = Uniform(name); l >= 0) glUniform2f(l, v.x, v.y);
}
void ShaderProgram::Set(std::string_view name, Vec3 v) {
    if (int l = Uniform(name); l >= 0) glUniform3f(l, v.x, v.y, v.z);
}
void ShaderProgram::Set(std::string_view name, Vec4 v) {
    if (int l = Uniform(name); l >= 0) glUniform4f(l, v.x, v.y, v.z, v.w);
}
void ShaderProgram::Set(std::string_view name, const Mat4& m) {
    // No transpose: glm stores matrices by column, as GL expects.
    if (int l = Uniform(name); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m));
}

namespace {

std::string ShaderLog(GLuint shader) {
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    // GL's length counts the terminating null, which the loop below trims along with trailing
    // newlines. At least one byte is allocated, even for an empty log.
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetShaderInfoLog(shader, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string ProgramLog(GLuint program) {
    GLint len = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetProgramInfoLog(program, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// On success the caller owns the shader and must delete it; on failure it is deleted here, after
// its log has been read.
Result<GLuint> CompileStage(GLenum stage, const std::string& glsl, const std::string& what) {
    GLuint s = glCreateShader(stage);
    const std::string source = Gles ? ToGlslEs(glsl) : glsl;
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string log = ShaderLog(s);
        glDeleteShader(s);
        return MakeError(ErrorCode::ParseError, what + ": " + log);
    }
    return s;
}

} // namespace

std::string ToGlslEs(const std::string& source) {
    static constexpr std::string_view DesktopVersion = "#version 330 core";
    const size_t at = source.find(DesktopVersion);
    // Only the exact version text is translated. Whatever stood before it moves below the two new
    // lines, and the old version line stays as a blank one, so line numbers in an ES compile log
    // run two higher than in the source passed in.
    if (at == std::string::npos) return source;
    // ES wants the version on the very first line, before any comment. Highp everywhere:
    // the wheel's colours and the lighting need it, and every WebGL 2 device has it.
    return "#version 300 es\nprecision highp float; precision highp int; precision highp sampler2D;\n" +
           source.substr(0, at) + source.substr(at + DesktopVersion.size());
}

Result<std::shared_ptr<ShaderProgram>> CompileProgram(const std::string& name, const std::string& vertexSource,
                                                      const std::string& fragmentSource) {
    if (!GlContext::Live()) return MakeError(ErrorCode::Unavailable, "shader " + name + ": no GL context");
    auto vs = CompileStage(GL_VERTEX_SHADER, vertexSource, "shader " + name + " (vertex)");
    if (!vs) return vs.GetError();
    auto fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, "shader " + name + " (fragment)");
    if (!fs) {
        // The vertex stage succeeded, so its shader is still ours to delete.
        glDeleteShader(vs.Value());
        return fs.GetError();
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs.Value());
    glAttachShader(p, fs.Value());
    // Bindings take effect at link time, so they must precede glLinkProgram. Names the shader does
    // not declare are ignored.
    glBindAttribLocation(p, MeshAttributes::Position, "aPosition");
    glBindAttribLocation(p, MeshAttributes::Normal, "aNormal");
    glBindAttribLocation(p, MeshAttributes::Uv, "aUv");
    glBindAttribLocation(p, MeshAttributes::Color, "aColor");
    glBindAttribLocation(p, MeshAttributes::Model, "aModel");
    glBindAttribLocation(p, MeshAttributes::NormalMatrix, "aNormalMatrix");
    glLinkProgram(p);
    // The linked program keeps its own code. Detaching first lets the deletes take effect at once,
    // and doing both before the status check covers success and failure alike.
    glDetachShader(p, vs.Value());
    glDetachShader(p, fs.Value());
    glDeleteShader(vs.Value());
    glDeleteShader(fs.Value());
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = ProgramLog(p);
        glDeleteProgram(p);
        return MakeError(ErrorCode::ParseError, "shader " + name + " (link): " + log);
    }
    // The constructor is private, which rules out make_shared.
    auto prog = std::shared_ptr<ShaderProgram>(new ShaderProgram());
    prog->_name = name;
    prog->_program = p;
    prog->_gen = GlContext::Generation();
    GLint count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buf[128] = {};
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, GLuint(i), sizeof(buf) - 1, &len, &size, &type, buf);
        std::string uname(buf, size_t(std::max(len, 0)));
        // GL reports an array under its first element, so a slot may be named "_x[0]".
        if (uname.empty() || uname[0] != '_') continue;
        prog->_slots.push_back({uname, unsigned(type), glGetUniformLocation(p, uname.c_str())});
    }
    return prog;
}

} // namespace bw
