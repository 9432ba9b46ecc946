// Playing through SDL's events: the mouse on the lamp button, two fingers at once, keys and their bindings, a
// game controller plugged in and pulled out, the prompt's Enter, Escape and the pause window.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/settings.h"
#include "platform/time.h"
#include "player/controls.h"
#include "window_world.h"

namespace nb::test {
namespace {

float Yaw(Player& p) {
    return p.transform().eulerAngles().y;
}

// Degrees between two yaws, the short way round.
float Turned(float from, float to) {
    float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return std::fabs(d);
}

TEST(WindowInput, AMouseClickOnTheLampButtonSwitchesTheLamp) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Lamp& lamp = *w.run->lamp();
    ASSERT_FALSE(lamp.ItsOff);
    Vector2 button = w.WindowPointOf("LampButton");
    w.Mouse(button, true);
    w.Mouse(button, false);
    w.Frames(2);
    EXPECT_TRUE(lamp.ItsOff);
    w.Mouse(button, true);
    w.Mouse(button, false);
    w.Frames(2);
    EXPECT_FALSE(lamp.ItsOff);
    // A press elsewhere switches nothing.
    w.Mouse({10, 600}, true);
    w.Mouse({10, 600}, false);
    w.Frames(2);
    EXPECT_FALSE(lamp.ItsOff);
}

TEST(WindowInput, OneFingerHoldsATurnWhileAnotherTapsTheLamp) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Player& p = *w.run->player();
    Lamp& lamp = *w.run->lamp();
    float start = Yaw(p);
    w.Finger(11, w.WindowPointOf("RotateLeft"), true);
    w.Frames(10);
    float afterHold = Yaw(p);
    EXPECT_GT(Turned(start, afterHold), 1.0f) << "holding the rotation button does not turn the player";

    Vector2 lampButton = w.WindowPointOf("LampButton");
    w.Finger(12, lampButton, true);
    w.Frames(1);
    w.Finger(12, lampButton, false);
    w.Frames(10);
    EXPECT_TRUE(lamp.ItsOff) << "the second finger's tap did not reach the lamp";
    float afterTap = Yaw(p);
    EXPECT_GT(Turned(afterHold, afterTap), 1.0f) << "the turn stopped when the other finger tapped";

    w.Finger(11, w.WindowPointOf("RotateLeft"), false);
    w.Frames(2);
    float released = Yaw(p);
    w.Frames(10);
    EXPECT_LT(Turned(released, Yaw(p)), 0.01f) << "the player keeps turning after the finger lifted";
}

TEST(WindowInput, KeysFollowTheirBindings) {
    struct Case {
        SDL_Keycode key;
        bool turns;
    };
    for (Case c : {Case{SDLK_LEFT, true}, Case{SDLK_a, true}, Case{SDLK_RIGHT, true}, Case{SDLK_d, true},
                   Case{SDLK_q, false}}) {
        WindowWorld w;
        ASSERT_TRUE(w.started) << w.startError;
        Player& p = *w.run->player();
        float start = Yaw(p);
        w.Key(c.key, true);
        w.Frames(10);
        w.Key(c.key, false);
        w.Frames(2);
        float stopped = Yaw(p);
        EXPECT_EQ(Turned(start, stopped) > 1.0f, c.turns) << SDL_GetKeyName(c.key);
        w.Frames(5);
        EXPECT_LT(Turned(stopped, Yaw(p)), 0.01f) << SDL_GetKeyName(c.key) << " stays held";
    }
}

TEST(WindowInput, BindingsComeFromStoredSettings) {
    // Space no longer switches the lamp; L does.
    WindowWorld w(720, 1280, [](Engine& e) { e.settings().SetString("Binding.Lamp", "L, Pad:a"); });
    ASSERT_TRUE(w.started) << w.startError;
    Lamp& lamp = *w.run->lamp();
    w.Key(SDLK_SPACE, true);
    w.Key(SDLK_SPACE, false);
    w.Frames(2);
    EXPECT_FALSE(lamp.ItsOff);
    w.Key(SDLK_l, true);
    w.Key(SDLK_l, false);
    w.Frames(2);
    EXPECT_TRUE(lamp.ItsOff);
    // Every action's binding is in the store, so a settings window finds them all.
    EXPECT_EQ(w.engine().settings().GetString("Binding.RotateLeft"),
              "Left,A,Pad:dpleft,Pad:leftshoulder,Pad:leftx-");
    EXPECT_EQ(w.engine().settings().GetString("Binding.Lamp"), "L, Pad:a");
}

TEST(WindowInput, EnterContinuesAtThePromptAndOnlyThere) {
    // Return also bound to the lamp: at the prompt the press is used up by the prompt.
    WindowWorld w(720, 1280, [](Engine& e) { e.settings().SetString("Binding.Lamp", "Space,Return"); });
    ASSERT_TRUE(w.started) << w.startError;
    Spawner& s = *w.run->spawner();
    Lamp& lamp = *w.run->lamp();
    // With no prompt on screen Return only switches the lamp.
    w.Key(SDLK_RETURN, true);
    w.Key(SDLK_RETURN, false);
    w.Frames(2);
    EXPECT_FALSE(s.TapToContinue);
    EXPECT_TRUE(lamp.ItsOff);
    // End the wave the way the developers' shortcut does; its prompt comes up.
    s.Spawn = s.SpawnKill = 999;
    for (int i = 0; i < 600 && !(s.TapToContinueObj && s.TapToContinueObj->activeInHierarchy()); ++i)
        w.Frame();
    ASSERT_TRUE(s.TapToContinueObj->activeInHierarchy());
    bool wasOff = lamp.ItsOff;
    w.Key(SDLK_RETURN, true);
    w.Key(SDLK_RETURN, false);
    w.Frames(2);
    EXPECT_TRUE(s.TapToContinue);
    EXPECT_FALSE(s.TapToContinueObj->activeSelf());
    EXPECT_EQ(lamp.ItsOff, wasOff) << "the press that continued also switched the lamp";
}

TEST(WindowInput, SpaceRepairsABrokenLampTapByTap) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Lamp& lamp = *w.run->lamp();
    lamp.IsBroken = true;
    lamp.ItsOff = true;
    lamp.ToggleLamp();
    w.run->ui()->OpenBrokenButton();
    w.Frames(1);
    auto* repair = w.engine().FindObjectOfType<LampBroken>();
    ASSERT_NE(repair, nullptr);
    ASSERT_GT(repair->TapsCount, 1);
    for (int i = 0; i < repair->TapsCount - 1; ++i) {
        w.Key(SDLK_SPACE, true);
        w.Key(SDLK_SPACE, false);
        w.Frames(1);
    }
    EXPECT_TRUE(lamp.IsBroken) << "repaired before the last tap";
    w.Key(SDLK_SPACE, true);
    w.Key(SDLK_SPACE, false);
    w.Frames(2);
    EXPECT_FALSE(lamp.IsBroken);
    EXPECT_FALSE(lamp.ItsOff) << "a repaired lamp is lit";
    // With the repair button gone, Space is the lamp's again.
    w.Key(SDLK_SPACE, true);
    w.Key(SDLK_SPACE, false);
    w.Frames(2);
    EXPECT_TRUE(lamp.ItsOff);
}

TEST(WindowInput, EscapeOpensAndClosesThePause) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    GameUI& ui = *w.run->ui();
    w.Key(SDLK_ESCAPE, true);
    w.Key(SDLK_ESCAPE, false);
    w.Frames(2);
    EXPECT_TRUE(ui.PauseWindow->activeSelf());
    EXPECT_EQ(w.engine().time().timeScale(), 0);
    w.Key(SDLK_ESCAPE, true);
    w.Key(SDLK_ESCAPE, false);
    w.Frames(2);
    EXPECT_FALSE(ui.PauseWindow->activeSelf());
    EXPECT_EQ(w.engine().time().timeScale(), 1);
}

TEST(WindowInput, TheFocusWalksAWindowsButtonsAndSubmitPressesOne) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    GameUI& ui = *w.run->ui();
    fe::InputRouter& input = w.window->input();
    w.Key(SDLK_ESCAPE, true);
    w.Key(SDLK_ESCAPE, false);
    w.Frames(2);
    ASSERT_TRUE(ui.PauseWindow->activeSelf());
    // Only the pause window's buttons can take a press now; the HUD's lie beneath its shade.
    std::vector<GameObject*> column = input.Focusables();
    ASSERT_GE(column.size(), 2u);
    UISystem& uis = w.engine().Service<UISystem>();
    for (GameObject* g : column) {
        bool inside = false;
        for (Transform* t = &g->transform(); t && !inside; t = t->parent())
            inside = &t->gameObject() == ui.PauseWindow.get();
        EXPECT_TRUE(inside) << g->name() << " can be focused through the pause window";
    }
    // The window's buttons stand in one column, top to bottom.
    std::sort(column.begin(), column.end(), [&](GameObject* a, GameObject* b) {
        return uis.ScreenCenter(*a)->y > uis.ScreenCenter(*b)->y;
    });
    EXPECT_EQ(column.front()->name(), "ResumeButton");
    auto press = [&](SDL_Keycode k) {
        w.Key(k, true);
        w.Key(k, false);
        w.Frames(1);
    };
    press(SDLK_DOWN);  // the first move shows the focus on the button nearest the middle
    ASSERT_NE(input.focus(), nullptr);
    for (int i = 0; i < 10; ++i) press(SDLK_UP);
    EXPECT_EQ(input.focus(), column.front()) << "up past the top stays at the top";
    for (std::size_t i = 1; i < column.size(); ++i) {
        press(SDLK_DOWN);
        EXPECT_EQ(input.focus(), column[i]) << "down from " << column[i - 1]->name();
    }
    press(SDLK_DOWN);
    EXPECT_EQ(input.focus(), column.back());
    for (std::size_t i = 1; i < column.size(); ++i) press(SDLK_UP);
    ASSERT_EQ(input.focus()->name(), "ResumeButton");
    press(SDLK_RETURN);
    EXPECT_FALSE(ui.PauseWindow->activeSelf()) << "Return did not press the focused Resume";
    EXPECT_EQ(w.engine().time().timeScale(), 1);
    // While the game runs, Left turns the player rather than moving the focus.
    Player& p = *w.run->player();
    float before = Yaw(p);
    w.Key(SDLK_LEFT, true);
    w.Frames(10);
    w.Key(SDLK_LEFT, false);
    w.Frames(1);
    EXPECT_GT(Turned(before, Yaw(p)), 1.0f);
}

TEST(WindowInput, AGameControllerPluggedInTurnsAndSwitchesAndLetsGoWhenPulled) {
    // An offscreen window never has the keyboard focus, and SDL drops a pad's events while no window has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    w.Frames(2);
    EXPECT_EQ(w.window->input().controllersOpen(), 1);
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    Player& p = *w.run->player();
    Lamp& lamp = *w.run->lamp();

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    w.Frames(2);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    w.Frames(2);
    EXPECT_TRUE(lamp.ItsOff) << "A does not switch the lamp";

    float start = Yaw(p);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    w.Frames(10);
    float turning = Yaw(p);
    EXPECT_GT(Turned(start, turning), 1.0f) << "the d-pad does not turn the player";
    // Pulled out mid-turn: the turn stops.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    w.Frames(3);
    EXPECT_EQ(w.window->input().controllersOpen(), 0);
    float pulled = Yaw(p);
    w.Frames(10);
    EXPECT_LT(Turned(pulled, Yaw(p)), 0.01f);
}

TEST(WindowInput, LosingFocusHoldsTheGameAndComingBackOpensThePause) {
    // Records the application-pause notifications a component gets.
    struct Listener : Component {
        std::vector<bool> calls;
        void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    };
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    auto* listener = w.engine().CreateObject("Listener")->AddComponent<Listener>();
    GameUI& ui = *w.run->ui();
    w.WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    w.Frames(1);
    EXPECT_TRUE(w.window->held());
    double t = w.engine().time().unscaledTime();
    double capacity = w.run->lamp()->Capacity;
    w.Frames(30);
    EXPECT_EQ(w.engine().time().unscaledTime(), t) << "time went on in the background";
    EXPECT_EQ(w.run->lamp()->Capacity, capacity);
    ASSERT_EQ(listener->calls, std::vector<bool>{true});

    w.WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    w.Frames(2);
    EXPECT_FALSE(w.window->held());
    EXPECT_EQ(listener->calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ui.PauseWindow->activeSelf()) << "back from the background, the pause window should be up";
}

}  // namespace
}  // namespace nb::test
