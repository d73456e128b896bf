/*
 * Builds the ground and cloud pictures pixel by pixel from hashed noise and wraps them in
 * textures. An integer hash gives repeatable values at lattice points, blending turns these into
 * smooth noise, and summed octaves become the channels of the detail and cloud pictures. The
 * ground map instead measures how far each texel lies from roads, rivers and lakes, and adds
 * dryness noise fixed to world positions. The detail and cloud getters each share one texture
 * through a weak pointer, while every ground map is built afresh.
 */
#include "game/play/view/ground_textures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rb::game {

namespace {

// Xor-shifts and multiplications by odd constants can each be undone, so two different inputs
// never give the same 32-bit result. Zero maps to zero.
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
// The low 16 bits of the hash become a value from 0 to 1, both ends included. Negative coordinates
// are fine: the cast to unsigned wraps in a defined way, so the same cell and seed give the same
// value on every run.
float Lattice(int x, int y, uint32_t seed) {
    return static_cast<float>(Mix(static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ seed * 83492791u) & 0xFFFF) /
           65535.0f;
}

// Value noise that repeats every `period` cells (so the picture tiles), at a point in cells.
float TiledNoise(float x, float y, int period, uint32_t seed) {
    // floor rather than a plain cast, which would round -0.3 to 0 and leave a negative fraction;
    // here the cell is -1 and the fraction 0.7.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    // C++ keeps the sign in %, so the period is added before the second %: with period 4, cell -1
    // becomes 3 and cell 4 becomes 0.
    auto at = [&](int cx, int cy) { return Lattice(((cx % period) + period) % period, ((cy % period) + period) % period, seed); };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves of tiled noise over a picture `size` texels across, starting at `cells` cells a side.
float Fbm(float u, float v, int cells, int octaves, uint32_t seed, float gain = 0.5f) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // The cell count is also the noise's period, so each octave repeats exactly when u or v
        // grows by 1. From 8 cells, three octaves use 8, 16 and 32.
        const int n = cells << o;
        sum += amp * TiledNoise(u * static_cast<float>(n), v * static_cast<float>(n), n, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= gain;
    }
    // Dividing by the summed amplitudes keeps the result within 0 to 1 whatever the gain: three
    // octaves at 0.5 divide by 1.75. At least one octave is needed, or this is 0 / 0.
    return sum / norm;
}

// Clamps first, so callers may overshoot 0 to 1, and adding 0.5 rounds to nearest: 0.5 gives 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

float SegmentDistance(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 d = b - a;
    const float len2 = glm::dot(d, d);
    // t is the nearest point's place along the segment, held to its ends. When both ends coincide
    // the division is skipped and the distance to a is returned.
    const float t = len2 > 1e-9f ? std::clamp(glm::dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + d * t);
}

// Value noise over the world (not tiled) for the large patches of dry grass.
float WorldNoise(const glm::vec2& p, float cell, uint32_t seed) {
    const glm::vec2 q = p / cell;
    const int ix = static_cast<int>(std::floor(q.x)), iy = static_cast<int>(std::floor(q.y));
    float fx = q.x - static_cast<float>(ix), fy = q.y - static_cast<float>(iy);
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed), c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

}  // namespace

Bitmap MakeGroundDetail(int size) {
    Bitmap img(size, size);
    const float inv = 1.0f / static_cast<float>(size);
    constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * inv, v = (static_cast<float>(y) + 0.5f) * inv;
            // Grass: fine, stretched clumps.
            const float grass = 0.2f + 0.8f * Fbm(u, v * 0.5f + Fbm(u, v, 8, 2, 11u) * 0.08f, 32, 3, 1u, 0.55f);
            // Dirt: soft lumps with dark and pale pebbles.
            float dirt = Fbm(u, v, 16, 4, 2u);
            // A separate hash for each texel, not smooth noise, so pebbles are single texels:
            // about 7% turn paler and 6% darker. Byte clamps any overshoot.
            const float pebble = Lattice(x, y, 77u);
            if (pebble > 0.93f) dirt += 0.35f;
            else if (pebble < 0.06f) dirt -= 0.3f;
            // Rock: ridged noise, its creases as cracks.
            const float ridge = 1.0f - std::abs(2.0f * Fbm(u, v, 8, 4, 3u) - 1.0f);
            const float rock = 0.35f + 0.65f * std::pow(ridge, 1.6f) * (0.7f + 0.3f * Fbm(u, v, 32, 2, 4u));
            // Sand: wind ripples bent by noise.
            const float bend = Fbm(u, v, 4, 2, 5u);
            // 24 whole waves fit in v from 0 to 1, so the ripples meet at the top and bottom
            // edges. The value stays between 0.125 and 0.875, so nothing clips.
            const float sand = 0.5f + 0.25f * std::sin((v * 24.0f + bend * 3.0f) * kTau) + 0.25f * (Fbm(u, v, 32, 2, 6u) - 0.5f);
            img.SetPixel(x, y, {Byte(grass), Byte(dirt), Byte(rock), Byte(sand)});
        }
    return img;
}

std::shared_ptr<Texture> GroundDetailTexture() {
    // A weak pointer does not keep the texture alive: callers share one while somebody holds it,
    // and the first call after the last owner lets go builds it again.
    static std::weak_ptr<Texture> made;
    if (auto t = made.lock()) return t;
    auto t = Texture::FromBitmap(MakeGroundDetail());
    t->name = "ground detail";
    t->SetWrapMode(WrapMode::Repeat);
    made = t;
    return t;
}

Bitmap MakeClouds(int size) {
    Bitmap img(size, size);
    const float inv = 1.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * inv, v = (static_cast<float>(y) + 0.5f) * inv;
            // Billows: noise warped by noise, so the clouds curl instead of sitting on a grid.
            const float wu = Fbm(u, v, 4, 2, 41u) * 0.25f, wv = Fbm(u, v, 4, 2, 42u) * 0.25f;
            // The offsets repeat with the picture just as the noise does, so the warped result
            // still tiles.
            const float big = Fbm(u + wu, v + wv, 4, 5, 43u, 0.55f);
            const float fine = Fbm(u, v, 16, 3, 44u);
            // Stretches the contrast of the billows: 0.2 and below become 0, 0.5 becomes 0.48, and
            // 0.825 and above become 1.
            img.SetPixel(x, y, {Byte((big - 0.2f) * 1.6f), Byte(fine), 0, 255});
        }
    return img;
}

std::shared_ptr<Texture> CloudTexture() {
    static std::weak_ptr<Texture> made;
    if (auto t = made.lock()) return t;
    auto t = Texture::FromBitmap(MakeClouds());
    t->name = "clouds";
    t->SetWrapMode(WrapMode::Repeat);
    made = t;
    return t;
}

Bitmap MakeGroundMap(const GroundMapSource& s, int size) {
    const int n = std::max(size, 2);
    Bitmap img(n, n);
    const glm::vec2 texel = s.size / static_cast<float>(n);
    auto world = [&](int x, int y) { return s.origin + (glm::vec2(static_cast<float>(x), static_cast<float>(y)) + 0.5f) * texel; };
    // The map's rows run from its -z edge up; a picture's from its top.
    auto index = [&](int x, int y) { return (static_cast<size_t>(n - 1 - y) * static_cast<size_t>(n) + static_cast<size_t>(x)) * 4; };
    // These work buffers are addressed with cell, rows running up from the -z edge; only the final
    // write goes through index, which flips them. With n = 512, row 0 lands in picture row 511.
    std::vector<float> road(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0f), sand(road.size(), 0.0f);
    auto cell = [&](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x); };
    // Only the texels a stretch can reach are visited: a route is a few kilometres of a square one.
    auto paint = [&](const glm::vec2& a, const glm::vec2& b, float reach, auto&& value, std::vector<float>& into) {
        // The segment's box, grown by the reach, in texel units. Clamping to the map leaves the
        // loops empty for a stretch that lies well outside it.
        const glm::vec2 lo = (glm::min(a, b) - reach - s.origin) / texel, hi = (glm::max(a, b) + reach - s.origin) / texel;
        const int x0 = std::max(0, static_cast<int>(lo.x)), y0 = std::max(0, static_cast<int>(lo.y));
        const int x1 = std::min(n - 1, static_cast<int>(hi.x) + 1), y1 = std::min(n - 1, static_cast<int>(hi.y) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float& v = into[cell(x, y)];
                // Taking the maximum keeps joints and crossings from adding up, makes the order of
                // the stretches irrelevant, and holds texels in the box's corners beyond the reach
                // at 0, where the road's value is negative.
                v = std::max(v, value(SegmentDistance(world(x, y), a, b)));
            }
    };
    // With the default half-width of 4 m the reach is 12 m: 1 on the centre line, about 0.67 at
    // the road's edge, 0 at 12 m.
    const float roadReach = 3.0f * s.roadHalfWidth;
    for (size_t i = 0; i + 1 < s.route.size(); ++i)
        paint(s.route[i], s.route[i + 1], roadReach, [&](float d) { return 1.0f - d / roadReach; }, road);
    for (const auto& r : s.rivers) {
        // Sand is full to 3 m past the bank and gone at 9 m. A river 10 m wide has a reach of 14:
        // 1 at 8 m from its line, 0.5 at 11 m, 0 at 14 m.
        const float reach = 0.5f * r.width + 9.0f;
        for (size_t i = 0; i + 1 < r.points.size(); ++i)
            paint(r.points[i], r.points[i + 1], reach, [&](float d) { return std::clamp((reach - d) / 6.0f, 0.0f, 1.0f); }, sand);
    }
    for (const auto& l : s.lakes) {
        // A lake's shore: its box grown by a few metres, as a rounded rectangle.
        const float a = glm::radians(l.yaw), c = std::cos(a), sn = std::sin(a);
        const float reach = 0.5f * std::max(l.size.x, l.size.y) + 8.0f;
        const glm::vec2 lo = (l.centre - reach - s.origin) / texel, hi = (l.centre + reach - s.origin) / texel;
        for (int y = std::max(0, static_cast<int>(lo.y)); y <= std::min(n - 1, static_cast<int>(hi.y) + 1); ++y)
            for (int x = std::max(0, static_cast<int>(lo.x)); x <= std::min(n - 1, static_cast<int>(hi.x) + 1); ++x) {
                const glm::vec2 d = world(x, y) - l.centre;
                // Turns the offset into the lake's own axes; the absolute values fold its four
                // quarters into one, so a single corner test serves all sides.
                const glm::vec2 local(std::abs(d.x * c - d.y * sn), std::abs(d.x * sn + d.y * c));
                const float out = glm::length(glm::max(local - 0.5f * l.size, glm::vec2(0.0f)));
                float& v = sand[cell(x, y)];
                // out is 0 inside the box, so the lake's bed is sand too. Sand is full to 1 m
                // outside, 0.5 at 3.5 m and 0 from 6 m.
                v = std::max(v, std::clamp((6.0f - out) / 5.0f, 0.0f, 1.0f));
            }
    }
    // The dry patches are tens of metres across: worked out on every fourth texel and blended between.
    const int m = n / 4 + 2;
    std::vector<float> dryGrid(static_cast<size_t>(m) * static_cast<size_t>(m));
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x) {
            const glm::vec2 p = s.origin + glm::vec2(static_cast<float>(x), static_cast<float>(y)) * 4.0f * texel;
            dryGrid[static_cast<size_t>(y) * static_cast<size_t>(m) + static_cast<size_t>(x)] =
                0.65f * WorldNoise(p, 140.0f, s.seed + 1u) + 0.35f * WorldNoise(p, 45.0f, s.seed + 2u);
        }
    // Blends the four surrounding grid points: x = 10 gives 2.5, halfway between columns 2 and 3.
    auto dryAt = [&](int x, int y) {
        const float gx = static_cast<float>(x) * 0.25f, gy = static_cast<float>(y) * 0.25f;
        const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
        const float fx = gx - static_cast<float>(ix), fy = gy - static_cast<float>(iy);
        auto g = [&](int a, int b) { return dryGrid[static_cast<size_t>(b) * static_cast<size_t>(m) + static_cast<size_t>(a)]; };
        return glm::mix(glm::mix(g(ix, iy), g(ix + 1, iy), fx), glm::mix(g(ix, iy + 1), g(ix + 1, iy + 1), fx), fy);
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dry = dryAt(x, y);
            const size_t k = index(x, y);
            img.rgba[k] = Byte(road[cell(x, y)]);
            img.rgba[k + 1] = Byte(sand[cell(x, y)]);
            img.rgba[k + 2] = Byte(dry);
            img.rgba[k + 3] = 255;
        }
    return img;
}

// Not cached, since the picture depends on the source: each call repeats the whole computation, so
// keep the result. Clamping stops filtering at one edge of the terrain from picking up the
// opposite edge.
std::shared_ptr<Texture> GroundMapTexture(const GroundMapSource& source, int size) {
    auto t = Texture::FromBitmap(MakeGroundMap(source, size));
    t->name = "ground map";
    t->SetWrapMode(WrapMode::Clamp);
    // Its features are metres wide and fade with the fog far off: smaller copies would only cost memory.
    t->SetMipmaps(false);
    return t;
}

}  // namespace rb::game
