// Playing through SDL's events: the mouse on the lamp button, two fingers at once, keys and their bindings, a
// game controller plugged in and pulled out, the prompt's Enter, Escape and the pause window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/settings.h"
#include "platform/time.h"
#include "player/controls.h"
#include "player/input_actions.h"
#include "progress/stored_record.h"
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

TEST(WindowInput, TheWindowBindsTheTableItIsHandedAndNoOther) {
    // A table of one action: L holds the lamp's key. Space, the game's own binding, means nothing here.
    const std::vector<InputAction> table = {{"Lamp", InputActionKind::HoldKey, kLampKey, {}, "L"}};
    WindowWorld w(720, 1280, {}, {}, table);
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
    EXPECT_EQ(w.engine().settings().GetString("Binding.Lamp"), "L");
    EXPECT_FALSE(w.engine().settings().HasKey("Binding.RotateLeft"));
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

// The prompt between waves names the controls of the device used last: the window starts with the mouse and
// keys, a finger makes it a touch screen's words, a controller's button its own.
TEST(WindowInput, ThePromptSaysWhatToPressOnTheDeviceUsedLast) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Spawner& s = *w.run->spawner();
    s.Spawn = s.SpawnKill = 999;
    for (int i = 0; i < 600 && !(s.TapToContinueObj && s.TapToContinueObj->activeInHierarchy()); ++i) w.Frame();
    ASSERT_TRUE(s.TapToContinueObj->activeInHierarchy());
    w.Frames(2);  // the label's first frame looks its words up
    auto prompt = [&] {
        GameObject* g = w.engine().Find("HUD/TapToContinue/BetweenWaves");
        Text* t = g ? g->GetComponent<Text>() : nullptr;
        return t ? t->text : std::string("<none>");
    };
    EXPECT_EQ(prompt(), "Click or press Enter to continue");
    // A finger on empty ground (the prompt's cover takes it: the prompt goes on the release).
    w.Finger(1, {20, 20}, true);
    w.Frames(2);
    EXPECT_EQ(w.engine().Service<Input>().device(), InputDevice::Touch);
    EXPECT_EQ(prompt(), "Tap to continue");
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_BACK;  // bound to nothing: only the words change
    SDL_PushEvent(&pad);
    w.Frames(2);
    EXPECT_EQ(prompt(), "Press A to continue");
    w.Key(SDLK_LSHIFT, true);
    w.Key(SDLK_LSHIFT, false);
    w.Frames(2);
    EXPECT_EQ(prompt(), "Click or press Enter to continue");
    // Rebound, the words name the new key and button at once.
    record::StoreBindings(w.engine().settings(), {{"Continue", "K,Pad:x"}});
    w.engine().Service<Input>().BindingsChanged();
    w.Frames(2);
    EXPECT_EQ(prompt(), "Click or press K to continue");
    SDL_PushEvent(&pad);
    w.Frames(2);
    EXPECT_EQ(prompt(), "Press X to continue");
}

// Binding from the controls page: while the game waits for an input, a press names itself and does nothing
// else; a binding stored then takes effect at once, the old key free again.
TEST(WindowInput, APressWaitedForIsNamedAndANewBindingTakesEffectAtOnce) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Lamp& lamp = *w.run->lamp();
    Input& input = w.engine().Service<Input>();
    ASSERT_FALSE(lamp.ItsOff);
    struct Case {
        const char* label;
        std::function<void()> press;
        const char* name;
    };
    const Case cases[] = {
        {"a key", [&] { w.Key(SDLK_l, true); w.Key(SDLK_l, false); }, "L"},
        {"the space bar", [&] { w.Key(SDLK_SPACE, true); w.Key(SDLK_SPACE, false); }, "Space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        input.BeginCapture();
        c.press();
        w.Frames(2);
        EXPECT_EQ(input.TakeCaptured(), std::optional<std::string>(c.name));
        EXPECT_FALSE(input.capturing());
        EXPECT_FALSE(lamp.ItsOff) << "the press waited for switched the lamp";
    }
    record::StoreBindings(w.engine().settings(), {{"Lamp", "L,Pad:a"}});
    input.BindingsChanged();
    w.Frames(1);
    w.Key(SDLK_SPACE, true);
    w.Key(SDLK_SPACE, false);
    w.Frames(2);
    EXPECT_FALSE(lamp.ItsOff) << "Space still switches the lamp";
    w.Key(SDLK_l, true);
    w.Key(SDLK_l, false);
    w.Frames(2);
    EXPECT_TRUE(lamp.ItsOff);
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

namespace nb::test {
namespace {

// A one-line input field in the middle of a screen canvas of its own, over the level.
InputField* AddInputField(Engine& e) {
    GameObject* canvas = e.CreateObject("TypingCanvas");
    canvas->AddComponent<Canvas>()->sortingOrder = 100;
    canvas->AddComponent<RectTransform>();
    GameObject* box = e.CreateObject("Field", &canvas->transform());
    auto* rt = box->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->sizeDelta = {500, 100};
    box->AddComponent<Image>()->color = Color(0.05f, 0.05f, 0.05f, 1);
    GameObject* typed = e.CreateObject("Typed", &box->transform());
    auto* trt = typed->AddComponent<RectTransform>();
    trt->anchorMin = {0, 0};
    trt->anchorMax = {1, 1};
    trt->sizeDelta = {-20, -10};
    auto* text = typed->AddComponent<Text>();
    text->fontSize = 40;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::White();
    text->raycastTarget = false;
    auto* field = box->AddComponent<InputField>();
    field->textComponent = text;
    return field;
}

void Type(WindowWorld& w, const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
    w.Frames(1);
}

void TapKey(WindowWorld& w, SDL_Keycode key) {
    w.Key(key, true);
    w.Frames(1);
    w.Key(key, false);
    w.Frames(1);
}

// Bright pixels in a thin column at the middle of the field: where the caret of an empty field stands.
int CaretInk(WindowWorld& w) {
    auto pic = w.Capture();
    int ink = 0;
    for (int y = pic.height / 2 - 15; y <= pic.height / 2 + 15; ++y)
        for (int x = pic.width / 2 - 3; x <= pic.width / 2 + 3; ++x) ink += pic.At(x, y)[0] > 150;
    return ink;
}

TEST(WindowInput, AnInputFieldTakesTypingOnceItIsPressedAndKeepsItFromTheGame) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    InputField* field = AddInputField(w.engine());
    Player& p = *w.run->player();
    Lamp& lamp = *w.run->lamp();
    w.Frames(2);

    // Not pressed yet: text goes nowhere, and no caret shows.
    Type(w, "x");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(CaretInk(w), 0);

    Vector2 centre = w.WindowPointOf("Field");
    w.Mouse(centre, true);
    w.Mouse(centre, false);
    w.Frames(2);
    ASSERT_TRUE(field->isFocused());
    EXPECT_GT(CaretInk(w), 20) << "no caret in the field being typed into";

    // Keys that are letters or Space belong to the field now: no turn, the lamp stays on.
    const float yaw = Yaw(p);
    for (SDL_Keycode k : {SDLK_a, SDLK_d, SDLK_SPACE}) w.Key(k, true);
    Type(w, "Ab");
    Type(w, " c");
    Type(w, "ж");
    w.Frames(10);
    for (SDL_Keycode k : {SDLK_a, SDLK_d, SDLK_SPACE}) w.Key(k, false);
    w.Frames(2);
    EXPECT_EQ(field->text(), "Ab cж");
    EXPECT_LT(Turned(yaw, Yaw(p)), 0.01f) << "typing turned the player";
    EXPECT_FALSE(lamp.ItsOff) << "typing a space switched the lamp";

    TapKey(w, SDLK_BACKSPACE);
    TapKey(w, SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "Ab ");

    // Enter ends the typing: the caret goes and further text is not the field's.
    TapKey(w, SDLK_RETURN);
    EXPECT_FALSE(field->isFocused());
    Type(w, "z");
    EXPECT_EQ(field->text(), "Ab ");

    // Pressed again and then a press elsewhere: the focus goes with it.
    w.Mouse(centre, true);
    w.Mouse(centre, false);
    w.Frames(2);
    ASSERT_TRUE(field->isFocused());
    w.Mouse({10, 10}, true);
    w.Mouse({10, 10}, false);
    w.Frames(2);
    EXPECT_FALSE(field->isFocused());
    Type(w, "z");
    TapKey(w, SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "Ab ");

    // Escape ends the typing and still does what Escape does: the pause opens.
    w.Mouse(centre, true);
    w.Mouse(centre, false);
    w.Frames(2);
    ASSERT_TRUE(field->isFocused());
    TapKey(w, SDLK_ESCAPE);
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(w.run->ui()->PauseWindow->activeSelf());
}

}  // namespace
}  // namespace nb::test
