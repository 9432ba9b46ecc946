// World and level selection: tiles, locks, choosing a world, survival, the developer level list.
#include "menus/select_world.h"

#include "flow/dev_mode.h"
#include "flow/scene_loader.h"
#include "menus/main_menu_window.h"
#include "platform/format.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "progress/character.h"
#include "progress/stored_record.h"

namespace nb {

namespace {
// "World 2 - Cemetery".
std::string NumberedWorldName(int index, const std::string& nameId) {
    // The index counts from zero and is shown from one, so index 1 reads as world 2. Both texts
    // are looked up at each call, so the result has the language of that moment and must be built
    // again after a change.
    return Format("{0} {1} - {2}", MenuText("ID_WORLD"), index + 1, MenuText(nameId));
}

// An unset template gives nullptr, so optional tiles can be passed without a check. Callers that
// use the result test the template first.
GameObject* MakeTile(Engine& engine, const Prefab& tile, RectTransform* parent) {
    if (!tile) return nullptr;
    GameObject* made = engine.Instantiate(tile.get(), parent ? &parent->transform() : nullptr);
    // Each tile gets local scale 1, whatever scale its template carries.
    made->transform().SetLocalScale(1.0f);
    return made;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// SelectWorldWindow

void SelectWorldWindow::Fields(FieldTable<SelectWorldWindow>& f) {
    // _sceneLoader and worlds are not listed, because Start and CreateWorldsIcons fill them at run
    // time.
    f.Add("ScrollSnap", &SelectWorldWindow::ScrollSnap)
        .Add("LevelsEditor", &SelectWorldWindow::LevelsEditor)
        .Add("WorldIcon", &SelectWorldWindow::WorldIcon)
        .Add("InUpdateIcon", &SelectWorldWindow::InUpdateIcon)
        .Add("InUpdateIcon2", &SelectWorldWindow::InUpdateIcon2)
        .Add("IconsContent", &SelectWorldWindow::IconsContent)
        .Add("Content", &SelectWorldWindow::Content)
        .Add("Loading", &SelectWorldWindow::Loading)
        .Add("WorldTitle", &SelectWorldWindow::WorldTitle)
        .Add("MainMenu", &SelectWorldWindow::MainMenu);
}

void SelectWorldWindow::Methods(MethodTable<SelectWorldWindow>& m) {
    m.Add("CreateWorldsIcons", &SelectWorldWindow::CreateWorldsIcons)
        .Add("SetLock", &SelectWorldWindow::SetLock)
        .Add("StartSurvival", &SelectWorldWindow::StartSurvival)
        .Add("DebugAllCompleted", &SelectWorldWindow::DebugAllCompleted)
        .Add("AutoSelectWorld", &SelectWorldWindow::AutoSelectWorld);
}

void SelectWorldWindow::Start() {
    // The loader is looked up before the tiles are built, because CreateWorldsIcons copies the
    // reference into each tile.
    _sceneLoader = engine().FindObjectOfType<SceneLoader>();
    CreateWorldsIcons();
    // The tiles are built with texts of the current language; from here on WriteTexts renews them
    // after each change.
    language_.Watch(*this, &SelectWorldWindow::WriteTexts);
}

void SelectWorldWindow::OnDestroy() {
    language_.Stop();
}

void SelectWorldWindow::CreateWorldsIcons() {
    if (!LevelsEditor) {
        engine().log().Error("SelectWorldWindow: no level content (LevelsEditor); no world tiles");
        return;
    }
    // This does not return: the loop condition tests the template again and makes no world tile,
    // while the two placeholder tiles are still made.
    if (!WorldIcon) engine().log().Error("SelectWorldWindow: no WorldIcon template; no world tiles");
    const std::vector<WorldData>& list = LevelsEditor->Worlds;
    for (int i = 0; WorldIcon && i < static_cast<int>(list.size()); ++i) {
        GameObject* made = MakeTile(engine(), WorldIcon, IconsContent.get());
        // The nb:: prefix is needed because plain WorldIcon means the template member inside this
        // class, not the component type.
        nb::WorldIcon* tile = made->GetComponent<nb::WorldIcon>();
        if (!tile) {
            engine().log().Error("SelectWorldWindow: the WorldIcon template has no WorldIcon component");
            engine().Destroy(made);
            // All world tiles come from the same template, so the next one would lack the
            // component too. Leaving the loop gives one error instead of one per world.
            break;
        }
        const WorldData& w = list[i];
        // Named by the world's number, so scripts and tests can reach one tile by its path.
        made->SetName("World" + std::to_string(i + 1));
        tile->WorldId = i;
        SetLabel(tile->WorldName, NumberedWorldName(i, w.WorldName));
        tile->ParentWindow = this;
        tile->SceneName = w.SceneName;
        tile->sceneLoader = _sceneLoader;
        // The progress list can be shorter than the content's world list, and a world past its end
        // counts as 0 done. With 3 done out of 10 levels the label reads "3/10".
        const int done = i < static_cast<int>(CharacterManager::WorldsProgress.size())
                             ? CharacterManager::WorldsProgress[i]
                             : 0;
        SetLabel(tile->MaxStage, std::to_string(done) + "/" + std::to_string(w.Levels.size()));
        if (Image* icon = tile->worldIcon.get()) icon->sprite = "LocationIcons/" + w.WorldIcon;
        // Tiles are added in world order; SetLock and WriteTexts take the position in this list as
        // the world index.
        worlds.emplace_back(tile);
        SetLock();
    }
    MakeTile(engine(), InUpdateIcon2, IconsContent.get());
    MakeTile(engine(), InUpdateIcon, IconsContent.get());
}

void SelectWorldWindow::SetLock() {
    for (int i = 0; i < static_cast<int>(worlds.size()); ++i) {
        nb::WorldIcon* tile = worlds[i].get();
        // A tile that no longer exists is skipped but keeps its slot, so the tiles after it still
        // match their world index.
        if (!tile) continue;
        // MaxWorldCompleted is the highest open index: at 1, worlds 0 and 1 are open and those
        // from index 2 on are locked.
        const bool locked = i > CharacterManager::MaxWorldCompleted;
        Show(tile->Lock, locked);
        Show(tile->LockTextObj, locked);
        Show(tile->StartButton, !locked);
        // The zero-based index of a locked world equals the shown number of the world before it:
        // the third tile, index 2, names world 2 as the one to complete.
        if (locked) SetLabel(tile->LockText, FormatOrPattern(MenuText("ID_COMPLETE_CHAPTER_TO_OPEN"), {i}));
    }
}

// Rewrites only the texts composed from localized parts. MaxStage holds plain numbers and stays as
// it is; the lock texts are renewed through SetLock at the end.
void SelectWorldWindow::WriteTexts() {
    if (!LevelsEditor) return;
    for (int i = 0; i < static_cast<int>(worlds.size()); ++i)
        if (nb::WorldIcon* tile = worlds[i].get(); tile && i < static_cast<int>(LevelsEditor->Worlds.size()))
            SetLabel(tile->WorldName, NumberedWorldName(i, LevelsEditor->Worlds[i].WorldName));
    SetLock();
}

void SelectWorldWindow::SetCurrentLevel(int world, int level) {
    SceneLoader* loader = _sceneLoader.get();
    if (!loader) {
        engine().log().Error("SelectWorldWindow: no SceneLoader; no world is chosen");
        return;
    }
    // When the loader refuses the pair, the main menu keeps the world picture it has.
    if (!loader->Select(world, level)) return;
    if (MainMenuWindow* menu = MainMenu.get()) menu->SetWorldIcon();
}

void SelectWorldWindow::StartSurvival() {
    SceneLoader* loader = _sceneLoader.get();
    if (!loader || !LevelsEditor) {
        engine().log().Error("SelectWorldWindow.StartSurvival: no SceneLoader or level content");
        return;
    }
    // The survival load puts its own scene in place of the world scene named by SceneName and of the
    // menu; naming the survival scene here first would leave the world scene loaded beside it.
    loader->SelectedLevel = std::make_shared<LevelData>(LevelsEditor->SurvivalLevel);
    // SelectedLevel is set before the routine starts, so the load can rely on it from its first
    // step. The routine is started on the loader and not on this window, because the window
    // belongs to the menu that the load replaces.
    loader->StartRoutine(loader->LoadSurvivalScene());
}

void SelectWorldWindow::DebugAllCompleted() {
    if (!devtools::Allowed(*this, "DebugAllCompleted")) return;
    const int count = LevelsEditor ? static_cast<int>(LevelsEditor->Worlds.size()) : 0;
    // The argument is the index of the last world, so 4 worlds give 3. Without content or worlds
    // the count of 0 would give -1, which is held at 0.
    record::OpenWorldsUpTo(engine().settings(), std::max(count - 1, 0));
    SetLock();
}

void SelectWorldWindow::AutoSelectWorld() {}

// ---------------------------------------------------------------------------------------------------------
// WorldIcon

void WorldIcon::Fields(FieldTable<WorldIcon>& f) {
    f.Add("WorldId", &WorldIcon::WorldId)
        .Add("SceneName", &WorldIcon::SceneName)
        .Add("sceneLoader", &WorldIcon::sceneLoader)
        .Add("WorldName", &WorldIcon::WorldName)
        .Add("MaxStage", &WorldIcon::MaxStage)
        .Add("LockText", &WorldIcon::LockText)
        .Add("ParentWindow", &WorldIcon::ParentWindow)
        .Add("worldIcon", &WorldIcon::worldIcon)
        .Add("Lock", &WorldIcon::Lock)
        .Add("StartButton", &WorldIcon::StartButton)
        .Add("LockTextObj", &WorldIcon::LockTextObj);
}

void WorldIcon::Methods(MethodTable<WorldIcon>& m) {
    m.Add("StartLevel", &WorldIcon::StartLevel).Add("EnableSceneCamera", &WorldIcon::EnableSceneCamera);
}

void WorldIcon::StartLevel() {
    // This is the same test as in SetLock. Hiding the start button is not enough, because
    // StartLevel is also in the method table and can be called by name.
    if (WorldId > CharacterManager::MaxWorldCompleted) {
        engine().log().Info("WorldIcon: world " + std::to_string(WorldId + 1) + " is locked");
        return;
    }
    SelectWorldWindow* window = ParentWindow.get();
    SceneLoader* loader = sceneLoader.get();
    if (!window || !loader) {
        engine().log().Error("WorldIcon: no window or scene loader; the world is not chosen");
        return;
    }
    // A world chosen from its tile starts at level index 0.
    window->SetCurrentLevel(WorldId, 0);
    loader->ReloadLevelScene(SceneName);
    // The loader is given the window's loading view and content because they change when the load
    // ends, which is after this method has returned. Here Loading is only shown, not hidden.
    loader->LoadingObj = window->Loading;
    loader->WorldsMenu = window->Content;
    if (MainMenuWindow* menu = window->MainMenu.get()) menu->ResetGui();
    Show(window->Loading, true);
    EnableSceneCamera();
    // The early returns above keep a locked world, or a tile without its window or loader, from
    // being stored as the current one.
    record::SelectWorld(engine().settings(), SceneName, WorldId);
}

void WorldIcon::EnableSceneCamera() {
    // PrevCamera is filled in the preview's own Start. Without a preview object, or before its
    // first frame, nothing is switched on.
    if (auto* preview = engine().FindObjectOfType<LoadCameraPreview>())
        if (Camera* c = preview->PrevCamera.get()) c->SetEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------
// The developer level list

void SelectLevelWindow::Fields(FieldTable<SelectLevelWindow>& f) {
    f.Add("LevelsEditor", &SelectLevelWindow::LevelsEditor)
        .Add("levelIcon", &SelectLevelWindow::levelIcon)
        .Add("IconsContent", &SelectLevelWindow::IconsContent);
}

void SelectLevelWindow::Methods(MethodTable<SelectLevelWindow>& m) {
    m.Add("CreateLevelsIcons", &SelectLevelWindow::CreateLevelsIcons);
}

void SelectLevelWindow::Start() {
    // No tiles are made on the first frame; CreateLevelsIcons builds them when called and hands
    // this loader reference to each.
    _sceneLoader = engine().FindObjectOfType<SceneLoader>();
}

void SelectLevelWindow::CreateLevelsIcons() {
    if (!LevelsEditor || !levelIcon) {
        engine().log().Error("SelectLevelWindow: no level content or level tile template");
        return;
    }
    // Opening the list again rebuilds it rather than adding a second copy of every tile.
    for (const Ref<GameObject>& g : made_)
        if (g) engine().Destroy(g.get());
    // The references go together with their tiles, so the list holds only what the loop below
    // makes.
    made_.clear();
    const std::vector<WorldData>& list = LevelsEditor->Worlds;
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        for (int j = 0; j < static_cast<int>(list[i].Levels.size()); ++j) {
            GameObject* made = MakeTile(engine(), levelIcon, IconsContent.get());
            // The tile is recorded before its component is checked, so one without a LevelIcon is
            // also removed at the next rebuild.
            made_.emplace_back(made);
            made->SetName("Level" + std::to_string(i + 1) + "-" + std::to_string(j + 1));
            LevelIcon* tile = made->GetComponent<LevelIcon>();
            if (!tile) continue;
            SetLabel(tile->LevelNumber, std::to_string(i + 1) + "-" + std::to_string(j + 1));
            // The tile keeps the zero-based pair, while its name and label count from one: world 1
            // and level 4 here read "2-5".
            tile->WorldId = i;
            tile->LevelId = j;
            tile->ParentWindow = this;
            tile->sceneLoader = _sceneLoader;
        }
}

void SelectLevelWindow::SetCurrentLevel(int world, int level) {
    // The developer check sits here and not in the tile, so it covers a press on any level tile as
    // well as a direct call.
    if (!devtools::Allowed(*this, "SetCurrentLevel")) return;
    SceneLoader* loader = _sceneLoader.get();
    // No scene load starts for a pair the loader did not accept.
    if (!loader || !loader->Select(world, level)) return;
    loader->StartRoutine(loader->DebugLoadLevelScene(world, level));
}

void LevelIcon::Fields(FieldTable<LevelIcon>& f) {
    f.Add("WorldId", &LevelIcon::WorldId)
        .Add("LevelId", &LevelIcon::LevelId)
        .Add("sceneLoader", &LevelIcon::sceneLoader)
        .Add("LevelNumber", &LevelIcon::LevelNumber)
        .Add("ParentWindow", &LevelIcon::ParentWindow);
}

void LevelIcon::Methods(MethodTable<LevelIcon>& m) {
    m.Add("StartLevel", &LevelIcon::StartLevel);
}

void LevelIcon::StartLevel() {
    // The tile only passes its pair on; the window checks for developer mode and uses its own
    // loader. A tile without a window does nothing.
    if (SelectLevelWindow* w = ParentWindow.get()) w->SetCurrentLevel(WorldId, LevelId);
}

// ---------------------------------------------------------------------------------------------------------
// Labels and the preview camera

void WorldNameSet::Fields(FieldTable<WorldNameSet>& f) {
    f.Add("WorldName", &WorldNameSet::WorldName)
        .Add("Name", &WorldNameSet::Name)
        .Add("Id", &WorldNameSet::Id);
}

void WorldNameSet::OnEnable() {
    // Writing on enable means that a language changed while the object was hidden shows at its
    // next opening.
    SetLabel(WorldName, NumberedWorldName(Id, Name));
}

void SetLocationTitle::Start() {
    const auto* loader = engine().FindObjectOfType<SceneLoader>();
    // Without a loader or a selected world the label keeps the text it has. The name is written
    // alone, without the number that WorldNameSet puts before it.
    const WorldData* world = loader ? loader->SelectedWorld : nullptr;
    if (Text* label = GetComponent<Text>(); label && world) label->text = MenuText(world->WorldName);
}

void LoadCameraPreview::Start() {
    // Kept in a member so that WorldIcon::EnableSceneCamera can reach the camera later. An object
    // without a camera leaves it unset, and no texture is assigned.
    PrevCamera = GetComponent<Camera>();
    if (Camera* c = PrevCamera.get()) c->targetTexture = kTexture;
}

}  // namespace nb
