// World selection: the tiles and their locks, choosing a world, the survival tile, the developer level list.
#include <gtest/gtest.h>

#include "level/level_controller.h"
#include "level/spawner.h"
#include "menu_world.h"
#include "platform/render.h"

namespace nb {
namespace {

using test::MenuWorld;

// The tiles under the world window's tile grid, by name, in order.
std::vector<std::string> TileNames(MenuWorld& w) {
    std::vector<std::string> out;
    // The window is closed when the names are read, and the engine's Find does not see objects
    // that are not showing, so the grid inside it is reached through the window's transform.
    Transform* tiles = w.engine.Find("MainMenu/Worlds")->transform().Find("Content/Tiles");
    for (int i = 0; i < tiles->childCount(); ++i) out.push_back(tiles->GetChild(i)->gameObject().name());
    return out;
}

// Ids count from 0 and labels from 1, so WorldId 1 reads "World 2". The stage text is the stored
// World_<id> over the world's level count: World_0 = 4 gives "4/5", and World_1, never stored,
// gives "0/4".
TEST(SelectWorldTest, OneTilePerWorldThenThePlaceholdersInTheirOrder) {
    MenuWorld w;
    w.settings().SetInt("World_0", 4);
    w.BootToMenu();
    // Compared as a whole list, so a doubled, missing or misplaced tile fails here, before the
    // tiles are looked at one by one.
    EXPECT_EQ(TileNames(w),
              (std::vector<std::string>{"World1", "World2", "InUpdateIcon2", "InUpdateIcon"}));
    auto* window = w.engine.FindObjectOfType<SelectWorldWindow>();
    ASSERT_EQ(window->worlds.size(), 2u);
    WorldIcon& first = *window->worlds[0];
    WorldIcon& second = *window->worlds[1];
    EXPECT_EQ(first.WorldName->text, "World 1 - Neighborhood");
    EXPECT_EQ(first.MaxStage->text, "4/5");
    EXPECT_EQ(first.SceneName, "neighborhood");
    EXPECT_EQ(first.worldIcon->sprite, "LocationIcons/neighborhood");
    EXPECT_EQ(second.WorldName->text, "World 2 - Cemetery");
    EXPECT_EQ(second.MaxStage->text, "0/4");
    EXPECT_EQ(second.WorldId, 1);
}

// Tile i is open while i <= MaxWorldCompleted. With 1 stored, tiles 0 and 1 can be started and
// tile 2 is locked.
TEST(SelectWorldTest, WorldsPastTheOnesCompletedAreLockedNamingTheWorldBefore) {
    // Three worlds, to see that each locked tile names the world just before it.
    struct Case {
        int maxCompleted;
        std::vector<bool> locked;
    };
    const Case cases[] = {{0, {false, true, true}}, {1, {false, false, true}}, {2, {false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCompleted);
        // Each case boots its own menu, since the replaced level data and the stored progress must
        // be in place before the tiles are made from them.
        MenuWorld w;
        // The second and third worlds share a name and a scene on purpose: what sets their tiles
        // apart is the index, which is what the lock and its text are judged by.
        w.engine.resources().AddSource("LevelsEditor", R"({"Worlds": [
            {"WorldId": 0, "WorldName": "ID_WORLD_NAME_NEIGHBORHOOD", "SceneName": "neighborhood", "WorldIcon": "a", "Levels": [{}]},
            {"WorldId": 1, "WorldName": "ID_WORLD_NAME_CEMETERY", "SceneName": "Cemetery", "WorldIcon": "b", "Levels": [{}]},
            {"WorldId": 2, "WorldName": "ID_WORLD_NAME_CEMETERY", "SceneName": "Cemetery", "WorldIcon": "c", "Levels": [{}]}],
            "TutorialWorld": {"SceneName": "Tutorial", "Levels": [{}]}, "SurvivalLevel": {"LevelId": -1}})");
        w.settings().SetInt("MaxWorldCompleted", c.maxCompleted);
        w.BootToMenu();
        auto* window = w.engine.FindObjectOfType<SelectWorldWindow>();
        ASSERT_EQ(window->worlds.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const WorldIcon& tile = *window->worlds[i];
            // Lock, lock text and start control change together: a tile shows either the first two
            // or the last, never a mixture.
            EXPECT_EQ(tile.Lock->activeSelf(), c.locked[i]) << i;
            EXPECT_EQ(tile.LockTextObj->activeSelf(), c.locked[i]) << i;
            EXPECT_EQ(tile.StartButton->activeSelf(), !c.locked[i]) << i;
            if (c.locked[i]) {
                // The zero-based index of a tile is also the player's number for the world before
                // it: tile 2 is world 3 and asks for "world 2".
                EXPECT_EQ(tile.LockText->text, "Complete world " + std::to_string(i) + " to unlock");
            }
        }
    }
}

// A press stores the choice and updates the loader and the menu's labels at once; the scenes are
// swapped over the following frames behind the loading picture. The checks are split the same way.
TEST(SelectWorldTest, ChoosingAWorldLoadsItBehindTheMenuAndStoresIt) {
    MenuWorld w;
    w.settings().SetInt("MaxWorldCompleted", 1);
    // Progress in the chosen world shows as "2/4" below, yet the selected level is still LevelId
    // 0: choosing a world begins it from its first level.
    w.settings().SetInt("World_1", 2);
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("WorldsButton"));
    auto* window = w.engine.FindObjectOfType<SelectWorldWindow>();
    GameObject& start = *window->worlds[1]->StartButton;
    ASSERT_TRUE(w.ui().Press(start));
    EXPECT_TRUE(w.Shown(window->Loading));
    // Read before another frame is run, so the choice must be stored by the press itself and not
    // by the end of the load.
    EXPECT_EQ(w.settings().GetString("CurentSelectedWorld"), "Cemetery");
    EXPECT_EQ(w.settings().GetInt("CurentSelectedWorldId"), 1);
    // An address is compared, not the contents: the selected world must be the entry in the
    // loader's own level data, not a copy of it.
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->Worlds[1]);
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 0);
    EXPECT_EQ(w.Label("MainMenu/WorldName"), "World 2 - Cemetery");
    EXPECT_EQ(w.Label("MainMenu/ProgressValue"), "2/4");

    // The scenes are checked after the loading picture has gone, because until then the old world
    // may still be on its way out.
    ASSERT_TRUE(w.FramesUntil([&] { return !w.Shown(window->Loading); }));
    EXPECT_TRUE(w.Loaded("Cemetery"));
    EXPECT_FALSE(w.Loaded("neighborhood"));
    EXPECT_EQ(w.loader->SceneName, "Cemetery");
    EXPECT_FALSE(w.Shown(window->Content));  // back on the main screen, the new world behind it
    // A second spawner would mean that the first world's objects outlived the swap.
    EXPECT_EQ(w.engine.FindObjectsOfType<Spawner>().size(), 1u);

    // Play now starts the chosen world.
    ASSERT_TRUE(w.Tap("PlayButton"));
    ASSERT_TRUE(w.FramesUntil([&] { return w.Reported("Loc_start_01_02"); }, 200));  // level 1 of world 2
}

// Tries both ways in, the press on the tile and the direct call, then unlocks the world in the
// same window.
TEST(SelectWorldTest, ALockedWorldCannotBeChosen) {
    MenuWorld w;
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("WorldsButton"));
    auto* window = w.engine.FindObjectOfType<SelectWorldWindow>();
    WorldIcon& locked = *window->worlds[1];
    EXPECT_FALSE(w.Shown(locked.StartButton));
    w.ui().Press(locked.gameObject());  // lands on the lock
    locked.StartLevel();                // and a call that got through anyway changes nothing
    // A load takes frames to show, so checking straight after the call would pass even if one had
    // been started.
    w.Seconds(0.5);
    EXPECT_TRUE(w.Loaded("neighborhood"));
    EXPECT_FALSE(w.Loaded("Cemetery"));
    // The default of -1 tells "never stored" from a stored 0, which would be the first world's id.
    EXPECT_EQ(w.settings().GetInt("CurentSelectedWorldId", -1), -1);
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->Worlds[0]);

    // Completing the first world opens it.
    devtools::SetEnabled(true);
    // The tile reference taken before this call is used again after it, so unlocking has to
    // refresh the existing tiles; replacing them would leave the reference dangling.
    window->DebugAllCompleted();
    EXPECT_EQ(w.settings().GetInt("MaxWorldCompleted"), 1);
    EXPECT_TRUE(w.Shown(locked.StartButton));
    EXPECT_FALSE(w.Shown(locked.Lock));
}

TEST(SelectWorldTest, TheSurvivalTileStartsSurvivalInItsOwnScene) {
    MenuWorld w;
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("WorldsButton"));
    ASSERT_TRUE(w.Tap("SurvivalTile"));
    ASSERT_TRUE(w.FramesUntil([&] { return w.Reported("Survival_start_01"); }, 200));
    w.Frame();
    EXPECT_TRUE(w.Loaded("Old Gas Station"));
    EXPECT_FALSE(w.Loaded("neighborhood"));  // no world scene stranded beside it
    EXPECT_FALSE(w.Loaded("MainMenu"));
    EXPECT_EQ(w.loader->SceneName, "Old Gas Station");
    EXPECT_TRUE(w.loader->SelectedLevel->IsSurvival());
    // One spawner and one level controller: those of the survival scene, with none left from the
    // world that stood behind the menu.
    EXPECT_EQ(w.engine.FindObjectsOfType<Spawner>().size(), 1u);
    EXPECT_EQ(w.engine.FindObjectsOfType<LevelController>().size(), 1u);
    EXPECT_EQ(w.engine.GetActiveScene()->name(), "Old Gas Station");
}

// The world window is never opened here and no frame is run after the switch, so the language
// change itself must rewrite the tiles, closed window or not. The numbers in the texts stay as
// they were.
TEST(SelectWorldTest, TileNamesFollowTheLanguage) {
    MenuWorld w;
    w.BootToMenu();
    auto* window = w.engine.FindObjectOfType<SelectWorldWindow>();
    LocalizationManager::Instance()->SetLanguage("fr");
    EXPECT_EQ(window->worlds[0]->WorldName->text, "Monde 1 - Quartier résidentiel");
    EXPECT_EQ(window->worlds[1]->LockText->text, "Termine le monde 1 pour débloquer celui-ci");
}

// The list ignores the locks: nothing is stored as completed, yet a level of world 2 can be
// started.
TEST(SelectWorldTest, TheDeveloperLevelListJumpsIntoAnyLevel) {
    MenuWorld w;
    devtools::SetEnabled(true);
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("DevButton"));
    ASSERT_TRUE(w.Tap("DevLevels"));
    ASSERT_TRUE(w.Tap("MainMenu/SelectLevel/BackButton"));
    ASSERT_TRUE(w.Tap("DevLevels"));  // opened again: the list is rebuilt, not doubled
    // Gives icons dropped by the rebuild a frame to go before the remaining ones are counted.
    w.Frame();
    std::vector<std::string> numbers;
    for (auto* icon : w.engine.FindObjectsOfType<LevelIcon>()) numbers.push_back(icon->LevelNumber->text);
    EXPECT_EQ(numbers,
              (std::vector<std::string>{"1-1", "1-2", "1-3", "1-4", "1-5", "2-1", "2-2", "2-3", "2-4"}));
    LevelIcon* third = nullptr;
    for (auto* icon : w.engine.FindObjectsOfType<LevelIcon>())
        if (icon->LevelNumber->text == "2-3") third = icon;
    ASSERT_TRUE(w.ui().Press(third->gameObject()));
    // The label has the world first and the event has the level first: "2-3" is level 3 of world 2
    // and is reported as Loc_start_03_02.
    ASSERT_TRUE(w.FramesUntil([&] { return w.Reported("Loc_start_03_02"); }, 200));
    EXPECT_FALSE(w.Loaded("MainMenu"));
    EXPECT_FALSE(w.Loaded("neighborhood"));
    EXPECT_TRUE(w.Loaded("Cemetery"));
}

// Calls the jump directly, so the refusal has to come from the method itself and not from a hidden
// button.
TEST(SelectWorldTest, LevelJumpsAreRefusedInAPlayersRun) {
    MenuWorld w;
    w.BootToMenu();
    // The level list is closed, so it is looked up from the showing menu through its transform;
    // the engine's Find would not return it.
    auto* list = w.engine.Find("MainMenu")
                     ->transform()
                     .Find("SelectLevel")
                     ->gameObject()
                     .GetComponent<SelectLevelWindow>();
    ASSERT_NE(list, nullptr);
    list->SetCurrentLevel(1, 2);
    // Leaves time for a load to show, had the call started one.
    w.Seconds(1);
    EXPECT_TRUE(w.Loaded("MainMenu"));
    EXPECT_FALSE(w.Loaded("Cemetery"));
    EXPECT_TRUE(w.Logged(LogLevel::Warning, "SelectLevelWindow.SetCurrentLevel: developer tools are off"));
}


// The two labels take their world from different places: SetLocationTitle from the selected world,
// index 1 here, giving the bare "Cemetery"; WorldNameSet from its own Name and Id, where Id 0
// gives "World 1 - ".
TEST(SelectWorldTest, SmallLabelsNameAWorldAndThePreviewCameraDrawsForTheMenu) {
    MenuWorld w;
    w.BootToMenu(1);
    GameObject* holder = w.Object("Labels");
    auto* text = holder->AddComponent<Text>();
    holder->AddComponent<SetLocationTitle>();
    GameObject* named = w.Object("Named");
    auto* label = named->AddComponent<Text>();
    // Switched off while the component is added and filled in, so that its start-up code runs with
    // Text, Name and Id already set when the object is switched on again.
    named->SetActive(false);
    auto* set = named->AddComponent<WorldNameSet>();
    set->WorldName = label;
    set->Name = "ID_WORLD_NAME_NEIGHBORHOOD";
    set->Id = 0;
    named->SetActive(true);
    w.Frame();
    EXPECT_EQ(text->text, "Cemetery");
    EXPECT_EQ(label->text, "World 1 - Neighborhood");

    // The world scene's preview camera draws into the texture the menu's picture shows.
    auto* preview = w.engine.FindObjectOfType<LoadCameraPreview>();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->PrevCamera);
    // The camera and the picture are tied by this texture name alone; changing it on one side
    // would leave the menu's picture without the world.
    EXPECT_EQ(preview->PrevCamera->targetTexture, "MenuLevel");
    EXPECT_EQ(w.Showing("MainMenu/LevelTexture")->GetComponent<Image>()->sprite, "MenuLevel");
    w.menu->DiasableSceneCamera();
    EXPECT_FALSE(preview->PrevCamera->enabled());
    w.menu->EnableSceneCamera();
    EXPECT_TRUE(preview->PrevCamera->enabled());
}

}  // namespace
}  // namespace nb
