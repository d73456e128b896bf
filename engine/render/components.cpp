// Activation hooks and helpers of the render components.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/primitives.h"
#include "engine/render/renderer.h"

namespace rb {

// ---- MeshRenderer

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material) : mesh_(std::move(mesh)) {
    if (material) materials_.push_back(std::move(material));
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    static const std::shared_ptr<Material> none;
    return materials_.empty() ? none : materials_.front();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) materials_.push_back(std::move(m));
    else materials_.front() = std::move(m);
    instanced_ = false;
}

Material* MeshRenderer::material() {
    if (materials_.empty() || !materials_.front()) return nullptr;
    if (!instanced_) {
        // Instances for every slot, so a renderer's look never leaks into others sharing the asset.
        for (auto& m : materials_)
            if (m) m = std::make_shared<Material>(*m);
        instanced_ = true;
    }
    return materials_.front().get();
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    instanced_ = false;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh_) return {transform().position(), glm::vec3(0.0f)};
    return mesh_->bounds().Transformed(transform().localToWorldMatrix());
}

void MeshRenderer::OnActiveChanged(bool active) {
    track.active = active;
    if (active) Renderer::Of(*this).Track(this);
}
void MeshRenderer::OnRemoved() { track.active = false; }

GameObject* CreateMeshObject(Scene& scene, std::string name, std::shared_ptr<Mesh> mesh, const Color& color,
                             Transform* parent) {
    auto mat = Material::Create("Standard");
    mat->SetColor(color);
    return CreateMeshObject(scene, std::move(name), std::move(mesh), std::move(mat), parent);
}

GameObject* CreateMeshObject(Scene& scene, std::string name, std::shared_ptr<Mesh> mesh,
                             std::shared_ptr<Material> material, Transform* parent) {
    GameObject* g = scene.CreateObject(std::move(name), parent);
    g->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return g;
}

// ---- Camera

glm::vec2 Camera::pixelSize() const {
    glm::vec2 full = targetTexture ? glm::vec2(targetTexture->width(), targetTexture->height())
                                   : glm::vec2(Renderer::Of(*this).screenSize());
    return glm::max(full * glm::vec2(rect.z, rect.w), glm::vec2(1.0f));
}

float Camera::aspect() const {
    const glm::vec2 s = pixelSize();
    return s.x / s.y;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return glm::inverse(glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()));
}

glm::mat4 Camera::projectionMatrix() const { return projectionMatrix(aspect()); }

glm::mat4 Camera::projectionMatrix(float a) const {
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n + 1e-3f);
    // Left-handed: the camera looks along +Z of its own space.
    if (orthographic) return glm::orthoLH_NO(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), a, n, f);
}

ViewRay Camera::ViewportPointToRay(const glm::vec2& vp) const {
    const glm::mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
    const glm::vec2 ndc = vp * 2.0f - 1.0f;
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    a /= a.w;
    b /= b.w;
    ViewRay r;
    r.origin = glm::vec3(a);
    r.direction = glm::normalize(glm::vec3(b - a));
    return r;
}

ViewRay Camera::ScreenPointToRay(const glm::vec2& p) const {
    const glm::vec2 full = targetTexture ? glm::vec2(targetTexture->width(), targetTexture->height())
                                         : glm::vec2(Renderer::Of(*this).screenSize());
    const glm::vec2 origin = full * glm::vec2(rect.x, rect.y);
    return ViewportPointToRay((p - origin) / pixelSize());
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& w) const {
    const glm::vec4 clip = projectionMatrix() * worldToCameraMatrix() * glm::vec4(w, 1.0f);
    const glm::vec3 local = glm::vec3(worldToCameraMatrix() * glm::vec4(w, 1.0f));
    const glm::vec2 full = targetTexture ? glm::vec2(targetTexture->width(), targetTexture->height())
                                         : glm::vec2(Renderer::Of(*this).screenSize());
    const glm::vec2 ndc = std::abs(clip.w) > 1e-8f ? glm::vec2(clip) / clip.w : glm::vec2(0.0f);
    const glm::vec2 px = full * glm::vec2(rect.x, rect.y) + (ndc * 0.5f + 0.5f) * pixelSize();
    return {px, local.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const {
    const ViewRay r = ScreenPointToRay(glm::vec2(s));
    // z counts along the view axis, not the ray.
    const float along = glm::dot(r.direction, transform().forward());
    const glm::vec3 start = transform().position();
    return start + r.direction * (std::abs(along) > 1e-6f ? s.z / along : s.z);
}

Camera* Camera::main() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->System<Renderer>().mainCamera() : nullptr;
}

void Camera::OnActiveChanged(bool active) {
    track.active = active;
    if (active) Renderer::Of(*this).Track(this);
}
void Camera::OnRemoved() { track.active = false; }

// ---- Light, Billboard

void Light::OnActiveChanged(bool active) {
    track.active = active;
    if (active) Renderer::Of(*this).Track(this);
}
void Light::OnRemoved() { track.active = false; }

void Billboard::OnActiveChanged(bool active) {
    track.active = active;
    if (active) Renderer::Of(*this).Track(this);
}
void Billboard::OnRemoved() { track.active = false; }

// ---- RenderSettings, QualitySettings

RenderSettings& RenderSettings::Current() { return Engine::Current().activeScene().System<RenderSettings>(); }

const std::vector<QualityLevel>& DefaultQualityLevels() {
    // Level 0 must hold 60 frames a second on a software renderer at 1280x720; the others add
    // resolution, shadows, smoother edges, distance and terrain detail in turn. The levels the
    // settings offer (0, 2, 4) smooth edges with the filter rather than with samples, which on a
    // software renderer cost as much again as the whole frame; the top level keeps its samples.
    static const std::vector<QualityLevel> levels = {
        // The terrain's rolling hills lose nothing a player sees at a few pixels of error, and its
        // triangles are the largest share of a frame's on the software renderer.
        {.name = "Fastest", .resolutionScale = 0.75f, .shadowDistance = 40.0f, .drawDistance = 400.0f, .maxLights = 2,
         .terrainError = 3.0f},
        {.name = "Fast", .resolutionScale = 0.85f, .shadowDistance = 40.0f, .drawDistance = 500.0f, .maxLights = 2,
         .terrainError = 2.5f},
        // The first level with shadows draws a little under the window's size: its shadow taps in
        // every lit pixel would otherwise take it past 25 ms a frame on the software renderer.
        {.name = "Simple", .resolutionScale = 0.9f, .shadows = true, .shadowDistance = 50.0f, .drawDistance = 650.0f,
         .terrainError = 2.0f},
        {.name = "Good", .smoothEdges = true, .shadows = true, .shadowDistance = 70.0f, .drawDistance = 800.0f,
         .terrainError = 1.5f},
        {.name = "Beautiful", .smoothEdges = true, .shadows = true, .shadowResolution = 1536, .shadowDistance = 90.0f,
         .drawDistance = 1000.0f, .maxLights = 6, .terrainError = 1.0f},
        {.name = "Fantastic", .antiAliasing = 8, .shadows = true, .shadowResolution = 2048, .shadowDistance = 120.0f,
         .drawDistance = 1500.0f, .maxLights = 8, .terrainError = 0.5f},
    };
    return levels;
}

int QualitySettings::GetQualityLevel() { return Renderer::Current().qualityLevel(); }
void QualitySettings::SetQualityLevel(int level) { Renderer::Current().SetQualityLevel(level); }
const QualityLevel& QualitySettings::current() { return Renderer::Current().quality(); }
int QualitySettings::count() { return static_cast<int>(Renderer::Current().qualityLevels().size()); }
std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const auto& l : Renderer::Current().qualityLevels()) out.push_back(l.name);
    return out;
}

}  // namespace rb
