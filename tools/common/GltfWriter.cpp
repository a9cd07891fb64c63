// glTF 2.0 output with an embedded base64 buffer.
#include "GltfWriter.h"

#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "FileIo.h"

namespace bw::tools {

namespace {

using Json = nlohmann::ordered_json;

// Serialises a mesh to glTF text in one pass. Each primitive's attributes and indices are appended
// as separate runs to one shared byte string, AddAccessor records where each run lies, and the
// accessor numbers it returns go into the primitive's JSON. A run must be recorded before anything
// else is appended, because its range is the buffer size before and after. The buffer entry comes
// last, since its length and base64 text are known only once all primitives are in.
constexpr int Float = 5126;
constexpr int UnsignedShort = 5123;
constexpr int UnsignedInt = 5125;
constexpr int ArrayBuffer = 34962;
constexpr int ElementArrayBuffer = 34963;

std::string Base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t stop bytes of 0x80 and above from sign-extending over the rest of
        // the 24-bit group.
        uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                     static_cast<uint8_t>(bytes[i + 2]);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += table[(n >> 6) & 63];
        out += table[n & 63];
    }
    // One or two bytes are left over and are padded to a full group of four characters: the single
    // byte 0x4D gives the sextets 19 and 16, hence "TQ==".
    if (i < bytes.size()) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

template <class T>
void Append(std::string& buffer, const T& value) {
    // Copies the value's memory as it stands, so the host must be little-endian, as glTF buffers
    // are, and T must have no padding.
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    buffer.append(raw, sizeof(T));
}

void Align4(std::string& buffer) {
    while (buffer.size() % 4 != 0) buffer.push_back('\0');
}

// Adds a buffer view and an accessor for data just appended at [start, end).
int AddAccessor(Json& gltf, size_t start, size_t end, int target, int componentType, size_t count, const char* type,
                const Json* min = nullptr, const Json* max = nullptr) {
    Json view = {{"buffer", 0}, {"byteOffset", start}, {"byteLength", end - start}, {"target", target}};
    gltf["bufferViews"].push_back(view);
    // The view was pushed just above, so its index is the array size minus one; the accessor index
    // returned below is found the same way.
    Json accessor = {{"bufferView", gltf["bufferViews"].size() - 1},
                     {"componentType", componentType},
                     {"count", count},
                     {"type", type}};
    if (min) accessor["min"] = *min;
    if (max) accessor["max"] = *max;
    gltf["accessors"].push_back(accessor);
    return static_cast<int>(gltf["accessors"].size() - 1);
}

} // namespace

std::string GltfText(const Mesh& mesh) {
    Json gltf;
    gltf["asset"] = {{"version", "2.0"}, {"generator", "bladewheel tools"}};
    gltf["scene"] = 0;
    // Json::array is spelled out because nlohmann could read a bare brace list as an object or a
    // plain value, while glTF needs arrays even for one element.
    gltf["scenes"] = Json::array({{{"nodes", Json::array({0})}}});
    gltf["nodes"] = Json::array({{{"name", mesh.Name}, {"mesh", 0}}});
    gltf["bufferViews"] = Json::array();
    gltf["accessors"] = Json::array();
    std::string buffer;
    Json primitives = Json::array();
    for (const Primitive& prim : mesh.Primitives) {
        const size_t n = prim.Vertices.size();
        glm::vec3 lo(std::numeric_limits<float>::max());
        glm::vec3 hi(std::numeric_limits<float>::lowest());
        for (const Vertex& v : prim.Vertices) {
            lo = glm::min(lo, v.Position);
            hi = glm::max(hi, v.Position);
        }
        // glTF requires min and max on the POSITION accessor; the other attributes go without.
        Json min = Json::array({lo.x, lo.y, lo.z});
        Json max = Json::array({hi.x, hi.y, hi.z});
        Json attributes;
        // Attributes are stored one after another, not interleaved, so no byteStride is needed.
        // With 3 vertices the runs start at 0, 36, 72 and 96, and the indices at 144.
        size_t start = buffer.size();
        for (const Vertex& v : prim.Vertices) Append(buffer, v.Position);
        attributes["POSITION"] = AddAccessor(gltf, start, buffer.size(), ArrayBuffer, Float, n, "VEC3", &min, &max);
        start = buffer.size();
        for (const Vertex& v : prim.Vertices) Append(buffer, v.Normal);
        attributes["NORMAL"] = AddAccessor(gltf, start, buffer.size(), ArrayBuffer, Float, n, "VEC3");
        start = buffer.size();
        for (const Vertex& v : prim.Vertices) Append(buffer, v.Uv);
        attributes["TEXCOORD_0"] = AddAccessor(gltf, start, buffer.size(), ArrayBuffer, Float, n, "VEC2");
        start = buffer.size();
        for (const Vertex& v : prim.Vertices) Append(buffer, v.Color);
        attributes["COLOR_0"] = AddAccessor(gltf, start, buffer.size(), ArrayBuffer, Float, n, "VEC4");
        start = buffer.size();
        // With 65535 vertices the highest index is 65534, which keeps 65535 free: glTF reserves
        // that value as primitive restart.
        const bool shortIndices = n <= 65535;
        for (uint32_t i : prim.Indices) {
            if (shortIndices) Append(buffer, static_cast<uint16_t>(i));
            else Append(buffer, i);
        }
        int indices = AddAccessor(gltf, start, buffer.size(), ElementArrayBuffer,
                                  shortIndices ? UnsignedShort : UnsignedInt, prim.Indices.size(), "SCALAR");
        // Three uint16 indices take 6 bytes, so 2 zeros follow to put the next primitive's floats
        // on a multiple of 4. Padding after AddAccessor keeps those zeros out of the view's
        // byteLength.
        Align4(buffer);
        primitives.push_back({{"attributes", attributes}, {"indices", indices}, {"mode", 4}});
    }
    gltf["meshes"] = Json::array({{{"name", mesh.Name}, {"primitives", primitives}}});
    gltf["buffers"] = Json::array(
        {{{"byteLength", buffer.size()}, {"uri", "data:application/octet-stream;base64," + Base64(buffer)}}});
    return gltf.dump(1) + "\n";
}

bool WriteGltf(const std::string& path, const Mesh& mesh, std::string& error) {
    return WriteFileAtomic(path, GltfText(mesh), error);
}

} // namespace bw::tools
