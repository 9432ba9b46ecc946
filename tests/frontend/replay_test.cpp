// A window run recorded as it is played — mouse, keys, focus loss and uneven frame times through the window's
// own input routing — and played again headless from its replay's bytes: the same report, byte for byte.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/replay_run.h"
#include "app/runner.h"
#include "frontend/game_window.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/replay.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "player/input_actions.h"
#include "player/lamp.h"
#include "window_world.h"

namespace nb {
namespace {

void Push(SDL_Event e) {
    SDL_PushEvent(&e);
}
void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
}
void Focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
}

struct Recorded {
    std::string report;
    std::string replay;  // the file's bytes
    bool lampWentOff = false;
};

// World 1's first level in a 1280×720 window, played by events pushed as a player's would arrive.
Recorded PlayInTheWindow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    statics::ResetAll();
    Replay replay;
    ReplayRecorder recorder(replay);
    std::unique_ptr<fe::GameWindow> window;
    RunOptions o;
    o.assetsDir = NB_TEST_ASSETS_DIR;
    o.printWaves = false;
    o.timeLimit = 0;
    o.seed = 7;
    std::string error;
    o.prepare = [&](Engine& e) {
        fe::GameWindowOptions w;
        w.window.width = 1280;
        w.window.height = 720;
        w.window.vsync = false;
        w.assetsDir = NB_TEST_ASSETS_DIR;
        w.sound = false;
        w.actions = GameInputActions();
        w.focusReturnAction = kFocusReturnAction;
        window = fe::GameWindow::Open(w, e, error);
        test::PinGraphicsModules();  // what Mesa keeps for good stays nameable (tests/lsan.supp)
        if (window) {
            BeginReplay(replay, o, /*startAtLevel*/ true, e);
            window->SetRecorder(&recorder);
        }
    };
    auto run = std::make_unique<HeadlessRun>(o);
    Recorded out;
    if (!run->Start(error) || !window) {
        ADD_FAILURE() << error;
        return out;
    }
    auto click = [&](std::string_view control) {
        UISystem& ui = run->engine().Service<UISystem>();
        GameObject* g = ui.FindControl(control);
        if (!g) return ADD_FAILURE() << control;
        const Vector2 c = *ui.ScreenCenter(*g);
        const Screen& s = run->engine().Service<Screen>();
        int ww = 0, wh = 0;
        window->window().WindowSize(ww, wh);
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<int>(c.x / static_cast<float>(s.width()) * static_cast<float>(ww));
            e.button.y = static_cast<int>((1 - c.y / static_cast<float>(s.height())) * static_cast<float>(wh));
            e.button.windowID = SDL_GetWindowID(window->window().sdl());
            Push(e);
        }
    };
    for (int frame = 1; frame <= 420; ++frame) {
        run->FeedInputs();
        run->SettleTransfers();
        switch (frame) {
            case 150: click("LampButton"); break;        // the lamp off, by the mouse
            case 170: Key(SDLK_LEFT, true); break;       // a turn, held
            case 230: Key(SDLK_LEFT, false); break;
            case 240: Key(SDLK_SPACE, true); break;      // the lamp on again, by its key
            case 250: Key(SDLK_SPACE, false); break;
            case 270: Focus(false); break;               // the game held while the window is away
            case 300: Focus(true); break;                // back: the pause window opens
            case 330: Key(SDLK_ESCAPE, true); break;     // and Escape closes it
            case 332: Key(SDLK_ESCAPE, false); break;
            default: break;
        }
        if (Lamp* lamp = run->lamp(); lamp && lamp->ItsOff) out.lampWentOff = true;
        // Uneven frames, as a busy machine gives them.
        window->Frame(frame % 3 == 0 ? 1.0 / 30 : 1.0 / 75);
        run->TrackWindowFrame();
    }
    out.report = run->ReportJson();
    window.reset();
    run.reset();
    out.replay = EncodeReplay(replay);
    return out;
}

std::string PlayAgain(const Replay& replay) {
    statics::ResetAll();
    RunOptions base;
    base.assetsDir = NB_TEST_ASSETS_DIR;
    RunOptions o;
    std::string error;
    if (!ReplayRunOptions(replay, base, o, error)) return "options: " + error;
    HeadlessRun run(o);
    if (!run.Start(error)) return "start: " + error;
    run.PlayFrames(replay.frames);
    return run.ReportJson();
}

TEST(WindowReplay, AWindowRunPlayedAgainHeadlessGivesItsReportByteForByte) {
    const Recorded w = PlayInTheWindow();
    ASSERT_FALSE(w.report.empty());
    EXPECT_TRUE(w.lampWentOff);
    Replay replay;
    std::string error;
    ASSERT_TRUE(DecodeReplay(w.replay, replay, error)) << error;
    ASSERT_EQ(replay.frames.size(), 420u);
    // What the window handed the engine: queued keys and pointers, presses made for keys, the hold.
    bool kinds[7] = {};
    for (const ReplayFrame& f : replay.frames)
        for (const ReplayInput& in : f.inputs) kinds[static_cast<int>(in.kind)] = true;
    for (ReplayInput::Kind k : {ReplayInput::Kind::Key, ReplayInput::Kind::Pointer, ReplayInput::Kind::Press,
                                ReplayInput::Kind::Hold})
        EXPECT_TRUE(kinds[static_cast<int>(k)]) << "no input of kind " << static_cast<int>(k);
    EXPECT_EQ(replay.frames[0].width, 2276);  // a landscape window lays out wider than the phone's 720
    EXPECT_EQ(PlayAgain(replay), w.report);

    // The inputs are what made that run: without them the same start plays another one.
    Replay idle = replay;
    for (ReplayFrame& f : idle.frames) f.inputs.clear();
    for (ReplayFrame& f : idle.frames) f.held = false;
    EXPECT_NE(PlayAgain(idle), w.report);
}

}  // namespace
}  // namespace nb
