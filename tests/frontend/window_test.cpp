// The window itself: F12's screenshot, the layout at other sizes and aspects, fullscreen, the debug overlay.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/render/debug_lines.h"
#include "frontend/render/textures.h"
#include "frontend/screenshot.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "window_world.h"

namespace nb::test {
namespace {

namespace fs = std::filesystem;

fs::path ScratchDir(const char* name) {
    fs::path d =
        fs::temp_directory_path() / ("nightbeam-" + std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    return d;
}

// A sprite wider or taller than a texture may be is refused from its header, so an override of
// thousands of pixels a side never takes its gigabyte; one at the limit still decodes.
TEST(Sprites, APictureTooLargeForATextureIsRefusedBeforeItIsDecoded) {
    constexpr int kSide = fe::TextureLibrary::kMaxTextureSide;
    struct Case {
        int width, height;
        bool decodes;
    };
    for (const Case c : {Case{kSide, 1, true}, Case{kSide + 1, 1, false}, Case{1, kSide + 1, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height * 4, 200);
        const std::string png = fe::EncodePng(pixels, c.width, c.height);
        ASSERT_FALSE(png.empty());
        int w = 0, h = 0;
        std::string rgba, error;
        EXPECT_EQ(fe::TextureLibrary::DecodePng(png, w, h, rgba, error), c.decodes) << error;
        if (!c.decodes) {
            EXPECT_NE(error.find("more than the 4096x4096"), std::string::npos) << error;
            EXPECT_TRUE(rgba.empty());
        }
    }
}

TEST(GameWindow, F12WritesAReadablePngOfTheWindowsSize) {
    fs::path dir = ScratchDir("shots");
    WindowWorld w(540, 960, {}, dir);
    ASSERT_TRUE(w.started) << w.startError;
    w.Key(SDLK_F12, true);
    w.Key(SDLK_F12, false);
    w.Frames(2);
    fs::path shot = w.window->lastScreenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot.parent_path(), dir);
    EXPECT_TRUE(w.engine().log().Count(LogLevel::Info, shot.string()) == 1) << "its path is not in the log";
    std::string error, rgba;
    auto bytes = Files::ReadAll(shot, &error);
    ASSERT_TRUE(bytes) << error;
    int pw = 0, ph = 0;
    ASSERT_TRUE(fe::TextureLibrary::DecodePng(*bytes, pw, ph, rgba, error)) << error;
    EXPECT_EQ(pw, 540);
    EXPECT_EQ(ph, 960);
    // A picture of the level, not an empty buffer: the HUD's labels are bright somewhere.
    int bright = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) bright += static_cast<unsigned char>(rgba[i]) > 200;
    EXPECT_GT(bright, 100);
    fs::remove_all(dir);
}

TEST(GameWindow, AScreenshotThatCannotBeWrittenIsAnErrorNotACrash) {
    // A file where the pictures folder should be: the folder cannot be made.
    fs::path blocker = ScratchDir("blocked");
    Files::WriteAtomic(blocker, "not a folder");
    WindowWorld w(360, 640, {}, blocker / "shots");
    ASSERT_TRUE(w.started) << w.startError;
    EXPECT_TRUE(w.window->SaveScreenshot().empty());
    EXPECT_EQ(w.engine().log().Count(LogLevel::Error, "screenshot not written"), 1u);
    w.Frames(2);  // and the game goes on
    fs::remove(blocker);
}

TEST(GameWindow, TheInterfaceLaysOutAtTheWindowsAspect) {
    struct Case {
        int w, h;
        int layoutW, layoutH;
    };
    // Portrait phones lay out at the reference size; wider windows get a wider layout of the same height.
    for (Case c : {Case{720, 1280, 720, 1280}, Case{1600, 900, 2276, 1280}, Case{360, 640, 720, 1280}}) {
        WindowWorld w(c.w, c.h);
        ASSERT_TRUE(w.started) << w.startError;
        Screen& s = w.engine().Service<Screen>();
        EXPECT_EQ(s.width(), c.layoutW) << c.w << "x" << c.h;
        EXPECT_EQ(s.height(), c.layoutH) << c.w << "x" << c.h;
        // The pause button stays in the upper right corner, the lamp button at the bottom middle.
        Vector2 pause = w.WindowPointOf("PauseButton"), lamp = w.WindowPointOf("LampButton");
        EXPECT_GT(pause.x, c.w * 0.8f);
        EXPECT_LT(pause.y, c.h * 0.2f);
        EXPECT_NEAR(lamp.x, c.w / 2.0f, 2);
        EXPECT_GT(lamp.y, c.h * 0.8f);
        // And the canvas that the content pins to the reference size follows the window too.
        EXPECT_EQ(w.run->ui()->GetComponent<Canvas>()->screenSize().x, static_cast<float>(c.layoutW));
    }
}

TEST(GameWindow, F11AndAltEnterToggleFullscreen) {
    WindowWorld w(360, 640);
    ASSERT_TRUE(w.started) << w.startError;
    EXPECT_FALSE(w.window->window().fullscreen());
    w.Key(SDLK_F11, true);
    w.Key(SDLK_F11, false);
    w.Frames(2);
    EXPECT_TRUE(w.window->window().fullscreen());
    w.Key(SDLK_RETURN, true, KMOD_LALT);
    w.Key(SDLK_RETURN, false, KMOD_LALT);
    w.Frames(2);
    EXPECT_FALSE(w.window->window().fullscreen());
    EXPECT_FALSE(w.engine().FindObjectOfType<Spawner>()->TapToContinue) << "Alt+Enter also reached the game";
}

TEST(GameWindow, F3DrawsTheGizmosAndColliders) {
    WindowWorld w(360, 640);
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(2);
    auto off = w.Capture();
    w.Key(SDLK_F3, true);
    w.Key(SDLK_F3, false);
    w.Frames(2);
    ASSERT_TRUE(w.window->renderer().debugOverlay());
    EXPECT_TRUE(w.engine().Service<Gizmos>().active());
    auto on = w.Capture();
    // The player's volumes are drawn as wires: the picture changes around the player.
    Vector2 c = w.PixelOf(w.run->player()->transform().position());
    int changed = 0;
    for (int y = static_cast<int>(c.y) - 60; y < static_cast<int>(c.y) + 60; ++y)
        for (int x = static_cast<int>(c.x) - 60; x < static_cast<int>(c.x) + 60; ++x)
            changed += std::abs(on.At(x, y)[1] - off.At(x, y)[1]) > 40;
    EXPECT_GT(changed, 50);
    w.Key(SDLK_F3, true);
    w.Key(SDLK_F3, false);
    w.Frames(2);
    EXPECT_FALSE(w.engine().Service<Gizmos>().active());
}

}  // namespace
}  // namespace nb::test
