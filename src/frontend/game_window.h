// The game in a window: one frame = the window's events (input, focus, resizes, the window keys), the
// engine's step by the real frame time, the sound system's update, the picture, the swap. Focus loss or
// minimising holds the game the way a phone holds a backgrounded app.
//
// Window keys (not bindable): F11 and Alt+Enter toggle desktop fullscreen, F12 writes a screenshot, F3 shows
// the debug overlay (gizmos, colliders, frame figures).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/render/quality.h"
#include "frontend/window.h"
#include "platform/input.h"

union SDL_Event;

namespace nb {
class Engine;
class ReplayRecorder;
}

namespace nb::fe {

class Renderer;
class InputRouter;
class AudioOutput;

struct GameWindowOptions {
    WindowOptions window;
    std::filesystem::path assetsDir;  // the content in use (sprites, models, font)
    // Frames per second when vsync is off or does not hold frames back; 0 = as fast as it goes.
    double fpsCap = 60;
    bool sound = true;
    // Where rendered sounds are kept between starts; empty: rendered at every start.
    std::filesystem::path soundCacheDir;
    // Where F12 writes; empty: the user's pictures folder.
    std::filesystem::path screenshotDir;
    // What the keys and game-controller controls mean: the game's table (none: only pointers and the
    // window keys work).
    std::vector<InputAction> actions;
    // The action tapped when the window gets the focus back (the game's pause); empty: none.
    std::string focusReturnAction;
    // "low", "medium", "high" or "auto" (chosen from the first frames' draw times); empty: the stored
    // setting, and "auto" when there is none.
    std::string quality;
};

// The interface's reference size: a screen this size lays the interface out 1:1; other sizes scale it so the
// whole of it fits (a wide window gets a wider layout at the same height).
inline constexpr float kReferenceWidth = 720, kReferenceHeight = 1280;

class GameWindow {
public:
    ~GameWindow();
    // Opens the window on `engine` (which must outlive it) and attaches the renderer, input and sound.
    // nullptr with the reason in `error` when there is no display or GL context.
    static std::unique_ptr<GameWindow> Open(const GameWindowOptions& options, Engine& engine,
                                            std::string& error);

    // One frame of `realSeconds` (clamped to 1/3 s for the engine). False once the window is to close
    // (closed, the system's quit, or the game asked to quit).
    bool Frame(double realSeconds);
    // Frames at the real frame time until the window closes (or `maxFrames` are drawn, when above 0), paced
    // by vsync or the frame cap. `afterFrame`, when given, runs after each frame with its number from 1, the
    // closing one included (closing() tells it).
    void Run(long long maxFrames = 0, const std::function<void(long long frame)>& afterFrame = {});
    // True from the frame that closes the window on (Run's `afterFrame` still runs for that frame).
    bool closing() const { return closing_; }
    // How long each frame of the last Run took to step, draw and present (ms), the cap's wait left out.
    const std::vector<double>& frameTimes() const { return frameTimes_; }

    // Holds or resumes the game as focus loss and regain do (also what the window's events call).
    void SetHeld(bool held);
    bool held() const { return held_; }
    // Writes a screenshot of the last drawn frame; its path, or empty with an error in the log.
    std::filesystem::path SaveScreenshot();
    // Asks for a screenshot of the next drawn frame as `name`.png in the screenshot folder (replacing one of
    // that name), for scripts that picture the windows they walk through. `written`, when given, is called
    // with the picture's path right after it is written, before anything of the game moves on.
    void RequestScreenshot(const std::string& name,
                           std::function<void(const std::filesystem::path&)> written = {});
    const std::filesystem::path& lastScreenshot() const { return lastScreenshot_; }
    // From the next frame on, every input the window hands the engine, each frame's time, hold and screen
    // size go to `recorder` (nullptr: stop), so the run can be played again without the window.
    void SetRecorder(ReplayRecorder* recorder);

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }
    InputRouter& input() { return *input_; }
    AudioOutput* audio() { return audio_.get(); }
    long long framesDrawn() const { return frames_; }
    // The quality drawn at, and whether the window is still measuring to choose it.
    Quality quality() const { return quality_; }
    bool choosingQuality() const { return chooser_ && !chooser_->settled(); }

private:
    std::vector<double> frameTimes_;
    explicit GameWindow(Engine& engine);
    void HandleEvent(const SDL_Event& e, bool& quit);
    void UpdateLayout();
    void Draw();
    void UpdateFigures(double realSeconds);
    void SetQuality(Quality quality);

    Engine& engine_;
    GameWindowOptions options_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<InputRouter> input_;
    std::unique_ptr<AudioOutput> audio_;
    bool held_ = false, focused_ = true, minimized_ = false;
    bool screenshotWanted_ = false;
    std::string screenshotName_;  // the requested file's name; empty: a dated one
    std::function<void(const std::filesystem::path&)> screenshotWritten_;
    std::filesystem::path lastScreenshot_;
    long long frames_ = 0;
    ReplayRecorder* recorder_ = nullptr;
    bool closing_ = false;
    int pixelW_ = 0, pixelH_ = 0;
    Quality quality_ = Quality::High;
    std::optional<QualityChooser> chooser_;  // while the quality is the window's to choose
    // Frame figures for the overlay.
    double figureTime_ = 0, figureFrames_ = 0, drawSeconds_ = 0;
};

// The layout size (the engine's Screen) for a framebuffer of this size.
void LayoutSize(int pixelW, int pixelH, int& layoutW, int& layoutH);

}  // namespace nb::fe
