#include "game/play/view/wheel_tracks.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "game/play/view/ground_shaders.h"

namespace rb::game {

void wheelTracks::Start() {
    _layerMask = LayerMask::GetMask({"Ground"});
    if (!_drawShader) _drawShader = TrackBrushShader();
    _drawMaterial = std::make_shared<Material>(_drawShader);
    _myMaterial = _terrain ? GroundMaterialOf(*_terrain) : nullptr;
    if (Renderer::Pictured(*this) && MapIsPlaced()) MakeMap();
}

bool wheelTracks::MapIsPlaced() const {
    if (!_myMaterial) return false;
    if (_terrain && _terrain->activeInHierarchy()) return true;
    // The play scene keeps its terrain as an inactive template and places a copy for the levels on it.
    for (Terrain* t : Engine::Current().FindObjectsOfType<Terrain>())
        if (t->materialTemplate == _myMaterial) return true;
    return false;
}

void wheelTracks::MakeMap() {
    _splatemap = StampTexture::Create(kMapSize, kMapSize, TextureFormat::RGBA32F);
    _splatemap->Show(_myMaterial, "_Splat");
}

bool wheelTracks::ShowsMap(const RaycastHit& hit) const {
    if (!hit.collider || !_myMaterial) return false;
    GameObject& g = hit.collider->gameObject();
    if (_terrain && &g == _terrain.get()) return true;
    if (auto* t = g.GetComponent<Terrain>()) return t->materialTemplate == _myMaterial;
    if (auto* r = g.GetComponent<MeshRenderer>()) return r->sharedMaterial() == _myMaterial;
    return false;
}

void wheelTracks::Update() {
    // The marks exist only in the picture: a headless run makes no map and casts no rays for them.
    if (!Renderer::Pictured(*this)) return;
    // A level without the terrain (a parking lot, roads only) has nothing to mark: no map (16 MB), no
    // rays (the wheels' rays are most of the game's own work in a frame).
    if (!_splatemap) {
        // Asked now and then: the answer walks the scene whenever anything in it was switched.
        if (--placedCheckIn_ > 0) return;
        placedCheckIn_ = kPlacedCheckFrames;
        if (!MapIsPlaced()) return;
        MakeMap();
    }
    if (!_drawMaterial) return;
    marks_.clear();
    for (const Ref<GameObject>& w : _wheel) {
        if (!w) continue;
        if (!Physics::Raycast(w->transform().position(), glm::vec3(0, -1, 0), _groundHit, kRayLength, _layerMask)) continue;
        if (!ShowsMap(_groundHit)) continue;
        marks_.push_back(_groundHit.textureCoord);
    }
    // In wheel order; the game's brush draws the marks of a few frames together (same result, one
    // round of the device for them all).
    batch_.Frame(*_splatemap, *_drawMaterial, marks_, _brushSize, _brushStrength);
    stamps_ += static_cast<int>(marks_.size());
}

}  // namespace rb::game
