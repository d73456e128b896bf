#include "game/scenes/truck_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/render/mesh_builder.h"

namespace rb::game {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
using glm::vec2;
using glm::vec3;

Color C(const vec3& c, float shade = 1.0f) { return Color(c * shade, 1.0f); }

// A body outline point where the sill meets the arch of an axle, and the arch's corners over it.
void Arch(std::vector<vec2>& out, float axleZ, const TruckLayout& l, int steps) {
    const float rise = l.sill - l.archY;
    const float dz = std::sqrt(std::max(l.archRadius * l.archRadius - rise * rise, 1e-4f));
    const float a0 = std::atan2(rise, dz);
    // Front to rear: from the arch's front foot over the top to its rear foot.
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (kPi - 2.0f * a0) * static_cast<float>(i) / static_cast<float>(steps);
        out.emplace_back(axleZ + l.archRadius * std::cos(a), l.archY + l.archRadius * std::sin(a));
    }
}

// A flat piece on a plane: the corners given as (along, across) offsets from `origin` along the two
// directions, lifted off the plane by `proud` along `normal`.
void Pane(MeshBuilder& m, const vec3& origin, const vec3& along, const vec3& across, const vec3& normal,
          const std::vector<vec2>& corners, float proud) {
    std::vector<vec3> pts;
    for (const vec2& c : corners) pts.push_back(origin + along * c.x + across * c.y + normal * proud);
    m.Polygon(pts, normal);
}

}  // namespace

TruckLayout LayoutOf(const TruckData& t) {
    TruckLayout l;
    const auto& g = t.geometry;
    const auto& s = t.look.shape;
    l.length = g.body.z;
    l.wheelRadius = t.wheelRadius();
    // The tyres stand a little proud of the body: an offroad stance, and from the chase camera the
    // wheels show beside the tailgate instead of hiding under the bed.
    l.width = std::min(g.body.x, g.track + 0.25f * t.rig.wheelsWidth - 0.2f);
    // At rest the springs carry the truck's weight: the wheels hang that much less than the full travel.
    const float travel = std::max(t.handling.suspensionDistance, 0.0f);
    const float squeeze = t.handling.mass * 9.81f / (static_cast<float>(t.wheelCount) * std::max(t.handling.suspensionSpring, 1.0f));
    l.wheelRestY = g.wheelHeight - std::max(0.0f, travel - std::min(squeeze, travel));
    l.archY = l.wheelRestY + 0.05f;
    l.archRadius = l.wheelRadius + 0.07f;
    l.axles = {g.frontAxle, g.rearAxle};
    if (t.wheelCount == 6) l.axles.push_back(g.secondRearAxle);
    // The body always covers its arches with a little to spare.
    l.front = std::max(0.5f * l.length, g.frontAxle + l.archRadius + 0.3f);
    l.rear = std::min(-0.5f * l.length, l.axles.back() - l.archRadius - 0.25f);
    l.length = l.front - l.rear;
    l.sill = l.archY + 0.12f;
    l.bedFloor = l.archY + l.archRadius + 0.04f;
    l.beltline = std::max(0.5f * g.body.y + 0.05f, l.bedFloor + 0.34f);
    l.roof = l.beltline + s.roof;
    l.windscreenBase = l.front - s.bonnet * l.length;
    l.cabBack = l.windscreenBase - s.cab * l.length;
    const float lean = std::tan(glm::radians(s.rake));
    // A roof of at least 30 cm, however far the windscreen leans.
    l.roofFront = std::max(l.windscreenBase - s.roof * lean, l.cabBack + 0.5f);
    l.roofBack = std::min(l.cabBack + s.roof * 0.1f, l.roofFront - 0.3f);
    l.cabWidth = l.width - 0.1f;
    return l;
}

std::shared_ptr<Mesh> TruckBodyMesh(const TruckData& t, const TruckLayout& l) {
    const auto& s = t.look.shape;
    const float hw = 0.5f * l.width;
    const float round = s.round;
    MeshBuilder m;

    // ---- paint
    // The lower body: grille, bonnet, the step down to the bed floor, the rear, and the sill with its
    // arches.
    std::vector<vec2> body;
    body.emplace_back(l.rear, l.sill + 0.05f);
    body.emplace_back(l.rear, l.bedFloor);
    body.emplace_back(l.cabBack, l.bedFloor);
    body.emplace_back(l.cabBack, l.beltline);
    body.emplace_back(l.windscreenBase, l.beltline);
    body.emplace_back(l.front - 0.14f, l.beltline - 0.05f);
    body.emplace_back(l.front, l.beltline - 0.14f);
    body.emplace_back(l.front, l.sill + 0.09f);
    body.emplace_back(l.front - 0.1f, l.sill);
    for (float z : l.axles) Arch(body, z, l, 8);
    body.emplace_back(l.rear + 0.1f, l.sill);
    m.color = C(t.look.body);
    m.Extrusion(body, -hw, hw, round, 2);

    // The bed: walls flush with the sides, a tailgate, a dark floor.
    const float wall = 0.06f, bedLength = l.cabBack - l.rear;
    const std::vector<vec2> wallOutline = Outline::RoundedRect(vec2(l.rear + 0.5f * bedLength, 0.5f * (l.bedFloor + l.beltline)),
                                                               vec2(bedLength, l.beltline - l.bedFloor + 0.02f), 0.025f, 1);
    // A few millimetres proud of the body below, so the two never fight over the same pixels.
    m.Extrusion(wallOutline, hw - wall, hw + 0.004f, std::min(round, 0.025f), 1);
    m.Extrusion(wallOutline, -hw - 0.004f, -hw + wall, std::min(round, 0.025f), 1);
    m.RoundedBox(vec3(0.0f, 0.5f * (l.bedFloor + l.beltline) - 0.005f, l.rear + 0.5f * wall - 0.006f),
                 vec3(l.width - 2.0f * wall + 0.02f, l.beltline - l.bedFloor, wall), 0.02f, 1);
    m.color = C(t.look.trim, 1.6f);
    m.RoundedBox(vec3(0.0f, l.bedFloor + 0.012f, l.rear + 0.5f * bedLength), vec3(l.width - 2.0f * wall, 0.025f, bedLength - wall),
                 0.0f, 1);

    // The cab, a shade narrower than the body, its windscreen leaning back.
    const std::vector<vec2> cab = {{l.cabBack, l.beltline - 0.02f}, {l.windscreenBase, l.beltline - 0.02f},
                                   {l.roofFront, l.roof}, {l.roofBack, l.roof}};
    m.color = C(t.look.cab);
    m.Extrusion(cab, -0.5f * l.cabWidth, 0.5f * l.cabWidth, round * 1.4f, 2);

    // Stripe along the sides.
    if (t.look.hasStripe) {
        m.color = C(t.look.stripe);
        const std::vector<vec2> band = {{l.rear + 0.12f, l.beltline - 0.17f}, {l.front - 0.3f, l.beltline - 0.17f},
                                        {l.front - 0.22f, l.beltline - 0.09f}, {l.rear + 0.12f, l.beltline - 0.09f}};
        m.Extrusion(band, hw - 0.01f, hw + 0.006f, 0.0f, 1);
        m.Extrusion(band, -hw - 0.006f, -hw + 0.01f, 0.0f, 1);
    }

    // Trim: bumpers, grille, flares over the wheels, mirrors.
    m.color = C(t.look.trim);
    m.RoundedBox(vec3(0.0f, l.sill + 0.06f, l.front + 0.06f), vec3(l.width + 0.04f, 0.2f, 0.2f), 0.06f, 2);
    // A step bumper between the rear wheels: the tyres show beside it from behind.
    m.RoundedBox(vec3(0.0f, l.sill + 0.04f, l.rear - 0.05f), vec3(l.width - 0.5f, 0.16f, 0.16f), 0.05f, 2);
    const float grilleTop = l.beltline - 0.17f, grilleBottom = l.sill + 0.2f;
    m.color = C(t.look.trim, 0.6f);
    m.RoundedBox(vec3(0.0f, 0.5f * (grilleTop + grilleBottom), l.front + 0.004f),
                 vec3(l.width - 0.95f, grilleTop - grilleBottom, 0.03f), 0.02f, 1);
    m.color = C(t.look.trim, 2.2f);
    for (int bar = 0; bar < 3; ++bar) {
        const float y = grilleBottom + (grilleTop - grilleBottom) * (0.25f + 0.25f * static_cast<float>(bar));
        m.RoundedBox(vec3(0.0f, y, l.front + 0.022f), vec3(l.width - 1.0f, 0.035f, 0.025f), 0.01f, 1);
    }
    m.color = C(t.look.trim);
    if (s.flares) {
        const float rise = l.sill - l.archY;
        const float a0 = std::atan2(rise, std::sqrt(std::max(l.archRadius * l.archRadius - rise * rise, 1e-4f))) - 0.12f;
        for (float z : l.axles) {
            std::vector<vec2> flare;
            constexpr int kSteps = 6;
            for (int i = 0; i <= kSteps; ++i) {
                const float a = a0 + (kPi - 2.0f * a0) * static_cast<float>(i) / kSteps;
                flare.emplace_back(z + (l.archRadius + 0.08f) * std::cos(a), l.archY + (l.archRadius + 0.08f) * std::sin(a));
            }
            for (int i = kSteps; i >= 0; --i) {
                const float a = a0 + (kPi - 2.0f * a0) * static_cast<float>(i) / kSteps;
                flare.emplace_back(z + l.archRadius * std::cos(a), l.archY + l.archRadius * std::sin(a));
            }
            m.Extrusion(flare, hw - 0.03f, hw + 0.05f, 0.02f, 1, 40.0f);
            m.Extrusion(flare, -hw - 0.05f, -hw + 0.03f, 0.02f, 1, 40.0f);
        }
    }
    for (float side : {-1.0f, 1.0f})
        m.RoundedBox(vec3(side * (0.5f * l.cabWidth + 0.09f), l.beltline + 0.16f, l.windscreenBase - 0.12f),
                     vec3(0.09f, 0.15f, 0.2f), 0.03f, 1);

    // ---- glass, a hair proud of the cab so it never shares pixels with the paint
    m.NextSubMesh();
    m.color = Color(1.0f);
    const float cabHalf = 0.5f * l.cabWidth;
    {
        const vec2 d = vec2(l.roofFront - l.windscreenBase, l.roof - l.beltline);
        const float len = glm::length(d);
        const vec2 u = d / len;
        const vec3 along(0.0f, u.y, u.x), across(1.0f, 0.0f, 0.0f);
        vec3 normal(0.0f, -u.x, u.y);  // forwards and up
        if (normal.z < 0.0f) normal = -normal;
        const float b = cabHalf - 0.1f, top = cabHalf - 0.15f;
        Pane(m, vec3(0.0f, l.beltline, l.windscreenBase), along, across, normal,
             {{0.06f, -b}, {0.06f, b}, {len - 0.07f, top}, {len - 0.07f, -top}}, 0.008f);
    }
    {
        const vec2 d = vec2(l.roofBack - l.cabBack, l.roof - l.beltline);
        const float len = glm::length(d);
        const vec2 u = d / len;
        const vec3 along(0.0f, u.y, u.x), across(1.0f, 0.0f, 0.0f);
        vec3 normal(0.0f, -u.x, u.y);  // backwards and a little up
        if (normal.z > 0.0f) normal = -normal;
        const float b = cabHalf - 0.22f;
        Pane(m, vec3(0.0f, l.beltline, l.cabBack), along, across, normal, {{0.12f, -b}, {0.12f, b}, {len - 0.09f, b}, {len - 0.09f, -b}},
             0.008f);
    }
    {
        const float lo = l.beltline + std::max(0.07f, round * 1.4f + 0.02f), hi = l.roof - std::max(0.07f, round * 1.4f + 0.02f);
        auto frontAt = [&](float y) {
            return l.windscreenBase + (l.roofFront - l.windscreenBase) * (y - l.beltline) / (l.roof - l.beltline) - 0.1f;
        };
        auto backAt = [&](float y) { return l.cabBack + (l.roofBack - l.cabBack) * (y - l.beltline) / (l.roof - l.beltline) + 0.09f; };
        // A long cab gets two windows a side with a pillar between them.
        const float z0 = backAt(lo), z1 = frontAt(lo);
        const bool crew = z1 - z0 > 1.5f;
        const float pillar = 0.5f * (z0 + z1) - 0.05f;
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * (cabHalf + 0.004f);
            const vec3 n(side, 0.0f, 0.0f);
            if (crew) {
                m.Polygon({{x, lo, backAt(lo)}, {x, lo, pillar - 0.05f}, {x, hi, pillar - 0.05f}, {x, hi, backAt(hi)}}, n);
                m.Polygon({{x, lo, pillar + 0.05f}, {x, lo, frontAt(lo)}, {x, hi, frontAt(hi)}, {x, hi, pillar + 0.05f}}, n);
            } else {
                m.Polygon({{x, lo, backAt(lo)}, {x, lo, frontAt(lo)}, {x, hi, frontAt(hi)}, {x, hi, backAt(hi)}}, n);
            }
        }
    }

    // ---- lamps (drawn unlit: they read as lit by day and by night)
    m.NextSubMesh();
    m.color = Color(1.0f, 0.96f, 0.82f, 1.0f);
    for (float side : {-1.0f, 1.0f})
        m.RoundedBox(vec3(side * (hw - 0.27f), l.beltline - 0.27f, l.front + 0.006f), vec3(0.3f, 0.12f, 0.03f), 0.03f, 1);
    m.color = Color(0.85f, 0.05f, 0.04f, 1.0f);
    for (float side : {-1.0f, 1.0f})
        m.RoundedBox(vec3(side * (hw - 0.035f), 0.5f * (l.bedFloor + l.beltline) + 0.04f, l.rear - 0.008f), vec3(0.07f, 0.22f, 0.03f),
                     0.015f, 1);
    return m.Build(t.name + " body");
}

std::vector<std::shared_ptr<Material>> TruckBodyMaterials() {
    auto paint = Material::Create("Standard");
    paint->name = "TruckPaint";
    paint->SetFloat("_Glossiness", 0.62f);
    paint->SetFloat("_Specular", 0.45f);
    auto glass = Material::Create("Standard");
    glass->name = "TruckGlass";
    glass->SetColor(Color(0.07f, 0.09f, 0.12f, 1.0f));
    glass->SetFloat("_Glossiness", 0.9f);
    glass->SetFloat("_Specular", 1.2f);
    auto lamps = Material::Create("Unlit/Color");
    lamps->name = "TruckLamps";
    return {paint, glass, lamps};
}

std::shared_ptr<Mesh> TyreMesh(int lugs) {
    static std::map<int, std::weak_ptr<Mesh>> made;
    if (auto m = made[lugs].lock()) return m;
    constexpr float R = 0.4f, w = 0.25f, depth = 0.024f, shoulder = 0.018f;
    const int A = 2 * std::max(lugs, 3);
    const float step = 2.0f * kPi / static_cast<float>(A);
    MeshBuilder m;
    m.color = Color(1.0f);
    auto radial = [](float a) { return vec3(std::cos(a), std::sin(a), 0.0f); };
    auto at = [&](float a, float rho, float z) { return vec3(std::cos(a) * rho, std::sin(a) * rho, z); };
    const float halfZ[2][2] = {{-0.5f * w + shoulder, 0.0f}, {0.0f, 0.5f * w - shoulder}};
    auto height = [&](int a, int h) { return ((a + h) % 2 == 0) ? R : R - depth; };
    for (int a = 0; a < A; ++a) {
        const float a0 = step * static_cast<float>(a), a1 = a0 + step, mid = a0 + 0.5f * step;
        for (int h = 0; h < 2; ++h) {
            const float rho = height(a, h);
            const float z0 = halfZ[h][0], z1 = halfZ[h][1];
            // The block's face and its step down to the next segment.
            m.Quad(m.Vertex(at(a0, rho, z0), radial(mid)), m.Vertex(at(a1, rho, z0), radial(mid)), m.Vertex(at(a1, rho, z1), radial(mid)),
                   m.Vertex(at(a0, rho, z1), radial(mid)));
            const float next = height(a + 1, h);
            const vec3 tangent = vec3(-std::sin(a1), std::cos(a1), 0.0f) * (rho > next ? 1.0f : -1.0f);
            m.Quad(m.Vertex(at(a1, R - depth, z0), tangent), m.Vertex(at(a1, R, z0), tangent), m.Vertex(at(a1, R, z1), tangent),
                   m.Vertex(at(a1, R - depth, z1), tangent));
            // A full block's outer end, where the tread meets the shoulder.
            if (rho == R) {
                const float z = h == 0 ? z0 : z1;
                const vec3 n(0.0f, 0.0f, h == 0 ? -1.0f : 1.0f);
                m.Quad(m.Vertex(at(a0, R - depth, z), n), m.Vertex(at(a1, R - depth, z), n), m.Vertex(at(a1, R, z), n),
                       m.Vertex(at(a0, R, z), n));
            }
        }
        // The step between the two halves of the staggered tread.
        const bool leftHigh = height(a, 0) > height(a, 1);
        const vec3 n(0.0f, 0.0f, leftHigh ? 1.0f : -1.0f);
        m.Quad(m.Vertex(at(a0, R - depth, 0.0f), n), m.Vertex(at(a1, R - depth, 0.0f), n), m.Vertex(at(a1, R, 0.0f), n),
               m.Vertex(at(a0, R, 0.0f), n));
    }
    // Shoulders and sidewalls, shaded smooth, darker towards the rim; the hole inside is the rim's.
    struct Row {
        float rho, z, shade;
        vec2 normal;  // (radial, axial)
    };
    const Row rows[] = {{R - depth, 0.5f * w - shoulder, 1.0f, {0.6f, 0.8f}}, {0.7f * R, 0.5f * w, 0.8f, {0.1f, 1.0f}}};
    for (float side : {-1.0f, 1.0f}) {
        std::vector<uint32_t> prev;
        for (const Row& row : rows) {
            m.color = Color(row.shade, row.shade, row.shade, 1.0f);
            std::vector<uint32_t> ring;
            for (int a = 0; a <= A; ++a) {
                const float ang = step * static_cast<float>(a);
                ring.push_back(m.Vertex(at(ang, row.rho, side * row.z), radial(ang) * row.normal.x + vec3(0, 0, side * row.normal.y)));
            }
            if (!prev.empty())
                for (int a = 0; a < A; ++a)
                    m.Quad(prev[static_cast<size_t>(a)], prev[static_cast<size_t>(a + 1)], ring[static_cast<size_t>(a + 1)],
                           ring[static_cast<size_t>(a)]);
            prev = ring;
        }
    }
    auto mesh = m.Build("Tyre");
    made[lugs] = mesh;
    return mesh;
}

std::shared_ptr<Mesh> RimMesh(int spokes) {
    static std::map<int, std::weak_ptr<Mesh>> made;
    if (auto m = made[spokes].lock()) return m;
    constexpr float R = 0.4f;
    constexpr int kSides = 16;
    const float rimOuter = 0.7f * R, lip = 0.6f * R;
    const float face = 0.115f, dish = 0.085f;
    MeshBuilder m;
    auto at = [](float a, float rho, float z) { return vec3(std::cos(a) * rho, std::sin(a) * rho, z); };
    const vec3 out(0.0f, 0.0f, 1.0f);
    // The lip, its inner wall down to the dish, the dish, all on the +Z face.
    m.color = Color(1.0f);
    std::vector<uint32_t> outerRing, lipRing, wallTop, wallBottom, dishRing;
    for (int i = 0; i <= kSides; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / kSides;
        const vec3 in(-std::cos(a), -std::sin(a), 0.0f);
        outerRing.push_back(m.Vertex(at(a, rimOuter, face - 0.01f), out));
        lipRing.push_back(m.Vertex(at(a, lip, face), out));
        wallTop.push_back(m.Vertex(at(a, lip, face), in));
        wallBottom.push_back(m.Vertex(at(a, lip, dish), in));
    }
    m.color = Color(0.62f, 0.62f, 0.62f, 1.0f);
    for (int i = 0; i <= kSides; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / kSides;
        dishRing.push_back(m.Vertex(at(a, lip, dish), out));
    }
    const uint32_t centre = m.Vertex(vec3(0.0f, 0.0f, dish), out);
    for (int i = 0; i < kSides; ++i) {
        const size_t a = static_cast<size_t>(i), b = a + 1;
        m.Quad(outerRing[a], outerRing[b], lipRing[b], lipRing[a]);
        m.Quad(wallTop[a], wallTop[b], wallBottom[b], wallBottom[a]);
        m.Triangle(centre, dishRing[a], dishRing[b]);
    }
    // Spokes from the hub out to the lip, raised off the dish.
    m.color = Color(1.0f);
    const int n = std::max(spokes, 3);
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        const vec3 r(std::cos(a), std::sin(a), 0.0f), t(-std::sin(a), std::cos(a), 0.0f);
        const float half = 0.018f + 0.06f / static_cast<float>(n), z = face - 0.006f;
        const vec3 p0 = r * 0.05f, p1 = r * (lip - 0.005f);
        m.Quad(m.Vertex(p0 - t * half + vec3(0, 0, z), out), m.Vertex(p1 - t * half + vec3(0, 0, z), out),
               m.Vertex(p1 + t * half + vec3(0, 0, z), out), m.Vertex(p0 + t * half + vec3(0, 0, z), out));
        for (float s : {-1.0f, 1.0f})
            m.Quad(m.Vertex(p0 + t * (s * half) + vec3(0, 0, dish), t * s), m.Vertex(p1 + t * (s * half) + vec3(0, 0, dish), t * s),
                   m.Vertex(p1 + t * (s * half) + vec3(0, 0, z), t * s), m.Vertex(p0 + t * (s * half) + vec3(0, 0, z), t * s));
    }
    // The hub cap, and a dark cover over the inner face so the wheel never shows daylight through.
    std::vector<vec3> cap, inner;
    for (int i = 0; i < 8; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
        cap.push_back(at(a, 0.065f, face + 0.004f));
    }
    m.Polygon(cap, out);
    m.color = Color(0.08f, 0.08f, 0.08f, 1.0f);
    for (int i = 0; i < kSides; ++i) {
        const float a = -2.0f * kPi * static_cast<float>(i) / kSides;
        inner.push_back(at(a, rimOuter + 0.01f, -0.1f));
    }
    m.Polygon(inner, -out);
    auto mesh = m.Build("Rim");
    made[spokes] = mesh;
    return mesh;
}

std::shared_ptr<Material> TyreMaterial() {
    static std::weak_ptr<Material> made;
    if (auto m = made.lock()) return m;
    auto m = Material::Create("Standard");
    m->name = "Tyre";
    m->SetColor(Color(0.075f, 0.075f, 0.08f, 1.0f));
    m->SetFloat("_Glossiness", 0.15f);
    m->SetFloat("_Specular", 0.05f);
    made = m;
    return m;
}

std::shared_ptr<Material> RimMaterial(const glm::vec3& color) {
    auto m = Material::Create("Standard");
    m->name = "Rim";
    m->SetColor(Color(color, 1.0f));
    m->SetFloat("_Glossiness", 0.7f);
    m->SetFloat("_Specular", 0.6f);
    return m;
}

}  // namespace rb::game
