#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

namespace rb {

void AudioSource::Seek(double frames) {
    position_ = frames;
    ++seek_;
}

void AudioSource::Play() {
    if (!clip || !IsAlive() || !gameObject().activeInHierarchy()) return;
    playing_ = true;
    paused_ = false;
    Seek(0.0);
}

void AudioSource::Stop() {
    if (!playing_ && position_ == 0.0) return;
    playing_ = false;
    paused_ = false;
    Seek(0.0);
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

double AudioSource::time() const { return clip ? position_ / clip->frequency() : 0.0; }

void AudioSource::SetTime(double seconds) {
    if (!clip || !std::isfinite(seconds)) return;
    Seek(std::clamp(seconds * clip->frequency(), 0.0, static_cast<double>(clip->samples())));
}

void AudioSource::OnAttached() { gameObject().scene().engine().System<AudioSystem>().Register(*this); }

void AudioSource::OnActiveChanged(bool active) {
    if (active) {
        if (playOnAwake) Play();
    } else {
        Stop();
    }
}

void AudioSource::OnRemoved() {
    Stop();
    if (auto* sys = gameObject().scene().engine().FindSystem<AudioSystem>()) sys->Unregister(*this);
}

AudioSystem::AudioSystem() : mixer_(std::make_unique<NullMixer>()) {}

void AudioSystem::SetMixer(std::unique_ptr<AudioMixer> mixer) {
    mixer_ = mixer ? std::move(mixer) : std::make_unique<NullMixer>();
}

void AudioSystem::SetVolume(float v) {
    if (!std::isnan(v)) volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioSystem::Register(AudioSource& s) {
    s.id_ = nextId_++;
    sources_.emplace_back(&s);
}

void AudioSystem::Unregister(AudioSource& s) {
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                  [&](const Ref<AudioSource>& r) { return !r || r.get() == &s; }),
                   sources_.end());
}

std::vector<AudioSource*> AudioSystem::Sources() const {
    std::vector<AudioSource*> out;
    for (const auto& r : sources_)
        if (AudioSource* s = r.get()) out.push_back(s);
    return out;
}

void AudioSystem::Sync() {
    Engine* engine = Engine::CurrentOrNull();
    const double now = engine ? engine->time().realtimeSinceStartup : lastSync_;
    const double step = synced_ ? std::max(0.0, now - lastSync_) : 0.0;
    lastSync_ = now;
    synced_ = true;

    voices_.clear();
    voiceSources_.clear();
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [](const Ref<AudioSource>& r) { return !r; }),
                   sources_.end());
    for (const auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s->playing_) continue;
        if (!s->clip) {
            s->Stop();
            continue;
        }
        Voice v;
        v.id = s->id_;
        v.clip = s->clip;
        v.volume = s->mute || std::isnan(s->volume) ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f);
        v.pitch = std::isnan(s->pitch) ? 1.0f : std::clamp(s->pitch, 0.0f, 3.0f);
        v.loop = s->loop;
        v.paused = s->paused_ || (paused_ && !s->ignoreListenerPause);
        v.seek = s->seek_;
        v.position = s->position_;
        voices_.push_back(std::move(v));
        voiceSources_.push_back(s);
    }
    mixer_->Sync(voices_, volume_, step);
    for (size_t i = 0; i < voices_.size(); ++i) {
        AudioSource* s = voiceSources_[i];
        if (voices_[i].finished) {
            s->playing_ = false;
            s->paused_ = false;
            s->Seek(0.0);  // an ended clip rewinds, ready for the next Play
        } else {
            s->position_ = voices_[i].position;
        }
    }
}

}  // namespace rb
