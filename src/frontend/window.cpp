// SDL window and GL context creation.
#include "frontend/window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "frontend/render/gl.h"
#include "frontend/render/textures.h"
#include "platform/files.h"

namespace nb::fe {

// Takes 85% of the display's height at 9:16, and goes by the width instead if that is too wide.
// 1920x1080 gives 516x918. On 400x1000 the first try, 478x850, exceeds the limit of 340, so the
// result is 340x604. The floors of 320 and 180 can exceed a very small display.
void FitPortrait(int displayW, int displayH, int& w, int& h) {
    h = std::max(320, displayH * 85 / 100);
    w = h * 9 / 16;
    if (w > displayW * 85 / 100) {
        w = std::max(180, displayW * 85 / 100);
        h = w * 16 / 9;
    }
}

// The context goes before the window it was made for. The flags match those given to
// SDL_InitSubSystem in Open, which creates a Window only after that call succeeds, so the two stay
// balanced even when Open fails later.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
    // One press must never arrive twice: as a touch and as the mouse SDL makes of it, or the reverse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> win(new Window());
    int w = o.width, h = o.height;
    // A missing width or height discards both and sizes the window from the display.
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 1280, 800};
        // The preset 1280x800 and the checks below keep the size sensible when neither query
        // answers.
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        FitPortrait(usable.w > 0 ? usable.w : 1280, usable.h > 0 ? usable.h : 800, w, h);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    struct Attempt {
        int profile, major, minor;
        GlDialect dialect;
    };
#ifdef __EMSCRIPTEN__
    // The browser's WebGL 2 is OpenGL ES 3.0 (a core profile request would get it too, with the wrong shaders).
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, GlDialect::Es30}};
#else
    // Tried in order, desktop core profile first; the dialect of the one that works is kept for
    // choosing shaders.
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, GlDialect::Core33},
                                {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, GlDialect::Es30}};
#endif
    std::string why;
    for (const Attempt& a : attempts) {
        // SDL reads these attributes when it creates the window, so each attempt sets them first
        // and makes a new window.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        win->window_ =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!win->window_) {
            why = SDL_GetError();
            continue;
        }
        win->context_ = SDL_GL_CreateContext(win->window_);
        if (win->context_) {
            win->dialect_ = a.dialect;
            break;
        }
        why = SDL_GetError();
        // A window made for the failed attributes cannot serve the next attempt. Nulling the
        // pointer also keeps the destructor from destroying it twice.
        SDL_DestroyWindow(win->window_);
        win->window_ = nullptr;
    }
    if (!win->context_) {
        // `why` holds the error of the last attempt only.
        error = "no OpenGL 3.3 or OpenGL ES 3.0 context: " + why;
        return nullptr;
    }
    SDL_GL_MakeCurrent(win->window_, static_cast<SDL_GLContext>(win->context_));
    const char* driver = SDL_GetCurrentVideoDriver();
    win->offscreen_ = driver && std::string(driver) == "offscreen";
    // True only when vsync was asked for and the driver accepted it.
    win->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    // glGetString needs a current context, so this has to follow SDL_GL_MakeCurrent.
    win->description_ = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + " | " +
                        reinterpret_cast<const char*>(glGetString(GL_VERSION));

    if (!o.iconFile.empty()) {
        std::string readError, rgba;
        int iw = 0, ih = 0;
        auto bytes = Files::ReadAll(o.iconFile, &readError);
        // The icon is optional: a failed read or decode is ignored and the window opens without
        // it.
        if (bytes && TextureLibrary::DecodePng(*bytes, iw, ih, rgba, readError)) {
            // The surface borrows the pixels in `rgba` without copying them, so it is freed while
            // that string still lives.
            SDL_Surface* icon =
                SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), iw, ih, 32, iw * 4, SDL_PIXELFORMAT_ABGR8888);
            if (icon) {
                SDL_SetWindowIcon(win->window_, icon);
                SDL_FreeSurface(icon);
            }
        }
    }
    return win;
}

// Size in pixels, which on a high-density display can be larger than WindowSize reports.
void Window::DrawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

void Window::WindowSize(int& w, int& h) const {
    SDL_GetWindowSize(window_, &w, &h);
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
    // Offscreen nothing is shown, so no display paces the presents: unfinished frames would queue up in the
    // driver without bound (and a frame's time would be only its submitting). One frame in flight at most.
    if (offscreen_) glFinish();
}

bool Window::fullscreen() const {
    // This SDL flag includes the bit of ordinary fullscreen, so a nonzero result covers both
    // kinds.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::SetFullscreen(bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace nb::fe
