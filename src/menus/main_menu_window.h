// The main menu's root window: the selected world (picture, numbered name, progress), the upgrade badge,
// the zoom into the level when play is pressed, pop-ups, the progress reset and the menu's sounds.
#pragma once

#include <memory>
#include <vector>

#include "flow/main_menu_view.h"
#include "menus/menu_text.h"
#include "menus/popup.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "progress/level_data.h"

namespace nb {

class Image;
class Text;
class UpgradesWindow;
class UpgradesManager;
class ShopWindow;
class SceneLoader;
class LevelController;
class SelectWorldWindow;

class MainMenuWindow : public MainMenuView {
public:
    Ref<UpgradesWindow> upgradesWindow;
    Ref<UpgradesManager> Upgrades;  // found on creation
    Ref<ShopWindow> shopWindow;
    Ref<Transform> LevelTexture;    // the level preview picture, scaled and moved by the zoom
    Ref<Image> worldIcon;           // the selected world's picture, faded out by the zoom
    Ref<Text> worldName;            // "World 1 - Neighborhood"
    Ref<Text> ProgressValue;        // completed levels / levels of the selected world
    float _openLevelSpeed = 2;      // replaced on creation by the scene loader's OpenLevelSpeed
    float _showLocationSpeed = 1;   // seconds for the world picture to fade out
    Ref<SceneLoader> _sceneLoader;  // found on creation
    std::shared_ptr<const GameLevels> _gameLevels;  // "LevelsEditor", loaded on creation
    Ref<LevelController> _levelController;          // found when a story level starts
    Ref<SelectWorldWindow> _selectWorldWindow;      // found on creation
    Prefab PopUp;
    Ref<GameObject> UpNotification;             // badge shown while an upgrade is affordable
    std::vector<Ref<GameObject>> DebugObjects;  // developer-only, hidden whenever the menu is enabled

    // Shows the selected world: its picture, its numbered name (the loader asks for it as a MainMenuView).
    void SetWorldIcon() override;
    // Shows the badge when one upgrade is affordable, hides it otherwise.
    void CheckUpgradesNotification();
    // Rewrites the progress of the selected world.
    void ResetGui();
    // Wipes the progress, refreshes the menus, then leaves for the tutorial as a first start does.
    void ResetProgress();
    // Play: moves the player to its point and zooms into the level, which then starts. Ignored while
    // the zoom runs.
    void StartStory();
    // The survival control: announces survival as coming in an update.
    void StartSurvival();
    // Shows a pop-up of that type over the menu.
    void OpenPopUp(PopUpType type);
    // The sound events "Button", "BuyPowerUp", "BuyUpgrade", "NoMoney" at the menu.
    void PlayButton();
    void PlayBuyPower();
    void PlayBuyUpgrade();
    void PlayNoMoney();
    // Switches the level preview camera off / on.
    void DiasableSceneCamera();
    void EnableSceneCamera();
    // The zoom into the level preview, ending in the level's start.
    Routine LoadStoryLevel();
    // True while the zoom into the level runs.
    bool IsOpeningLevel() const;

    static void Fields(FieldTable<MainMenuWindow>& f);
    static void Methods(MethodTable<MainMenuWindow>& m);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    // "done/count" for the selected world; empty without a world or content.
    std::string ProgressText() const;
    void ApplyStoredLanguage();
    void OnLanguageChanged();
    RoutineHandle storyRoutine_;
    LanguageWatch language_;
};

}  // namespace nb
