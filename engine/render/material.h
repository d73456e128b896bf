#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/shader.h"

namespace rb {

// A shader with named property values. Each property reaches the shader uniform of exactly the same
// name when the material is drawn; a property the shader does not declare is kept but unused.
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    // A new, independent material with the same shader and values (an instance).
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    // A material of the registered shader of that name; an unknown name gives the error shader
    // (drawn magenta) and reports it, so a typo shows on screen instead of crashing.
    static std::shared_ptr<Material> Create(std::string_view shaderName);

    std::string name;
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader);

    void SetFloat(std::string_view property, float value);
    void SetInt(std::string_view property, int value) { SetFloat(property, static_cast<float>(value)); }
    void SetVector(std::string_view property, const glm::vec4& value);
    void SetColor(std::string_view property, const Color& value) { SetVector(property, value); }
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    // Tiling and offset of a texture property, as the vector "<property>_ST" = (scale, offset).
    void SetTextureScale(std::string_view property, const glm::vec2& scale);
    void SetTextureOffset(std::string_view property, const glm::vec2& offset);

    // Values set here, else the shader's default, else zero / null.
    float GetFloat(std::string_view property) const;
    int GetInt(std::string_view property) const { return static_cast<int>(GetFloat(property)); }
    glm::vec4 GetVector(std::string_view property) const;
    Color GetColor(std::string_view property) const { return GetVector(property); }
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    bool HasProperty(std::string_view property) const;
    const MaterialValue* Find(std::string_view property) const;

    // Shortcuts for "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    // -1 follows the shader's queue.
    int renderQueue() const { return queue_ >= 0 ? queue_ : shader_->state().queue; }
    void SetRenderQueue(int queue);

    const std::map<std::string, MaterialValue, std::less<>>& properties() const { return values_; }
    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

private:
    std::shared_ptr<Shader> shader_;
    std::map<std::string, MaterialValue, std::less<>> values_;
    int queue_ = -1;
    uint64_t id_;
    uint64_t version_ = 1;
};

}  // namespace rb
