/*
 * Builds the process-wide state each menu test runs in and the pointer helpers the tests drive it
 * with. The constructor points the static preference and service hooks at this test's own objects,
 * and the destructor unhooks them. MakeEngine registers three scenes, of which only the menu at
 * index 1 has real content, and OpenMenu starts that scene. The text and pointer helpers treat an
 * empty string from the UI system as success and any other string as the reason for failure.
 */
#include "menu_fixture.h"

#include "engine/ui/ui_system.h"
#include "game/menu/pick_up_truck_selection_handler.h"
#include "game/menu/pickup_truck_main_handler.h"

namespace menu_test {

MenuTest::MenuTest() {
    Prefs::Use(store.get());
    MenuServices::Use(&services);
    ProcessState::Reset();
    PickUpTruckLoading::FirstTime = true;
    GameSetting::IsSound = false;
}

MenuTest::~MenuTest() {
    // The engine goes first, so its scenes are torn down while the store and the fake services are
    // still installed.
    engine.reset();
    MenuServices::Use(nullptr);
    Prefs::Use(nullptr);
    ProcessState::Reset();
}

void MenuTest::MakeEngine() {
    // Assignment alone would construct the new engine while the old one was still alive.
    engine.reset();
    engine = std::make_unique<Engine>();
    engine->System<InputSystem>();
    engine->System<UiSystem>();
    engine->System<AudioSystem>();
    engine->RegisterScene(0, "ConsentScene", [](rb::Scene&) {});
    engine->RegisterScene(1, "MainScene", [](rb::Scene& s) { BuildMainScene(s, TestTrucks()); });
    engine->RegisterScene(2, "PlayScene", [](rb::Scene& s) { s.CreateObject("PlayRoot"); });
}

void MenuTest::OpenMenu() {
    // An engine the test made itself is kept.
    if (!engine) MakeEngine();
    engine->StartScene(1);
    engine->Frame();
}

std::string MenuTest::TextOf(const std::string& name) {
    std::string t;
    const std::string why = Ui::System().GetText(name, t);
    return why.empty() ? t : "<" + why + ">";
}

::testing::AssertionResult MenuTest::Click(const std::string& name) {
    const std::string why = Ui::System().Click(name);
    if (why.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "click " << name << ": " << why;
}

bool MenuTest::Clickable(const std::string& name) {
    Selectable* s = nullptr;
    return Ui::System().PointerTarget(name, s).empty();
}

::testing::AssertionResult MenuTest::Slide(const std::string& name, float value) {
    const std::string why = Ui::System().Slide(name, value);
    if (why.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "slide " << name << ": " << why;
}

PickupTruckMainHandler& MenuTest::menu() { return *engine->FindObjectOfType<PickupTruckMainHandler>(true); }
PickUpTruckSelectionHandler& MenuTest::garage() { return *engine->FindObjectOfType<PickUpTruckSelectionHandler>(true); }

}  // namespace menu_test
