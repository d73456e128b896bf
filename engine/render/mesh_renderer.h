#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_component.h"

namespace rb {

// Draws a mesh with its materials (one per submesh; the last one serves any extra submeshes).
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);

    bool enabled = true;
    bool castShadows = true;
    bool receiveShadows = true;

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    // The material as assigned, possibly shared with other renderers.
    const std::shared_ptr<Material>& sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy: the first call replaces the shared material by an instance, so
    // changing it changes only this renderer.
    Material* material();
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    Bounds worldBounds() const;

    void OnActiveChanged(bool active) override;
    void OnRemoved() override;
    RenderTrack track;

private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
    bool instanced_ = false;
};

// An object with a mesh renderer and the "Standard" material of that colour.
GameObject* CreateMeshObject(Scene& scene, std::string name, std::shared_ptr<Mesh> mesh,
                             const Color& color = Colors::White, Transform* parent = nullptr);
GameObject* CreateMeshObject(Scene& scene, std::string name, std::shared_ptr<Mesh> mesh,
                             std::shared_ptr<Material> material, Transform* parent = nullptr);

}  // namespace rb
