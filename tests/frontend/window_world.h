// A level of world 1 in a real window: a fresh engine, the headless runner's start, and the front end on an
// offscreen GL context (SDL's offscreen driver, EGL on Mesa's llvmpipe unless SDL_VIDEODRIVER says
// otherwise). The spawner is held so no enemy comes unless a test places one, and a few plain test meshes and
// sprites stand in for the art, so what a test measures is the renderer, whatever the art looks like.
#pragma once

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "frontend/game_window.h"
#include "frontend/input/input_router.h"
#include "frontend/render/meshes.h"
#include "frontend/render/renderer.h"
#include "frontend/render/scene_renderer.h"
#include "frontend/render/textures.h"
#include "frontend/screenshot.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/spawner.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "player/input_actions.h"
#include "player/lamp.h"
#include "player/player.h"

namespace nb::test {

// An enemy that never moves or dies: where a test puts it, it stays.
inline const char* kStillEnemy = R"({"template": "Enemies/Walker", "name": "Still",
    "components": [{"type": "Enemie", "Health": 1e12, "MoveSpeed": 1e6}]})";

// A flat quad of `size` × `size` at y = 0 in one colour, facing up (wound as the art's rule says: cross(b -
// a, c - a) points out of the surface).
inline std::vector<fe::MeshVertex> FlatQuad(float size, float grey) {
    float h = size / 2;
    const float c[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
    std::vector<fe::MeshVertex> v;
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back({{c[i][0], 0, c[i][1]}, {0, 1, 0}, {grey, grey, grey}});
    return v;
}

// A closed upright box standing on y = 0.
inline std::vector<fe::MeshVertex> Box(float w, float h, float d, float grey) {
    std::vector<fe::MeshVertex> v;
    // Each side wound outwards, whichever way its corners are listed.
    auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 e, Vector3 n) {
        bool out = Vector3::Dot(Vector3::Cross(b - a, c - a), n) > 0;
        std::array<Vector3, 6> corners =
            out ? std::array<Vector3, 6>{a, b, c, a, c, e} : std::array<Vector3, 6>{a, c, b, a, e, c};
        for (Vector3 p : corners) v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {grey, grey, grey}});
    };
    float x = w / 2, z = d / 2;
    quad({-x, h, -z}, {x, h, -z}, {x, h, z}, {-x, h, z}, {0, 1, 0});
    quad({-x, 0, z}, {x, 0, z}, {x, h, z}, {-x, h, z}, {0, 0, 1});
    quad({-x, 0, -z}, {x, 0, -z}, {x, h, -z}, {-x, h, -z}, {0, 0, -1});
    quad({x, 0, -z}, {x, 0, z}, {x, h, z}, {x, h, -z}, {1, 0, 0});
    quad({-x, 0, -z}, {-x, 0, z}, {-x, h, z}, {-x, h, -z}, {-1, 0, 0});
    quad({-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {0, -1, 0});
    return v;
}

// A soft-edged cone from the bottom middle to the top corners, fading before the top edge: the beam's mask.
inline std::vector<uint8_t> ConeMask(int w, int h) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 1 - (y + 0.5f) / h, u = (x + 0.5f) / w;
            float a = std::clamp((0.5f * v - std::fabs(u - 0.5f)) / 0.04f + 0.5f, 0.0f, 1.0f);
            a *= std::clamp((0.95f - v) / 0.1f, 0.0f, 1.0f);
            px[(static_cast<std::size_t>(y) * w + x) * 4 + 3] = static_cast<uint8_t>(a * 255);
        }
    return px;
}

// Mesa's GL driver and EGL stay mapped for the rest of the test run once a window has loaded them. SDL
// unloads them with its last window; LeakSanitizer could then no longer name the module that keeps a few
// bytes for good (and so could not be told to ignore it, tests/lsan.supp), while each test still shuts its
// window down whole.
inline void PinGraphicsModules() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        for (const char* lib : {"_dri.so", "libgallium", "libEGL", "libGL", "libglapi"})
            if (path.find(lib) != std::string::npos) {
                // Never closed: holding it is the point.
                (void)dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                break;
            }
    }
}

class WindowWorld {
public:
    // A read-back frame: RGBA, row 0 at the top.
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        // Mean of (r + g + b) / 3 over a box of pixels around (x, y) (y counted from the top), 0..255.
        double Brightness(int x, int y, int radius) const {
            double sum = 0;
            int n = 0;
            for (int j = std::max(0, y - radius); j <= std::min(height - 1, y + radius); ++j)
                for (int i = std::max(0, x - radius); i <= std::min(width - 1, x + radius); ++i) {
                    const uint8_t* p = &rgba[(static_cast<std::size_t>(j) * width + i) * 4];
                    sum += (p[0] + p[1] + p[2]) / 3.0;
                    ++n;
                }
            return n ? sum / n : 0;
        }
        const uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    };

    // `actions`: what the keys and pads mean, as the game's wiring hands them to the window.
    explicit WindowWorld(int width = 720, int height = 1280, std::function<void(Engine&)> prepare = {},
                         std::filesystem::path screenshots = {},
                         std::vector<InputAction> actions = GameInputActions(), std::string quality = "high") {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        // Mesa's on-disk shader cache writes from a thread of its own that can still be running as the process
        // ends, where LeakSanitizer's stop-the-world then crashes (seen on the window tests' sanitizer runs
        // once the renderer built more shader variants); the tests also leave the user's cache alone.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        statics::ResetAll();
        RunOptions o;
        o.assetsDir = NB_TEST_ASSETS_DIR;
        o.printWaves = false;
        o.timeLimit = 0;
        std::string error;
        o.prepare = [&](Engine& e) {
            e.resources().AddSource("Enemies/Still", kStillEnemy);
            if (prepare) prepare(e);
            fe::GameWindowOptions w;
            w.window.width = width;
            w.window.height = height;
            w.window.vsync = false;
            w.assetsDir = NB_TEST_ASSETS_DIR;
            w.sound = false;
            w.screenshotDir = screenshots;
            w.actions = actions;
            w.focusReturnAction = kFocusReturnAction;
            // The pictures the tests measure are the full-size ones, however slow the build draws.
            w.quality = quality;
            window = fe::GameWindow::Open(w, e, error);
            PinGraphicsModules();
        };
        run = std::make_unique<HeadlessRun>(o);
        started = run->Start(error) && window;
        startError = error;
        if (!started) return;
        fe::MeshLibrary& meshes = window->renderer().meshes();
        meshes.Add("ground_suburb", FlatQuad(120, 0.7f));
        for (const char* part : {"zombie_walker_body_a", "zombie_walker_body_b"})
            meshes.Add(part, Box(0.6f, 1.1f, 0.4f, 0.8f));
        for (const char* part : {"zombie_head_bald", "zombie_head_hair"})
            meshes.Add(part, Box(0.3f, 0.3f, 0.3f, 0.8f));
        meshes.Add("zombie_arm_torn", Box(0.1f, 0.1f, 0.5f, 0.8f));
        auto cone = ConeMask(64, 128);
        window->renderer().textures().Add("mask_beam", 64, 128, cone.data());
        const uint8_t white[4] = {255, 255, 255, 255};
        window->renderer().textures().Add("battery_fill", 1, 1, white);
        // Up to the first wave, then no enemy but the tests' own.
        for (int i = 0; i < 600 && !(run->spawner() && engine().time().time() > 2.2); ++i) Frame();
        if (Spawner* s = run->spawner()) s->EnableSpawner = false;
    }
    ~WindowWorld() {
        window.reset();
        run.reset();
    }

    Engine& engine() { return run->engine(); }
    void Frame() { window->Frame(1.0 / 60); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Draws the current state without stepping and reads it back (before any swap, while it is defined).
    Picture Capture() {
        int w = 0, h = 0;
        window->window().DrawableSize(w, h);
        window->renderer().Render(engine(), w, h);
        Picture p{w, h, fe::ReadFramebuffer(w, h)};
        window->window().Swap();
        return p;
    }

    // Where a world point shows in the framebuffer (x from the left, y from the top), through the main
    // camera.
    Vector2 PixelOf(Vector3 world) {
        Camera* cam = Camera::Main(engine());
        fe::WorldMatrices m;
        fe::Mat4 vp = fe::ViewProjectionOf(*cam, m.Of(cam->transform()), cam->aspect());
        auto clip = vp.Project(world);
        int w = 0, h = 0;
        window->window().DrawableSize(w, h);
        return {(clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(w),
                (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(h)};
    }

    // A control's centre in the window's event units (SDL's mouse coordinates: origin at the top-left).
    Vector2 WindowPointOf(std::string_view control) {
        UISystem& ui = engine().Service<UISystem>();
        GameObject* g = ui.FindControl(control);
        EXPECT_NE(g, nullptr) << control;
        if (!g) return {};
        Vector2 c = *ui.ScreenCenter(*g);
        Screen& s = engine().Service<Screen>();
        int w = 0, h = 0;
        window->window().WindowSize(w, h);
        return {c.x / static_cast<float>(s.width()) * static_cast<float>(w),
                (1 - c.y / static_cast<float>(s.height())) * static_cast<float>(h)};
    }

    // --- events, delivered at the next Frame
    void Mouse(Vector2 windowPoint, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(windowPoint.x);
        e.button.y = static_cast<int>(windowPoint.y);
        e.button.windowID = SDL_GetWindowID(window->window().sdl());
        SDL_PushEvent(&e);
    }
    void Finger(long long finger, Vector2 windowPoint, bool down) {
        int w = 0, h = 0;
        window->window().WindowSize(w, h);
        SDL_Event e{};
        e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = windowPoint.x / static_cast<float>(w);
        e.tfinger.y = windowPoint.y / static_cast<float>(h);
        SDL_PushEvent(&e);
    }
    void Key(SDL_Keycode key, bool down, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    void WindowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        e.window.windowID = SDL_GetWindowID(window->window().sdl());
        SDL_PushEvent(&e);
    }

    // Places a still enemy at a world point; it is revealed (or not) by the game's own rules.
    Enemie* PlaceEnemy(Vector3 at) {
        Engine& e = engine();
        GameObject* g =
            e.Instantiate(e.resources().LoadTemplate("Enemies/Still"), nullptr, at, Quaternion::Identity());
        auto* en = g->GetComponent<Enemie>();
        en->spawner = run->spawner();
        en->player = run->player();
        en->PlayerLamp = run->lamp();
        en->UI = run->ui();
        return en;
    }

    std::unique_ptr<HeadlessRun> run;
    std::unique_ptr<fe::GameWindow> window;
    bool started = false;
    std::string startError;
};

}  // namespace nb::test
