/*
 * Keeps a shader together with property values that override its defaults. Setters write into one
 * map and raise the version; getters go through Find, which tries that map before the shader, then
 * convert between float and vector where they can. Each constructed material takes its own id.
 */
#include "engine/render/material.h"

#include <atomic>
#include <cstdio>

#include "engine/core/engine.h"

namespace rb {

namespace {
std::atomic<uint64_t> g_nextMaterialId{1};
}

// A null shader falls back to the error shader here, which lets Create pass a failed lookup
// straight on.
Material::Material(std::shared_ptr<Shader> shader)
    : shader_(shader ? std::move(shader) : Shader::Find("Hidden/Error")), id_(g_nextMaterialId++) {}

// The copy draws a new id and its version restarts at 1 instead of following the source's.
Material::Material(const Material& o)
    : name(o.name), shader_(o.shader_), values_(o.values_), queue_(o.queue_), id_(g_nextMaterialId++) {}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    auto s = Shader::Find(shaderName);
    if (!s) {
        const std::string msg = "no shader named \"" + std::string(shaderName) + "\"";
        if (Engine* e = Engine::CurrentOrNull()) e->ReportError("Material::Create", msg);
        else std::fprintf(stderr, "Material::Create: %s\n", msg.c_str());
    }
    return std::make_shared<Material>(std::move(s));
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
    if (!shader) return;
    shader_ = std::move(shader);
    ++version_;
}

// Setting replaces the held type along with the value, so a float set over a vector makes the
// property a float.
void Material::SetFloat(std::string_view p, float v) {
    auto it = values_.find(p);
    if (it == values_.end()) values_.emplace(std::string(p), v);
    else it->second = v;
    ++version_;
}

void Material::SetVector(std::string_view p, const glm::vec4& v) {
    auto it = values_.find(p);
    if (it == values_.end()) values_.emplace(std::string(p), v);
    else it->second = v;
    ++version_;
}

void Material::SetTexture(std::string_view p, std::shared_ptr<Texture> t) {
    auto it = values_.find(p);
    if (it == values_.end()) values_.emplace(std::string(p), std::move(t));
    else it->second = std::move(t);
    ++version_;
}

void Material::SetTextureScale(std::string_view p, const glm::vec2& s) {
    const std::string key = std::string(p) + "_ST";
    // HasProperty is asked first because GetVector gives zeros for an absent property. With no
    // value or default, scale (2, 3) stores (2, 3, 0, 0); a later offset (0.5, 0) makes it (2, 3,
    // 0.5, 0).
    glm::vec4 st = HasProperty(key) ? GetVector(key) : glm::vec4(1, 1, 0, 0);
    SetVector(key, glm::vec4(s, st.z, st.w));
}

void Material::SetTextureOffset(std::string_view p, const glm::vec2& o) {
    const std::string key = std::string(p) + "_ST";
    glm::vec4 st = HasProperty(key) ? GetVector(key) : glm::vec4(1, 1, 0, 0);
    SetVector(key, glm::vec4(st.x, st.y, o));
}

void Material::SetRenderQueue(int q) {
    queue_ = q;
    ++version_;
}

const MaterialValue* Material::Find(std::string_view p) const {
    // An entry set here hides the shader's default even when it holds a null texture.
    if (auto it = values_.find(p); it != values_.end()) return &it->second;
    return shader_->Default(p);
}

bool Material::HasProperty(std::string_view p) const { return Find(p) != nullptr; }

float Material::GetFloat(std::string_view p) const {
    const MaterialValue* v = Find(p);
    if (!v) return 0.0f;
    if (auto f = std::get_if<float>(v)) return *f;
    if (auto f = std::get_if<glm::vec4>(v)) return f->x;
    return 0.0f;
}

glm::vec4 Material::GetVector(std::string_view p) const {
    const MaterialValue* v = Find(p);
    if (!v) return glm::vec4(0.0f);
    if (auto f = std::get_if<glm::vec4>(v)) return *f;
    // A float fills x alone: 0.5 reads as (0.5, 0, 0, 0), so its alpha as a colour is 0.
    if (auto f = std::get_if<float>(v)) return glm::vec4(*f, 0, 0, 0);
    return glm::vec4(0.0f);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view p) const {
    const MaterialValue* v = Find(p);
    if (!v) return nullptr;
    if (auto t = std::get_if<std::shared_ptr<Texture>>(v)) return *t;
    return nullptr;
}

}  // namespace rb
