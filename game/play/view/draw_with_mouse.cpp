#include "game/play/view/draw_with_mouse.h"

#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/play/view/ground_shaders.h"

namespace rb::game {

void DrawWithMouse::Start() {
    if (!_drawShader) _drawShader = TrackBrushShader();
    _drawMaterial = std::make_shared<Material>(_drawShader);
    _drawMaterial->SetColor("_color", Color(1, 0, 0, 1));
    _SnowMaterial = GroundMaterialOf(gameObject());
    _splatemap = StampTexture::Create(kMapSize, kMapSize, TextureFormat::RGBA32F);
    _splatemap->Show(_SnowMaterial, "_Splat");
}

void DrawWithMouse::Update() {
    if (!_splatemap) return;
    if (_camera && Input::GetKey("Mouse0")) {
        // Screen pixels with y up, as the camera's rays take them.
        const ViewRay ray = _camera->ScreenPointToRay(Ui::System().pointerPosition());
        if (Physics::Raycast(ray.origin, ray.direction, _hit)) {
            StampBrush(*_splatemap, *_drawMaterial, _hit.textureCoord, _brushSize, _brushStrength);
            ++stamps_;
        }
    }
    // The map as it stands (this frame's stamps included), unblended and square, over the top-left corner.
    Graphics::DrawTexture(OverlayRect{0.0f, 0.0f, kPreviewSize, kPreviewSize}, _splatemap->texture(), false);
}

}  // namespace rb::game
