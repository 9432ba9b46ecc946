// The frame loop and the window's own keys.
#include "frontend/game_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "frontend/audio_output.h"
#include "frontend/input/input_router.h"
#include "frontend/render/gl.h"
#include "frontend/render/renderer.h"
#include "frontend/screenshot.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/replay.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace nb::fe {

namespace {

// The longest frame the engine is given: a stall (a debugger, a slow disk) must not fast-forward the game.
constexpr double kLongestFrame = 1.0 / 3.0;

}  // namespace

// The scale is the smaller of the two ratios, so the whole reference area fits and the other side
// gains layout room. A 1920x1080 framebuffer gives min(2.667, 0.84375) = 0.84375, hence a
// 2276x1280 layout; 1440x2560 gives scale 2 and exactly 720x1280.
void LayoutSize(int pixelW, int pixelH, int& layoutW, int& layoutH) {
    // A zero-sized framebuffer would make the scale 0 and the divisions below meaningless, so both
    // sides count as at least one pixel.
    pixelW = std::max(pixelW, 1);
    pixelH = std::max(pixelH, 1);
    float scale = std::min(pixelW / kReferenceWidth, pixelH / kReferenceHeight);
    layoutW = std::max(1, static_cast<int>(std::lround(pixelW / scale)));
    layoutH = std::max(1, static_cast<int>(std::lround(pixelH / scale)));
}

GameWindow::GameWindow(Engine& engine) : engine_(engine) {}

// The engine outlives the window, so what was hooked into it (sound, debug overlay) is undone
// first, while both sides still exist. Open also drops a half-built window through here, hence the
// null checks.
GameWindow::~GameWindow() {
    if (audio_) audio_->Detach();
    if (renderer_) renderer_->SetDebugOverlay(engine_, false);
    // The GL objects go before the context does.
    renderer_.reset();
    input_.reset();
    audio_.reset();
    window_.reset();
}

std::unique_ptr<GameWindow> GameWindow::Open(const GameWindowOptions& options, Engine& engine,
                                             std::string& error) {
    Log::HostLines host(engine.log());
    // The constructor is private, so std::make_unique cannot reach it. On an early return below,
    // the destructor cleans up whatever was opened so far.
    std::unique_ptr<GameWindow> gw(new GameWindow(engine));
    gw->options_ = options;
    WindowOptions wo = options.window;
    if (wo.iconFile.empty()) wo.iconFile = (options.assetsDir / "sprites" / "app_icon.png").string();
    gw->window_ = Window::Open(wo, error);
    if (!gw->window_) return nullptr;
    engine.log().Info("window: " + gw->window_->description() +
                      (gw->window_->vsync() ? ", vsync" : ", no vsync"));
    gw->renderer_ = Renderer::Create(gw->window_->dialect(), options.assetsDir, engine, error);
    if (!gw->renderer_) {
        error = "the renderer cannot start: " + error;
        return nullptr;
    }
    // The command line's choice, else the stored one; without either the first frames choose.
    std::string quality = options.quality;
    // Noted before the stored setting may overwrite the string, so that the warning below can name
    // the right source.
    const bool fromCommandLine = !quality.empty();
    if (quality.empty()) quality = engine.settings().GetString(kQualitySetting);
    // A recognised name leaves chooser_ empty, and Draw then never measures. SetQuality writes to
    // the renderer, so this has to come after the renderer's creation.
    if (auto q = QualityNamed(quality)) {
        gw->SetQuality(*q);
    } else {
        if (!quality.empty() && quality != "auto")
            engine.log().Warning(std::string("graphics quality '") + quality + "' (" +
                                 (fromCommandLine ? "--quality" : kQualitySetting) +
                                 ") is none of low, medium, high, auto; choosing from the first frames");
        // Measuring starts from High; Draw feeds the chooser and applies what it picks.
        gw->chooser_.emplace(Quality::High);
        gw->SetQuality(Quality::High);
    }
    gw->input_ = std::make_unique<InputRouter>(engine, options.actions);
    if (options.sound) {
        std::string why;
        // Missing sound is not fatal: audio_ stays null, and every later use of it checks for
        // that.
        gw->audio_ = OpenAudioOutput(options.assetsDir.string(), why, options.soundCacheDir);
        if (gw->audio_)
            gw->audio_->Attach(engine);
        else
            engine.log().Warning("sound: " + why + "; the game runs silent");
    }
    // Needs the window and the input router, so it comes last; the sizes are then valid before the
    // first Frame.
    gw->UpdateLayout();
    return gw;
}

// Two sizes are in play: the drawable in pixels, for GL, and the window in SDL's own units, in
// which mouse positions arrive. On a high-density display they differ (an 800x600 window may have
// a 1600x1200 drawable), so the router is given the window size and the layout size to map
// between.
void GameWindow::UpdateLayout() {
    window_->DrawableSize(pixelW_, pixelH_);
    int lw = 0, lh = 0;
    LayoutSize(pixelW_, pixelH_, lw, lh);
    Screen& screen = engine_.Service<Screen>();
    // This runs every frame, so the Screen is told only about a real change.
    if (screen.width() != lw || screen.height() != lh) screen.SetResolution(lw, lh);
    int ww = 0, wh = 0;
    window_->WindowSize(ww, wh);
    input_->SetViewport(ww, wh, static_cast<float>(lw), static_cast<float>(lh));
    // Canvases pinned to the reference size would lay out as a phone whatever the window: in a window every
    // screen canvas follows the Screen.
    for (Canvas* c : engine_.FindObjectsOfType<Canvas>())
        if (c->isScreenSpace() && c->isRootCanvas()) c->ResetScreenSize();
}

// HandleEvent calls this after every window event, so an unchanged state must return at once;
// otherwise each one would record another hold or tap the return action again.
void GameWindow::SetHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    // Key releases that arrive during the hold are not passed on, so everything pressed is let go
    // now or it would stay down after the return. Doing it before the Hold entry also puts these
    // releases ahead of it in the recording.
    if (held) input_->ReleaseAll();
    if (recorder_) recorder_->Add({ReplayInput::Kind::Hold, held, Key::Count, {}, 0, {}});
    engine_.SetApplicationPaused(held);
    if (audio_) audio_->SetPaused(held);
    // Back from the background mid-level, the player finds the pause window rather than a game already
    // running on.
    if (!held && !options_.focusReturnAction.empty()) input_->TapAction(options_.focusReturnAction);
}

void GameWindow::HandleEvent(const SDL_Event& e, bool& quit) {
    switch (e.type) {
        case SDL_QUIT:
            quit = true;
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // Focus and minimising are tracked apart because their events come separately: a
                // window restored without focus clears minimized_ but stays held until focus
                // arrives.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimized_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimized_ = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    quit = true;
                    break;
                default:
                    break;
            }
            SetHeld(!focused_ || minimized_);
            return;
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // Returning here keeps the Enter of Alt+Enter from also pressing a control in the
            // game. Its later release does reach the router, which ignores a release without a
            // matching press.
            if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
                // Key repeat is skipped, or holding the key down would flip the mode over and
                // over.
                if (!e.key.repeat) window_->SetFullscreen(!window_->fullscreen());
                return;
            }
            if (k == SDLK_F12) {
                if (!e.key.repeat) screenshotWanted_ = true;
                return;
            }
            if (k == SDLK_F3) {
                if (!e.key.repeat) renderer_->SetDebugOverlay(engine_, !renderer_->debugOverlay());
                return;
            }
            break;
        }
        case SDL_KEYUP: {
            SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_F11 || k == SDLK_F12 || k == SDLK_F3) return;
            break;
        }
        default:
            break;
    }
    // Nothing reaches the game while it is held (a key released after focus returns finds nothing held).
    if (!held_) input_->Handle(e);
}

// The window adds holds and frame data, the router adds inputs, both to the same recorder, so the
// entries keep the order in which they happened. The recorder is not owned here.
void GameWindow::SetRecorder(ReplayRecorder* recorder) {
    recorder_ = recorder;
    input_->SetRecorder(recorder);
}

// The order matters: events and layout first, so the step sees this frame's input and screen size,
// then sound and picture from the state the step left. A quit request does not cut the frame
// short; it only changes the result.
bool GameWindow::Frame(double realSeconds) {
    bool quit = false;
    SDL_Event e;
    // Opened before the events are polled, so that the inputs they produce belong to this frame.
    if (recorder_) recorder_->BeginFrame();
    while (SDL_PollEvent(&e)) HandleEvent(e, quit);
    // May reload changed bindings and release held inputs, so it runs after the events but before
    // the recorder closes the frame and the engine steps.
    input_->SyncTextInput();
    UpdateLayout();
    // A two-second stall reaches the engine as a third of a second; the sound update below still
    // gets the full time.
    const double step = std::clamp(realSeconds, 0.0, kLongestFrame);
    if (recorder_) {
        const Screen& screen = engine_.Service<Screen>();
        recorder_->EndFrame(held_ ? 0.0 : step, held_, screen.width(), screen.height());
    }
    if (!held_) {
        renderer_->BeginStep();
        engine_.Step(step);
    }
    Log::HostLines host(engine_.log());  // no game code runs while sounds play and the frame is drawn
    if (audio_) audio_->Update(held_ ? 0.0 : realSeconds);
    // A window that merely lost focus is still drawn, showing the held game; only a minimised one
    // skips the picture.
    if (!minimized_) Draw();
    if (engine_.app().QuitRequested()) quit = true;
    return !quit;
}

void GameWindow::SetQuality(Quality quality) {
    quality_ = quality;
    renderer_->SetRenderScale(RenderScaleOf(quality));
}

void GameWindow::Draw() {
    auto start = std::chrono::steady_clock::now();
    renderer_->SetFocus(input_->FocusRect());
    renderer_->Render(engine_, pixelW_, pixelH_);
    // Frames without a 3D scene say nothing about its cost, so they are not measured.
    if (choosingQuality() && renderer_->stats().sceneWidth > 0) {
        // What the drawing costs, the present's wait for the display left out.
        glFinish();
        // With the GPU's work finished, this covers the drawing itself and not just the time taken
        // to issue the commands.
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Quality was = quality_;
        if (chooser_->Add(ms)) SetQuality(chooser_->quality());
        // Reports each change of level and the final choice. Once settled, choosingQuality() turns
        // false and this block is not entered again.
        if (chooser_->settled() || quality_ != was) {
            char line[160];
            std::snprintf(line, sizeof line, "graphics quality: %s (%s drew in %.1f ms a frame at %dx%d)%s",
                          QualityName(quality_), QualityName(was), chooser_->lastMedianMs(), pixelW_, pixelH_,
                          chooser_->settled() ? "" : "; measuring again");
            engine_.log().Info(line);
        }
    }
    // Read before the swap, since the back buffer's content is undefined afterwards. The flag is
    // cleared first so that the callback may request another picture for the next frame.
    if (screenshotWanted_) {
        screenshotWanted_ = false;
        SaveScreenshot();
    }
    window_->Swap();
    ++frames_;
    drawSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::filesystem::path GameWindow::SaveScreenshot() {
    std::string error;
    auto px = ReadFramebuffer(pixelW_, pixelH_);
    auto dir = options_.screenshotDir.empty() ? PicturesDirectory() : options_.screenshotDir;
    auto file = WriteScreenshot(dir, EncodePng(px, pixelW_, pixelH_), error, screenshotName_);
    // Name and callback serve one picture only, whether or not writing succeeds. The callback is
    // moved out before it runs, so it can safely store a new request; on failure it is dropped
    // uncalled.
    screenshotName_.clear();
    auto written = std::move(screenshotWritten_);
    screenshotWritten_ = nullptr;
    if (!file) {
        engine_.log().Error("screenshot not written: " + error);
        return {};
    }
    engine_.log().Info("screenshot: " + file->string());
    lastScreenshot_ = *file;
    if (written) written(*file);
    return *file;
}

// There is one slot: a second request before the next drawn frame replaces the first one's name
// and callback. While the window is minimised nothing is drawn, so the request waits.
void GameWindow::RequestScreenshot(const std::string& name,
                                   std::function<void(const std::filesystem::path&)> written) {
    screenshotWanted_ = true;
    screenshotName_ = name;
    screenshotWritten_ = std::move(written);
}

// Averages over at least half a second so the text stays readable: 30 frames in 0.5 s with 0.12 s
// of drawing show as 60 fps and 4.0 ms.
void GameWindow::UpdateFigures(double realSeconds) {
    figureTime_ += realSeconds;
    ++figureFrames_;
    if (figureTime_ < 0.5) return;
    const FrameStats& s = renderer_->stats();
    char line[256];
    std::snprintf(line, sizeof line, "%.0f fps  draw %.1f ms  models %d  calls %d  lights %d  ui %d  %dx%d  3D %dx%d %s",
                  figureFrames_ / figureTime_, 1000 * drawSeconds_ / figureFrames_, s.modelInstances,
                  s.drawCalls, s.lightDraws, s.graphics, pixelW_, pixelH_, s.sceneWidth, s.sceneHeight,
                  QualityName(quality_));
    renderer_->SetOverlayText(line);
    figureTime_ = figureFrames_ = drawSeconds_ = 0;
}

void GameWindow::Run(long long maxFrames, const std::function<void(long long)>& afterFrame) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // When vsync is on but the driver does not hold frames back (some drivers accept it and ignore it), the
    // cap takes over; the first second of frames tells.
    int refresh = 60;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
    bool capped = !window_->vsync();
    double probeTime = 0;
    int probeFrames = 0;
    frameTimes_.clear();
    // The reservation stops at 1,048,576 entries so that a huge frame count does not claim memory
    // up front; the vector still grows past that if needed.
    if (maxFrames > 0) frameTimes_.reserve(static_cast<std::size_t>(std::min(maxFrames, 1LL << 20)));
    for (long long frame = 1; maxFrames <= 0 || frame <= maxFrames; ++frame) {
        auto now = Clock::now();
        // Measured from start to start, so it includes the previous frame's pacing wait and the
        // game keeps real time.
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (!Frame(dt)) {
            // The closing frame was played too: whoever tracks the game's frames sees it.
            closing_ = true;
            if (afterFrame) afterFrame(frame);
            break;
        }
        // Only timed runs keep them: an endless one would grow without bound.
        if (maxFrames > 0)
            frameTimes_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - now).count());
        UpdateFigures(dt);
        if (afterFrame) afterFrame(frame);
        // Sixty frames averaging under half a refresh period mean vsync is not holding: at 60 Hz
        // the limit is 8.3 ms, so a 2 ms average switches the cap on for the rest of this run.
        if (!capped && probeFrames < 60) {
            probeTime += dt;
            if (++probeFrames == 60 && probeTime / 60 < 0.5 / refresh) capped = true;
        }
        // With a null event SDL leaves what arrived in the queue, so the next Frame still handles
        // it; the timeout keeps frames coming about ten times a second.
        if (minimized_) {
            // Nothing to draw: wait for the window to come back without spinning.
            SDL_WaitEventTimeout(nullptr, 100);
        } else if (capped && options_.fpsCap > 0) {
            // Counted from the frame's start, so work is part of the period: at a cap of 60, a 5
            // ms frame sleeps about 11.7 ms. A late frame does not sleep, and the next one does
            // not try to catch up.
            auto due = now + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(1.0 / options_.fpsCap));
            std::this_thread::sleep_until(due);
        }
    }
}

}  // namespace nb::fe
