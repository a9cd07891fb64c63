/*
 * Builds test input for physics: a glTF text whose one mesh has positions but no indices, and the
 * eight corners of a box. GltfWithPositions copies the points into a byte buffer, encodes it with
 * the local Base64 and embeds the result as a data URI, so the text needs no second file.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <cstring>

namespace bw::testing {
namespace {

std::string Base64(const unsigned char* data, size_t n) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < n; i += 3) {
        unsigned v = unsigned(data[i]) << 16;
        if (i + 1 < n) v |= unsigned(data[i + 1]) << 8;
        if (i + 2 < n) v |= unsigned(data[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < n ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < n ? abc[v & 63] : '=';
    }
    return out;
}

} // namespace

std::string GltfWithPositions(const std::vector<Vec3>& points, const std::string& name) {
    // A mesh without vertices still gets a (one-vertex) buffer: only its accessor is empty.
    std::vector<unsigned char> bytes(std::max<size_t>(points.size(), 1) * 12, 0);
    // With no points the buffer already holds its 12 zero bytes, and copying would read 12 bytes
    // from an empty vector. Otherwise the copy relies on a Vec3 being three packed floats.
    if (!points.empty()) std::memcpy(bytes.data(), points.data(), bytes.size());
    std::string uri = "data:application/octet-stream;base64," + Base64(bytes.data(), bytes.size());
    size_t len = bytes.size();
    return R"({"asset": {"version": "2.0"},
      "buffers": [{"byteLength": )" +
           std::to_string(len) + R"(, "uri": ")" + uri + R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": )" +
           std::to_string(len) + R"(}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
           std::to_string(points.size()) +
           R"(, "type": "VEC3"}],
      "meshes": [{"name": ")" +
           name + R"(", "primitives": [{"attributes": {"POSITION": 0}}]}]})";
}

std::vector<Vec3> BoxCorners(Vec3 h) {
    std::vector<Vec3> out;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so i = 5 gives (h.x, -h.y, h.z).
    for (int i = 0; i < 8; ++i) out.emplace_back(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    return out;
}

} // namespace bw::testing
