/*
 * Checks the table that ties game actions to keys, first on its own and then inside a running
 * engine. The table tests read keys by action and slot, change them with Bind, which can refuse,
 * or with Set, which lets a damaged set in so that Valid can turn it down. The last test rebinds a
 * key in an InputSystem, feeds it presses and runs a frame before reading actions and axes. Each
 * test makes its own bindings or engine, so no change carries over.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/key_bindings.h"

using namespace rb;

namespace {
using A = InputAction;
}

TEST(KeyBindings, DefaultsAreTheKeysOfToday) {
    const KeyBindings k;
    EXPECT_EQ(k.Key(A::Throttle, 0), "W");
    EXPECT_EQ(k.Key(A::Throttle, 1), "Up");
    EXPECT_EQ(k.Key(A::Reverse, 0), "S");
    EXPECT_EQ(k.Key(A::Reverse, 1), "Down");
    EXPECT_EQ(k.Key(A::SteerLeft, 0), "A");
    EXPECT_EQ(k.Key(A::SteerLeft, 1), "Left");
    EXPECT_EQ(k.Key(A::SteerRight, 0), "D");
    EXPECT_EQ(k.Key(A::SteerRight, 1), "Right");
    EXPECT_EQ(k.Key(A::Brake, 0), "Space");
    EXPECT_EQ(k.Key(A::Engine, 0), "E");
    EXPECT_EQ(k.Key(A::Pause, 0), "Escape");
    EXPECT_EQ(k.Key(A::Pause, 1), "P");
    EXPECT_TRUE(k.Valid());
    // Compares addresses, not contents: looking an action up must lead back to the same table
    // entry. An action listed twice would fail here, since one of its entries would not be the one
    // found.
    for (const InputActionInfo& info : InputActions()) EXPECT_EQ(&InputActionOf(info.action), &info);
}

// Each case starts from the defaults and binds one key; a key already used swaps, so the set of keys
// stays the same and every action keeps a key.
TEST(KeyBindings, BindingSwapsAndNeverLosesAKey) {
    struct Case {
        const char* what;
        A action;
        int slot;
        const char* key;
        bool ok;
        std::vector<std::tuple<A, int, const char*>> after;
    };
    const Case cases[] = {
        {"a free key replaces the old one", A::Throttle, 0, "i", true, {{A::Throttle, 0, "I"}, {A::Throttle, 1, "Up"}}},
        {"a used key swaps", A::Throttle, 0, "S", true, {{A::Throttle, 0, "S"}, {A::Reverse, 0, "W"}}},
        {"any case finds the used key", A::Brake, 0, "e", true, {{A::Brake, 0, "E"}, {A::Engine, 0, "Space"}}},
        {"the same key again changes nothing", A::Reverse, 1, "down", true, {{A::Reverse, 1, "Down"}}},
        {"a key moves within its action", A::Throttle, 1, "W", true, {{A::Throttle, 1, "W"}, {A::Throttle, 0, "Up"}}},
        {"into an empty slot, from an action with a second key", A::Engine, 1, "Up", true,
         {{A::Engine, 1, "Up"}, {A::Throttle, 1, ""}, {A::Throttle, 0, "W"}}},
        {"never an action's only key into an empty slot", A::Engine, 1, "Space", false,
         {{A::Engine, 1, ""}, {A::Brake, 0, "Space"}}},
        {"mouse buttons are no keys", A::Lights, 0, "Mouse0", false, {{A::Lights, 0, "L"}}},
        {"pad buttons are no keys", A::Lights, 0, "PadA", false, {{A::Lights, 0, "L"}}},
        {"F11 is the window's", A::Lights, 0, "F11", false, {{A::Lights, 0, "L"}}},
    };
    for (const Case& c : cases) {
        KeyBindings k;
        const KeyBindings::BindResult r = k.Bind(c.action, c.slot, c.key);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        // The reason is filled exactly when the bind is refused.
        EXPECT_EQ(r.why.empty(), c.ok) << c.what;
        for (auto [a, s, key] : c.after) EXPECT_EQ(k.Key(a, s), key) << c.what;
        EXPECT_TRUE(k.Valid()) << c.what;
    }
}

TEST(KeyBindings, ValidRefusesADamagedSet) {
    KeyBindings k;
    // Set stores the key without the swap that Bind does, so W stays on Throttle as well.
    k.Set(A::Lights, 0, "W");  // W twice
    EXPECT_FALSE(k.Valid());
    k.Reset();
    k.Set(A::Brake, 0, "");  // the brake with no key
    EXPECT_FALSE(k.Valid());
    k.Reset();
    k.Set(A::Brake, 0, "Mouse1");
    EXPECT_FALSE(k.Valid());
    k.Reset();
    EXPECT_EQ(k, KeyBindings());
}

TEST(InputSystem, ActionsAndAxesFollowTheBindings) {
    Engine engine;
    InputSystem& in = engine.System<InputSystem>();
    // Bound as "I" and pressed below as "i": the match must ignore case.
    ASSERT_TRUE(in.bindings().Bind(A::Throttle, 0, "I").ok);
    in.SetKey("i", true);
    engine.Frame();
    EXPECT_TRUE(in.GetAction(A::Throttle));
    EXPECT_TRUE(in.GetActionDown(A::Throttle));
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 1.0f);
    ASSERT_EQ(in.KeysPressed().size(), 1u);
    EXPECT_EQ(in.KeysPressed()[0], "i");  // as the backend spelled it
    // The key is still held but nothing new was pressed, so what reports fresh presses must be
    // empty after this second frame.
    engine.Frame();
    EXPECT_TRUE(in.KeysPressed().empty());
    EXPECT_FALSE(in.GetActionDown(A::Throttle));
    in.SetKey("i", false);
    in.SetKey("W", true);  // no longer the throttle
    engine.Frame();
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0.0f);
    // The pad's fixed buttons press their actions whatever the keys are.
    in.SetGamepadButton("Start", true);
    engine.Frame();
    EXPECT_TRUE(in.GetActionDown(A::Pause));
    EXPECT_FALSE(in.GetActionDown(A::Lights));
}
