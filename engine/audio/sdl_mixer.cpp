#include "engine/audio/sdl_mixer.h"

#include <SDL2/SDL.h>

namespace rb {

std::unique_ptr<SdlAudioMixer> SdlAudioMixer::Open(std::string* error, int rate) {
    std::unique_ptr<SdlAudioMixer> m(new SdlAudioMixer(rate));
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no sound: ") + SDL_GetError();
        return m;
    }
    m->initedAudio_ = true;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 21 ms: short enough for clicks, long enough for a busy machine
    want.callback = &SdlAudioMixer::Callback;
    want.userdata = m.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, the mixer's format stays fixed.
    m->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m->device_ == 0) {
        if (error) *error = std::string("no sound: ") + SDL_GetError();
        return m;
    }
    const char* d = SDL_GetCurrentAudioDriver();
    m->driver_ = d ? d : "";
    SDL_PauseAudioDevice(m->device_, 0);
    return m;
}

SdlAudioMixer::~SdlAudioMixer() {
    // Closing waits for a running callback, so nothing mixes into a freed mixer.
    if (device_) SDL_CloseAudioDevice(device_);
    if (initedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioMixer::Callback(void* self, uint8_t* stream, int bytes) {
    auto* m = static_cast<SdlAudioMixer*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float) * 2);
    m->Render(reinterpret_cast<float*>(stream), frames);
    m->played_ += static_cast<uint64_t>(frames);
}

void SdlAudioMixer::Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) {
    // With a device, the callback moves the voices on; without, real time does.
    Merge(voices, levels, device_ ? 0.0 : std::max(0.0, realStep));
}

}  // namespace rb
