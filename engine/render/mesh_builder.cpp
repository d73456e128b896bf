/*
 * Collects vertices and triangles in growing arrays, adds solid shapes to them and hands the
 * result over as a Mesh. The shapes start from 2D outlines, first cleaned to run
 * counter-clockwise, so that edge normals and insets can rely on the direction. Their triangles
 * all pass through Triangle, which settles the winding from the vertex normals. Submeshes are
 * ranges of the index array: NextSubMesh closes the current range and Build adds the open rest.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rb {

namespace {

constexpr float kHalfPi = 0.5f * std::numbers::pi_v<float>;

float Cross(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }

// An edge running right, (1, 0), gives (0, -1): below the bottom edge of a shape. An edge of no
// length gets (0, 1) instead of a division by zero.
glm::vec2 EdgeNormal(const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 d = b - a;
    const float len = glm::length(d);
    // Counter-clockwise outlines: the outside is on the right of the edge's direction.
    return len > 1e-9f ? glm::vec2(d.y, -d.x) / len : glm::vec2(0.0f, 1.0f);
}

// The outline without repeated corners, counter-clockwise.
std::vector<glm::vec2> Clean(const std::vector<glm::vec2>& outline) {
    std::vector<glm::vec2> out;
    for (const glm::vec2& p : outline)
        if (out.empty() || glm::distance(out.back(), p) > 1e-5f) out.push_back(p);
    while (out.size() > 1 && glm::distance(out.front(), out.back()) <= 1e-5f) out.pop_back();
    if (Outline::SignedArea(out) < 0.0f) std::reverse(out.begin(), out.end());
    return out;
}

// Holds for a counter-clockwise triangle only. Points on an edge count as inside, so a corner that
// merely touches a candidate ear still blocks it.
bool InTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
    return Cross(b - a, p - a) >= 0.0f && Cross(c - b, p - b) >= 0.0f && Cross(a - c, p - c) >= 0.0f;
}

}  // namespace

// ---- outlines

float Outline::SignedArea(const std::vector<glm::vec2>& o) {
    float a = 0.0f;
    for (size_t i = 0; i < o.size(); ++i) a += Cross(o[i], o[(i + 1) % o.size()]);
    return a;
}

std::vector<glm::vec2> Outline::RoundedRect(const glm::vec2& center, const glm::vec2& size, float radius, int segments) {
    const glm::vec2 h = size * 0.5f;
    const float r = std::clamp(radius, 0.0f, std::min(h.x, h.y));
    const int s = std::max(segments, 1);
    std::vector<glm::vec2> out;
    // The centres of the corner arcs, counter-clockwise from the bottom right; arc k starts at
    // -90° + 90° · k, so the arcs join into one counter-clockwise outline.
    const glm::vec2 corners[4] = {{h.x - r, -h.y + r}, {h.x - r, h.y - r}, {-h.x + r, h.y - r}, {-h.x + r, -h.y + r}};
    for (int k = 0; k < 4; ++k) {
        const float start = -kHalfPi + kHalfPi * static_cast<float>(k);
        for (int i = 0; i <= s; ++i) {
            const float a = start + kHalfPi * static_cast<float>(i) / static_cast<float>(s);
            out.push_back(center + corners[k] + glm::vec2(std::cos(a), std::sin(a)) * r);
            if (r <= 0.0f) break;
        }
    }
    return out;
}

std::vector<glm::vec2> Outline::Inset(const std::vector<glm::vec2>& outline, float distance) {
    const std::vector<glm::vec2> o = Clean(outline);
    const size_t n = o.size();
    std::vector<glm::vec2> out(n);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 n0 = EdgeNormal(o[(i + n - 1) % n], o[i]);
        const glm::vec2 n1 = EdgeNormal(o[i], o[(i + 1) % n]);
        // Moves the corner so that both its edges shift by `distance`: at a right angle the
        // normals (0, -1) and (1, 0) give (1, -1), √2 long. The floor under the divisor covers an
        // edge that doubles straight back, where it would be zero.
        glm::vec2 miter = (n0 + n1) / std::max(1.0f + glm::dot(n0, n1), 1e-3f);
        if (glm::length(miter) > 3.0f) miter = glm::normalize(miter) * 3.0f;
        out[i] = o[i] - miter * distance;
    }
    return out;
}

std::vector<uint32_t> TriangulatePolygon(const std::vector<glm::vec2>& points) {
    std::vector<uint32_t> out;
    const size_t n = points.size();
    if (n < 3) return out;
    std::vector<uint32_t> ring(n);
    for (size_t i = 0; i < n; ++i) ring[i] = static_cast<uint32_t>(i);
    std::vector<glm::vec2> ccw = points;
    // Reverses the indices and not the points: ears are then tested counter-clockwise, while the
    // indices put out still refer to `points` as given.
    if (Outline::SignedArea(points) < 0.0f) std::reverse(ring.begin(), ring.end());
    size_t guard = n * n + 8;
    while (ring.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            const uint32_t a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i], c = ring[(i + 1) % ring.size()];
            const glm::vec2 &pa = ccw[a], &pb = ccw[b], &pc = ccw[c];
            if (Cross(pb - pa, pc - pb) <= 1e-12f) continue;  // a reflex or flat corner is no ear
            bool empty = true;
            for (uint32_t k : ring) {
                if (k == a || k == b || k == c) continue;
                if (InTriangle(ccw[k], pa, pb, pc)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            // For a square 0 1 2 3 the first ear is (3, 0, 1); the remaining 1 2 3 goes to the fan
            // below.
            out.insert(out.end(), {a, b, c});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // degenerate (self-touching) outline: close the rest as a fan
    }
    for (size_t i = 1; i + 1 < ring.size(); ++i) out.insert(out.end(), {ring[0], ring[i], ring[i + 1]});
    return out;
}

// ---- the builder

uint32_t MeshBuilder::Vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv) {
    positions_.push_back(position);
    const float len = glm::length(normal);
    normals_.push_back(len > 1e-9f ? normal / len : glm::vec3(0, 1, 0));
    uvs_.push_back(uv);
    colors_.push_back(color);
    return static_cast<uint32_t>(positions_.size() - 1);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
    // The cross product points to the side from which a, b, c run counter-clockwise. If it faces
    // against the sum of the normals, two corners are swapped, so the three vertices must exist
    // before the call.
    const glm::vec3 face = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    if (glm::dot(face, normals_[a] + normals_[b] + normals_[c]) < 0.0f) std::swap(b, c);
    indices_.insert(indices_.end(), {a, b, c});
}

void MeshBuilder::Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
}

void MeshBuilder::Polygon(const std::vector<glm::vec3>& corners, const glm::vec3& normal) {
    if (corners.size() < 3) return;
    const glm::vec3 nz = glm::normalize(normal);
    // The helper must not be nearly parallel to the normal, or the cross product below would
    // shrink to nothing.
    const glm::vec3 helper = std::abs(nz.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    // u, v and the normal are right-handed, so counter-clockwise in `flat` is counter-clockwise
    // seen from the normal's side. `flat` also serves as texture coordinates, in mesh units.
    const glm::vec3 u = glm::normalize(glm::cross(helper, nz)), v = glm::cross(nz, u);
    std::vector<glm::vec2> flat;
    flat.reserve(corners.size());
    for (const glm::vec3& c : corners) flat.emplace_back(glm::dot(c, u), glm::dot(c, v));
    const uint32_t first = static_cast<uint32_t>(positions_.size());
    for (size_t i = 0; i < corners.size(); ++i) Vertex(corners[i], nz, flat[i]);
    const std::vector<uint32_t> tris = TriangulatePolygon(flat);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) Triangle(first + tris[i], first + tris[i + 1], first + tris[i + 2]);
}

void MeshBuilder::NextSubMesh() {
    const uint32_t end = static_cast<uint32_t>(indices_.size());
    // Pushed even when empty, so that the submeshes after it keep their places in the list.
    subMeshes_.push_back({subMeshStart_, end - subMeshStart_});
    subMeshStart_ = end;
}

void MeshBuilder::Append(const MeshBuilder& other, const glm::mat4& transform) {
    // The inverse transpose keeps normals perpendicular to their faces under uneven scaling. The
    // transform must be invertible, so no axis may be scaled to zero.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
    const uint32_t first = static_cast<uint32_t>(positions_.size());
    for (size_t i = 0; i < other.positions_.size(); ++i) {
        positions_.push_back(glm::vec3(transform * glm::vec4(other.positions_[i], 1.0f)));
        normals_.push_back(glm::normalize(nm * other.normals_[i]));
        uvs_.push_back(other.uvs_[i]);
        colors_.push_back(other.colors_[i]);
    }
    // A mirroring transform turns the faces inside out: wind them the other way.
    const bool flip = glm::determinant(glm::mat3(transform)) < 0.0f;
    // The other builder's indices count from its own first vertex, hence the shift by `first`. Its
    // submesh ranges are not taken over.
    for (size_t i = 0; i + 2 < other.indices_.size(); i += 3) {
        const uint32_t a = first + other.indices_[i], b = first + other.indices_[i + 1], c = first + other.indices_[i + 2];
        if (flip) indices_.insert(indices_.end(), {a, c, b});
        else indices_.insert(indices_.end(), {a, b, c});
    }
}

std::shared_ptr<Mesh> MeshBuilder::Build(const std::string& name) const {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(positions_);
    m->SetNormals(normals_);
    m->SetUVs(uvs_);
    m->SetColors(colors_);
    std::vector<SubMesh> subs = subMeshes_;
    const uint32_t end = static_cast<uint32_t>(indices_.size());
    // The ranges are a copy, so Build can be called again after adding more. With 36 indices
    // closed and 12 added since, the list is {0, 36}, {36, 12}; an empty builder still gets one
    // range.
    if (end > subMeshStart_ || subs.empty()) subs.push_back({subMeshStart_, end - subMeshStart_});
    if (subs.size() == 1) m->SetTriangles(indices_);
    else m->SetSubMeshes(indices_, std::move(subs));
    return m;
}

// ---- pieces

void MeshBuilder::Extrusion(const std::vector<glm::vec2>& outline, float x0, float x1, float radius, int segments,
                            float smoothDegrees) {
    const std::vector<glm::vec2> o = Clean(outline);
    const size_t n = o.size();
    if (n < 3 || !(x1 > x0)) return;
    const float r = std::clamp(radius, 0.0f, 0.5f * (x1 - x0));
    const int k = r > 0.0f ? std::max(segments, 1) : 0;
    std::vector<glm::vec2> edgeN(n), cornerN(n);
    std::vector<bool> smooth(n);
    for (size_t i = 0; i < n; ++i) edgeN[i] = EdgeNormal(o[i], o[(i + 1) % n]);
    const float cosSmooth = std::cos(glm::radians(smoothDegrees));
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 a = edgeN[(i + n - 1) % n], b = edgeN[i];
        // Compares cosines: at 35° the limit is about 0.819, so a turn of 22.5° (0.924) is smooth
        // and one of 45° (0.707) stays crisp.
        smooth[i] = glm::dot(a, b) >= cosSmooth;
        cornerN[i] = glm::normalize(a + b + glm::vec2(1e-9f, 0.0f));
    }
    // Rings across the width: the rounded edge on the left (inset growing towards x0), the band, the
    // rounded edge on the right. Each ring is (x, inset, sideways share of the normal).
    struct Ring {
        float x, inset, side;
    };
    std::vector<Ring> rings;
    for (int j = k; j >= 0; --j) {
        const float phi = k > 0 ? kHalfPi * static_cast<float>(j) / static_cast<float>(k) : 0.0f;
        // With x0 = 0, r = 2 and k = 2 the rings (x, inset, side) are (0, 2, -1), (0.59, 0.59,
        // -0.71) and (2, 0, 0).
        rings.push_back({x0 + r - r * std::sin(phi), r * (1.0f - std::cos(phi)), -std::sin(phi)});
    }
    for (int j = 0; j <= k; ++j) {
        const float phi = k > 0 ? kHalfPi * static_cast<float>(j) / static_cast<float>(k) : 0.0f;
        rings.push_back({x1 - r + r * std::sin(phi), r * (1.0f - std::cos(phi)), std::sin(phi)});
    }
    std::vector<std::vector<glm::vec2>> insets;
    // `o` is already clean, so Inset keeps its corners and their order, and index i means the same
    // corner in every ring.
    for (const Ring& ring : rings) insets.push_back(ring.inset > 0.0f ? Outline::Inset(o, ring.inset) : o);

    // Each outline edge gets a strip with its own vertices, so a crisp corner can carry two
    // normals. A square without radius takes 16 side vertices and 8 for the ends.
    for (size_t i = 0; i < n; ++i) {
        const size_t ia = i, ib = (i + 1) % n;
        const glm::vec2 na = smooth[ia] ? cornerN[ia] : edgeN[i];
        const glm::vec2 nb = smooth[ib] ? cornerN[ib] : edgeN[i];
        uint32_t prevA = 0, prevB = 0;
        for (size_t j = 0; j < rings.size(); ++j) {
            const Ring& ring = rings[j];
            const float along = std::sqrt(std::max(0.0f, 1.0f - ring.side * ring.side));
            const glm::vec2 pa = insets[j][ia], pb = insets[j][ib];
            const uint32_t a = Vertex({ring.x, pa.y, pa.x}, {ring.side, na.y * along, na.x * along});
            const uint32_t b = Vertex({ring.x, pb.y, pb.x}, {ring.side, nb.y * along, nb.x * along});
            if (j > 0) Quad(prevA, prevB, b, a);
            prevA = a;
            prevB = b;
        }
    }
    // The flat ends.
    for (int end = 0; end < 2; ++end) {
        const std::vector<glm::vec2>& cap = end == 0 ? insets.front() : insets.back();
        const float x = end == 0 ? x0 : x1;
        std::vector<glm::vec3> corners;
        corners.reserve(cap.size());
        for (const glm::vec2& p : cap) corners.emplace_back(x, p.y, p.x);
        Polygon(corners, glm::vec3(end == 0 ? -1.0f : 1.0f, 0.0f, 0.0f));
    }
}

void MeshBuilder::RoundedBox(const glm::vec3& center, const glm::vec3& size, float radius, int segments) {
    // One radius rounds both the cross-section's corners and the edges round its ends, so the
    // smallest side limits it: a size of 2 × 1 × 0.4 cuts a radius of 0.3 to 0.2.
    const float r = std::min(radius, 0.5f * std::min(size.x, std::min(size.y, size.z)));
    Extrusion(Outline::RoundedRect(glm::vec2(center.z, center.y), glm::vec2(size.z, size.y), r, segments),
              center.x - 0.5f * size.x, center.x + 0.5f * size.x, r, segments);
}

void MeshBuilder::Tube(const glm::vec3& a, const glm::vec3& b, float radius, int sides) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-5f) return;
    const glm::vec3 w = d / len;
    const glm::vec3 helper = std::abs(w.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, w)), v = glm::cross(w, u);
    const int s = std::max(sides, 3);
    std::vector<glm::vec3> capA, capB;
    // The ring closes with a repeated pair of vertices at i = s, which only the sides need; the
    // caps skip it. Six sides make 14 side vertices and 12 for the caps.
    for (int i = 0; i <= s; ++i) {
        const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(s);
        const glm::vec3 n = u * std::cos(t) + v * std::sin(t);
        const uint32_t va = Vertex(a + n * radius, n), vb = Vertex(b + n * radius, n);
        if (i > 0) Quad(va - 2, vb - 2, vb, va);  // the previous pair was added just before
        if (i < s) {
            capA.push_back(a + n * radius);
            capB.push_back(b + n * radius);
        }
    }
    Polygon(capA, -w);
    Polygon(capB, w);
}

}  // namespace rb
