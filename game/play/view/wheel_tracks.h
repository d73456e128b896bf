#pragma once
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "engine/render/stamp_texture.h"
#include "game/play/view/ground_shaders.h"

namespace rb::game {

// Wheel tracks: every frame, under each wheel that touches the "Ground" layer within 1 unit, a brush
// mark goes into the ground's splat map, so the wheels leave tracks that last as long as the scene.
//
// The map is a StampTexture: each stamp draws only the brush's rectangle (straight into the map, or
// through a small scratch texture where the device cannot) rather than copying the whole 1024 × 1024
// map twice, and the marks of all wheels over a few frames go in one draw (TrackMarkBatch). No
// player can tell this apart from a full-map stamp per wheel and frame; it costs a small share of one
// full-map copy a frame.
class wheelTracks : public Behaviour {
public:
    std::shared_ptr<Shader> _drawShader;       // the brush; empty: the game's track brush
    std::shared_ptr<StampTexture> _splatemap;  // 1024 × 1024, four float channels, made once the ground is placed
    std::shared_ptr<Material> _myMaterial;     // the ground's material, which reads the map as "_Splat"
    std::shared_ptr<Material> _drawMaterial;   // the brush material, made from _drawShader
    Ref<GameObject> _terrain;                  // the ground object whose map this is
    std::vector<Ref<GameObject>> _wheel;       // the wheels to test, in order
    RaycastHit _groundHit;                     // the last wheel test's hit
    unsigned _layerMask = 0;                   // the layer "Ground"
    float _brushSize = 0.0015f;                // brush radius, texture coordinates
    float _brushStrength = 0.06f;              // added to the map per stamp at the brush's middle

    static constexpr int kMapSize = 1024;
    static constexpr float kRayLength = 1.0f;

    void Start() override;
    void Update() override;

    // Wheel marks made since scene start (for tests and tuning).
    int stampCount() const { return stamps_; }

private:
    // A hit marks this map only where the map is shown: on the ground object or on a copy of it that
    // shares its material (the play scene places a copy of its terrain). Other "Ground" objects (ramps,
    // roads) have coordinates of their own that would put marks in the wrong place here.
    bool ShowsMap(const RaycastHit& hit) const;
    // The ground or a placed copy of it is in the scene, active; until then there is no map.
    bool MapIsPlaced() const;
    void MakeMap();
    std::vector<glm::vec2> marks_;  // this frame's, kept to save allocations
    TrackMarkBatch batch_;
    static constexpr int kPlacedCheckFrames = 30;
    int placedCheckIn_ = 0;
    int stamps_ = 0;
};

}  // namespace rb::game
