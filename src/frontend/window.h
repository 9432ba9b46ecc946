// The desktop window: SDL2 with an OpenGL 3.3 core (or OpenGL ES 3.0) context, vsync, icon, fullscreen,
// high-DPI drawable size. No game here: the frame loop (game_window.h) drives it.
#pragma once

#include <memory>
#include <string>

#include "frontend/render/gpu.h"

struct SDL_Window;

namespace nb::fe {

struct WindowOptions {
    std::string title = "nightbeam";
    int width = 0, height = 0;  // 0: portrait 9:16 sized to fit the display
    bool fullscreen = false;    // desktop fullscreen
    bool vsync = true;
    std::string iconFile;  // a PNG; empty or unreadable: the system's default icon
};

class Window {
public:
    ~Window();
    // Starts SDL's video, events and game controllers and opens the window; nullptr with the reason in
    // `error` when there is no display or no usable GL context.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);

    SDL_Window* sdl() const { return window_; }
    GlDialect dialect() const { return dialect_; }
    // The size GL draws at (pixels; larger than the window's size on high-DPI screens).
    void DrawableSize(int& w, int& h) const;
    // The window's size in the units SDL reports mouse positions in.
    void WindowSize(int& w, int& h) const;
    void Swap();
    // True when the driver accepted vsync.
    bool vsync() const { return vsync_; }
    bool fullscreen() const;
    void SetFullscreen(bool on);
    // What the context is ("llvmpipe (…) | 4.5 (Core Profile) Mesa …").
    const std::string& description() const { return description_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GlDialect dialect_ = GlDialect::Core33;
    bool vsync_ = false;
    bool offscreen_ = false;  // SDL's offscreen driver: presents reach no display
    std::string description_;
};

// The window size that fits a portrait 9:16 window into 85% of a display of this usable size.
void FitPortrait(int displayW, int displayH, int& w, int& h);

}  // namespace nb::fe
