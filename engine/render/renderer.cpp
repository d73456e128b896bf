/*
 * Collects the scene's active components into lists and turns them, once per camera, into a culled
 * and sorted set of draw items for a replaceable backend. Components enter the lists through
 * Track, and ForEach drops stale entries whenever a list is walked. Render drives the frame: it
 * simulates particles, opens the backend's frame, builds and draws one pass per camera, then draws
 * the overlay and closes the frame. A pass holds raw pointers to meshes, materials and instance
 * sets, so it is drawn right after it is built. The pool of temporary textures lives across frames
 * and is trimmed in OnFrameEnd.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/primitives.h"

namespace rb {

namespace {

// Planes of a view frustum, normals pointing inwards (Gribb and Hartmann).
struct Frustum {
    glm::vec4 planes[6];
    // Takes projection * view and yields planes in world space; passing a projection alone would
    // give them in view space. glm indexes matrices as m[column][row], so r0 to r3 gather the rows
    // by hand. A point is inside when -w <= x <= w, which gives r3 + r0 and r3 - r0, and likewise
    // for y and z. The z pair assumes a clip depth of -1..1.
    explicit Frustum(const glm::mat4& m) {
        const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
        const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
        const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
        const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
        // Dividing by the normal's length makes the plane equation a true distance, which Sees
        // needs to compare it with a radius.
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    // Conservative test: a sphere is rejected only when it lies wholly behind one plane. One near
    // a corner of the frustum can pass although it is outside, which costs a draw but loses
    // nothing visible.
    bool Sees(const glm::vec3& c, float radius) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
        return true;
    }
};

// Distance from a point to a box (0 inside).
float DistanceToBox(const Bounds& b, const glm::vec3& p) {
    // Per axis, how far the point sticks out past the half extent, with negative values cut to 0.
    // With extents 2 and offsets (5, 1, 0) this gives (3, 0, 0), so the distance is 3.
    const glm::vec3 d = glm::max(glm::abs(p - b.center) - b.extents, glm::vec3(0.0f));
    return glm::length(d);
}

// The inverse transpose keeps normals perpendicular to their surface under uneven scale, where the
// model matrix itself would tilt them. The result is not unit length when the model scales.
glm::mat3 NormalMatrix(const glm::mat4& m) { return glm::transpose(glm::inverse(glm::mat3(m))); }

// For each tile of a terrain, the coarsest level of detail whose height error, seen from the camera
// at the tile's nearest point, stays within `budget` pixels; `pixelsPerRadian` is the view's
// height in pixels over its field of view.
std::vector<int> TerrainDetail(const Terrain& t, const glm::mat4& model, const glm::vec3& camPos, float pixelsPerRadian,
                               float budget) {
    // Level 0 is the finest and the fallback. A budget or pixelsPerRadian that is zero, negative
    // or NaN leaves every tile there; BuildPass passes 0 for orthographic cameras.
    std::vector<int> detail(t.tileCount(), 0);
    if (!(budget > 0.0f) || !(pixelsPerRadian > 0.0f)) return detail;
    // Height errors are measured along the terrain's own y axis, so only the length of that column
    // scales them to world units.
    const float scale = glm::length(glm::vec3(model[1]));
    for (size_t i = 0; i < detail.size(); ++i) {
        // The projected error is error * scale * pixelsPerRadian / dist. Both sides are multiplied
        // by dist so that a camera inside the box (dist 0) needs no division; a coarser level then
        // passes only with no error at all. Error 0.5 at 1000 pixels per radian with a budget of 2
        // is accepted from 500 / 2 = 250 units on.
        const float dist = DistanceToBox(t.tileBounds()[i].Transformed(model), camPos);
        for (int d = Terrain::kDetailLevels - 1; d > 0; --d)
            if (t.TileError(i, d) * scale * pixelsPerRadian <= budget * dist) {
                detail[i] = d;
                break;
            }
    }
    return detail;
}

// Skirts are needed only where a tile meets a neighbour drawn at another level.
bool NeedsSkirts(const Terrain& t, const std::vector<int>& detail, size_t tile) {
    // A negative neighbour index means there is no tile on that side, so the terrain's outer
    // border alone never calls for skirts.
    for (int n : t.TileNeighbours(tile))
        if (n >= 0 && detail[static_cast<size_t>(n)] != detail[tile]) return true;
    return false;
}

// The sub-mesh each tile is drawn with this frame: its level of detail, with skirts or without.
std::vector<int> TerrainTileMeshes(const Terrain& t, const std::vector<int>& detail) {
    // The levels of all tiles must be settled before this runs, because the choice of skirts
    // compares each tile with its neighbours.
    std::vector<int> subs(detail.size());
    for (size_t i = 0; i < detail.size(); ++i)
        subs[i] = static_cast<int>(t.TileSubMesh(i, detail[i], NeedsSkirts(t, detail, i)));
    return subs;
}

}  // namespace

template <class T>
void Renderer::List<T>::Add(T* c) {
    // The listed flag keeps a component from being entered twice. ForEach clears it when it drops
    // an inactive entry, so a component switched off and on again between two walks keeps its
    // single old entry.
    if (c->track.listed) return;
    c->track.listed = true;
    items.emplace_back(c);
}

template <class T>
template <class F>
void Renderer::List<T>::ForEach(F&& f) {
    // Drop entries of removed or deactivated components, then visit the rest.
    size_t w = 0;
    // Compacts in place: w never passes i, so no unread entry is overwritten, and the survivors
    // keep their registration order. Code that takes the first match, such as activeTerrain,
    // depends on that order.
    for (size_t i = 0; i < items.size(); ++i) {
        T* c = items[i].get();
        if (!c) continue;
        if (!c->track.active) {
            c->track.listed = false;
            continue;
        }
        items[w++] = items[i];
    }
    items.resize(w);
    // Walks by index and reads the size anew each turn, so f may register more components even if
    // the array moves; those are visited in the same walk. The activity check is repeated because
    // f may have switched off a later entry.
    for (size_t i = 0; i < items.size(); ++i)
        if (T* c = items[i].get(); c && c->track.active) f(*c);
}

// Starting on the null backend means backend_ is set from the first moment, so the other methods
// call it without a check.
Renderer::Renderer() : backend_(CreateNullBackend()), levels_(DefaultQualityLevels()) {}
Renderer::~Renderer() {
    // Pooled textures own device resources, so they are released while the backend still exists.
    pool_.clear();
    backend_.reset();
}

Renderer& Renderer::Current() { return Engine::Current().System<Renderer>(); }
Renderer& Renderer::Of(const Component& c) { return c.gameObject().scene().engine().System<Renderer>(); }
// False both when the engine has no renderer and when its backend draws no pictures, so the
// pointer check must come first.
bool Renderer::Pictured(const Component& c) {
    const Renderer* r = c.gameObject().scene().engine().FindSystem<Renderer>();
    return r && r->drawsPictures();
}

void Renderer::SetBackend(std::unique_ptr<RenderBackend> backend) {
    pool_.clear();  // pooled textures belong to the old device
    // A null argument selects the null backend, which keeps backend_ non-null.
    backend_ = backend ? std::move(backend) : CreateNullBackend();
}

// Out-of-range levels are clamped, not refused. The upper bound is valid only while levels_ is not
// empty, which SetQualityLevels ensures.
void Renderer::SetQualityLevel(int level) { quality_ = std::clamp(level, 0, static_cast<int>(levels_.size()) - 1); }

void Renderer::SetDynamicResolution(bool on, double budgetSeconds) {
    dynamic_.on = on;
    // The budget is held to at least one millisecond. Every call, also one that changes only the
    // budget, restarts at full scale, and a smoothed time of 0 marks that nothing has been
    // measured yet.
    dynamic_.budget = std::max(budgetSeconds, 1e-3);
    dynamic_.scale = 1.0f;
    dynamic_.smoothed = 0.0;
}

void Renderer::SetQualityLevels(std::vector<QualityLevel> levels) {
    if (levels.empty()) return;
    levels_ = std::move(levels);
    // The current index may lie past the end of the new list, so it is clamped again: index 4 with
    // three levels becomes 2.
    SetQualityLevel(quality_);
}

// ---- output

bool Renderer::ReadFrame(Bitmap& out, std::string* error) { return backend_->ReadFrame(out, error); }

bool Renderer::Screenshot(const std::string& path, std::string* error) {
    Bitmap img;
    if (!backend_->ReadFrame(img, error)) return false;
    return img.SavePng(path, error);
}

// ---- render textures

std::shared_ptr<RenderTexture> Renderer::GetTemporary(int width, int height, int depthBits, TextureFormat format) {
    // Depth is rounded up to 16 or 24 bits, with 24 as the ceiling, before the pool is searched.
    // Requests for 20 and 32 bits therefore share the same 24-bit textures.
    const int depth = depthBits <= 0 ? 0 : depthBits <= 16 ? 16 : 24;
    for (auto& e : pool_)
        if (!e.inUse && e.texture->width() == std::max(width, 1) && e.texture->height() == std::max(height, 1) &&
            e.texture->depthBits() == depth && e.texture->format() == format) {
            // Only the bookkeeping is reset here. The texture is not cleared, so the caller must
            // expect what its last user left in it.
            e.inUse = true;
            e.idleFrames = 0;
            return e.texture;
        }
    auto t = RenderTexture::Create(width, height, depth, format);
    t->name = "temporary";
    // The pool keeps its own reference, so a texture dropped by its caller without
    // ReleaseTemporary stays marked in use and is neither reused nor trimmed.
    pool_.push_back({t, true, 0});
    return t;
}

void Renderer::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    // Only marks the entry as free; the texture stays alive for reuse until OnFrameEnd trims it. A
    // null or unknown texture matches nothing and is ignored.
    for (auto& e : pool_)
        if (e.texture == texture) e.inUse = false;
}

bool Renderer::Blit(const Texture* source, RenderTexture& destination, const Material* material,
                    const std::optional<IntRect>& scissor, std::string* error) {
    // Compared by address, and before the backend is called, so a refused blit leaves the
    // destination untouched. A material is optional here, unlike in BlitInPlace.
    if (source == &destination) {
        if (error) *error = "a blit cannot read and write the same texture";
        return false;
    }
    return backend_->Blit(source, destination, material, scissor, error);
}

bool Renderer::BlitInPlace(RenderTexture& texture, const Material& material, const IntRect& rect, std::string* error) {
    // The shader is what reads and rewrites the texels in place, so there is no plain-copy
    // fallback as Blit has without a material.
    if (!material.shader()) {
        if (error) *error = "a material without a shader";
        return false;
    }
    return backend_->BlitInPlace(texture, material, rect, error);
}

bool Renderer::CopyTexels(const RenderTexture& source, const IntRect& rect, RenderTexture& destination, glm::ivec2 to,
                          std::string* error) {
    if (&source == &destination) {
        if (error) *error = "a copy cannot read and write the same texture";
        return false;
    }
    // Texels are copied without conversion, so differing formats are refused; Blit is the way to
    // go between formats.
    if (source.format() != destination.format()) {
        if (error) *error = "a texel copy needs two textures of the same format";
        return false;
    }
    return backend_->CopyTexels(source, rect, destination, to, error);
}

bool Renderer::Clear(RenderTexture& texture, const Color& color, std::string* error) {
    return backend_->ClearTexture(texture, color, error);
}

bool Renderer::ReadPixels(const RenderTexture& texture, std::vector<float>& rgba, std::string* error) {
    return backend_->ReadTexture(texture, rgba, error);
}

bool Renderer::CompileShader(const Shader& shader, std::string* log) { return backend_->CompileShader(shader, log); }

// ---- overlay

int Renderer::AddOverlayLayer(int order, OverlayLayer layer) {
    const int id = nextLayerId_++;
    layers_.push_back({id, order, std::move(layer)});
    // The sort is stable, so layers of equal order are drawn in the order they were added, later
    // ones on top.
    std::stable_sort(layers_.begin(), layers_.end(), [](const LayerEntry& a, const LayerEntry& b) { return a.order < b.order; });
    return id;
}

void Renderer::RemoveOverlayLayer(int id) {
    // An unknown id removes nothing. Ids come from a rising counter, so a stale id does not hit a
    // newer layer.
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(), [id](const LayerEntry& l) { return l.id == id; }),
                  layers_.end());
}

void Renderer::DrawTexture(const OverlayRect& rect, std::shared_ptr<Texture> texture, bool blend, const Color& color) {
    // The quad is held until the next Render, which draws it once and empties the queue. The
    // shared pointer keeps the texture alive until then.
    immediate_.push_back({rect, std::move(texture), blend, color});
}

// ---- registration

void Renderer::Track(MeshRenderer* c) { renderers_.Add(c); }
void Renderer::Track(Camera* c) { cameras_.Add(c); }
void Renderer::Track(Light* c) { lights_.Add(c); }
void Renderer::Track(ParticleSystem* c) { particles_.Add(c); }
void Renderer::Track(Billboard* c) { billboards_.Add(c); }
void Renderer::Track(Terrain* c) { terrains_.Add(c); }
void Renderer::Track(MeshInstances* c) { instanceSets_.Add(c); }

std::vector<Camera*> Renderer::cameras() {
    // Includes cameras whose enabled flag is off, since ForEach checks only the tracking state;
    // Render filters those out itself.
    std::vector<Camera*> out;
    cameras_.ForEach([&](Camera& c) { out.push_back(&c); });
    return out;
}

Camera* Renderer::mainCamera() {
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    // A tagged camera wins even when it fills a texture, while the fallback is the first enabled
    // one without a target texture. The result is null when neither exists.
    cameras_.ForEach([&](Camera& c) {
        if (!c.enabled) return;
        if (!tagged && c.CompareTag("MainCamera")) tagged = &c;
        if (!first && !c.targetTexture) first = &c;
    });
    return tagged ? tagged : first;
}

Terrain* Renderer::activeTerrain() {
    Terrain* t = nullptr;
    terrains_.ForEach([&](Terrain& c) {
        if (!t && c.enabled) t = &c;
    });
    return t;
}

// ---- frame

Environment Renderer::GatherEnvironment() {
    Environment env;
    Engine& engine = Engine::Current();
    RenderSettings& rs = RenderSettings::Of(engine.activeScene());
    env.ambient = rs.ambientLight;
    env.fog = rs.fog;
    env.fogColor = rs.fogColor;
    env.fogStart = rs.fogStartDistance;
    env.fogEnd = rs.fogEndDistance;
    env.skybox = rs.skybox.get();
    env.time = engine.time().time;
    Light* sun = rs.sun.get();
    // The scene's chosen sun counts only while it is active, enabled and still directional;
    // otherwise the search below replaces it.
    if (sun && !(sun->track.active && sun->enabled && sun->type == LightType::Directional)) sun = nullptr;
    if (!sun) {
        // Starting below zero lets a directional light of intensity 0 be picked. The strict
        // comparison leaves ties with the light registered first.
        float best = -1.0f;
        lights_.ForEach([&](Light& l) {
            if (l.enabled && l.type == LightType::Directional && l.intensity > best) {
                best = l.intensity;
                sun = &l;
            }
        });
    }
    if (sun) {
        // The light shines along its forward axis, so the negation stores the direction towards
        // the sun, as the shadow code in BuildPass expects.
        env.sunDirection = -glm::normalize(sun->transform().forward());
        env.sunColor = glm::vec3(sun->color) * sun->intensity;
        env.sunShadows = sun->shadows;
    }
    return env;
}

std::vector<LightItem> Renderer::GatherLights(const glm::vec3& cameraPos) {
    std::vector<std::pair<float, LightItem>> all;
    lights_.ForEach([&](Light& l) {
        // Directional lights are left out because GatherEnvironment handles the sun; further
        // directional lights do not reach the pass.
        if (!l.enabled || l.type == LightType::Directional || l.intensity <= 0.0f) return;
        LightItem it;
        it.type = l.type;
        it.position = l.transform().position();
        it.direction = glm::normalize(l.transform().forward());
        it.color = glm::vec3(l.color) * l.intensity;
        it.range = std::max(l.range, 1e-3f);
        if (l.type == LightType::Spot) {
            const float outer = std::clamp(l.spotAngle, 1.0f, 179.0f);
            // spotAngle is the full cone angle, so half of it is used: 60 degrees gives cos 30 =
            // 0.866.
            it.cosOuter = std::cos(glm::radians(outer * 0.5f));
            it.cosInner = std::cos(glm::radians(std::clamp(l.innerSpotAngle, 0.0f, outer) * 0.5f));
            // A smaller angle has the larger cosine, so cosInner must exceed cosOuter. Equal
            // angles of 60 degrees would make both 0.866; the inner one becomes 0.867, which keeps
            // the difference above zero for a falloff that divides by it.
            if (it.cosInner <= it.cosOuter) it.cosInner = it.cosOuter + 1e-3f;
        } else {
            // No cosine goes below -1, so every direction passes a test against -2.
            it.cosOuter = -2.0f;  // no cone
        }
        // Ranked by distance to the edge of the light's range, negative when the camera is within
        // it. A light 50 away with range 45 scores 5 and comes before one 20 away with range 5,
        // which scores 15.
        all.emplace_back(glm::length(it.position - cameraPos) - it.range, it);
    });
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LightItem> out;
    // A negative maxLights counts as 0, since converting it to size_t directly would give a huge
    // limit.
    const size_t n = std::min(all.size(), static_cast<size_t>(std::max(quality().maxLights, 0)));
    for (size_t i = 0; i < n; ++i) out.push_back(all[i].second);
    return out;
}

void Renderer::UpdateParticles(float dt) {
    particles_.ForEach([&](ParticleSystem& p) {
        if (p.enabled) p.Simulate(dt);
    });
}

namespace {
// The submeshes to draw: all of them, or `only` alone (a terrain tile) when it is one of them.
std::pair<size_t, size_t> SubMeshRange(const Mesh& mesh, int only) {
    // A mesh without a submesh table still counts as one submesh. An index past the end yields an
    // empty range: 5 of 3 gives {3, 3}, so nothing is drawn.
    const size_t subs = std::max<size_t>(mesh.subMeshes().size(), 1);
    if (only < 0) return {0, subs};
    const size_t s = static_cast<size_t>(only);
    return {std::min(s, subs), std::min(s + 1, subs)};
}
}  // namespace

void Renderer::BuildPass(Camera& cam, CameraPass& pass, const Environment& env, const std::vector<LightItem>& lights) {
    const QualityLevel& q = quality();
    const Transform& ct = cam.transform();
    const glm::vec3 camPos = ct.position();
    const glm::vec3 camFwd = ct.forward();
    pass.target = cam.targetTexture.get();
    pass.viewport = cam.rect;
    pass.view = cam.worldToCameraMatrix();
    pass.projection = cam.projectionMatrix();
    // Reducing the view to its rotation removes the camera's position, so the inverse turns screen
    // points into pure directions and the sky stays infinitely far away.
    pass.skyInverse = glm::inverse(pass.projection * glm::mat4(glm::mat3(pass.view)));
    pass.position = camPos;
    pass.clear = cam.clearFlags;
    pass.background = cam.backgroundColor;
    pass.environment = env;
    pass.lights = lights;
    const Frustum frustum(pass.projection * pass.view);
    const float drawDistance = q.drawDistance;

    // onlySub >= 0: that submesh alone (a terrain tile), with wb its own bounds.
    auto addItems = [&](const Mesh& mesh, const std::vector<std::shared_ptr<Material>>& mats, const glm::mat4& model,
                        bool castShadows, const Bounds& wb, int layer, int onlySub = -1) {
        // The mask has 32 bits, so the layer wraps at 32 to keep the shift valid. Objects masked
        // out here are not counted as culled.
        if (!(cam.cullingMask & (1u << (layer & 31)))) return;
        const float radius = glm::length(wb.extents);
        // Both tests use world bounds: the box for distance and its enclosing sphere for the
        // frustum. They run before the normal matrix is computed, so rejected objects skip that
        // inverse.
        if (DistanceToBox(wb, camPos) > drawDistance || !frustum.Sees(wb.center, radius)) {
            ++stats_.culled;
            return;
        }
        const glm::mat3 nm = NormalMatrix(model);
        const float dist = glm::length(wb.center - camPos);
        const auto [first, end] = SubMeshRange(mesh, onlySub);
        for (size_t s = first; s < end && !mats.empty(); ++s) {
            // With fewer materials than submeshes, the last material serves the rest: with two
            // materials, submeshes 1, 2 and 3 all use the second. A null slot skips only its own
            // submesh.
            const Material* m = mats[std::min(s, mats.size() - 1)].get();
            if (!m) continue;
            DrawItem it{&mesh, static_cast<uint32_t>(s), m, model, nm, dist, castShadows};
            (m->renderQueue() >= RenderQueue::Transparent ? pass.transparent : pass.opaque).push_back(it);
        }
    };

    renderers_.ForEach([&](MeshRenderer& r) {
        if (!r.enabled || !r.mesh() || r.mesh()->indices().empty()) return;
        const glm::mat4 model = r.transform().localToWorldMatrix();
        addItems(*r.mesh(), r.sharedMaterials(), model, r.castShadows, r.mesh()->bounds().Transformed(model),
                 r.gameObject().layer());
    });
    // Pixels per radian of the view, for the terrain's levels of detail.
    glm::vec2 targetPixels = cam.targetTexture ? glm::vec2(cam.targetTexture->width(), cam.targetTexture->height())
                                               : glm::vec2(backend_->screenSize()) * std::clamp(q.resolutionScale, 0.25f, 1.0f);
    // Pixels per unit of size at distance 1 for the middle of the view. A height of 1080 with a 60
    // degree field gives 1080 / (2 * 0.577) = 935. An orthographic view has no such falloff and
    // passes 0, which selects full detail.
    const float pixelsPerRadian =
        cam.orthographic ? 0.0f : targetPixels.y * cam.rect.w / (2.0f * std::tan(glm::radians(cam.fieldOfView) * 0.5f));
    // Each terrain's tile sub-meshes, chosen once for the view and for its shadow.
    std::vector<std::pair<const Terrain*, std::vector<int>>> terrainTiles;
    terrains_.ForEach([&](Terrain& t) {
        if (!t.enabled || !t.mesh() || !t.materialTemplate || t.mesh()->indices().empty() || t.tileCount() == 0) return;
        const glm::mat4 model = t.transform().localToWorldMatrix();
        const auto& tiles = t.tileBounds();
        terrainTiles.emplace_back(&t, TerrainTileMeshes(t, TerrainDetail(t, model, camPos, pixelsPerRadian, q.terrainError)));
        const std::vector<int>& subs = terrainTiles.back().second;
        // Each tile is culled by its own bounds, so only the visible part of a large terrain is
        // drawn, though all tiles share one mesh and material.
        for (size_t i = 0; i < tiles.size(); ++i)
            addItems(*t.mesh(), {t.materialTemplate}, model, t.castShadows, tiles[i].Transformed(model), t.gameObject().layer(),
                     subs[i]);
    });
    instanceSets_.ForEach([&](MeshInstances& set) {
        if (!set.enabled || !set.mesh || !set.material || set.count() == 0 || set.mesh->indices().empty()) return;
        if (!(cam.cullingMask & (1u << (set.gameObject().layer() & 31)))) return;
        // The whole set is culled, sorted and switched to its far mesh as one unit. It becomes a
        // single item for submesh 0 with an identity model, carrying a pointer to the set.
        const Bounds& wb = set.bounds();
        // A maxDistance of 0 or less means the set has no limit of its own; a positive one can
        // only shorten the draw distance.
        const float reach = set.maxDistance > 0.0f ? std::min(set.maxDistance, drawDistance) : drawDistance;
        if (DistanceToBox(wb, camPos) > reach || !frustum.Sees(wb.center, glm::length(wb.extents))) {
            ++stats_.culled;
            return;
        }
        const Mesh* mesh = set.farMesh && DistanceToBox(wb, camPos) > set.farDistance ? set.farMesh.get() : set.mesh.get();
        DrawItem it{mesh, 0, set.material.get(), glm::mat4(1.0f), glm::mat3(1.0f), glm::length(wb.center - camPos), set.castShadows,
                    &set};
        (set.material->renderQueue() >= RenderQueue::Transparent ? pass.transparent : pass.opaque).push_back(it);
    });
    if (!billboardQuad_) billboardQuad_ = Primitives::Quad();
    billboards_.ForEach([&](Billboard& b) {
        if (!b.enabled) return;
        // The default material is stored in the component, so it is created once and later frames
        // reuse it.
        if (!b.material) b.material = Material::Create("Sprites/Billboard");
        const glm::vec3 p = b.transform().position();
        glm::quat rot = ct.rotation();
        // Normally the quad copies the camera's rotation. An upright one turns only about the
        // vertical, away from the camera; when the camera is straight above or below, the
        // flattened direction has no length and a fixed axis stands in.
        if (b.keepUpright) {
            glm::vec3 f = p - camPos;
            f.y = 0.0f;
            rot = LookRotation(glm::length(f) > 1e-5f ? f : glm::vec3(0, 0, 1));
        }
        const glm::vec3 scale = b.transform().lossyScale();
        const glm::mat4 model = glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(rot) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(b.size.x * scale.x, b.size.y * scale.y, 1.0f));
        addItems(*billboardQuad_, {b.material}, model, false, billboardQuad_->bounds().Transformed(model),
                 b.gameObject().layer());
    });
    particles_.ForEach([&](ParticleSystem& p) {
        if (!p.enabled || p.particleCount() == 0) return;
        if (!p.material) p.material = Material::Create(p.settings.stretch > 0.0f ? "Particles/Streak" : "Particles/Puff");
        // The mesh is built for this camera's position and direction, already in world space,
        // hence the identity model below. It is rebuilt per camera, and the pass keeps only a
        // pointer to it.
        const Mesh& mesh = p.BuildMesh(camPos, camFwd);
        stats_.particles += p.particleCount();
        addItems(mesh, {p.material}, glm::mat4(1.0f), false, mesh.bounds(), p.gameObject().layer());
    });

    // Opaque: by queue, then shader and material (fewer state changes), then near to far.
    std::sort(pass.opaque.begin(), pass.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        // The queue comes first because it is the order materials ask for; the other keys only
        // save work. Near to far lets the depth test reject hidden pixels early.
        const int qa = a.material->renderQueue(), qb = b.material->renderQueue();
        if (qa != qb) return qa < qb;
        const uint64_t sa = a.material->shader()->id(), sb = b.material->shader()->id();
        if (sa != sb) return sa < sb;
        if (a.material->id() != b.material->id()) return a.material->id() < b.material->id();
        return a.distance < b.distance;
    });
    // Blending needs the farthest surface first, so shader and material are not sorted on here.
    // Distance is taken to the centre of the bounds, and equal distances keep their gathering
    // order.
    std::stable_sort(pass.transparent.begin(), pass.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        const int qa = a.material->renderQueue(), qb = b.material->renderQueue();
        if (qa != qb) return qa < qb;
        return a.distance > b.distance;
    });
    stats_.drawn += static_cast<int>(pass.opaque.size() + pass.transparent.size());

    // The sun's shadow map covers a sphere around the near part of the view.
    const bool shadowCaster = glm::length(env.sunColor) > 0.0f;
    if (q.shadows && shadowCaster && env.sunShadows && !cam.orthographic) {
        ShadowPass& sp = pass.shadow;
        sp.enabled = true;
        sp.resolution = q.shadowResolution;
        // The sphere is centred halfway along the shadowed view and reaches its far corner. For a
        // distance of 100, a 60 degree field and aspect 1, the half sizes are 57.7 and the radius
        // is sqrt(50² + 57.7² + 57.7²) = 95.7. The radius does not change as the camera turns, so
        // the texel size stays constant.
        const float dist = std::min(q.shadowDistance, cam.farClipPlane);
        const float hh = dist * std::tan(glm::radians(cam.fieldOfView) * 0.5f);
        const float hw = hh * cam.aspect();
        const glm::vec3 centre = camPos + camFwd * (dist * 0.5f);
        const glm::vec3 corner = camPos + camFwd * dist + ct.right() * hw + ct.up() * hh;
        const float radius = glm::length(corner - centre);
        const glm::vec3 toLight = env.sunDirection;
        // lookAt needs an up vector that is not parallel to the view, so a sun almost overhead
        // switches to the z axis.
        const glm::vec3 up = std::abs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        // Looking from the origin makes this a pure rotation, so the snapping grid below stays
        // fixed in the world while the camera moves.
        const glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), -toLight, up);
        glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
        // Snap the centre to whole texels so the shadows do not crawl as the camera moves.
        const float texel = 2.0f * radius / static_cast<float>(sp.resolution);
        // With radius 64 and resolution 1024 a texel is 0.125, and a centre at 10.30 snaps to
        // 10.25. Only x and y are snapped, as z does not select a texel.
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        constexpr float kBehind = 80.0f;  // casters between the sun and the covered sphere
        const glm::mat4 proj = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - kBehind,
                                               c.z + radius);
        sp.lightViewProjection = proj * lightView;
        sp.normalBias = texel * 1.5f;
        const Frustum lightFrustum(sp.lightViewProjection);
        auto addCaster = [&](const Mesh& mesh, const std::vector<std::shared_ptr<Material>>& mats, const glm::mat4& model,
                             const Bounds& wb, int onlySub = -1) {
            // Tested against the light's volume and not the camera's view, because an object off
            // screen can still throw its shadow into the picture.
            if (!lightFrustum.Sees(wb.center, glm::length(wb.extents))) return;
            const auto [first, end] = SubMeshRange(mesh, onlySub);
            for (size_t s = first; s < end && !mats.empty(); ++s) {
                const Material* m = mats[std::min(s, mats.size() - 1)].get();
                if (!m || !m->shader()->castShadows() || m->renderQueue() >= RenderQueue::Transparent) continue;
                // The normal matrix and distance are placeholders: casters are neither lit nor
                // sorted.
                sp.casters.push_back({&mesh, static_cast<uint32_t>(s), m, model, glm::mat3(1.0f), 0.0f, true});
            }
        };
        renderers_.ForEach([&](MeshRenderer& r) {
            if (!r.enabled || !r.castShadows || !r.mesh() || r.mesh()->indices().empty()) return;
            if (!(cam.cullingMask & (1u << (r.gameObject().layer() & 31)))) return;
            const glm::mat4 model = r.transform().localToWorldMatrix();
            addCaster(*r.mesh(), r.sharedMaterials(), model, r.mesh()->bounds().Transformed(model));
        });
        instanceSets_.ForEach([&](MeshInstances& set) {
            if (!set.enabled || !set.castShadows || !set.mesh || !set.material || set.count() == 0) return;
            if (!set.material->shader()->castShadows() || set.material->renderQueue() >= RenderQueue::Transparent) return;
            if (!(cam.cullingMask & (1u << (set.gameObject().layer() & 31)))) return;
            const Bounds& wb = set.bounds();
            // Sets past the shadowed part of the view would only fill the map's edges.
            const float reach = std::min(set.maxDistance > 0.0f ? std::min(set.maxDistance, drawDistance) : drawDistance, dist);
            if (DistanceToBox(wb, camPos) > reach || !lightFrustum.Sees(wb.center, glm::length(wb.extents))) return;
            const Mesh* mesh = set.farMesh && DistanceToBox(wb, camPos) > set.farDistance ? set.farMesh.get() : set.mesh.get();
            sp.casters.push_back({mesh, 0, set.material.get(), glm::mat4(1.0f), glm::mat3(1.0f), 0.0f, true, &set});
        });
        // The terrain casts its shadow as the view draws it, so the two surfaces agree; a sun that
        // stands steeper over it than its steepest slope cannot be blocked by it anywhere above it,
        // and then it is left out of the map (filling the map with ground is most of the pass).
        for (const auto& [t, subs] : terrainTiles) {
            if (!t->castShadows) continue;
            const glm::mat4 model = t->transform().localToWorldMatrix();
            // The sun is taken into the terrain's own space, where the slope is measured, so the
            // model's scale is accounted for. With a steepest slope of 1, a sun at (0.6, 0.8, 0)
            // has 0.8 > 0.6 and the terrain is skipped; at (0.8, 0.6, 0) it casts.
            const glm::vec3 sunLocal = glm::inverse(glm::mat3(model)) * env.sunDirection;
            if (sunLocal.y > t->steepestSlope() * glm::length(glm::vec2(sunLocal.x, sunLocal.z))) continue;
            const auto& tiles = t->tileBounds();
            for (size_t i = 0; i < tiles.size(); ++i)
                addCaster(*t->mesh(), {t->materialTemplate}, model, tiles[i].Transformed(model), subs[i]);
        }
        stats_.shadowCasters += static_cast<int>(sp.casters.size());
    }
}

void Renderer::Render() {
    stats_ = {};
    // Without pictures the queued quads are still dropped, or they would pile up frame after
    // frame. Particles are not simulated either, and the statistics stay at zero.
    if (!backend_->drawsPictures()) {
        immediate_.clear();
        return;
    }
    Engine& engine = Engine::Current();
    FrameInfo info{quality(), engine.time().time, engine.time().deltaTime};
    // The scale moves in small amounts, but the target changes only at whole steps: 0.985 still
    // rounds to 1.0, while 0.97 becomes 0.95. Timing is requested because the adjustment at the
    // end needs drawSeconds.
    if (dynamic_.on) {
        // In steps of a twentieth: each step is a new target of that size for the device.
        info.quality.resolutionScale *= std::round(dynamic_.scale * 20.0f) / 20.0f;
        info.timeFrame = true;
    }
    // Runs once per frame and ahead of the cameras, so that all of them see the same particle
    // state.
    UpdateParticles(static_cast<float>(engine.time().deltaTime));
    backend_->BeginFrame(info);

    std::vector<Camera*> cams;
    cameras_.ForEach([&](Camera& c) {
        if (c.enabled) cams.push_back(&c);
    });
    // Cameras that fill textures first (the screen may show those textures), then by depth.
    std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
        const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    // The environment is the same for every camera, while the lights are gathered again for each,
    // since their ranking depends on its position.
    const Environment env = GatherEnvironment();
    for (Camera* c : cams) {
        CameraPass pass;
        BuildPass(*c, pass, env, GatherLights(c->transform().position()));
        stats_.lights = std::max(stats_.lights, static_cast<int>(pass.lights.size()));
        backend_->DrawCamera(pass);
        ++stats_.cameras;
    }

    overlay_.Clear();
    const glm::ivec2 screen = backend_->screenSize();
    const auto layers = layers_;  // a layer may add or remove layers
    for (const auto& l : layers) {
        // Each layer starts unclipped, whatever clip the one before it left behind.
        overlay_.SetClip(std::nullopt);
        l.layer(overlay_, screen);
    }
    overlay_.SetClip(std::nullopt);
    // Immediate quads go in after all layers and so lie on top, in the order they were queued.
    for (const auto& d : immediate_) overlay_.Quad(d.rect, d.color, d.texture, glm::vec4(0, 0, 1, 1), d.blend);
    immediate_.clear();
    stats_.overlayCommands = static_cast<int>(overlay_.commands().size());
    backend_->DrawOverlay(overlay_);
    backend_->EndFrame();
    stats_.backend = backend_->stats();
    if (dynamic_.on && stats_.backend.drawSeconds > 0.0) {
        // Small steps on an average: one slow frame (a level's first, a page fault) changes little,
        // and the picture never visibly pumps.
        const double t = stats_.backend.drawSeconds;
        // The first measurement seeds the average; after that each frame moves it by 8 percent of
        // the difference. From 10 ms, a single 20 ms frame raises it only to 10.8 ms.
        dynamic_.smoothed = dynamic_.smoothed > 0.0 ? dynamic_.smoothed + (t - dynamic_.smoothed) * 0.08 : t;
        // Between 80 and 105 percent of the budget nothing changes, so the scale does not swing
        // back and forth. With a budget of 10 ms it shrinks by 1.5 percent above 10.5 ms and grows
        // by 1 percent below 8 ms, within 0.5 to 1.
        if (dynamic_.smoothed > dynamic_.budget * 1.05) dynamic_.scale = std::max(0.5f, dynamic_.scale * 0.985f);
        else if (dynamic_.smoothed < dynamic_.budget * 0.8) dynamic_.scale = std::min(1.0f, dynamic_.scale * 1.01f);
    }
}

void Renderer::OnFrameEnd() {
    // Textures nobody asked for in a while go back to the device.
    for (auto& e : pool_)
        if (!e.inUse) ++e.idleFrames;
    // GetTemporary resets the idle count, so only unbroken disuse adds up: a texture goes at the
    // 31st frame end in a row without use. Textures in use are kept however old they are.
    pool_.erase(std::remove_if(pool_.begin(), pool_.end(), [](const PoolEntry& e) { return !e.inUse && e.idleFrames > 30; }),
                pool_.end());
}

}  // namespace rb
