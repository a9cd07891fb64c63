/*
 * Turns a mesh reference in a content file into the hull points a convex collider uses. Read
 * splits the reference into file and mesh name, looks for a hull already on the asset shelf, and
 * otherwise loads the positions and reduces them with MakeHullPoints before shelving the result.
 */
#include "platform/physics/PhysicsFields.h"

#include <LinearMath/btConvexHullComputer.h>

#include "platform/core/Assets.h"
#include "platform/physics/MeshPositions.h"

namespace bw {

std::shared_ptr<const HullPoints> MakeHullPoints(const std::vector<Vec3>& vertices) {
    auto hull = std::make_shared<HullPoints>();
    if (vertices.empty()) return hull;
    btConvexHullComputer computer;
    // Bullet reads the floats in place with a stride of one Vec3; the two zeros ask for no
    // shrinking, so the hull keeps the mesh's full size.
    computer.compute(&vertices[0].x, int(sizeof(Vec3)), int(vertices.size()), 0, 0);
    if (computer.vertices.size() == 0) {
        hull->Points = vertices; // degenerate input: keep it as it is
    } else {
        hull->Points.reserve(size_t(computer.vertices.size()));
        for (int i = 0; i < computer.vertices.size(); ++i) {
            const btVector3& p = computer.vertices[i];
            hull->Points.emplace_back(p.x(), p.y(), p.z());
        }
    }
    Vec3 sum{0.0f};
    for (const Vec3& p : hull->Points) sum += p;
    // The count cannot be zero here: empty input returned above, and a failed hull falls back to
    // the non-empty input.
    hull->Centroid = sum / float(hull->Points.size());
    return hull;
}

void FieldTraits<ConvexMesh>::Read(const Json& j, ConvexMesh& v, LoadContext& ctx) {
    ctx.ExpectString(j);
    std::string path = j.get<std::string>();
    std::string file = path;
    std::string meshName;
    // "meshes/target.gltf#Piece3" splits into "meshes/target.gltf" and "Piece3"; without a '#' the
    // name stays empty, which selects every mesh.
    if (size_t hash = path.find('#'); hash != std::string::npos) {
        file = path.substr(0, hash);
        meshName = path.substr(hash + 1);
    }
    std::filesystem::path full = ctx.AssetStore ? ctx.AssetStore->Resolve(file) : std::filesystem::path();
    if (file.empty() || full.empty())
        ctx.Fail(ErrorCode::MissingAsset, "\"" + path + "\" is not a mesh path inside the assets folder");
    // A hull computed in this process already (the asset shelf, Assets.h) is the same hull again.
    const std::string shelfKey = full.string() + "#" + meshName;
    if (auto kept = AssetShelf::Find("hull", shelfKey)) {
        v.Path = path;
        v.Hull = std::static_pointer_cast<const HullPoints>(kept);
        return;
    }
    Result<std::vector<Vec3>> points = LoadMeshPositions(full, file, meshName);
    if (!points) {
        // A file that is not there reports the same code as a path that does not resolve; other
        // load errors keep their own.
        ErrorCode code =
            points.GetError().Code == ErrorCode::FileNotFound ? ErrorCode::MissingAsset : points.GetError().Code;
        ctx.Fail(code, points.GetError().Message);
    }
    if (points.Value().empty())
        ctx.Fail(ErrorCode::InvalidValue, "mesh \"" + path + "\" has no vertices to build a hull from");
    v.Path = path;
    v.Hull = MakeHullPoints(points.Value());
    AssetShelf::Keep("hull", shelfKey, std::const_pointer_cast<HullPoints>(v.Hull));
}

} // namespace bw
