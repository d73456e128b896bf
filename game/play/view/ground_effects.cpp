/*
 * Sets up a truck's ground effects and works out how wide its wheel marks are.
 * AddTruckGroundEffects adds three behaviours to the truck, links them to the ground, the truck
 * and its wheels, and makes one dust emitter for each wheel that throws dust.
 */
#include "game/play/view/ground_effects.h"

#include <algorithm>

#include "engine/render/terrain.h"

namespace rb::game {

GameObject* FindTerrainObject(Scene& scene) {
    for (const auto& o : scene.objects())
        if (!o->IsPendingRemoval() && o->GetComponent<Terrain>()) return o.get();
    return nullptr;
}

float TrackBrushSize(float tyreWidth, float groundWidth, int mapSize, float minTexels) {
    // Also catches a width that is not a number. Without a usable ground or map the smallest brush
    // is returned.
    if (!(groundWidth > 0.0f) || mapSize <= 0) return minTexels / static_cast<float>(std::max(mapSize, 1));
    // A 0.3 m tyre on 100 m gives 0.0015; on 500 m it gives 0.0003, which a map of 1024 raises to
    // one texel, 0.00098.
    const float radius = std::max(0.5f * tyreWidth, 0.0f) / groundWidth;
    return std::max(radius, minTexels / static_cast<float>(mapSize));
}

TruckGroundEffects AddTruckGroundEffects(GameObject& truck, std::span<GameObject* const> tyres,
                                         std::span<WheelCollider* const> wheels, GameObject* ground,
                                         const std::string& suffix, float tyreWidth) {
    TruckGroundEffects out;
    Scene& scene = truck.scene();

    auto* tracks = truck.AddComponent<wheelTracks>();
    tracks->_terrain = ground;
    for (GameObject* t : tyres)
        if (t) tracks->_wheel.emplace_back(t);
    // Stays 0 without a terrain, which makes TrackBrushSize fall back to its minimum.
    float groundWidth = 0.0f;
    if (ground)
        if (auto* t = ground->GetComponent<Terrain>()) groundWidth = t->field().width() * ground->transform().lossyScale().x;
    tracks->_brushSize = TrackBrushSize(tyreWidth, groundWidth);
    out.tracks = tracks;

    auto* centre = truck.AddComponent<ApplyShaderTerrain>();
    centre->DistanceStartFrom = &truck;
    out.centre = centre;

    auto* dust = truck.AddComponent<DustPArticles>();
    GameObject* holder = scene.CreateObject("DustParticle" + suffix, &truck.transform());
    dust->DustParticle = holder;
    dust->vehicle = truck.GetComponent<VehicleController>();
    // The rear wheels: the front ones throw theirs into the rear ones' cloud.
    for (size_t i = wheels.size() >= 4 ? 2 : 0; i < wheels.size(); ++i) {
        if (!wheels[i]) continue;
        GameObject* e = scene.CreateObject(holder->name() + "_" + std::to_string(i), &holder->transform());
        ParticleSettings s = ParticleSettings::Dust();
        // Dry, pale dust: it has to show against both grass and the mud of the tracks.
        s.color = Color(0.80f, 0.71f, 0.56f, 0.6f);
        s.width = 1.1f;
        s.seed = static_cast<uint32_t>(i + 1);
        // Added in pairs, since DustPArticles matches wheels and emitters by index.
        dust->wheels.emplace_back(wheels[i]);
        dust->emitters.emplace_back(e->AddComponent<ParticleSystem>(s));
    }
    out.dust = dust;
    return out;
}

}  // namespace rb::game
