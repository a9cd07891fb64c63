// bw_gen_targets: the target characters. For each one it writes the face
// texture, the intact model (the dome plus its feature solids, one primitive)
// and the pieces it bursts into (the dome's cells, then one piece per feature),
// all in the model's own coordinates. With --report it also prints a Markdown
// table of the pieces, their centroids and bounds (for docs/content.md).
#include <cstdio>
#include <cstring>
#include <string>

#include "Characters.h"
#include "common/FileIo.h"
#include "common/GltfWriter.h"

using namespace bw::tools;
using namespace bw::tools::target;

namespace {

void Merge(Primitive& into, const Primitive& from) {
    uint32_t base = static_cast<uint32_t>(into.Vertices.size());
    into.Vertices.insert(into.Vertices.end(), from.Vertices.begin(), from.Vertices.end());
    for (uint32_t i : from.Indices) into.Indices.push_back(base + i);
}

void Bounds(const Primitive& p, glm::vec3& lo, glm::vec3& hi) {
    lo = glm::vec3(1e30f);
    hi = glm::vec3(-1e30f);
    for (const Vertex& v : p.Vertices) {
        lo = glm::min(lo, v.Position);
        hi = glm::max(hi, v.Position);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* tool = "bw_gen_targets";
    bool report = argc == 3 && std::strcmp(argv[2], "--report") == 0;
    if (argc != 2 && !report) {
        std::fprintf(stderr, "usage: %s <assets folder> [--report]\n", tool);
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    for (const Character& ch : AllCharacters()) {
        const std::string prefix = "target_" + ch.Name;
        if (!ch.Paint().WritePng(JoinPath(root, "textures/" + prefix + ".png"), error))
            return ReportFailure(tool, error);
        std::vector<Piece> pieces = BuildBodyCells(ch.Cells, ch.Seed);
        Primitive model = BuildBody();
        for (const Feature& f : ch.Features) {
            Piece piece;
            piece.Name = f.Name;
            piece.Solid = BuildFeature(f);
            Merge(model, piece.Solid);
            pieces.push_back(std::move(piece));
        }
        if (!WriteGltf(JoinPath(root, "meshes/" + prefix + "_model.gltf"), Mesh{prefix + "_model", {model}}, error))
            return ReportFailure(tool, error);
        if (report) {
            glm::vec3 lo, hi;
            Bounds(model, lo, hi);
            std::printf("\n#### %s (%zu pieces)\n\nModel bounds (%.3f, %.3f, %.3f) .. (%.3f, %.3f, %.3f).\n\n",
                        ch.Name.c_str(), pieces.size(), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
            std::printf("| piece | part | centroid (x, y, z) | min | max |\n|---|---|---|---|---|\n");
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            Piece& p = pieces[i];
            const std::string name = prefix + "_piece_" + std::to_string(i);
            if (!WriteGltf(JoinPath(root, "meshes/" + name + ".gltf"), Mesh{name, {p.Solid}}, error))
                return ReportFailure(tool, error);
            if (report) {
                p.Centroid = Centroid(p.Solid);
                Bounds(p.Solid, p.Min, p.Max);
                std::printf("| %zu | %s | (%.3f, %.3f, %.3f) | (%.3f, %.3f, %.3f) | (%.3f, %.3f, %.3f) |\n", i,
                            p.Name.c_str(), p.Centroid.x, p.Centroid.y, p.Centroid.z, p.Min.x, p.Min.y, p.Min.z,
                            p.Max.x, p.Max.y, p.Max.z);
            }
        }
    }
    return 0;
}
