#include "game/play/truck/shoot_3d_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace rb::game {

namespace {

// Shortest decimal form that reads back as the same float: 5 → "5", 2.5 → "2.5".
std::string Shortest(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

}  // namespace

void Shoot3DManager::Start() {
    isrecord = true;
    m_rewinders.clear();
    for (RewindRecorder* r : gameObject().scene().engine().FindObjectsOfType<RewindRecorder>())
        m_rewinders.emplace_back(r);
    KeepVelocity(m_keep_velocity);
    RecordDuration(m_record_duration);
    StopRewind();
}

void Shoot3DManager::Update() {
    if (!isrecord) return;
    const float d = static_cast<float>(Time::deltaTime());
    float t;
    if (m_is_rewinding) {
        t = m_time - d;
        if (t <= 0.0f) {
            StopRewind();
            t = 0.0f;
        }
    } else {
        t = std::min(m_time + d, m_record_duration);
    }
    if (t != m_time) {
        m_time = t;
        UpdateRecordDurationLabel();
    }
}

void Shoot3DManager::StartRewind() {
    if (m_is_rewinding) return;
    if (m_time <= 0.0f) {
        // Nothing may be rewound (a checkpoint was just passed, or the counter ran out while the button
        // stays held). The bodies freeze as a rewind that stops at once would leave them, but no
        // sample is restored: started here and stopped only by the counter in the next frame, the
        // recorders would play back a frame's worth each frame and carry the truck back past the
        // checkpoint.
        for (const Ref<RewindRecorder>& r : m_rewinders)
            if (RewindRecorder* rec = r.get()) {
                rec->StartRewind();
                rec->StopRewind();
            }
        return;
    }
    m_is_rewinding = true;
    for (const Ref<RewindRecorder>& r : m_rewinders)
        if (RewindRecorder* rec = r.get()) rec->StartRewind();
    if (Image* img = m_reticle_img.get()) img->sprite = m_rewind_sprite;
}

void Shoot3DManager::StopRewind() {
    if (!m_is_rewinding) return;
    m_is_rewinding = false;
    for (const Ref<RewindRecorder>& r : m_rewinders)
        if (RewindRecorder* rec = r.get()) rec->StopRewind();
    if (Image* img = m_reticle_img.get()) img->sprite = m_reticle_sprite;
}

void Shoot3DManager::SetTime() { m_time = 0.0f; }

void Shoot3DManager::KeepVelocity(bool keep) {
    m_keep_velocity = keep;
    for (const Ref<RewindRecorder>& r : m_rewinders)
        if (RewindRecorder* rec = r.get()) rec->SetKeepVelocity(keep);
    if (Text* label = m_keep_velocity_label.get())
        label->SetText(keep ? "Keep velocity: yes" : "Keep velocity: no");
}

void Shoot3DManager::RecordDuration(float seconds) {
    m_record_duration = seconds;
    for (const Ref<RewindRecorder>& r : m_rewinders)
        if (RewindRecorder* rec = r.get()) rec->SetRecordTime(seconds);
    UpdateRecordDurationLabel();
}

void Shoot3DManager::UpdateRecordDurationLabel() {
    Text* label = m_record_time_label.get();
    if (!label) return;
    const float shown = std::floor(m_time);
    if (label == m_shown_label && shown == m_shown_time && m_record_duration == m_shown_duration) return;
    label->SetText("Record Time: " + Shortest(shown) + "/" + Shortest(m_record_duration) + " s");
    m_shown_label = label;
    m_shown_time = shown;
    m_shown_duration = m_record_duration;
}

}  // namespace rb::game
