#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace rb {

// A material property: a float, a 4-vector (colours too) or a texture.
using MaterialValue = std::variant<float, glm::vec4, std::shared_ptr<Texture>>;

enum class BlendMode { Opaque, AlphaBlend, Additive, Premultiplied };
enum class CullMode { Back, Front, Off };

// Draw order groups: lower queues draw first; from Transparent on, back to front.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

struct RenderState {
    BlendMode blend = BlendMode::Opaque;
    CullMode cull = CullMode::Back;
    bool depthTest = true;
    bool depthWrite = true;
    int queue = RenderQueue::Geometry;
};

// Shader source is GLSL in the common subset of GLSL 3.30 and GLSL ES 3.00, without a version line:
// the renderer adds the version line of the running GL, then `#define VERTEX` or `#define FRAGMENT`
// and its prelude (built-in uniforms rb_*, vertex inputs a_*, helper functions). One source holds
// both stages, each inside `#ifdef VERTEX` / `#ifdef FRAGMENT`. Material properties reach uniforms
// of the same name ("_Color", "_Splat", …); see builtin_shaders.cpp for the prelude. Surfaces are
// compiled in variants: with RB_SHADOWS defined while the sun's shadow map is drawn, with RB_LIGHTS
// defined as the number of spot and point lights while there are any (rb_Lighting uses both).
struct ShaderDesc {
    std::string name;
    std::string source;
    RenderState state;
    // Values a material of this shader has until it sets its own.
    std::vector<std::pair<std::string, MaterialValue>> defaults;
    bool castShadows = true;
};

class Shader {
public:
    explicit Shader(ShaderDesc desc);

    // A registered shader by name: the built-ins ("Standard", "Unlit/Color", "Unlit/Texture",
    // "Skybox/Gradient", "Skybox/Night", "Particles/Streak", "Sprites/Billboard",
    // "Hidden/BlitCopy", "UI/Default") and any made with Create. Null when unknown.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Registers a shader under its name, replacing an older one of that name for new materials.
    static std::shared_ptr<Shader> Create(ShaderDesc desc);
    static std::vector<std::string> Names();

    const std::string& name() const { return desc_.name; }
    const std::string& source() const { return desc_.source; }
    const RenderState& state() const { return desc_.state; }
    bool castShadows() const { return desc_.castShadows; }
    const MaterialValue* Default(std::string_view property) const;
    const std::vector<std::pair<std::string, MaterialValue>>& defaults() const { return desc_.defaults; }
    uint64_t id() const { return id_; }

    mutable std::unique_ptr<GpuResource> gpu;  // the backend's compiled program

private:
    ShaderDesc desc_;
    uint64_t id_;
};

// The prelude the backend puts in front of every shader source (after version and stage lines).
std::string ShaderPrelude(bool vertexStage);

}  // namespace rb
