#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

namespace rb {

AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      synth(o.synth ? std::shared_ptr<Synth>(o.synth->Clone()) : nullptr),
      params(o.params),
      bus(o.bus),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      mute(o.mute),
      ignoreListenerPause(o.ignoreListenerPause),
      ducksMusic(o.ducksMusic),
      volume(o.volume),
      pitch(o.pitch),
      panStereo(o.panStereo),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance) {}

void AudioSource::Seek(double frames) {
    position_ = frames;
    ++seek_;
}

void AudioSource::Play() {
    if ((!clip && !synth) || !IsAlive() || !gameObject().activeInHierarchy()) return;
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

double AudioSource::time() const {
    if (synth && !clip) return position_ / Voice::kSynthFrames;
    return clip ? position_ / clip->frequency() : 0.0;
}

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

void AudioReceiver::OnActiveChanged(bool active) {
    AudioSystem& sys = gameObject().scene().engine().System<AudioSystem>();
    if (active) sys.receiver_ = this;
    else if (sys.receiver_.get() == this) sys.receiver_.reset();
}

void AudioReceiver::OnRemoved() {
    if (auto* sys = gameObject().scene().engine().FindSystem<AudioSystem>(); sys && sys->receiver_.get() == this)
        sys->receiver_.reset();
}

namespace {
const std::shared_ptr<Synth> kNoSynth;
}  // namespace

AudioSystem::AudioSystem() : mixer_(std::make_unique<NullMixer>()) {}

void AudioSystem::SetMixer(std::unique_ptr<AudioMixer> mixer) {
    mixer_ = mixer ? std::move(mixer) : std::make_unique<NullMixer>();
}

void AudioSystem::SetVolume(float v) {
    if (!std::isnan(v)) volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioSystem::SetBusVolume(AudioBus bus, float v) {
    if (!std::isnan(v)) busVolume_[Index(bus)] = std::clamp(v, 0.0f, 1.0f);
}

void AudioSystem::SetBusScale(AudioBus bus, float s) {
    if (!std::isnan(s)) busScale_[Index(bus)] = std::clamp(s, 0.0f, 1.0f);
}

MixLevels AudioSystem::levels() const {
    MixLevels l;
    l.master = volume_;
    l.effects = busVolume_[0] * busScale_[0];
    l.music = busVolume_[1] * busScale_[1];
    return l;
}

void AudioSystem::Place(const AudioSource& s, Voice& v) const {
    const float blend = std::isnan(s.spatialBlend) ? 0.0f : std::clamp(s.spatialBlend, 0.0f, 1.0f);
    const float flatPan = std::isnan(s.panStereo) ? 0.0f : std::clamp(s.panStereo, -1.0f, 1.0f);
    const AudioReceiver* ear = receiver_.get();
    if (blend <= 0.0f || !ear || !ear->gameObject().activeInHierarchy()) {
        v.pan = flatPan;
        return;
    }
    const glm::vec3 at = s.transform().position() - ear->transform().position();
    const float d = glm::length(at);
    const float near = std::max(0.01f, std::isnan(s.minDistance) ? 1.0f : s.minDistance);
    const float far = std::max(near, std::isnan(s.maxDistance) ? near : s.maxDistance);
    // Inverse distance beyond the near radius, faded out over the last fifth before the far one, so
    // a sound does not vanish in one step at the edge.
    float gain = d <= near ? 1.0f : near / d;
    if (d >= far) gain = 0.0f;
    else if (d > 0.8f * far) gain *= (far - d) / (0.2f * far);
    float pan = 0.0f;
    if (d > 1e-3f) pan = std::clamp(glm::dot(at / d, ear->transform().right()), -1.0f, 1.0f);
    v.volume *= 1.0f + (gain - 1.0f) * blend;
    v.pan = flatPan * (1.0f - blend) + pan * blend;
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
    // The first sync counts from the engine's start, so a recording's time is the engine's clock.
    const double step = std::max(0.0, synced_ ? now - lastSync_ : now);
    lastSync_ = now;
    synced_ = true;

    sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [](const Ref<AudioSource>& r) { return !r; }),
                   sources_.end());
    // The voices are written over last frame's in place: a voice that keeps its clip or synth keeps
    // its handle to it, with no reference count to move up and down every frame.
    size_t n = 0;
    voiceSources_.clear();
    // With no device a voice's volume and pan are never used: where each source sits from the ear
    // (a position, a distance and a dot product a source) is worked out only for a mix that sounds.
    const bool heard = mixer_->heard();
    for (const auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s->playing_) continue;
        if (!s->clip && !s->synth) {
            s->Stop();
            continue;
        }
        if (n == voices_.size()) voices_.emplace_back();
        Voice& v = voices_[n++];
        v.id = s->id_;
        if (v.clip != s->clip) v.clip = s->clip;
        const std::shared_ptr<Synth>& synth = s->clip ? kNoSynth : s->synth;
        if (v.synth != synth) v.synth = synth;
        v.params = s->params;
        v.bus = s->bus;
        v.ducksMusic = s->ducksMusic;
        v.volume = s->mute || std::isnan(s->volume) ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f);
        v.paused = s->paused_ || (paused_ && !s->ignoreListenerPause);
        v.pan = 0.0f;
        if (!v.paused && heard) Place(*s, v);  // a held voice is not heard: no need to place it
        v.pitch = std::isnan(s->pitch) ? 1.0f : std::clamp(s->pitch, 0.0f, 3.0f);
        v.loop = s->loop;
        v.seek = s->seek_;
        v.position = s->position_;
        v.finished = false;
        voiceSources_.push_back(s);
    }
    voices_.resize(n);
    mixer_->Sync(voices_, levels(), step);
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
