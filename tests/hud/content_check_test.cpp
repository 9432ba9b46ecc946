// The shipped content: every scene and template loads cleanly, and the level content, the enemies'
// animation scenarios, the beam's width curve and the texts keep what the game's code relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/register.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/level_controller.h"
#include "platform/animation.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/powerups.h"
#include "progress/character.h"
#include "progress/level_data.h"
#include "progress/upgrades.h"
#include "support/content.h"
#include "support/world.h"
#include "text/localization_manager.h"
#include "text/text_localization.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

// Fixture for tests that inspect the shipped assets rather than drive the game. Each test gets its
// own world, loads assets through that world's engine and compares their fields with what the code
// indexes or waits for. Templates are read straight from the resources. Scenes are loaded one at a
// time, searched by component type, then unloaded with one frame run before the next, so that a
// lookup finds the objects of the scene under test. The two name listings come from the asset
// directory, so a newly added file is covered without editing the tests.
class ContentTest : public ::testing::Test {
protected:
    // The second world's scene comes with the downloadable content, as in the game.
    void SetUp() override {
        // Component types are registered before anything is loaded, because scenes and templates
        // refer to them.
        RegisterGameComponents();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against
        // half-mounted content.
        ASSERT_TRUE(test::MountBuiltContent(world.engine));
    }

    Engine& engine() { return world.engine; }
    Resources& res() { return world.engine.resources(); }

    // Every error line of the log, for the failure message.
    std::string Errors() {
        // Streamed into an expectation, this runs only when that expectation fails.
        std::string out;
        for (const auto& e : engine().log().entries())
            if (e.level == LogLevel::Error) out += e.text + "\n";
        return out;
    }

    // Resource names of the object templates (data assets have no "components").
    std::vector<std::string> TemplateNames() {
        std::vector<std::string> names;
        // A name is the path below resources, without extension and with forward slashes:
        // resources/Enemies/X.json becomes Enemies/X, the form LoadTemplate takes. Files are told
        // apart by a plain text search for the quoted key, not by parsing, and a file that cannot
        // be read is left out.
        fs::path dir = engine().config().assetsDir / "resources";
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.path().extension() != ".json") continue;
            auto text = Files::ReadAll(entry.path());
            if (text && text->find("\"components\"") != std::string::npos)
                names.push_back(fs::relative(entry.path(), dir).replace_extension().generic_string());
        }
        return names;
    }

    std::vector<std::string> SceneNames() {
        std::vector<std::string> names;
        // Unlike the template listing this does not descend into subfolders, and the bare file
        // stem is the scene's name, spaces included.
        for (const auto& entry : fs::directory_iterator(engine().config().assetsDir / "scenes"))
            if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
        return names;
    }

    // The root objects of a loaded scene and everything under them.
    std::vector<GameObject*> ObjectsOf(const std::string& scene) {
        // The list is flat, children next to their parents, so a caller that walks hierarchies
        // itself must pick out the roots first. Objects that belong to no scene are passed over.
        std::vector<GameObject*> out;
        for (GameObject* g : engine().AllObjects())
            if (g->scene() && g->scene()->name() == scene) out.push_back(g);
        return out;
    }

    // Owns the engine, so the object pointers the tests take from it must not be kept beyond the
    // test.
    test::World world;
};

TEST_F(ContentTest, EveryTemplateAndSceneLoadsWithoutErrors) {
    std::vector<std::string> templates = TemplateNames();
    // Without this guard an empty listing would let the loop below pass having checked nothing.
    ASSERT_FALSE(templates.empty());
    for (const auto& name : templates) EXPECT_NE(res().LoadTemplate(name), nullptr) << name;
    std::vector<std::string> scenes = SceneNames();
    // The scene list is read from disk, so a missing file would simply drop out of the loop.
    // Naming these scenes turns that into a failure.
    for (const char* required : {"Boot", "neighborhood", "Cemetery", "Old Gas Station", "Tutorial"})
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), required), scenes.end()) << required;
    for (const auto& scene : scenes) {
        EXPECT_TRUE(engine().LoadScene(scene)) << scene;
        engine().UnloadSceneAsync(scene);
        world.Frame();
    }
    // Checked last, so it covers every load above: a load may return a result and still have
    // logged an error on the way.
    EXPECT_EQ(engine().log().Count(LogLevel::Error, ""), 0u) << Errors();
}

// The invariants of the level records: the spawner, the loader and the HUD index with these values unchecked.
TEST_F(ContentTest, LevelContentKeepsTheInvariantsTheLevelCodeRelies) {
    auto levels = res().Load<GameLevels>("LevelsEditor");
    ASSERT_TRUE(levels);
    // Fatal, because the next line indexes the first world.
    ASSERT_GE(levels->Worlds.size(), 2u);
    EXPECT_EQ(levels->Worlds[0].SceneName, "neighborhood");  // the progress reset names it
    EXPECT_GE(levels->TutorialWorld.Levels.size(), 3u);
    EXPECT_EQ(levels->SurvivalLevel.LevelId, -1);
    // StartedLevel is held to the range of the survival waves: with 30 waves the highest value
    // accepted is 29.
    for (const auto& cp : levels->survivalCheckPoint)
        EXPECT_LT(cp.StartedLevel, static_cast<int>(levels->SurvivalLevel.Waves.size()))
            << "checkpoint " << cp.Level;

    // Puts worlds, tutorial and survival into one shape, so that the same checks run over all of
    // them. The level pointers refer into the loaded asset, which the test holds and does not
    // change until it ends.
    struct Place {
        std::string label, scene;
        std::vector<const LevelData*> levels;
    };
    std::vector<Place> places;
    for (std::size_t w = 0; w < levels->Worlds.size(); ++w) {
        const WorldData& world = levels->Worlds[w];
        // A world's id must equal its position in the list, so the two can stand in for each
        // other.
        EXPECT_EQ(world.WorldId, static_cast<int>(w)) << world.SceneName;
        Place p{"world " + std::to_string(w), world.SceneName, {}};
        for (const auto& l : world.Levels) p.levels.push_back(&l);
        places.push_back(p);
    }
    Place tutorial{"tutorial", levels->TutorialWorld.SceneName, {}};
    for (const auto& l : levels->TutorialWorld.Levels) tutorial.levels.push_back(&l);
    places.push_back(tutorial);
    places.push_back({"survival", "Old Gas Station", {&levels->SurvivalLevel}});

    for (const Place& place : places) {
        ASSERT_TRUE(engine().LoadScene(place.scene)) << place.label;
        auto* controller = engine().FindObjectOfType<LevelController>();
        ASSERT_NE(controller, nullptr) << place.scene;
        // The number of level points belongs to the scene, not to the level data, so each level is
        // checked against the controller of the scene it is played in.
        const int points = static_cast<int>(controller->LevelPoints.size());
        for (std::size_t j = 0; j < place.levels.size(); ++j) {
            const LevelData& level = *place.levels[j];
            const std::string where = place.label + " level " + std::to_string(j);
            // An id of -1, which the survival level carries, marks a level without a place in a
            // list. Other ids must match their position.
            if (level.LevelId != -1) {
                EXPECT_EQ(level.LevelId, static_cast<int>(j)) << where;
            }
            EXPECT_GE(level.LevelPoint, 0) << where;
            // With 5 points in the scene, valid indices are 0 to 4.
            EXPECT_LT(level.LevelPoint, points) << where;
            ASSERT_FALSE(level.Waves.empty()) << where;
            for (std::size_t k = 0; k < level.Waves.size(); ++k) {
                const Wave& wave = *level.Waves[k];
                const std::string at = where + " wave " + std::to_string(k);
                // Equal bounds are allowed and give a fixed value.
                EXPECT_LE(wave.SpawnMin, wave.SpawnMax) << at;
                // Beyond the lamp's reach: enemies come out of the dark.
                EXPECT_GT(wave.Radius, Enemie::kLampReach) << at;
                EXPECT_GT(wave.Length, 0) << at;
                // A single zero weight is fine, but the sum must reach 1: weights 0 and 3 pass,
                // while 0 and 0, or an empty enemy list, fail.
                int weights = 0;
                for (const auto& e : wave.enemies) {
                    weights += e->Weight;
                    // The wave stores the bare enemy name, so the folder is added here. The
                    // template must also carry the enemy component, not merely exist.
                    GameObject* t = res().LoadTemplate("Enemies/" + e->Enemie);
                    EXPECT_TRUE(t && t->GetComponent<Enemie>()) << at << ": " << e->Enemie;
                }
                EXPECT_GE(weights, 1) << at;
            }
        }
        engine().UnloadSceneAsync(place.scene);
        world.Frame();
    }
}

bool HasEvent(const AnimatorState& s, const std::string& function) {
    for (const auto& e : s.events)
        if (e.function == function) return true;
    return false;
}

// A scenario step the model cannot play, or a step that waits for an end its clip never reports, stalls the
// enemy for good; a repeating step that waits for nothing would spin inside one frame.
TEST_F(ContentTest, EnemyScenariosPlayOnlyWhatTheirModelsHave) {
    // These names already include the folder, so they go to LoadTemplate as they are.
    std::vector<std::string> kinds = res().List("Enemies");
    ASSERT_GE(kinds.size(), 3u);
    for (const auto& kind : kinds) {
        GameObject* t = res().LoadTemplate(kind);
        ASSERT_NE(t, nullptr) << kind;
        const Enemie* enemy = t->GetComponent<Enemie>();
        ASSERT_NE(enemy, nullptr) << kind;
        EXPECT_GT(enemy->Health, 0) << kind;
        ASSERT_FALSE(enemy->EnemyModels.empty()) << kind;
        ASSERT_FALSE(enemy->EnemyScenario.empty()) << kind;
        // Models and scenarios are separate lists in the template, so each model is checked
        // against each scenario: an animation that one model lacks fails even if its siblings have
        // it.
        for (const Prefab& model : enemy->EnemyModels) {
            ASSERT_TRUE(model) << kind;
            const Animator* animator = model->GetComponentInChildren<Animator>(true);
            ASSERT_TRUE(animator && animator->controller) << kind << " " << model.path();
            // Only the first layer is searched for states. A controller without layers makes at()
            // throw, which gtest reports as a failure.
            const AnimatorLayer& base = animator->controller->layers.at(0);
            auto state = [&](const std::string& name) -> const AnimatorState* {
                for (const auto& s : base.states)
                    if (s.name == name) return &s;
                return nullptr;
            };
            for (const auto& scenarioAsset : enemy->EnemyScenario) {
                ASSERT_TRUE(scenarioAsset) << kind;
                const AnimationScenario& sc = *scenarioAsset;
                const std::string where = kind + " " + model.path() + " " + scenarioAsset.name();
                // Pairs each action with whether it is in use. The default action always is; the
                // two beam actions count only when their flag is set, so a switched-off one may
                // stay empty.
                std::vector<std::pair<const ScenarioAction*, bool>> actions = {
                    {&sc.DefoultAction, true},
                    {&sc.HitBeamAction, sc.UseHitBeam},
                    {&sc.OutBeamAction, sc.UseOutBeam}};
                for (auto [action, used] : actions) {
                    if (!used) continue;
                    const auto& steps = action->animations;
                    ASSERT_FALSE(steps.empty()) << where;
                    for (std::size_t i = 0; i < steps.size(); ++i) {
                        const ActionAnimation& step = steps[i];
                        EXPECT_FALSE(step.animation.empty()) << where << " step " << i;
                        EXPECT_LE(step.TimeMin, step.TimeMax) << where << " step " << i;
                        // With three steps and no Loop only the last one counts as repeating; with
                        // Loop all three do. A lone step never does.
                        const bool repeats = steps.size() > 1 && (action->Loop || i + 1 == steps.size());
                        if (repeats) {
                            // TimeMin is tested rather than TimeMax because the shortest wait
                            // decides: a range of 0 to 2 could still come out as no wait at all.
                            EXPECT_TRUE(step.WaitEnd || step.TimeMin > 0) << where << " step " << i;
                        }
                        // A step may list several animations, so each of them needs its state, and
                        // its end event if the step waits for one.
                        for (AnimationTupe a : step.animation) {
                            const AnimatorState* s = state(std::string(EnumName(a)));
                            // Fatal, because the state is dereferenced just below.
                            ASSERT_NE(s, nullptr) << where << " has no state " << EnumName(a);
                            if (step.WaitEnd) {
                                EXPECT_TRUE(HasEvent(*s, "EndAnimation")) << where << " " << s->name;
                            }
                        }
                    }
                }
                EXPECT_FALSE(sc.DeathAnimations.empty() || sc.AttackAnimations.empty() ||
                             sc.IdleAnimations.empty())
                    << where;
                for (AnimationDeath a : sc.DeathAnimations)
                    EXPECT_TRUE(state(std::string(EnumName(a)))) << where;
                for (AnimationAttack a : sc.AttackAnimations)
                    EXPECT_TRUE(state(std::string(EnumName(a)))) << where;
                for (AnimationIdle a : sc.IdleAnimations) {
                    const AnimatorState* s = state(std::string(EnumName(a)));
                    // The attack and the paralysis stop the walk by playing an idle.
                    ASSERT_NE(s, nullptr) << where;
                    EXPECT_TRUE(HasEvent(*s, "MoveOff")) << where << " " << s->name;
                }
            }
        }
    }
}

// GameUI shows PowerButtons[i] by the stock of power-up i, and each button spends its own type.
TEST_F(ContentTest, PowerUpButtonsFollowThePowerUpOrder) {
    auto levels = res().Load<GameLevels>("LevelsEditor");
    ASSERT_TRUE(levels);
    // A set, so a scene shared by several worlds is loaded and checked once.
    std::set<std::string> scenes = {levels->TutorialWorld.SceneName, "Old Gas Station"};
    for (const auto& w : levels->Worlds) scenes.insert(w.SceneName);
    for (const auto& scene : scenes) {
        ASSERT_TRUE(engine().LoadScene(scene)) << scene;
        auto* ui = engine().FindObjectOfType<GameUI>();
        ASSERT_NE(ui, nullptr) << scene;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(ui->PowerButtons[i]) << scene << " button " << i;
            const PowerUpButton* b = ui->PowerButtons[i]->GetComponent<PowerUpButton>();
            ASSERT_NE(b, nullptr) << scene << " button " << i;
            // Compares the enum's numeric value with the slot, so reordering either the enum or
            // the buttons in a scene fails here.
            EXPECT_EQ(static_cast<int>(b->type), i) << scene << " " << ui->PowerButtons[i]->name();
            EXPECT_TRUE(b->levelController) << scene << " " << ui->PowerButtons[i]->name();
        }
        engine().UnloadSceneAsync(scene);
        world.Frame();
    }
}

// The beam's trigger volume must cover what the spot light shows at every width the upgrades reach.
TEST_F(ContentTest, BeamVolumeMatchesTheLightAtEveryUpgradeWidth) {
    auto upgrades = res().Load<UpgradesData>("UpgradesData");
    ASSERT_TRUE(upgrades);
    GameObject* rig = res().LoadTemplate("Rigs/Player");
    ASSERT_NE(rig, nullptr);
    const Lamp* lamp = rig->GetComponentInChildren<Lamp>(true);
    ASSERT_NE(lamp, nullptr);
    float width = upgrades->WidthBase;
    std::vector<float> reached = {width};
    // The upgrade values are increments, so the running total is stored: a base of 0.2 with steps
    // of 0.1 and 0.1 gives 0.2, 0.3 and 0.4.
    for (const auto& level : upgrades->WidthValues) reached.push_back(width += level.value);
    for (float w : reached) {
        // The full cone angle in degrees is w * 150 + 20, halved and turned into radians. For w =
        // 0.4 that is 80 degrees, half of it 40, and 7 * tan(40°) is about 5.87, which the curve
        // must return within 0.01.
        const float halfAngle = (w * 150 + 20) / 2 * 3.14159265f / 180;
        EXPECT_NEAR(lamp->WidthCurve.Evaluate(w), 7 * std::tan(halfAngle), 0.01f) << "width " << w;
    }
}

TEST_F(ContentTest, CharacterDataAlwaysHasThreeAbilitiesToOffer) {
    auto data = res().Load<CharacterData>("CharacterData");
    ASSERT_TRUE(data);
    // Once beacon and second chance are owned, five types remain; at least three must still be drawable.
    int drawable = (data->radarAbility->Weight > 0) + (data->batteryAbility->Weight > 0) +
                   (data->headshotAbility->Weight > 0) + (data->powerAbility->Weight > 0) +
                   (data->rechargeAbility->Weight > 0);
    // Each comparison adds 0 or 1, so this counts abilities with a positive weight, not the
    // weights: 5, 0, 1, 2 and 0 give 3.
    EXPECT_GE(drawable, 3);
    ASSERT_FALSE(data->Combo.empty());
    // Both columns must rise strictly: kills of 3, 5, 5 fail at step 2. Starting at 1 gives each
    // step a predecessor.
    for (std::size_t i = 1; i < data->Combo.size(); ++i) {
        EXPECT_GT(data->Combo[i].Kills, data->Combo[i - 1].Kills) << "step " << i;
        EXPECT_GT(data->Combo[i].Time, data->Combo[i - 1].Time) << "step " << i;
    }
}

// Every id a label, a world, a combo step or a power-up names must exist in each of the four languages.
TEST_F(ContentTest, EveryTextIdTheContentNamesIsInTheWorksheet) {
    std::set<std::string> ids;
    // Takes ids only from labels flagged as holding one, since other labels may carry literal
    // text. The id is the text of the Text or TextMesh on the same object.
    auto collect = [&](const GameObject& root) {
        for (TextLocalization* label : root.GetComponentsInChildren<TextLocalization>(true)) {
            if (!label->hasTextId) continue;
            const GameObject& g = label->gameObject();
            if (const Text* t = g.GetComponent<Text>(); t && !t->text.empty()) ids.insert(t->text);
            if (const TextMesh* t = g.GetComponent<TextMesh>(); t && !t->text.empty()) ids.insert(t->text);
        }
    };
    for (const auto& name : TemplateNames())
        if (GameObject* t = res().LoadTemplate(name)) collect(*t);
    for (const auto& scene : SceneNames()) {
        ASSERT_TRUE(engine().LoadScene(scene));
        // collect descends into children by itself, so only the roots are passed to it.
        for (GameObject* g : ObjectsOf(scene))
            if (!g->transform().parent()) collect(*g);
        // Power-up names and descriptions are fields of the manager, not labels, so they are read
        // here while the scene is still loaded.
        for (auto* cm : engine().FindObjectsOfType<CharacterManager>())
            for (const PowerUp* p : {&cm->KillAll, &cm->Backlight, &cm->Paralyzer, &cm->Accumulator}) {
                ids.insert(p->Name);
                ids.insert(p->Description);
            }
        engine().UnloadSceneAsync(scene);
        world.Frame();
    }
    auto levels = res().Load<GameLevels>("LevelsEditor");
    ASSERT_TRUE(levels);
    for (const auto& w : levels->Worlds) ids.insert(w.WorldName);
    ids.insert(levels->TutorialWorld.WorldName);
    auto data = res().Load<CharacterData>("CharacterData");
    ASSERT_TRUE(data);
    for (const auto& step : data->Combo) ids.insert(step.Name);
    // The fields copied above are not tested for emptiness as label texts are, so a blank one is
    // dropped here.
    ids.erase("");
    // Guards against a collector that finds almost nothing and lets the language loop pass without
    // real work.
    ASSERT_GT(ids.size(), 20u);

    LocalizationManager* manager = CreateGameLocalizationManager(engine());
    ASSERT_EQ(manager->GetLanguagesCount(), 4);
    for (const char* lang : {"en", "de", "fr", "ru"})
        for (const auto& id : ids) {
            EXPECT_TRUE(id.starts_with("ID_")) << id;
            // A missing text is recognised by the worksheet name "error" on the returned entry.
            // Checking per language catches an id that is translated in some languages but not in
            // others.
            EXPECT_NE(manager->GetString(id, lang)->worksheetName(), "error") << id << " in " << lang;
        }
}

}  // namespace
}  // namespace nb
