/*
 * Keeps shaders in a mutex-guarded map by name and numbers each one from a process-wide counter.
 * Find, Create and Names reach the map through one accessor, whose first call builds it. A shader
 * constructed directly gets an id but is not listed.
 */
#include "engine/render/shader.h"

#include <atomic>
#include <map>
#include <mutex>

namespace rb {

void RegisterBuiltinShaders(std::vector<ShaderDesc>& out);  // builtin_shaders.cpp

namespace {
std::atomic<uint64_t> g_nextShaderId{1};

// Shaders are program assets: one registry for the process, filled with the built-ins on first use.
struct Registry {
    std::mutex mu;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> byName;
    Registry() {
        std::vector<ShaderDesc> builtins;
        RegisterBuiltinShaders(builtins);
        for (auto& d : builtins) {
            // Not Create, which would re-enter TheRegistry while its static is still being
            // initialised.
            auto s = std::make_shared<Shader>(std::move(d));
            byName[s->name()] = s;
        }
    }
};
Registry& TheRegistry() {
    static Registry r;
    return r;
}
}  // namespace

Shader::Shader(ShaderDesc desc) : desc_(std::move(desc)), id_(g_nextShaderId++) {}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mu);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::shared_ptr<Shader> Shader::Create(ShaderDesc desc) {
    auto s = std::make_shared<Shader>(std::move(desc));
    auto& r = TheRegistry();
    std::lock_guard lock(r.mu);
    // Holders of a replaced shader keep the old object alive, with its own id.
    r.byName[s->name()] = s;
    return s;
}

std::vector<std::string> Shader::Names() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mu);
    std::vector<std::string> out;
    for (auto& [n, s] : r.byName) out.push_back(n);
    return out;
}

const MaterialValue* Shader::Default(std::string_view property) const {
    // The first match wins; the returned pointer is into desc_, so it is valid only while this
    // shader lives.
    for (const auto& [n, v] : desc_.defaults)
        if (n == property) return &v;
    return nullptr;
}

}  // namespace rb
