// The game's icon, from one picture.
//
//   icon_tool draw OUT.png              draws the source picture (512 x 512): a red pickup truck on
//                                       a hill under a sky, in a rounded badge
//   icon_tool sizes SRC.png DIR N...    writes DIR/NxN/apps/ridgeback.png for every size N, scaled
//                                       down from SRC
//
// The build runs "sizes" on the committed packaging/icons/ridgeback.png; "draw" is run by hand when
// the picture changes (see packaging/README.md) and its output committed. Both are deterministic.
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Vec {
    float x, y;
};
struct Colour {
    float r, g, b;
};

Colour Hex(unsigned v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}
Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Signed distances in picture units (negative inside). Anti-aliasing comes from the distance: a pixel
// half a unit outside an edge is half covered, which is cheaper than many samples and as smooth.
float Circle(Vec p, Vec c, float r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

float Ellipse(Vec p, Vec c, float rx, float ry) {
    // Scaled circle: exact on the axes, close enough near the edge for a soft shadow.
    const float k = std::min(rx, ry);
    return (std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry) - 1.0f) * k;
}

float RoundBox(Vec p, Vec lo, Vec hi, float r) {
    const float cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
    const float qx = std::abs(p.x - cx) - ((hi.x - lo.x) / 2 - r);
    const float qy = std::abs(p.y - cy) - ((hi.y - lo.y) / 2 - r);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A convex polygon, corners listed clockwise on the screen (y down): the largest distance to an
// edge's line, exact inside and along the edges, a little short only past the corners.
float Convex(Vec p, std::initializer_list<Vec> corners) {
    const std::vector<Vec> v(corners);
    float d = -1e9f;
    for (size_t i = 0; i < v.size(); ++i) {
        const Vec a = v[i], b = v[(i + 1) % v.size()];
        const float ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        // Outward normal of a clockwise (on screen) edge.
        d = std::max(d, ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
    }
    return d;
}

class Canvas {
public:
    explicit Canvas(int size) : size_(size), px_(static_cast<size_t>(size) * size) {}

    // Paints colour where the distance is below zero, with an alpha of `opacity`; `clip` (a distance
    // too) keeps the paint inside another shape.
    template <class Dist, class Paint>
    void Fill(Dist dist, Paint paint, float opacity = 1.0f) {
        const float unit = 512.0f / size_;  // picture units per pixel
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                const Vec p{(x + 0.5f) * unit, (y + 0.5f) * unit};
                const float cover = std::clamp(0.5f - dist(p) / unit, 0.0f, 1.0f) * opacity;
                if (cover <= 0) continue;
                Pixel& o = px_[static_cast<size_t>(y) * size_ + x];
                const Colour c = paint(p);
                // "Over" with straight colours: the badge's edge is the only place alpha stays below 1.
                const float a = cover + o.a * (1 - cover);
                if (a <= 0) continue;
                o.c.r = (c.r * cover + o.c.r * o.a * (1 - cover)) / a;
                o.c.g = (c.g * cover + o.c.g * o.a * (1 - cover)) / a;
                o.c.b = (c.b * cover + o.c.b * o.a * (1 - cover)) / a;
                o.a = a;
            }
    }
    template <class Dist>
    void Fill(Dist dist, Colour c, float opacity = 1.0f) {
        Fill(dist, [c](Vec) { return c; }, opacity);
    }

    bool Write(const std::string& path) const {
        std::vector<unsigned char> out(px_.size() * 4);
        auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        for (size_t i = 0; i < px_.size(); ++i) {
            out[i * 4 + 0] = byte(px_[i].c.r);
            out[i * 4 + 1] = byte(px_[i].c.g);
            out[i * 4 + 2] = byte(px_[i].c.b);
            out[i * 4 + 3] = byte(px_[i].a);
        }
        return stbi_write_png(path.c_str(), size_, size_, 4, out.data(), size_ * 4) != 0;
    }

private:
    struct Pixel {
        Colour c{0, 0, 0};
        float a = 0;
    };
    int size_;
    std::vector<Pixel> px_;
};

int Draw(const std::string& out) {
    Canvas cv(512);
    auto badge = [](Vec p) { return RoundBox(p, {24, 24}, {488, 488}, 92); };
    auto inBadge = [&](auto shape) { return [=](Vec p) { return std::max(shape(p), badge(p)); }; };

    // Sky, sun and far hills.
    cv.Fill(badge, [](Vec p) { return Mix(Hex(0x2F7FD6), Hex(0xB4E0F4), std::clamp((p.y - 24) / 320, 0.0f, 1.0f)); });
    cv.Fill(inBadge([](Vec p) { return Circle(p, {372, 132}, 70); }), Hex(0xFFF1B8), 0.35f);
    cv.Fill(inBadge([](Vec p) { return Circle(p, {372, 132}, 44); }), Hex(0xFFD24D));
    cv.Fill(inBadge([](Vec p) { return Circle(p, {120, 520}, 290); }), Hex(0x86AFC9));
    cv.Fill(inBadge([](Vec p) { return Circle(p, {420, 560}, 300); }), Hex(0x9CC0D4));
    // The hill the truck stands on, and its dirt track.
    cv.Fill(inBadge([](Vec p) { return Circle(p, {256, 1180}, 850); }),
            [](Vec p) { return Mix(Hex(0x7DB041), Hex(0x4F7F2A), std::clamp((p.y - 330) / 160, 0.0f, 1.0f)); });
    cv.Fill(inBadge([](Vec p) { return std::max(Circle(p, {256, 1300}, 900), -Circle(p, {256, 1380}, 930)); }),
            Hex(0xA9773F));
    // Shadow under the truck.
    cv.Fill([](Vec p) { return Ellipse(p, {258, 414}, 220, 16); }, Hex(0x2A2A1E), 0.35f);

    // The truck faces right: the bed behind, the cab, the bonnet, with one dark outline around all.
    const Colour ink = Hex(0x24160F), red = Hex(0xD8432E), redDark = Hex(0xA82F1F);
    auto cab = [](Vec p) { return Convex(p, {{236, 266}, {258, 176}, {348, 176}, {398, 266}}); };
    auto lower = [](Vec p) { return RoundBox(p, {62, 258}, {454, 352}, 20); };
    auto body = [=](Vec p) { return std::min(cab(p), lower(p)); };
    cv.Fill([=](Vec p) { return body(p) - 7; }, ink);
    cv.Fill(body, [=](Vec p) { return p.y > 312 ? redDark : red; });
    // Light bar on the roof with its lamps.
    cv.Fill([](Vec p) { return RoundBox(p, {262, 150}, {346, 170}, 6); }, ink);
    for (float x : {283.0f, 304.0f, 325.0f}) cv.Fill([x](Vec p) { return Circle(p, {x, 160}, 6.5f); }, Hex(0xFFE27A));
    // Windows with the pillar between them, a bed rail and the door line.
    const Colour glass = Hex(0xCFEFFF);
    cv.Fill([](Vec p) { return Convex(p, {{258, 252}, {272, 192}, {300, 192}, {300, 252}}); }, glass);
    cv.Fill([](Vec p) { return Convex(p, {{312, 252}, {312, 192}, {338, 192}, {374, 252}}); }, glass);
    cv.Fill([](Vec p) { return Convex(p, {{270, 238}, {276, 210}, {284, 210}, {278, 238}}); }, Hex(0xFFFFFF), 0.7f);
    cv.Fill([](Vec p) { return RoundBox(p, {70, 264}, {232, 274}, 4); }, Hex(0xE8705C));
    cv.Fill([](Vec p) { return RoundBox(p, {232, 266}, {238, 340}, 2); }, ink, 0.8f);
    cv.Fill([](Vec p) { return RoundBox(p, {306, 272}, {328, 280}, 3); }, ink, 0.8f);
    // Lamps and bumpers.
    cv.Fill([](Vec p) { return RoundBox(p, {432, 272}, {452, 292}, 5); }, Hex(0xFFF4BF));
    cv.Fill([](Vec p) { return RoundBox(p, {64, 272}, {78, 298}, 4); }, Hex(0xFF5A2E));
    cv.Fill([](Vec p) { return RoundBox(p, {436, 326}, {470, 352}, 7); }, Hex(0x3B3B3B));
    cv.Fill([](Vec p) { return RoundBox(p, {46, 326}, {80, 352}, 7); }, Hex(0x3B3B3B));

    // Big offroad wheels in dark arches: tyre, tread blocks, rim, hub and nuts.
    for (Vec c : {Vec{148, 352}, Vec{366, 352}}) {
        cv.Fill([c](Vec p) { return std::max(Circle(p, c, 74), p.y - 356); }, ink);
        cv.Fill([c](Vec p) { return Circle(p, c, 62); }, Hex(0x1C1C1C));
        for (int i = 0; i < 14; ++i) {
            const float a = i * 6.2831853f / 14;
            const Vec t{c.x + std::cos(a) * 57, c.y + std::sin(a) * 57};
            cv.Fill([t](Vec p) { return Circle(p, t, 6); }, Hex(0x3A3A3A));
        }
        cv.Fill([c](Vec p) { return Circle(p, c, 33); }, Hex(0xC9CED4));
        cv.Fill([c](Vec p) { return Circle(p, c, 25); }, Hex(0x8E969E));
        cv.Fill([c](Vec p) { return Circle(p, c, 10); }, Hex(0x50565C));
        for (int i = 0; i < 5; ++i) {
            const float a = i * 6.2831853f / 5 - 1.5707963f;
            const Vec n{c.x + std::cos(a) * 17, c.y + std::sin(a) * 17};
            cv.Fill([n](Vec p) { return Circle(p, n, 3.5f); }, Hex(0xDDE1E5));
        }
    }
    if (!cv.Write(out)) {
        std::fprintf(stderr, "icon_tool: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int Sizes(const std::string& src, const std::filesystem::path& dir, const std::vector<int>& sizes) {
    int w = 0, h = 0, n = 0;
    unsigned char* in = stbi_load(src.c_str(), &w, &h, &n, 4);
    if (!in) {
        std::fprintf(stderr, "icon_tool: cannot read %s: %s\n", src.c_str(), stbi_failure_reason());
        return 1;
    }
    int rc = 0;
    for (int s : sizes) {
        std::vector<unsigned char> out(static_cast<size_t>(s) * s * 4);
        // Scaled in linear light with the alpha channel weighting the colours, so the badge's edge
        // neither darkens nor bleeds the transparent black around it.
        stbir_resize_uint8_srgb(in, w, h, 0, out.data(), s, s, 0, 4, 3, 0);
        const std::filesystem::path folder = dir / (std::to_string(s) + "x" + std::to_string(s)) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string file = (folder / "ridgeback.png").string();
        if (ec || !stbi_write_png(file.c_str(), s, s, 4, out.data(), s * 4)) {
            std::fprintf(stderr, "icon_tool: cannot write %s\n", file.c_str());
            rc = 1;
        }
    }
    stbi_image_free(in);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "draw" && argc == 3) return Draw(argv[2]);
    if (cmd == "sizes" && argc >= 5) {
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i) {
            const int s = std::atoi(argv[i]);
            if (s < 8 || s > 1024) {
                std::fprintf(stderr, "icon_tool: size %s is not from 8 to 1024\n", argv[i]);
                return 2;
            }
            sizes.push_back(s);
        }
        return Sizes(argv[2], argv[3], sizes);
    }
    std::fprintf(stderr, "usage: icon_tool draw OUT.png | icon_tool sizes SRC.png DIR SIZE...\n");
    return 2;
}
