#pragma once
#include <array>
#include <string>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/replay/replay.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/vehicle_camera.h"
#include "game/play/truck_picture.h"

namespace rb::game {

class PickUpTruckPlayHandler;

// Watching a run again: "REPLAY" on the completion panel plays the run just finished (or the level's
// best, when that is another) with the truck drawn where the recording had it, step by step. A chase
// camera follows it; a free orbit camera circles it (drag, or the arrow keys; Q and E zoom). The run
// can pause and play at 0.25× to 4×. Escape or BACK leaves it for the panel it came from.
//
// It only watches: the world stands still behind it (the completion panel has all but stopped the
// game's clock), the played-back truck is a picture that touches nothing, and the view runs on the
// real clock, so watching changes no drive, before or after.
//
// `ridgeback --replay FILE` opens the same view on a recorded run at the start of its level; BACK
// then ends the game.
class ReplayView : public Behaviour {
public:
    // The view's own panel and read-outs.
    Ref<GameObject> ReplayPanel;
    Ref<GameObject> PlayCanvas;   // the play scene's UI, set aside while the view is open
    Ref<GameObject> ReplayTruck;  // root of the played-back truck's picture
    Ref<Text> ReplayTimeText;     // "00:12.34 / 01:02.50"
    Ref<Text> ReplaySpeedText;    // "1x"
    Ref<Text> ReplayRunText;      // which run: "THIS RUN" or "BEST RUN", with its time
    Ref<Text> PauseLabel, CameraLabel, SourceLabel;
    Ref<GameObject> ReplaySource;  // switches between this run and the best, when both exist
    Ref<PickUpTruckPlayHandler> Play;

    static constexpr std::array<double, 5> kSpeeds{0.25, 0.5, 1.0, 2.0, 4.0};
    // The run that the start of the game asks to watch (--replay FILE); null: none.
    static inline const Replay* watchOnStart = nullptr;

    void Update() override;
    void LateUpdate() override;

    // The completion panel's "REPLAY": this run, from its start.
    void Open();
    void Close();
    void TogglePause();
    void Faster();
    void Slower();
    void ToggleCamera();
    void ToggleSource();

    bool isOpen() const { return open_; }
    bool paused() const { return paused_; }
    double speed() const { return kSpeeds[speedIndex_]; }
    bool orbiting() const { return orbit_; }
    bool showingBest() const { return showingBest_; }
    double playhead() const { return playhead_; }  // game seconds into the run shown
    const Replay* shown() const { return shown_; }

    // "mm:ss.cc", as the driving display shows a run's time.
    static std::string Clock(double seconds);

private:
    void Show(const Replay* run);
    void Refresh();
    void HideWorldTruck(bool hide);
    void OpenOn(GameObject& truck);
    double Length() const;
    void PlaceCamera(float dt);

    bool open_ = false;
    bool watching_ = false;  // opened by --replay: leaving ends the game
    bool paused_ = false;
    bool orbit_ = false;
    bool showingBest_ = false;
    size_t speedIndex_ = 2;
    double playhead_ = 0.0;
    const Replay* shown_ = nullptr;
    const Replay* thisRun_ = nullptr;
    Replay best_;
    bool hasBest_ = false;
    TruckPicture picture_;
    Ref<GameObject> pictureOf_;  // the truck the picture was made from
    std::vector<Ref<MeshRenderer>> hiddenRenderers_;
    Ref<VehicleCamera> chase_;
    // Cameras: the chase swing and the orbit's own angles and distance.
    float chaseYaw_ = 0.0f;
    bool snap_ = true;
    float orbitYaw_ = 0.0f, orbitPitch_ = 20.0f, orbitDistance_ = 10.0f;
    bool dragging_ = false;
    glm::vec2 dragFrom_{0.0f};
};

}  // namespace rb::game
