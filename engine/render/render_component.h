#pragma once

namespace rb {

// Whether a component is on the renderer's lists. A copy of a component starts off the lists; the
// engine's activation hooks put it on.
struct RenderTrack {
    bool listed = false;  // on a list of the renderer (entries are dropped lazily)
    bool active = false;  // active in the hierarchy as last told by the engine
    RenderTrack() = default;
    RenderTrack(const RenderTrack&) {}
    RenderTrack& operator=(const RenderTrack&) { return *this; }
};

}  // namespace rb
