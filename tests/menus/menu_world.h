// Test world for the menus: the game's own boot scene, a world scene and the "MainMenu" scene loaded the
// way the boot loads them, and helpers that press, type and read the menu's controls by name.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "flow/dev_mode.h"
#include "flow/assets_manager.h"
#include "flow/scene_loader.h"
#include "game/register.h"
#include "menus/main_menu_window.h"
#include "menus/popup.h"
#include "menus/select_world.h"
#include "menus/settings_window.h"
#include "menus/shop_window.h"
#include "menus/upgrades_window.h"
#include "platform/analytics.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "progress/character.h"
#include "progress/upgrades.h"
#include "support/world.h"
#include "text/localization_manager.h"

namespace nb::test {

class MenuWorld : public World {
public:
    MenuWorld() {
        RegisterGameComponents();
        // The device language would otherwise come from the machine running the tests.
        engine.app().SetDeviceLanguage(SystemLanguage::English);
        engine.app().SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    Settings& settings() { return engine.settings(); }
    UISystem& ui() { return engine.Service<UISystem>(); }
    AudioManager& audio() { return engine.Service<AudioManager>(); }

    // The boot scene and its first frame (the progress record loads there), with the start sequence held
    // back so a test can load scenes by hand. Stored settings a test wants read at start are written
    // before; the menu's own tutorial counts as seen unless the test stored otherwise.
    void Boot() {
        if (!settings().HasKey("MenuTutorial")) settings().SetInt("MenuTutorial", 1);
        engine.LoadScene("Boot");
        loader = engine.FindObjectOfType<SceneLoader>();
        if (auto* assets = engine.FindObjectOfType<AssetsManager>()) assets->StartGame = false;
        Frame();
    }

    // The world's scene under the menu and the menu on top, loaded by hand in the order the story boot
    // loads them, then the menu's first frame (after Boot, for tests that watch the menu come up).
    void OpenMenu(int world = 0) {
        const WorldData& w = loader->Levels()->Worlds[world];
        loader->SceneName = w.SceneName;
        engine.LoadScene(w.SceneName);
        loader->Select(world, 0);
        engine.LoadScene("MainMenu");
        engine.SetActiveScene("MainMenu");
        menu = engine.FindObjectOfType<MainMenuWindow>();
        menu->SetWorldIcon();
        Frame();
    }

    // The game's own start into the story menu over world `world`: what a returning player has stored
    // (terms accepted, combat and menu tutorials done, that world opened and chosen) unless the test stored
    // otherwise, then frames until the menu is up and the loading overlay gone.
    void BootToMenu(int world = 0) {
        Settings& s = settings();
        if (!s.HasKey("TermsOfUse")) s.SetInt("TermsOfUse", 1);
        if (!s.HasKey("CombatTutorial")) s.SetInt("CombatTutorial", 1);
        if (!s.HasKey("MenuTutorial")) s.SetInt("MenuTutorial", 1);
        if (world > 0) {
            if (s.GetInt("MaxWorldCompleted") < world) s.SetInt("MaxWorldCompleted", world);
            s.SetInt("CurentSelectedWorldId", world);
            s.SetString("CurentSelectedWorld", WorldScene(world));
        }
        engine.LoadScene("Boot");
        loader = engine.FindObjectOfType<SceneLoader>();
        const bool up = FramesUntil(
            [&] { return Loaded("MainMenu") && loader->SceneName == WorldScene(world) && !Shown(loader->LoadingUI); },
            2000);
        menu = engine.FindObjectOfType<MainMenuWindow>();
        if (!up || !menu) ADD_FAILURE() << "the boot did not reach the menu over world " << world;
    }

    // An active object by path from a root; nullptr when it is hidden or absent.
    GameObject* Showing(std::string_view path) { return engine.Find(path); }
    bool IsShowing(std::string_view path) { return engine.Find(path) != nullptr; }
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    // The text of a label by path ("<hidden>" when it is not showing).
    std::string Label(std::string_view path) {
        GameObject* g = engine.Find(path);
        Text* t = g ? g->GetComponent<Text>() : nullptr;
        return t ? t->text : "<hidden>";
    }
    // Presses a showing control by name or path, as a player's tap; false when it is hidden or covered.
    bool Tap(std::string_view control) { return ui().Press(control); }
    bool Type(std::string_view field, std::string_view text) { return ui().SetInputText(field, text); }

    bool Loaded(std::string_view scene) {
        Scene* s = engine.GetSceneByName(scene);
        return s && s->isLoaded();
    }
    // Steps frames until `done` holds (at most `limit` frames); true when it did. While a transfer runs on
    // its worker thread each frame leaves it a moment, so that the limit does not depend on how fast the
    // frames are.
    template <class F>
    bool FramesUntil(F done, int limit = 120) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
            if (WebPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool WebPending() {
        for (const auto& r : engine.Service<WebRequests>().started())
            if (!r->isDone()) return true;
        return false;
    }
    bool Reported(std::string_view event) {
        for (const auto& e : engine.analytics().events())
            if (e.name == event) return true;
        return false;
    }
    int Count(std::string_view event) {
        int n = 0;
        for (const auto& e : engine.analytics().events()) n += e.name == event;
        return n;
    }
    // The scene of story world `world` as the level content names it.
    std::string WorldScene(int world) {
        std::shared_ptr<const GameLevels> levels = engine.resources().Load<GameLevels>("LevelsEditor");
        return levels && world < static_cast<int>(levels->Worlds.size()) ? levels->Worlds[world].SceneName
                                                                         : std::string();
    }
    std::vector<PopApWindow*> PopUps() { return engine.FindObjectsOfType<PopApWindow>(); }
    std::string Language() { return LocalizationManager::Instance()->GetCurrentLangugeId(); }

    SceneLoader* loader = nullptr;
    MainMenuWindow* menu = nullptr;
    std::vector<std::string> opened;  // addresses the URL opener was asked to open
};

}  // namespace nb::test
