// World and level selection: the world tiles with their locks, choosing a world (loaded behind the menu),
// the survival start, the developer level list, and the small components that name a world or point the
// level preview camera.
#pragma once

#include <string>
#include <vector>

#include "menus/menu_text.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "progress/level_data.h"

namespace nb {

class Text;
class Image;
class Camera;
class RectTransform;
class SceneLoader;
class MainMenuWindow;
class WorldIcon;

class SelectWorldWindow : public Component {
public:
    Ref<GameObject> ScrollSnap;  // the view holding the tiles
    Asset<GameLevels> LevelsEditor;
    Prefab WorldIcon;                    // one tile
    Prefab InUpdateIcon, InUpdateIcon2;  // placeholder tiles of worlds announced for later updates
    Ref<RectTransform> IconsContent;     // parent of every tile
    Ref<SceneLoader> _sceneLoader;       // found on first frame
    Ref<GameObject> Content;             // the window's content, hidden once a chosen world is loaded
    Ref<GameObject> Loading;             // shown while a chosen world loads
    Ref<Text> WorldTitle;
    Ref<MainMenuWindow> MainMenu;
    std::vector<Ref<nb::WorldIcon>> worlds;  // the tiles, index = world index

    // Builds one tile per world, then the two placeholder tiles.
    void CreateWorldsIcons();
    // Locks every tile past the worlds completed; opens the others.
    void SetLock();
    // Selects `world` and its level `level` in the scene loader and shows it in the main menu.
    void SetCurrentLevel(int world, int level);
    // Starts the survival level in its own scene, in place of the world and the menu.
    void StartSurvival();
    // Developer: opens every world.
    void DebugAllCompleted();
    // Does nothing.
    void AutoSelectWorld();

    static void Fields(FieldTable<SelectWorldWindow>& f);
    static void Methods(MethodTable<SelectWorldWindow>& m);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // The tiles' names and lock texts, in the current language.
    void WriteTexts();
    LanguageWatch language_;
};

// One world's tile.
class WorldIcon : public Component {
public:
    int WorldId = 0;
    std::string SceneName;
    Ref<SceneLoader> sceneLoader;
    Ref<Text> WorldName, MaxStage, LockText;
    Ref<SelectWorldWindow> ParentWindow;
    Ref<Image> worldIcon;
    Ref<GameObject> Lock, StartButton, LockTextObj;

    // Chooses this world: selects it, loads its scene behind the menu and stores it as the current world.
    // A locked world is not chosen.
    void StartLevel();
    // Switches the level preview camera on.
    void EnableSceneCamera();

    static void Fields(FieldTable<WorldIcon>& f);
    static void Methods(MethodTable<WorldIcon>& m);
};

// The developer's list of every level of every world.
class SelectLevelWindow : public Component {
public:
    Asset<GameLevels> LevelsEditor;
    Prefab levelIcon;
    Ref<RectTransform> IconsContent;
    Ref<SceneLoader> _sceneLoader;  // found on first frame

    // One tile per level ("2-5"), replacing the tiles made before.
    void CreateLevelsIcons();
    // Jumps into level `level` of world `world` (developer tools only).
    void SetCurrentLevel(int world, int level);

    static void Fields(FieldTable<SelectLevelWindow>& f);
    static void Methods(MethodTable<SelectLevelWindow>& m);

protected:
    void Start() override;

private:
    std::vector<Ref<GameObject>> made_;
};

// One level's tile in the developer list.
class LevelIcon : public Component {
public:
    int WorldId = 0, LevelId = 0;
    Ref<SceneLoader> sceneLoader;
    Ref<Text> LevelNumber;
    Ref<SelectLevelWindow> ParentWindow;

    // Jumps into this level.
    void StartLevel();

    static void Fields(FieldTable<LevelIcon>& f);
    static void Methods(MethodTable<LevelIcon>& m);
};

// Labels a world by its worksheet id and index: "World 2 - Cemetery", written each time it is shown.
class WorldNameSet : public Component {
public:
    Ref<Text> WorldName;
    std::string Name;  // worksheet id of the world's name
    int Id = 0;        // world index

    static void Fields(FieldTable<WorldNameSet>& f);

protected:
    void OnEnable() override;
};

// Writes the selected world's name into the label on its own object.
class SetLocationTitle : public Component {
protected:
    void Start() override;
};

// The level preview camera: it renders into the texture the main menu shows.
class LoadCameraPreview : public Component {
public:
    static constexpr const char* kTexture = "MenuLevel";
    Ref<Camera> PrevCamera;  // the camera on this object, taken on first frame

protected:
    void Start() override;
};

}  // namespace nb
