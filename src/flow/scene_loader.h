// The scene loader: which scenes are loaded, the selected world and level, and the start of a level.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hud/level_flow.h"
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
class AssetsManager;
class Text;
struct SaveSceneData;

// The selection it holds (LevelSelection) is what the player, the level and the HUD read; the HUD moves it
// on and leaves the level through LevelFlow.
class SceneLoader : public LevelFlow {
public:
    float OpenLevelSpeed = 2;
    std::string SceneName = "Old Gas Station";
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
    Ref<AssetsManager> asetsManager;  // editor-set
    // editor-set: the message shown when a scene cannot be loaded, and its text label
    Ref<GameObject> LoadError;
    Ref<Text> LoadErrorText;

    // When set, the way to the main menu hands over to it instead (the headless runner ends a level run
    // there).
    std::function<void(const char* reason)> onMainMenuRequested;
    // When set, a scene that cannot be loaded is reported to it (the headless runner ends with an error)
    // instead of going back to the menu with a message.
    std::function<void(const std::string& scene, const std::string& reason)> onLoadFailed;

    // Chooses the start: resume the snapshot when "SaveGame" is set and the snapshot is whole, else the
    // story menu after the combat tutorial, else the tutorial.
    void InitializeGame();

    // Selects world `world` (pointing into LevelsEditor) and a copy of its level `level`; false, with an
    // error logged, when either is outside the content.
    bool Select(int world, int level);
    // Selects a copy of the survival level; without a selected world, the stored current world (or the
    // first).
    bool SelectSurvival();
    // Starts the selected level of the loaded world scene (play pressed in the menu): unloads "MainMenu",
    // activates the world scene, then Player, LevelController, Spawner and GameUI start in that order.
    void InitializeLevel();
    // Goes to the main menu (LoadMainMenuScene), or hands over to onMainMenuRequested when it is set.
    void LoadMainMenu() override;
    // Each starts the routine of the same name below.
    void LoadTutorial();
    void LoadTutorialDebug();
    void ReloadLevelScene(const std::string& name);
    void SaveLoadLevel();
    void DebugLoadLevel(int world, int level);
    void LoadLevel();
    void LoadSurvival();
    void RestartSurvival() override;
    void RetryLevel() override;
    void LoadNextLevel() override;
    // The world scene loaded now: SceneName.
    const std::string& LoadedScene() const override { return SceneName; }
    // Hides the message of a failed load (its OK control).
    void CloseLoadError();
    // Opens an address in the browser.
    void OpenUrl(const std::string& url);

    // Boot into the story menu: content gate, logo, terms, the current world's scene, then "MainMenu".
    Routine Initialize();
    // Boot into the tutorial at its saved step: logo (once), terms, the tutorial scene and its level.
    Routine LoadTutorialScene();
    // The settings window's replay of the tutorial from its first level.
    Routine LoadTutorialSceneDebug();
    // Back to the menu from a level: the world scene under "MainMenu" again. While the combat tutorial is
    // unfinished the tutorial is reloaded at its saved step instead (there is no menu to go to yet).
    Routine LoadMainMenuScene();
    // Swaps the world scene under the menu for `name` (the world window's choice).
    Routine ReloadLevel(std::string name);
    // Resumes the snapshot read by InitializeGame: its world scene, its level at its wave, with its enemies, points, lamp and
    // player put back.
    Routine SaveLoadLevelScene();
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

    // The stored current world ("CurentSelectedWorldId" with its scene name "CurentSelectedWorld"), made
    // consistent: an id outside the worlds or beyond those opened is clamped, the scene name is always
    // that world's, and a correction is stored with one warning. None without level content.
    const WorldData* StoredWorld();
    // The tutorial level that holds the saved tutorial step (0–3 the first, 4–6 the second, 7 on the
    // third).
    static int TutorialLevelFor(int step);
    // Whether a snapshot is fit to resume against the level content; false with the reason.
    bool CanResume(const SaveSceneData& data, std::string& why) const;
    // Holds the snapshot's ability levels at what its run can have been offered, with a warning.
    void BoundRunLevels(SaveSceneData& data);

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
        std::function<void()> after;      // runs once the scene is in (before the overlay is hidden)
    };
    Routine RunLoad(LoadPlan plan);
    // What one load does once its scene is in.
    struct SceneLoad {
        bool bar = true;       // the loading bar follows the load
        bool apply = true;     // the sound switches are applied to what the scene brought
        bool activate = true;  // the scene becomes the active one, and the level's components are looked up
    };
    // The one scene load every routine awaits: loads `scene` additively, the bar following it when asked;
    // a scene that cannot be loaded goes to LoadFailed and leaves `loaded` false.
    Routine LoadScene(std::string scene, SceneLoad how, bool& loaded);
    // A scene that could not be loaded: the error in the log, then back to the menu with a message (or
    // the onLoadFailed hand-over).
    void LoadFailed(const std::string& scene, const std::string& reason);
    // The content gate: content 0 is fetched when it is not in and no download runs, and the routine
    // ends once it is mounted. Every load that needs the downloaded content awaits it first.
    Routine AwaitContent();
    void StartContentGate();
    void ApplyAfterLoad();  // the sound switches hold for what the new scene brought
    bool _recovering = false;  // on the way to the menu after a failed load
    void LookUpLevel();
    void InitializeLoaded();      // LevelController, Player, Spawner, GameUI, in that order
    void ShowLoading(bool show);  // LoadingUI and LoadingBar (with the fill at 0 when shown)
    void SetFill(float progress);
};

}  // namespace nb
