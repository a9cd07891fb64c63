/*
 * Writes a Mesh built in code as a self-contained glTF 2.0 text. GltfFrom packs the chosen
 * attributes and then the indices, block after block, into one byte buffer, records a buffer view
 * and an accessor for each block, and embeds the buffer through Base64 once it is complete. The
 * primitives share the attribute accessors and differ only in their indices.
 */
#include "GltfTestFiles.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/render/Mesh.h"

namespace bw::testing {

std::string Base64(const std::string& bytes) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes. The
    // one or two bytes left over are padded below: "M" gives "TQ==" and "Ma" gives "TWE=".
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the uint8_t casts a byte above 127 could be sign-extended where char is signed,
        // and spill into the other bytes' bits.
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {t[(n >> 18) & 63], t[(n >> 12) & 63], t[(n >> 6) & 63], t[n & 63]};
    }
    if (i < bytes.size()) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint8_t(bytes[i + 1]) << 8;
        out += t[(n >> 18) & 63];
        out += t[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? t[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string GltfFrom(const Mesh& mesh, const GltfOptions& o) {
    using Json = nlohmann::json;
    std::string buf;
    auto put = [&buf](const void* p, size_t n) { buf.append(static_cast<const char*>(p), n); };
    Json views = Json::array(), accessors = Json::array(), attrs = Json::object();
    // Call this right after writing a block, since the view runs from start to the current end of
    // buf. Block sizes are multiples of 4, which keeps each offset aligned for floats and 32-bit
    // indices.
    auto add = [&](size_t start, int componentType, size_t count, const char* type) {
        views.push_back({{"buffer", 0}, {"byteOffset", start}, {"byteLength", buf.size() - start}});
        accessors.push_back(
            {{"bufferView", views.size() - 1}, {"componentType", componentType}, {"count", count}, {"type", type}});
        return int(accessors.size() - 1);
    };
    const auto& v = mesh.Vertices();
    size_t s = buf.size();
    for (const Vertex& x : v) put(&x.Position, 12);
    attrs["POSITION"] = add(s, 5126, v.size(), "VEC3");
    if (o.Normals) {
        s = buf.size();
        for (const Vertex& x : v) put(&x.Normal, 12);
        attrs["NORMAL"] = add(s, 5126, v.size(), "VEC3");
    }
    if (o.Uvs) {
        s = buf.size();
        for (const Vertex& x : v) put(&x.Uv, 8);
        attrs["TEXCOORD_0"] = add(s, 5126, v.size(), "VEC2");
    }
    if (o.Colors) {
        s = buf.size();
        for (const Vertex& x : v) put(&x.Tint, 16);
        attrs["COLOR_0"] = add(s, 5126, v.size(), "VEC4");
    }
    const auto& idx = mesh.Indices();
    Json prims = Json::array();
    // Copies attrs as it stands, so the attributes must all be added before the first primitive.
    auto addPrim = [&](size_t first, size_t count) {
        size_t st = buf.size();
        put(idx.data() + first, count * 4);
        int a = add(st, 5125, count, "SCALAR");
        prims.push_back({{"attributes", attrs}, {"indices", a}, {"mode", 4}});
    };
    // SplitAt counts triangles, three indices each: 4 on a 36-index box gives 12 and 24. It must
    // not exceed the triangle count, or the second count would wrap.
    if (o.SplitAt > 0) {
        addPrim(0, size_t(o.SplitAt) * 3);
        addPrim(size_t(o.SplitAt) * 3, idx.size() - size_t(o.SplitAt) * 3);
    } else {
        addPrim(0, idx.size());
    }
    Json node = {{"mesh", 0}};
    if (o.NodeTranslation != Vec3(0.0f))
        node["translation"] = {o.NodeTranslation.x, o.NodeTranslation.y, o.NodeTranslation.z};
    Json doc = {{"asset", {{"version", "2.0"}}},
                {"scene", 0},
                {"scenes", Json::array({{{"nodes", Json::array({0})}}})},
                {"nodes", Json::array({node})},
                {"meshes", Json::array({{{"primitives", prims}}})},
                {"bufferViews", views},
                {"accessors", accessors},
                {"buffers", Json::array({{{"byteLength", buf.size()},
                                          {"uri", "data:application/octet-stream;base64," + Base64(buf)}}})}};
    return doc.dump();
}

} // namespace bw::testing
