#include "play_test_support.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/ui/ui_system.h"
#include "game/scenes/play_scene.h"
#include "game/state/game_state.h"

namespace rb::game::testing {

bool FakeServices::Called(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }

PlayWorld::PlayWorld() {
    Prefs::Use(store.get());
    PlayServices::Use(&services);
    ProcessState::Reset();
    PlayerVehicles::Reset();
    PlayerControls::Instance().Reset();
    Restart();
}

void PlayWorld::Restart() {
    engine.reset();
    engine = std::make_unique<Engine>();
    engine->System<InputSystem>();
    engine->System<AudioSystem>();
    services.calls.clear();
    services.events.clear();
}

PlayWorld::~PlayWorld() {
    engine.reset();
    PlayServices::Use(nullptr);
    Prefs::Use(nullptr);
    PlayerVehicles::Reset();
    ProcessState::Reset();
}

void PlayWorld::RunGame(double seconds) {
    const double end = engine->time().time + seconds - 1e-9;
    // A frame's game step is capped; at a lowered time scale this takes long, so tests keep it short.
    while (engine->time().time < end) engine->Frame();
}

PickUpTruckPlayHandler* PlayWorld::OpenPlayScene(int mode, int level, int truck, int frames) {
    Prefs::SetInt(kModeKey, mode);
    Prefs::SetInt(KeysFor(mode).levelChoice, level);
    Prefs::SetInt(kCarKey, truck);
    ProcessState::PickupNo = truck;
    // The player owns the truck (bought with coins): the play scene drives no other kind.
    Prefs::SetInt(BuyPickupKey(truck), truck);
    engine->System<UiSystem>();
    engine->RegisterScene(1, "MainScene", [](Scene&) {});
    engine->RegisterScene(2, "PlayScene", [](Scene& s) { BuildPlayScene(s); });
    engine->StartScene(2);
    for (int i = 0; i < frames; ++i) engine->Frame();
    return engine->FindObjectOfType<PickUpTruckPlayHandler>();
}

}  // namespace rb::game::testing
