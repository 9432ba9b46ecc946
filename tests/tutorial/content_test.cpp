// The shipped tutorial content keeps what the lessons rely on: the tutorial levels can be spawned by the
// lesson, every highlight has its controller and its control, panels are siblings in step order (so the
// panel the player must use is drawn above one shown again), and the highlights' names are unique for
// scripts to tap.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/register.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/resources.h"
#include "player/controls.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/level_data.h"
#include "support/content.h"
#include "support/world.h"
#include "tutorial/highlights.h"
#include "tutorial/lessons.h"
#include "tutorial/tutorial_combat.h"

namespace nb {
namespace {

class TutorialContentTest : public ::testing::Test {
protected:
    // The second world's scene comes with the downloadable content, as in the game.
    void SetUp() override {
        RegisterGameComponents();
        ASSERT_TRUE(test::MountBuiltContent(world.engine));
    }
    test::World world;
    Engine& engine = world.engine;
};

// During the tutorial the spawner never switches itself on for a kill wave: only the lesson's steps and a
// hold-out wave do. A kill wave after another wave of the same level would never spawn.
TEST_F(TutorialContentTest, EveryTutorialKillWaveIsItsLevelsFirst) {
    auto levels = engine.resources().Load<GameLevels>("LevelsEditor");
    ASSERT_TRUE(levels);
    const auto& tutorial = levels->TutorialWorld.Levels;
    ASSERT_EQ(tutorial.size(), 3u);
    for (std::size_t l = 0; l < tutorial.size(); ++l)
        for (std::size_t w = 1; w < tutorial[l].Waves.size(); ++w)
            EXPECT_NE(tutorial[l].Waves[w]->type, LevelType::kill_enemies) << "level " << l << " wave " << w;
    // The tenth kill ends the first level's lesson, so that level must have at least ten to give.
    EXPECT_GE(tutorial[0].Waves[0]->Length + 2, TutorialCombat::kStep3Kills);
}

TEST_F(TutorialContentTest, TheLessonsHighlightsAreWiredAndOrdered) {
    for (const char* scene : {"Tutorial", "neighborhood", "Cemetery", "Old Gas Station"}) {
        ASSERT_TRUE(engine.LoadScene(scene)) << scene;
        std::set<std::string> names;
        for (GameObject* g : engine.AllObjects()) {
            if (!g->scene() || g->scene()->name() != scene) continue;
            for (TutorialHighlight* h : g->GetComponents<TutorialHighlight>()) {
                EXPECT_TRUE(h->Controler) << scene << ": " << g->name();
                EXPECT_TRUE(names.insert(g->name()).second) << scene << ": two highlights named " << g->name();
                if (auto* b = dynamic_cast<TutorialButton*>(h)) {
                    EXPECT_TRUE(b->TargetButton || !b->TargetName.empty()) << scene << ": " << g->name();
                    EXPECT_TRUE(b->ThisButton) << scene << ": " << g->name();
                }
            }
        }
        if (std::string(scene) == "Tutorial") {
            auto* lesson = engine.FindObjectOfType<TutorialCombat>();
            ASSERT_NE(lesson, nullptr);
            ASSERT_EQ(lesson->steps.size(), 11u);
            for (std::size_t i = 1; i < lesson->steps.size(); ++i) {
                ASSERT_TRUE(lesson->steps[i] && lesson->steps[i - 1]);
                EXPECT_EQ(lesson->steps[i]->transform().parent(), lesson->steps[0]->transform().parent());
                EXPECT_GT(lesson->steps[i]->transform().GetSiblingIndex(),
                          lesson->steps[i - 1]->transform().GetSiblingIndex())
                    << "panel " << i;
            }
            EXPECT_TRUE(lesson->spawner && lesson->lamp && lesson->player && lesson->levelController);
            EXPECT_TRUE(lesson->Enemy1 && lesson->Enemy2 && lesson->lampButton && lesson->ResultPanel &&
                        lesson->BeCareful && lesson->TimeFill && lesson->Arrows && lesson->UI);
        } else {
            EXPECT_EQ(engine.FindObjectsOfType<TutorialPower>().size() +
                          engine.FindObjectsOfType<TutorialLamp>().size(),
                      2u)
                << scene;
        }
        engine.UnloadSceneAsync(scene);
        world.Frame();
    }
}

}  // namespace
}  // namespace nb
