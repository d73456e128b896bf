/*
 * Feeds InputSystem by hand and checks what DrivingInputBridge passes on to PlayerControls. A key,
 * button or axis is set, Engine::Frame carries it across, and the controls are read afterwards.
 * PlayerControls is one instance shared by the whole process, so each test resets it at its start
 * and end.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/vehicle/driving_input_bridge.h"
#include "engine/vehicle/vehicle_input.h"

using namespace rb;

TEST(DrivingInputBridge, KeysAndPadReachThePlayersControls) {
    Engine engine;
    InputSystem& in = engine.System<InputSystem>();
    engine.System<DrivingInputBridge>();
    PlayerControls& pc = PlayerControls::Instance();
    pc.Reset();

    in.SetKey("W", true);
    in.SetKey("Left", true);
    in.SetKey("E", true);
    engine.Frame();
    EXPECT_TRUE(pc.keyboard.forward);
    EXPECT_TRUE(pc.keyboard.left);
    EXPECT_FALSE(pc.keyboard.back);
    EXPECT_EQ(pc.pendingEnginePresses(), 1);
    engine.Frame();  // E still held: one press, not one per frame
    EXPECT_EQ(pc.pendingEnginePresses(), 1);

    in.SetKey("W", false);
    in.SetGamepadAxis("leftx", 1.0f);
    // E is still down from the first part and adds nothing, while the pad's y is a new press, so
    // the count goes from 1 to 2.
    in.SetGamepadButton("y", true);
    engine.Frame();
    EXPECT_FALSE(pc.keyboard.forward);
    EXPECT_FLOAT_EQ(pc.gamepad.steer, 1.0f);
    EXPECT_EQ(pc.pendingEnginePresses(), 2);
    pc.Reset();
}

// The pad's triggers arrive under SDL's names ("TriggerRight", "TriggerLeft"), and the keys are the
// player's own once rebound.
TEST(DrivingInputBridge, TriggersByTheirSdlNamesAndReboundKeys) {
    Engine engine;
    InputSystem& in = engine.System<InputSystem>();
    engine.System<DrivingInputBridge>();
    PlayerControls& pc = PlayerControls::Instance();
    pc.Reset();
    in.SetGamepadAxis("TriggerRight", 1.0f);
    in.SetGamepadAxis("TriggerLeft", 0.5f);
    engine.Frame();
    EXPECT_FLOAT_EQ(pc.gamepad.throttle, 1.0f);
    EXPECT_GT(pc.gamepad.reverse, 0.0f);

    ASSERT_TRUE(in.bindings().Bind(InputAction::Throttle, 0, "I").ok);
    ASSERT_TRUE(in.bindings().Bind(InputAction::Engine, 0, "K").ok);
    in.SetKey("W", true);
    engine.Frame();
    EXPECT_FALSE(pc.keyboard.forward);
    in.SetKey("I", true);
    in.SetKey("K", true);
    engine.Frame();
    EXPECT_TRUE(pc.keyboard.forward);
    EXPECT_EQ(pc.pendingEnginePresses(), 1);
    pc.Reset();
}
