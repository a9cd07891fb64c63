// Target solids: the dome, its Voronoi cells, and the feature solids, all as convex hulls.
#include "TargetShape.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/ConvexHull.h"
#include "common/Rng.h"

namespace bw::tools::target {

namespace {

constexpr float Pi = 3.14159265358979f;
// BodySamples, SurfaceZ and SurfaceNormal all use this exponent and must agree, or features would
// float off the dome and its shading would not match its shape.
constexpr float Exponent = 2.6f; // superellipse: flat-ish face, rounded rim
constexpr float DomeHeight = CentreZ - WallTopZ;
constexpr int RimSegments = 96;
constexpr int Rings = 14;

// The points p with dot(N, p) = D. For cuts, N is a horizontal unit vector pointing out of the
// cell.
struct Plane {
    glm::dvec3 N;
    double D;
};

// Dome sample points: rings from the rim inwards, evenly spaced along the superellipse.
std::vector<glm::dvec3> BodySamples() {
    std::vector<glm::dvec3> pts;
    // The back ring must come first, because RimPolygon reads the first RimSegments samples as the
    // rim.
    for (int j = 0; j < RimSegments; ++j) {
        double a = 2.0 * Pi * j / RimSegments;
        pts.push_back({Radius * std::cos(a), Radius * std::sin(a), BackZ});
    }
    for (int k = 0; k < Rings; ++k) {
        // Raising cos and sin to 2 / Exponent makes (r/R)^e + (h/H)^e = cos² + sin² = 1, so each
        // ring lies on the profile. The first ring is the top of the wall; t never reaches a right
        // angle, so the apex is added separately as one point.
        double t = static_cast<double>(k) / Rings * Pi / 2.0;
        double r = Radius * std::pow(std::cos(t), 2.0 / Exponent);
        double h = DomeHeight * std::pow(std::sin(t), 2.0 / Exponent);
        // The count shrinks with the radius in multiples of 8, from 96 at the rim to no fewer than
        // 8. At half the radius it is 8 * 6 = 48.
        int n = k == 0 ? RimSegments : std::max(8, 8 * static_cast<int>(std::lround(12.0 * r / Radius)));
        double offset = (k % 2) * 0.5; // stagger rings for better-shaped triangles
        // Rings with the full count stay aligned with the wall's columns instead of being
        // staggered.
        if (n == RimSegments && k > 0) offset = 0.0;
        for (int j = 0; j < n; ++j) {
            double a = 2.0 * Pi * (j + offset) / n;
            pts.push_back({r * std::cos(a), r * std::sin(a), WallTopZ + h});
        }
    }
    pts.push_back({0.0, 0.0, CentreZ});
    return pts;
}

// The intact dome's hull, shared by the model and the cells so the pieces reassemble it exactly.
struct BodyHull {
    std::vector<glm::dvec3> Samples; // as sampled (exact rings)
    std::vector<glm::dvec3> Points;  // the hull's own (nudged) points
    std::vector<HullFace> Faces;
    std::vector<size_t> TopFaces;                            // faces looking up (the dome)
    std::vector<std::pair<glm::dvec2, glm::dvec2>> TopEdges; // their edges, projected, once each
};

// Built once on first use and then shared, so every caller works from identical facets.
const BodyHull& Body() {
    static const BodyHull hull = [] {
        BodyHull h;
        h.Samples = BodySamples();
        Hull hull = ConvexHull(h.Samples);
        // Face indices refer to these points and not to Samples.
        h.Points = std::move(hull.Points);
        h.Faces = std::move(hull.Faces);
        std::map<std::pair<int, int>, bool> seen;
        for (size_t f = 0; f < h.Faces.size(); ++f) {
            const HullFace& face = h.Faces[f];
            glm::dvec3 n = glm::cross(h.Points[face.B] - h.Points[face.A], h.Points[face.C] - h.Points[face.A]);
            // Wall faces have a z near zero and back faces a negative one, so only the dome
            // passes.
            if (n.z <= 1e-9) continue;
            h.TopFaces.push_back(f);
            const int idx[3] = {face.A, face.B, face.C};
            for (int e = 0; e < 3; ++e) {
                // Two adjoining faces run along their shared edge in opposite directions. Sorting
                // the indices gives 7-3 and 3-7 the same key, so the edge is stored once.
                int a = std::min(idx[e], idx[(e + 1) % 3]), b = std::max(idx[e], idx[(e + 1) % 3]);
                if (seen.emplace(std::make_pair(a, b), true).second)
                    h.TopEdges.push_back({glm::dvec2(h.Points[a]), glm::dvec2(h.Points[b])});
            }
        }
        return h;
    }();
    return hull;
}

// Height of the intact dome's faceted surface above (x, y), or the wall top outside it.
double HullTopZ(glm::dvec2 q) {
    const BodyHull& h = Body();
    // A negative value means no facet was found, which relies on the dome lying at non-negative z.
    double best = -1.0;
    for (size_t f : h.TopFaces) {
        const HullFace& face = h.Faces[f];
        glm::dvec3 a = h.Points[face.A], b = h.Points[face.B], c = h.Points[face.C];
        glm::dvec2 v0 = glm::dvec2(b - a), v1 = glm::dvec2(c - a), v2 = q - glm::dvec2(a);
        double den = v0.x * v1.y - v1.x * v0.y;
        if (std::abs(den) < 1e-14) continue;
        // u and v locate q within the triangle seen from above. The small tolerance below lets a
        // point on a shared edge match despite rounding; if it matches both faces, the higher
        // result is taken.
        double u = (v2.x * v1.y - v1.x * v2.y) / den;
        double v = (v0.x * v2.y - v2.x * v0.y) / den;
        if (u < -1e-7 || v < -1e-7 || u + v > 1.0 + 1e-7) continue;
        best = std::max(best, a.z + u * (b.z - a.z) + v * (c.z - a.z));
    }
    return best < 0.0 ? WallTopZ : best;
}

// Soup of a hull's faces; attributes are filled in by the caller.
Soup HullSoup(const std::vector<glm::dvec3>& pts, const std::vector<HullFace>& faces) {
    Soup soup;
    for (const HullFace& f : faces) {
        Triangle t;
        t.V[0].Position = glm::vec3(pts[f.A]);
        t.V[1].Position = glm::vec3(pts[f.B]);
        t.V[2].Position = glm::vec3(pts[f.C]);
        soup.push_back(t);
    }
    return soup;
}

// Dome normals and face UVs on the outside, flat normals and the interior colour on cuts.
Primitive FinishBodySolid(const std::vector<glm::dvec3>& pts, const std::vector<Plane>& cuts) {
    Hull hull = ConvexHull(pts);
    Soup soup = HullSoup(hull.Points, hull.Faces);
    // Cut faces map to this single texture point and so show one flat colour. Face painting has to
    // leave that spot in the interior colour.
    const glm::vec2 interiorUv = FaceUv({InteriorX, InteriorX, 0.0f});
    for (Triangle& t : soup) {
        glm::vec3 fn = FaceNormal(t);
        // A face on the back or on a cut has all its corners in that plane. A sliver
        // along the foot of a cut lies in both; the plane its own normal is closer to wins.
        bool back = true;
        for (const Vertex& v : t.V)
            if (std::abs(v.Position.z - BackZ) > 2e-5f) back = false;
        // The starting score is how closely the face looks straight back. When it is not on the
        // back, -2 lies below any dot product of unit vectors, so the first matching cut is
        // accepted.
        float best = back ? -fn.z : -2.0f;
        const Plane* onCut = nullptr;
        for (const Plane& c : cuts) {
            bool all = true;
            for (const Vertex& v : t.V)
                if (std::abs(glm::dot(c.N, glm::dvec3(v.Position)) - c.D) > 2e-5) all = false;
            float along = static_cast<float>(glm::dot(glm::dvec3(fn), c.N));
            if (all && along > best) {
                best = along;
                onCut = &c;
            }
        }
        if (onCut) back = false;
        for (Vertex& v : t.V) {
            if (onCut) {
                // The plane's own normal is used, not the triangle's, so slivers with imprecise
                // normals still shade flat.
                v.Normal = glm::vec3(onCut->N);
                v.Uv = interiorUv;
            } else if (back) {
                v.Normal = {0.0f, 0.0f, -1.0f};
                v.Uv = FaceUv(v.Position);
            } else {
                // The normal depends only on position, so vertices of neighbouring cells get the
                // same shading and the intact dome shows no seams along its cracks.
                v.Normal = SurfaceNormal(v.Position);
                v.Uv = FaceUv(v.Position);
            }
            v.Color = glm::vec4(1.0f);
        }
    }
    return Weld(soup);
}

// The rim as a polygon through the dome's own rim samples (so cells share the model's wall).
Polygon RimPolygon() {
    Polygon p;
    for (int j = 0; j < RimSegments; ++j) p.push_back(glm::vec2(Body().Samples[j]));
    return p;
}

// Cuts the rim polygon by the perpendicular bisector towards each other seed, leaving the region
// nearest to seed i. Seeds must be distinct, since equal ones have no direction to normalize.
Polygon CellPolygon(const std::vector<glm::vec2>& seeds, size_t i, std::vector<Plane>* cuts) {
    Polygon cell = RimPolygon();
    for (size_t j = 0; j < seeds.size(); ++j) {
        if (j == i) continue;
        glm::vec2 n = glm::normalize(seeds[j] - seeds[i]);
        // With seeds at (0, 0) and (0.4, 0), n is (1, 0) and d is 0.2, so the part with x up to
        // 0.2 stays.
        float d = glm::dot((seeds[i] + seeds[j]) * 0.5f, n);
        cell = ClipHalfPlane(cell, n, d);
        // Planes that miss the cell are recorded too. BuildBodyCells uses the list to test whether
        // a sample lies inside.
        if (cuts) cuts->push_back({glm::dvec3(n.x, n.y, 0.0), static_cast<double>(d)});
    }
    return cell;
}

glm::vec2 PolygonCentroid(const Polygon& p) {
    double a = 0.0, cx = 0.0, cy = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        glm::dvec2 u = p[i], v = p[(i + 1) % p.size()];
        double c = u.x * v.y - v.x * u.y;
        a += c;
        cx += (u.x + v.x) * c;
        cy += (u.y + v.y) * c;
    }
    // The sum a is twice the signed area, hence 3a for the usual six times the area. Its sign
    // cancels, so either winding works, but the area must not be zero.
    return glm::vec2(static_cast<float>(cx / (3.0 * a)), static_cast<float>(cy / (3.0 * a)));
}

// Places one seed near the middle, an inner ring and an outer ring. The order of random draws is
// part of the result: adding or moving one changes the cracks for existing seeds.
std::vector<glm::vec2> CellSeeds(int cells, uint64_t seed) {
    Rng rng(seed);
    std::vector<glm::vec2> seeds;
    seeds.push_back({rng.Range(-0.06f, 0.06f), rng.Range(-0.06f, 0.06f)});
    // Ten cells give 3 inner and 6 outer seeds, nine give 3 and 5. With fewer than four requested,
    // the centre and three inner seeds are still returned.
    const int inner = std::max(3, (cells - 1) / 3);
    const int outer = cells - 1 - inner;
    const float innerStart = rng.Uniform() * 2.0f * Pi, outerStart = rng.Uniform() * 2.0f * Pi;
    for (int i = 0; i < inner; ++i) {
        // Jitter of up to a fifth of a step either way keeps neighbours at least 0.6 of a step
        // apart, so seeds do not coincide.
        float a = innerStart + 2.0f * Pi * (static_cast<float>(i) + rng.Range(-0.2f, 0.2f)) / inner;
        float r = rng.Range(0.28f, 0.38f);
        seeds.push_back({r * std::sin(a), r * std::cos(a)});
    }
    for (int i = 0; i < outer; ++i) {
        float a = outerStart + 2.0f * Pi * (static_cast<float>(i) + rng.Range(-0.25f, 0.25f)) / outer;
        float r = rng.Range(0.56f, 0.64f);
        seeds.push_back({r * std::sin(a), r * std::cos(a)});
    }
    // Two relaxation steps even out the cell sizes but keep them irregular.
    for (int step = 0; step < 2; ++step) {
        // Each seed moves to its cell's centroid. The results go to a separate list so that all
        // cells in a step are computed from the same old positions.
        std::vector<glm::vec2> next;
        for (size_t i = 0; i < seeds.size(); ++i) next.push_back(PolygonCentroid(CellPolygon(seeds, i, nullptr)));
        seeds = next;
    }
    return seeds;
}

// Drops points within tol of one already kept: near-duplicates only make sliver faces.
std::vector<glm::dvec3> Dedupe(const std::vector<glm::dvec3>& pts, double tol) {
    // The first of a close group survives, so callers should add the points that must stay exact
    // before the others.
    std::vector<glm::dvec3> out;
    for (const glm::dvec3& p : pts) {
        bool near = false;
        for (const glm::dvec3& q : out)
            if (glm::length(p - q) < tol) {
                near = true;
                break;
            }
        if (!near) out.push_back(p);
    }
    return out;
}

bool SegmentCross(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d, double& t) {
    glm::dvec2 r = b - a, s = d - c;
    double den = r.x * s.y - r.y * s.x;
    if (std::abs(den) < 1e-14) return false;
    glm::dvec2 ca = c - a;
    t = (ca.x * s.y - ca.y * s.x) / den;
    double u = (ca.x * r.y - ca.y * r.x) / den;
    // The ends of a-b are excluded because the cell's corners already have their own columns. The
    // facet edge keeps its ends, with some slack, so a crossing through a dome vertex is not
    // missed. Use t only when the result is true.
    return t > 1e-9 && t < 1.0 - 1e-9 && u >= -1e-9 && u <= 1.0 + 1e-9;
}

void AddEllipsoidPoints(std::vector<glm::dvec3>& out, glm::dvec3 c, glm::dvec3 radii, double angle, int lat, int lon) {
    double cs = std::cos(angle), sn = std::sin(angle);
    for (int i = 0; i <= lat; ++i) {
        double th = Pi * i / lat;
        // At each pole the whole circle collapses to one point, so it is added once.
        int n = (i == 0 || i == lat) ? 1 : lon;
        for (int j = 0; j < n; ++j) {
            double ph = 2.0 * Pi * j / lon;
            glm::dvec3 e(std::sin(th) * std::cos(ph) * radii.x, std::sin(th) * std::sin(ph) * radii.y,
                         std::cos(th) * radii.z);
            out.push_back(c + glm::dvec3(cs * e.x - sn * e.y, sn * e.x + cs * e.y, e.z));
        }
    }
}

// Keeps the points on the positive side of the plane, adding where the edges between neighbours cross it.
std::vector<glm::dvec3> KeepAbove(const std::vector<glm::dvec3>& pts, glm::dvec3 q0, glm::dvec3 n) {
    std::vector<glm::dvec3> out;
    for (const glm::dvec3& p : pts)
        if (glm::dot(p - q0, n) >= 0.0) out.push_back(p);
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t j = i + 1; j < pts.size(); ++j) {
            double di = glm::dot(pts[i] - q0, n), dj = glm::dot(pts[j] - q0, n);
            if ((di < 0.0) == (dj < 0.0)) continue;
            // Without this limit, each pair of points on opposite sides would add a crossing, most
            // of them deep inside the shape.
            if (glm::length(pts[i] - pts[j]) > 0.05) continue; // neighbours only
            // The distances have opposite signs, so the divisor cannot be zero. With di 0.01 and
            // dj -0.03 the crossing lies a quarter of the way along.
            out.push_back(pts[i] + (pts[j] - pts[i]) * (di / (di - dj)));
        }
    return out;
}

} // namespace

// The smooth profile, used to seat features. HullTopZ gives the faceted height, which the cells
// need to fit together.
float SurfaceZ(float r) {
    if (r >= Radius) return WallTopZ;
    return WallTopZ + DomeHeight * std::pow(1.0f - std::pow(r / Radius, Exponent), 1.0f / Exponent);
}

glm::vec3 SurfaceNormal(glm::vec3 p) {
    float r = glm::length(glm::vec2(p));
    // At the apex there is no radial direction; zero makes the normal point straight up.
    glm::vec2 radial = r > 1e-6f ? glm::vec2(p) / r : glm::vec2(0.0f);
    if (p.z < WallTopZ + 1e-5f || r >= Radius) return {radial, 0.0f};
    // Gradient of (r/R)^p + (h/H)^p = 1, evaluated on the curve at this radius.
    float h = SurfaceZ(r) - WallTopZ;
    // The common factor Exponent is left out of both terms because only the direction matters.
    float gr = std::pow(r, Exponent - 1.0f) / std::pow(Radius, Exponent);
    float gh = std::pow(std::max(h, 0.0f), Exponent - 1.0f) / std::pow(DomeHeight, Exponent);
    glm::vec2 g = glm::normalize(glm::vec2(gr, gh));
    return glm::normalize(glm::vec3(radial * g.x, g.y));
}

// Points beyond Radius in x or y map outside 0 to 1, so ears and antennas have to stay within the
// square and not merely near the disc.
glm::vec2 FaceUv(glm::vec3 p) { return {(p.x / Radius + 1.0f) * 0.5f, (p.y / Radius + 1.0f) * 0.5f}; }

Primitive BuildBody() { return FinishBodySolid(Body().Samples, {}); }

std::vector<Piece> BuildBodyCells(int cells, uint64_t seed) {
    const BodyHull& body = Body();
    std::vector<glm::vec2> seeds = CellSeeds(cells, seed);
    std::vector<Piece> pieces;
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::vector<Plane> cuts;
        Polygon cell = CellPolygon(seeds, i, &cuts);
        std::vector<glm::dvec3> pts;
        // Each outline point supplies a top point on the dome's facets and one on the back plane.
        // Neighbouring cells compute the same heights along their shared crack, so they close
        // without gaps.
        auto addColumn = [&](glm::dvec2 q) {
            pts.push_back({q.x, q.y, HullTopZ(q)});
            pts.push_back({q.x, q.y, BackZ});
        };
        for (glm::vec2 v : cell) addColumn(glm::dvec2(v));
        // Where the cell's cut edges cross the dome's facets, so the cell's top follows them exactly.
        for (size_t e = 0; e < cell.size(); ++e) {
            glm::dvec2 a = cell[e], b = cell[(e + 1) % cell.size()];
            double t = 0.0;
            for (const auto& edge : body.TopEdges)
                if (SegmentCross(a, b, edge.first, edge.second, t)) addColumn(a + (b - a) * t);
        }
        // Dome samples well inside the cell.
        for (const glm::dvec3& p : body.Samples) {
            // The outline columns already supply the back plane.
            if (p.z <= BackZ + 1e-9) continue;
            bool inside = true;
            for (const Plane& c : cuts)
                if (glm::dot(glm::dvec2(c.N), glm::dvec2(p)) - c.D > -1e-4) inside = false;
            if (inside && glm::length(glm::dvec2(p)) < Radius - 1e-4) pts.push_back(p);
        }
        Piece piece;
        piece.Name = "cell " + std::to_string(i);
        piece.Solid = FinishBodySolid(Dedupe(pts, 5e-4), cuts);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Rounds a convex, counter-clockwise core outwards by placing an arc at each corner; the straight
// sides appear between arcs. Neighbouring corners must differ. A single point becomes a full
// circle.
Polygon GrowPolygon(const Polygon& core, float radius, int arcSteps) {
    Polygon out;
    const size_t n = core.size();
    if (n == 1) {
        for (int k = 0; k < arcSteps * 4; ++k) {
            float a = 2.0f * Pi * static_cast<float>(k) / (arcSteps * 4);
            out.push_back(core[0] + radius * glm::vec2(std::cos(a), std::sin(a)));
        }
        return out;
    }
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 prev = core[(i + n - 1) % n], cur = core[i], next = core[(i + 1) % n];
        glm::vec2 e0 = glm::normalize(cur - prev), e1 = glm::normalize(next - cur);
        // If the second angle is smaller, a full turn is added so the arc sweeps
        // counter-clockwise: 170 to -100 degrees becomes 170 to 260.
        float a0 = std::atan2(-e0.x, e0.y), a1 = std::atan2(-e1.x, e1.y); // outward normals
        while (a1 < a0) a1 += 2.0f * Pi;
        for (int k = 0; k <= arcSteps; ++k) {
            float a = a0 + (a1 - a0) * static_cast<float>(k) / arcSteps;
            out.push_back(cur + radius * glm::vec2(std::cos(a), std::sin(a)));
        }
    }
    return out;
}

// Each kind only collects points and the hull makes the solid, so features are convex and the
// order of points does not matter.
Primitive BuildFeature(const Feature& f) {
    std::vector<glm::dvec3> pts;
    switch (f.Kind) {
    case FeatureKind::Bump: {
        float s = SurfaceZ(glm::length(f.At));
        glm::dvec3 centre(f.At.x, f.At.y, s + f.Rise - f.Radii.z);
        std::vector<glm::dvec3> all;
        AddEllipsoidPoints(all, centre, glm::dvec3(f.Radii), f.Angle, 12, 24);
        // The cut plane lies 0.012 below the surface and follows its slope, which sinks the base
        // into the dome and avoids a visible gap.
        glm::dvec3 q0(f.At.x, f.At.y, s - 0.012);
        glm::dvec3 n = glm::dvec3(SurfaceNormal({f.At, s}));
        pts = KeepAbove(all, q0, n);
        break;
    }
    case FeatureKind::Ball:
        AddEllipsoidPoints(pts, glm::dvec3(f.At.x, f.At.y, BackZ + f.Rise), glm::dvec3(f.Radii), 0.0, 10, 20);
        break;
    case FeatureKind::Rod: {
        // The hull of two equal spheres is a rod with round ends, here resting on the back plane.
        glm::dvec3 a(f.From.x, f.From.y, BackZ + f.RodRadius), b(f.To.x, f.To.y, BackZ + f.RodRadius);
        AddEllipsoidPoints(pts, a, glm::dvec3(f.RodRadius), 0.0, 8, 12);
        AddEllipsoidPoints(pts, b, glm::dvec3(f.RodRadius), 0.0, 8, 12);
        break;
    }
    case FeatureKind::Beak: {
        float s = SurfaceZ(glm::length(f.At));
        const glm::vec2 base[4] = {{0.0f, f.Radii.z}, {-f.Radii.x, 0.0f}, {0.0f, -f.Radii.y}, {f.Radii.x, 0.0f}};
        for (glm::vec2 b : base) {
            glm::vec2 q = f.At + b;
            // Each base corner takes the dome height at its own position, so a wide beak follows
            // the curve.
            pts.push_back({q.x, q.y, SurfaceZ(glm::length(q)) - 0.012f});
        }
        // A ridge from the top down to a point, so the beak reads in profile.
        pts.push_back({f.At.x, f.At.y + f.Radii.z * 0.45f, s + f.Rise * 0.55f});
        // The highest point, at the full Rise, lies halfway down the beak.
        pts.push_back({f.At.x, f.At.y - f.Radii.y * 0.5f, s + f.Rise});
        pts.push_back({f.At.x - f.Radii.x * 0.45f, f.At.y, s + f.Rise * 0.45f});
        pts.push_back({f.At.x + f.Radii.x * 0.45f, f.At.y, s + f.Rise * 0.45f});
        break;
    }
    case FeatureKind::Slab: {
        const int steps = 3;
        auto level = [&](float grow, double z) {
            Polygon ring = GrowPolygon(f.Core, grow, 6);
            // The solid keeps what lies at or beyond ClipDistance along ClipNormal; zero means no
            // cut.
            if (f.ClipDistance > 0.0f) ring = ClipHalfPlane(ring, -f.ClipNormal, -f.ClipDistance);
            for (glm::vec2 p : ring) pts.push_back({p.x, p.y, z});
        };
        level(f.CornerRadius, f.Z0);
        for (int k = 0; k <= steps; ++k) {
            float t = static_cast<float>(k) / steps * Pi / 2.0f;
            // Traces a quarter circle: the first ring has the full radius at Z1 - Bevel, the last
            // is Bevel narrower at Z1. A bevel larger than the corner radius would shrink past the
            // core.
            level(f.CornerRadius - f.Bevel * (1.0f - std::cos(t)), f.Z1 - f.Bevel * (1.0f - std::sin(t)));
        }
        break;
    }
    }
    Hull hull = ConvexHull(pts);
    Soup soup = HullSoup(hull.Points, hull.Faces);
    SmoothNormals(soup, 38.0f);
    MapUv(soup, FaceUv);
    return Weld(soup);
}

glm::vec3 Centroid(const Primitive& solid) {
    double volume = 0.0;
    glm::dvec3 sum(0.0);
    for (size_t i = 0; i + 2 < solid.Indices.size(); i += 3) {
        glm::dvec3 a = solid.Vertices[solid.Indices[i]].Position;
        glm::dvec3 b = solid.Vertices[solid.Indices[i + 1]].Position;
        glm::dvec3 c = solid.Vertices[solid.Indices[i + 2]].Position;
        // Signed volume of the tetrahedron from the origin to this triangle. The parts outside the
        // solid cancel, provided the mesh is closed and wound consistently.
        double v = glm::dot(a, glm::cross(b, c)) / 6.0;
        volume += v;
        sum += v * (a + b + c) / 4.0;
    }
    return volume != 0.0 ? glm::vec3(sum / volume) : glm::vec3(0.0f);
}

Feature Ear(const std::string& name, float angle, float baseHalfWidth, float tipR, float roundness, float height) {
    glm::vec2 d(std::sin(angle), std::cos(angle)), side(std::cos(angle), -std::sin(angle));
    // The base starts inside the cut at ClipDistance, so its rounded corners are sliced off and
    // the ear gets a flat foot.
    const float baseR = Radius - 0.1f;
    Feature f;
    f.Name = name;
    f.Kind = FeatureKind::Slab;
    // The core is the triangle shrunk by the rounding, so growing it gives the rounded ear.
    f.Core = {baseR * d - (baseHalfWidth - roundness) * side, baseR * d + (baseHalfWidth - roundness) * side,
              (tipR - roundness * 1.6f) * d};
    // GrowPolygon needs a counter-clockwise core.
    if (SignedArea2(f.Core) < 0.0f) std::swap(f.Core[0], f.Core[1]);
    f.CornerRadius = roundness;
    f.ClipNormal = d;
    // The foot ends 0.035 inside the rim, so the ear overlaps the dome.
    f.ClipDistance = Radius - 0.035f;
    f.Z0 = BackZ;
    f.Z1 = BackZ + height;
    // Capped by the roundness, so the top ring does not shrink past the core, and by the height,
    // so an upright side remains.
    f.Bevel = std::min(roundness, height * 0.45f);
    return f;
}

Feature RoundEar(const std::string& name, float angle, float centreR, float r, float height) {
    glm::vec2 d(std::sin(angle), std::cos(angle));
    Feature f;
    f.Name = name;
    f.Kind = FeatureKind::Slab;
    f.Core = {centreR * d};
    f.CornerRadius = r;
    f.ClipNormal = d;
    f.ClipDistance = Radius - 0.035f;
    f.Z0 = BackZ;
    f.Z1 = BackZ + height;
    // There is no cap by radius here, so r must exceed 0.45 of the height.
    f.Bevel = height * 0.45f;
    return f;
}

} // namespace bw::tools::target
