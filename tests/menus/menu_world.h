// Test world for the menus: the game's own boot scene, a world scene and the "MainMenu" scene loaded the
// way the boot loads them, and helpers that press, type and read the menu's controls by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devtools/dev_mode.h"
#include "flow/scene_loader.h"
#include "game/register.h"
#include "menus/main_menu.h"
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

    // The boot scene and its first frame (the progress record loads there). Stored settings a test wants
    // read at start are written before.
    void Boot() {
        engine.LoadScene("Boot");
        loader = engine.FindObjectOfType<SceneLoader>();
        Frame();
    }

    // The world's scene under the menu and the menu on top, as the story boot loads them, then the menu's
    // first frame.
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

    void BootToMenu(int world = 0) {
        Boot();
        OpenMenu(world);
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
    // Steps frames until `done` holds (at most `limit` frames); true when it did.
    template <class F>
    bool FramesUntil(F done, int limit = 120) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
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
    std::vector<PopApWindow*> PopUps() { return engine.FindObjectsOfType<PopApWindow>(); }
    std::string Language() { return LocalizationManager::Instance()->GetCurrentLangugeId(); }

    SceneLoader* loader = nullptr;
    MainMenuWindow* menu = nullptr;
    std::vector<std::string> opened;  // addresses the URL opener was asked to open
};

}  // namespace nb::test
