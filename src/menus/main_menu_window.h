// The main menu's root window: shows the selected world and starts its level with the zoom into the
// level preview. The menu's other windows (worlds, upgrades, shop, settings) join it later.
#pragma once

#include <memory>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class Image;
class Text;
class SceneLoader;
class LevelController;
struct GameLevels;

class MainMenuWindow : public Component {
public:
    Ref<Transform> LevelTexture;  // editor-set: the level preview, zoomed into by the story transition
    Ref<Image> worldIcon;         // editor-set
    Ref<Text> worldName;          // editor-set: "World 1 - Neighborhood"
    Ref<Text> ProgressValue;      // editor-set: levels completed "/" levels of the world
    float _openLevelSpeed = 2;    // replaced on creation by SceneLoader.OpenLevelSpeed
    float _showLocationSpeed = 1; // seconds for the world picture to fade out
    Ref<SceneLoader> _sceneLoader;
    std::shared_ptr<const GameLevels> _gameLevels;
    Ref<LevelController> _levelController;

    // Shows the selected world: its picture, its numbered name and its progress.
    void SetWorldIcon();
    // Rewrites the progress text of the selected world.
    void ResetGui();
    // The play control: the player to its start point, the camera's zoom, then the level.
    void StartStory();
    // The zoom into the level preview; then SceneLoader.InitializeLevel, exactly once.
    Routine LoadStoryLevel();

    static void Fields(FieldTable<MainMenuWindow>& f);
    static void Methods(MethodTable<MainMenuWindow>& m);

protected:
    void Awake() override;
    void Start() override;

private:
    bool _starting = false;  // a second tap on play while the zoom runs starts nothing more
};

}  // namespace nb
