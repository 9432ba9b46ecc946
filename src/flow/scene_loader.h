// The scene loader: which scenes are loaded, the selected world and level, and the start of a level.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "level/level_data.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace nb {

class Image;
class GameUI;
class Player;
class Lamp;
class LevelController;
class Spawner;
class SaveSceneManager;

class SceneLoader : public Component {
public:
    Asset<GameLevels> LevelsEditor;  // editor-set
    float OpenLevelSpeed = 2;
    std::string SceneName = "Old Gas Station";
    std::shared_ptr<LevelData> SelectedLevel;  // none until a level is chosen
    const WorldData* SelectedWorld = nullptr;  // points into LevelsEditor
    Ref<Image> LoadingLine;
    Ref<GameObject> LoadingUI, LoadingBar, Logo, Terms;
    Ref<GameObject> LoadingObj, WorldsMenu;
    Ref<GameUI> _levelUI;
    Ref<Player> _player;
    Ref<Lamp> _lamp;
    Ref<LevelController> _levelController;
    Ref<Spawner> _spawner;
    bool _firstStart = false;
    Ref<SaveSceneManager> _saveManager;

    // Called where the game would go to the main menu, until the menus exist; the headless runner ends
    // its run there. The reason is "main menu" when the player asked for it, otherwise what went wrong
    // (a scene that could not be loaded).
    std::function<void(const char* reason)> onMainMenuRequested;

    // Selects world `world` (pointing into LevelsEditor) and a copy of its level `level`; false, with an
    // error logged, when either is outside the content.
    bool Select(int world, int level);
    // Selects a copy of the survival level; without a selected world, the stored current world (or the
    // first).
    bool SelectSurvival();
    // Starts the selected level of the loaded world scene (play pressed in the menu): unloads "MainMenu",
    // activates the world scene, then Player, LevelController, Spawner and GameUI start in that order.
    void InitializeLevel();
    // Goes to the main menu: hands over to onMainMenuRequested until the menus exist.
    void LoadMainMenu();
    // Each starts the routine of the same name below.
    void DebugLoadLevel(int world, int level);
    void LoadLevel();
    void LoadSurvival();
    void RestartSurvival();
    void LoadNextLevel();
    // Opens an address in the browser.
    void OpenUrl(const std::string& url);

    // Swaps the world scene for world `world`'s and starts its level `level`.
    Routine DebugLoadLevelScene(int world, int level);
    // Loads the scene SceneName, nothing more.
    Routine LoadLevelScene();
    // Swaps the world scene (and the menu) for "Old Gas Station" and starts the survival level.
    Routine LoadSurvivalScene();
    // Reloads "Old Gas Station" and starts the survival level again.
    Routine RestartSurvivalScene();
    // Swaps the world scene for the selected world's; the level is not started.
    Routine LoadNextLevelScene();

    // The level content asset; none when the scene did not name one.
    const GameLevels* Levels() const { return LevelsEditor.get(); }

    static void Fields(FieldTable<SceneLoader>& f);
    static void Methods(MethodTable<SceneLoader>& m);

protected:
    void Start() override;

private:
    // Starts unloading a loaded scene; nullptr when no scene of that name is loaded.
    std::shared_ptr<AsyncOperation> StartUnload(const std::string& name);
    struct LoadPlan {
        std::vector<std::string> unload;  // scenes to unload first, in order (skipped when not loaded)
        std::string scene;                // the scene to load; empty: nothing to do
        bool initialize = true;           // make it active, look the level up and initialize it
        bool hideAFrameLater = false;     // hide the overlay one frame after the initialization
        bool showBar = true;              // the loading bar follows the load, and is hidden at the end
    };
    Routine RunLoad(LoadPlan plan);
    void LookUpLevel();
    void InitializeLoaded();      // LevelController, Player, Spawner, GameUI, in that order
    void ShowLoading(bool show);  // LoadingUI and LoadingBar (with the fill at 0 when shown)
    void SetFill(float progress);
};

}  // namespace nb
