#pragma once
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/ui/graphic.h"

namespace rb::game {

// The play scene's rewind controller. It drives every rewind recorder of the scene and keeps a counter
// of recorded time that may be rewound: it grows with game time while recording (up to the record
// duration), shrinks while rewinding, and the rewind stops when it reaches zero. The play scene puts it
// back to zero at every checkpoint, so a rewind never reaches back past the last one.
class Shoot3DManager : public Behaviour {
public:
    Ref<Text> m_keep_velocity_label;  // optional
    Ref<Text> m_record_time_label;    // optional
    Ref<Image> m_reticle_img;         // optional
    std::shared_ptr<const Sprite> m_reticle_sprite, m_rewind_sprite;
    bool m_keep_velocity = true;
    float m_record_duration = 5.0f;  // seconds
    std::vector<Ref<RewindRecorder>> m_rewinders;
    float m_time = 0.0f;          // recorded time that may be rewound
    // What the label shows, so that a frame which changes neither figure builds no text.
    const Text* m_shown_label = nullptr;
    float m_shown_time = -1.0f, m_shown_duration = -1.0f;
    bool m_is_rewinding = true;   // true at first so that the stop at start reaches every recorder
    bool isrecord = false;        // the counter runs; set and cleared by the rewind controls

    void Start() override;
    void Update() override;

    // Held rewind button: called every frame while held / after release; repeated calls change nothing.
    void OnStartRewind() { StartRewind(); }
    void OnStopRewind() { StopRewind(); }
    void StartRewind();
    void StopRewind();
    // At a checkpoint: nothing recorded before it may be rewound.
    void SetTime();

    void KeepVelocity(bool keep);
    void RecordDuration(float seconds);
    void UpdateRecordDurationLabel();
};

}  // namespace rb::game
