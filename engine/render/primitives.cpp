/*
 * Builds meshes for basic shapes, terrain, roads and coil springs, and evaluates the Catmull-Rom
 * curve that roads follow. Each shape function fills a local Builder: vertices go in first, then
 * triangles that refer to them by index, and Make hands the arrays to a new Mesh. The curve
 * measures its length once on construction, and that table later turns distances into curve
 * parameters. RoadStrip relies on this to space its cross-sections by distance rather than by
 * parameter.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rb {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Collects vertices and triangles; every triangle is wound so its face normal agrees with the
// normals of its vertices, which keeps the winding rule in one place for every shape.
struct Builder {
    std::vector<glm::vec3> p, n;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;

    uint32_t V(const glm::vec3& pos, const glm::vec3& normal, const glm::vec2& t) {
        p.push_back(pos);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<uint32_t>(p.size() - 1);
    }
    // The vertices must already be in the arrays, since the winding test reads their positions and
    // normals. In Primitives::Quad, corners 0, 1, 2 give a cross product along +Z while the
    // normals point to -Z, so the triangle is stored as 0, 2, 1.
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
        if (glm::dot(face, n[a] + n[b] + n[c]) < 0.0f) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }
    // Quad a-b-c-d around its edge.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // A flat face: corners in order around the edge, uvs per corner.
    void Face(const std::vector<glm::vec3>& corners, const std::vector<glm::vec2>& uvs, const glm::vec3& normal) {
        const uint32_t first = static_cast<uint32_t>(p.size());
        for (size_t i = 0; i < corners.size(); ++i) V(corners[i], normal, uvs[i]);
        // Fans out from the first corner, so the outline has to be convex. Four corners give (0,
        // 1, 2) and (0, 2, 3), counted from first.
        for (uint32_t i = 1; i + 1 < corners.size(); ++i) Tri(first, first + i, first + i + 1);
    }
    // Rows of vertices: row j, column i at j * cols + i; quads between neighbours.
    void Grid(uint32_t first, int cols, int rowsCount) {
        for (int j = 0; j + 1 < rowsCount; ++j)
            for (int i = 0; i + 1 < cols; ++i) {
                // With first = 0 and cols = 25, the cell at j = 0, i = 3 uses a = 3, b = 4, c =
                // 28, d = 29. Callers must add vertices row by row, with the column as the inner
                // loop.
                const uint32_t a = first + static_cast<uint32_t>(j * cols + i);
                const uint32_t b = a + 1;
                const uint32_t c = a + static_cast<uint32_t>(cols);
                const uint32_t d = c + 1;
                // Split along c-b, the same diagonal as HeightGrid::Sample.
                Tri(a, c, b);
                Tri(b, c, d);
            }
    }
    std::shared_ptr<Mesh> Make(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        // The arrays are moved out, so a Builder is spent after one Make. Terrain and RoadStrip
        // call it with nothing added to return an empty mesh for input they can't use.
        m->SetVertices(std::move(p));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(idx));
        return m;
    }
};

}  // namespace

// ---- spline

CatmullRomSpline::CatmullRomSpline(std::vector<glm::vec3> points, bool closed)
    : points_(std::move(points)), closed_(closed && points_.size() >= 3) {
    // closed_ is worked out from points_, which works because points_ is declared, and so
    // initialised, first. Two points marked as closed are treated as open.
    const int segs = segmentCount();
    if (segs <= 0) return;
    constexpr int kSteps = 32;  // per segment; plenty for roads a few metres per segment
    // Entry i holds the length up to t = i / 32, so five open points give 4 segments and 129
    // entries. The lengths are sums of straight chords, slightly short of the true curve on bends.
    table_.reserve(static_cast<size_t>(segs * kSteps + 1));
    table_.push_back(0.0f);
    glm::vec3 prev = Position(0.0f);
    for (int i = 1; i <= segs * kSteps; ++i) {
        const glm::vec3 cur = Position(static_cast<float>(i) / kSteps);
        length_ += glm::length(cur - prev);
        table_.push_back(length_);
        prev = cur;
    }
}

// Closing adds a segment from the last point back to the first: four points give 3 segments open
// and 4 closed. Zero means too few points for a curve.
int CatmullRomSpline::segmentCount() const {
    const int n = static_cast<int>(points_.size());
    if (n < 2) return 0;
    return closed_ ? n : n - 1;
}

// Position and Tangent ask for one point beyond either end. A closed curve wraps round, so with
// four points -1 becomes 3 and 4 becomes 0. An open one needs at least two points, which the
// callers' segment check ensures.
glm::vec3 CatmullRomSpline::Point(int i) const {
    const int n = static_cast<int>(points_.size());
    if (closed_) return points_[static_cast<size_t>(((i % n) + n) % n)];
    // Open ends are extended by mirroring, so the curve starts and ends at the end points.
    if (i < 0) return points_[0] * 2.0f - points_[1];
    if (i >= n) return points_[static_cast<size_t>(n - 1)] * 2.0f - points_[static_cast<size_t>(n - 2)];
    return points_[static_cast<size_t>(i)];
}

// The whole part of t picks the segment and the fraction u blends four points around it. At u = 0
// the formula reduces to p1 and at u = 1 to p2, so neighbouring segments meet at their shared
// control point.
glm::vec3 CatmullRomSpline::Position(float t) const {
    const int segs = segmentCount();
    if (segs <= 0) return points_.empty() ? glm::vec3(0.0f) : points_[0];
    t = std::clamp(t, 0.0f, static_cast<float>(segs));
    // Keeps the end of the range in the last segment: with 4 segments, t = 4 gives i = 3 and u =
    // 1.
    const int i = std::min(static_cast<int>(t), segs - 1);
    const float u = t - static_cast<float>(i);
    const glm::vec3 p0 = Point(i - 1), p1 = Point(i), p2 = Point(i + 1), p3 = Point(i + 2);
    const float u2 = u * u, u3 = u2 * u;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

// Differentiates the polynomial in Position with respect to u, so the two formulas must change
// together.
glm::vec3 CatmullRomSpline::Tangent(float t) const {
    const int segs = segmentCount();
    if (segs <= 0) return glm::vec3(0, 0, 1);
    t = std::clamp(t, 0.0f, static_cast<float>(segs));
    const int i = std::min(static_cast<int>(t), segs - 1);
    const float u = t - static_cast<float>(i);
    const glm::vec3 p0 = Point(i - 1), p1 = Point(i), p2 = Point(i + 1), p3 = Point(i + 2);
    const glm::vec3 d = 0.5f * ((-p0 + p2) + 2.0f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u +
                                3.0f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u * u);
    const float l = glm::length(d);
    // The derivative can vanish where control points coincide. The chord from p1 to p2 then gives
    // the direction, and the tiny Z offset keeps normalize off a zero vector when those two are
    // equal as well.
    return l > 1e-6f ? d / l : glm::normalize(p2 - p1 + glm::vec3(0, 0, 1e-6f));
}

float CatmullRomSpline::ParamAtDistance(float d) const {
    if (table_.size() < 2) return 0.0f;
    d = std::clamp(d, 0.0f, length_);
    // Binary search works because the lengths never decrease. The clamp keeps d at or below the
    // last entry, so a match exists and hi is a valid index.
    auto it = std::lower_bound(table_.begin(), table_.end(), d);
    if (it == table_.begin()) return 0.0f;
    const size_t hi = static_cast<size_t>(it - table_.begin());
    const float a = table_[hi - 1], b = table_[hi];
    const float f = b > a ? (d - a) / (b - a) : 0.0f;
    // Recovers the 32 steps per segment used in the constructor, to turn a table position into t.
    // With hi = 41 and f = 0.5 the result is 40.5 / 32, about 1.27.
    const float steps = static_cast<float>(table_.size() - 1) / static_cast<float>(segmentCount());
    return (static_cast<float>(hi - 1) + f) / steps;
}

std::vector<CatmullRomSpline::Sample> CatmullRomSpline::SampleEvenly(float spacing) const {
    std::vector<Sample> out;
    if (segmentCount() <= 0) return out;
    spacing = std::max(spacing, 1e-3f);
    // Rounds the number of intervals up and then stretches them evenly over the curve, so the last
    // sample falls on its end. A length of 10 with spacing 3 gives 4 intervals of 2.5, so 5
    // samples. On a closed curve the last sample repeats the first position, with the full length
    // as its distance.
    const int n = std::max(1, static_cast<int>(std::ceil(length_ / spacing)));
    for (int i = 0; i <= n; ++i) {
        const float d = length_ * static_cast<float>(i) / static_cast<float>(n);
        const float t = ParamAtDistance(d);
        out.push_back({Position(t), Tangent(t), d});
    }
    return out;
}

namespace Primitives {

std::shared_ptr<Mesh> Box(const glm::vec3& size) {
    Builder b;
    const glm::vec3 h = size * 0.5f;
    const std::vector<glm::vec2> uv{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // For each face: its normal, and the axes that run right and up on it as seen from outside.
    struct F {
        glm::vec3 n, u, v;
    };
    const F faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const F& f : faces) {
        // Scaling the unit axes by the half size picks the right extent for each face. For size
        // (2, 4, 6) the +X face has c = (1, 0, 0), u = (0, 0, 3) and v = (0, 2, 0). Faces share no
        // vertices, so the edges stay sharp.
        const glm::vec3 c = f.n * h, u = f.u * h, v = f.v * h;
        b.Face({c - u - v, c + u - v, c + u + v, c - u + v}, uv, f.n);
    }
    return b.Make("Box");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, bool caps) {
    Builder b;
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    const uint32_t side = static_cast<uint32_t>(b.p.size());
    // Each row repeats its first position at the end with u = 1. Without that extra column the
    // last segment would run the texture backwards from near 1 to 0.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i <= segments; ++i) {
            const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
            const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
            b.V(dir * radius + glm::vec3(0, j ? h : -h, 0), dir,
                {static_cast<float>(i) / static_cast<float>(segments), static_cast<float>(j)});
        }
    b.Grid(side, segments + 1, 2);
    if (caps)
        for (int top = 0; top < 2; ++top) {
            const glm::vec3 n(0, top ? 1.0f : -1.0f, 0);
            const uint32_t centre = b.V(n * h, n, {0.5f, 0.5f});
            const uint32_t first = static_cast<uint32_t>(b.p.size());
            for (int i = 0; i <= segments; ++i) {
                const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
                b.V(glm::vec3(std::cos(a) * radius, n.y * h, std::sin(a) * radius), n,
                    {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
            }
            for (int i = 0; i < segments; ++i)
                b.Tri(centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>(i + 1));
        }
    return b.Make("Cylinder");
}

std::shared_ptr<Mesh> Sphere(float radius, int rings, int segments) {
    Builder b;
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    for (int j = 0; j <= rings; ++j) {
        // phi runs from -90 degrees at row 0, the bottom pole, to +90 at the last row; with 16
        // rings, row 8 is the equator.
        const float phi = std::numbers::pi_v<float> * (static_cast<float>(j) / static_cast<float>(rings) - 0.5f);
        for (int i = 0; i <= segments; ++i) {
            const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
            const glm::vec3 dir(std::cos(phi) * std::cos(a), std::sin(phi), std::cos(phi) * std::sin(a));
            b.V(dir * radius, dir, {static_cast<float>(i) / static_cast<float>(segments),
                                    static_cast<float>(j) / static_cast<float>(rings)});
        }
    }
    // The pole rows make zero-area triangles; leave them out.
    const int cols = segments + 1;
    // The first and last bands give one triangle per segment and the others two. That makes 2 *
    // segments * (rings - 1), or 720 for the default 16 rings and 24 segments.
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = static_cast<uint32_t>(j * cols + i), c = a + static_cast<uint32_t>(cols);
            if (j != 0) b.Tri(a, c, a + 1);
            if (j != rings - 1) b.Tri(a + 1, c, c + 1);
        }
    return b.Make("Sphere");
}

std::shared_ptr<Mesh> Plane(const glm::vec2& size, int divisionsX, int divisionsZ) {
    Builder b;
    divisionsX = std::max(divisionsX, 1);
    divisionsZ = std::max(divisionsZ, 1);
    for (int j = 0; j <= divisionsZ; ++j)
        for (int i = 0; i <= divisionsX; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(divisionsX);
            const float v = static_cast<float>(j) / static_cast<float>(divisionsZ);
            b.V({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y}, {0, 1, 0}, {u, v});
        }
    b.Grid(0, divisionsX + 1, divisionsZ + 1);
    return b.Make("Plane");
}

std::shared_ptr<Mesh> Ramp(const glm::vec3& size) {
    Builder b;
    const float hx = size.x * 0.5f, hz = size.z * 0.5f, top = size.y;
    const glm::vec3 lowL(-hx, 0, -hz), lowR(hx, 0, -hz), highL(-hx, top, hz), highR(hx, top, hz);
    const glm::vec3 backL(-hx, 0, hz), backR(hx, 0, hz);
    const std::vector<glm::vec2> quad{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The slope runs along (0, size.y, size.z), and this normal is at right angles to it, leaning
    // towards the low end. The default ramp gives about (0, 0.99, -0.16).
    b.Face({lowL, lowR, highR, highL}, quad, glm::normalize(glm::vec3(0, size.z, -size.y)));  // driving surface
    b.Face({backR, backL, highL, highR}, quad, {0, 0, 1});
    b.Face({lowL, backL, backR, lowR}, quad, {0, -1, 0});
    b.Face({lowR, backR, highR}, {{0, 0}, {1, 0}, {1, 1}}, {1, 0, 0});
    b.Face({backL, lowL, highL}, {{0, 0}, {1, 0}, {0, 1}}, {-1, 0, 0});
    return b.Make("Ramp");
}

std::shared_ptr<Mesh> Terrain(const HeightGrid& f) {
    Builder b;
    if (!f.valid()) return b.Make("Terrain");
    b.p.reserve(f.heights.size());
    for (int z = 0; z < f.rows; ++z)
        for (int x = 0; x < f.columns; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(f.columns - 1);
            const float v = static_cast<float>(z) / static_cast<float>(f.rows - 1);
            b.V({static_cast<float>(x) * f.cellSize.x, f.At(x, z), static_cast<float>(z) * f.cellSize.y}, f.NormalAt(x, z), {u, v});
        }
    b.Grid(0, f.columns, f.rows);
    return b.Make("Terrain");
}

std::shared_ptr<Mesh> RoadStrip(const CatmullRomSpline& spline, const RoadStripDesc& d) {
    Builder b;
    const auto samples = spline.SampleEvenly(d.spacing);
    if (samples.size() < 2) return b.Make("RoadStrip");
    const float hw = d.width * 0.5f;
    const int n = static_cast<int>(samples.size());
    std::vector<glm::vec3> left(samples.size()), right(samples.size());
    for (int i = 0; i < n; ++i) {
        const auto& s = samples[static_cast<size_t>(i)];
        // The cross product with world up has no Y part, so both edges of a section sit at the
        // same height and the road doesn't bank. Travel along +Z gives +X.
        glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), s.tangent);  // right of the direction of travel
        side = glm::length(side) > 1e-6f ? glm::normalize(side) : glm::vec3(1, 0, 0);
        const glm::vec3 c = s.position + glm::vec3(0, d.raise, 0);
        left[static_cast<size_t>(i)] = c - side * hw;
        right[static_cast<size_t>(i)] = c + side * hw;
    }
    // Surface: two vertices per section.
    const uint32_t top = static_cast<uint32_t>(b.p.size());
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const glm::vec3 up = glm::normalize(glm::cross(samples[k].tangent, right[k] - left[k]));
        // Distance drives v, so the texture keeps its scale whatever the spacing: 12 units along
        // with uvLength 8 gives v = 1.5.
        const float v = samples[k].distance / std::max(d.uvLength, 1e-3f);
        b.V(left[k], up, {0, v});
        b.V(right[k], up, {1, v});
    }
    b.Grid(top, 2, n);
    if (d.skirtDepth > 0.0f)
        for (int s = 0; s < 2; ++s) {
            // The walls repeat the edge positions with sideways normals. Sharing the surface
            // vertices would blur the shading across the edge, and Tri needs these normals to turn
            // the walls outwards.
            const uint32_t first = static_cast<uint32_t>(b.p.size());
            for (int i = 0; i < n; ++i) {
                const size_t k = static_cast<size_t>(i);
                const glm::vec3 edge = s ? right[k] : left[k];
                const glm::vec3 out = glm::normalize(s ? right[k] - left[k] : left[k] - right[k]);
                const float v = samples[k].distance / std::max(d.uvLength, 1e-3f);
                b.V(edge, out, {0, v});
                b.V(edge - glm::vec3(0, d.skirtDepth, 0), out, {0.1f, v});
            }
            b.Grid(first, 2, n);
        }
    return b.Make("RoadStrip");
}

std::shared_ptr<Mesh> CoilSpring(const CoilSpringDesc& d) {
    Builder b;
    // The default 6 turns of 16 segments give 96 steps, so 97 rings of vertices along the wire.
    const int steps = std::max(4, static_cast<int>(std::ceil(d.turns * static_cast<float>(std::max(d.segmentsPerTurn, 3)))));
    const int sides = std::max(d.wireSides, 3);
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float a = kTau * d.turns * t;
        const glm::vec3 radial(std::cos(a), 0.0f, std::sin(a));
        const glm::vec3 centre = radial * d.coilRadius + glm::vec3(0, d.height * t, 0);
        const glm::vec3 tangent = glm::normalize(
            glm::vec3(-std::sin(a), 0.0f, std::cos(a)) * (kTau * d.turns * d.coilRadius) + glm::vec3(0, d.height, 0));
        // The tangent is at right angles to radial, so normalAxis comes out equal to radial and
        // vertex 0 of each ring faces away from the coil's axis. That keeps the rings lined up,
        // and Grid can join them without a twist.
        const glm::vec3 binormal = glm::normalize(glm::cross(tangent, radial));
        const glm::vec3 normalAxis = glm::cross(binormal, tangent);
        for (int j = 0; j <= sides; ++j) {
            const float w = kTau * static_cast<float>(j) / static_cast<float>(sides);
            const glm::vec3 n = normalAxis * std::cos(w) + binormal * std::sin(w);
            b.V(centre + n * d.wireRadius, n, {t * d.turns, static_cast<float>(j) / static_cast<float>(sides)});
        }
    }
    b.Grid(0, sides + 1, steps + 1);
    return b.Make("CoilSpring");
}

std::shared_ptr<Mesh> Quad(const glm::vec2& size) {
    Builder b;
    const glm::vec2 h = size * 0.5f;
    b.Face({{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
           {0, 0, -1});
    return b.Make("Quad");
}

}  // namespace Primitives

}  // namespace rb
