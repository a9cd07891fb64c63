/*
 * Headless implementations of the device calls that must return a Result, each failing with
 * Unavailable and naming the shader or file concerned.
 */
#include "platform/render/NullRenderDevice.h"

namespace bw {

Result<std::shared_ptr<ShaderProgram>> NullRenderDevice::CompileShader(const std::string& name, const std::string&,
                                                                       const std::string&) {
    return MakeError(ErrorCode::Unavailable, "shader " + name + ": no GL context");
}

Result<void> NullRenderDevice::CanReadFramebuffer(const std::filesystem::path& file) const {
    return MakeError(ErrorCode::Unavailable, file.string() + ": no window to take a screenshot of");
}

// Returns the error of CanReadFramebuffer, so both calls word the failure alike and no pixels are
// produced.
Result<std::vector<uint8_t>> NullRenderDevice::ReadFramebuffer(IVec2, const std::filesystem::path& file) {
    return CanReadFramebuffer(file).GetError();
}

} // namespace bw
