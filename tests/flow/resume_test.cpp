// The resume of a saved level: a level played from boot, stopped right after a save and started again,
// comes back at the same wave with its enemies, points, lamp, player and ability offer; a snapshot that
// cannot be resumed starts the game clean; survival resumes survival; and the saves themselves carry the
// right wave, never the previous level's, and stop once a world is banked.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>

#include "app/runner.h"
#include "flow_world.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "platform/data.h"
#include "platform/files.h"
#include "support/runs.h"

namespace nb {
namespace {

using test::FlowWorld;
using test::TempDir;
namespace fs = std::filesystem;

// Any failure gives nullopt: a file that can't be read, bytes that Decode rejects, or a record
// that parses but reports even one error. The last rule matters because ReadRecord can return true
// and still fill `errors`; accepting such a record would compare the level with half-filled
// fields.
std::optional<SaveSceneData> ReadSnapshot(const fs::path& file) {
    auto bytes = Files::ReadAll(file);
    std::string json;
    if (!bytes || !SaveSceneManager::Decode(*bytes, json)) return std::nullopt;
    SaveSceneData d;
    std::vector<std::string> errors;
    if (!ReadRecord(json, d, file.string(), &errors) || !errors.empty()) return std::nullopt;
    return d;
}

// The mirror of ReadSnapshot: record to JSON, JSON to the encoded form, then one atomic write.
// ASSERT_TRUE returns from this helper only, so after a failed write the calling test is marked
// failed but still goes on.
void WriteSnapshot(const fs::path& file, const SaveSceneData& d) {
    ASSERT_TRUE(Files::WriteAtomic(file, SaveSceneManager::Encode(WriteRecord(d))));
}

// Autoplay is on by default, so that the bot plays the level up to a save; the restarted run
// passes false to keep the bot from changing what is about to be compared.
RunOptions BootRun(const fs::path& data, std::string script, bool autoplay = true) {
    RunOptions o = test::ScriptedRun(data, std::move(script));
    o.boot = true;
    o.autoplay = autoplay;
    return o;
}

// EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void. The run
// is therefore handed back even when Start failed, with the failure already recorded along with
// its error text.
std::unique_ptr<HeadlessRun> StartRun(RunOptions o) {
    auto run = std::make_unique<HeadlessRun>(std::move(o));
    std::string error;
    EXPECT_TRUE(run->Start(error)) << error;
    return run;
}

// The level is on screen: loaded, started and the loading overlay gone.
bool LevelRunning(HeadlessRun& r) {
    // This is polled on every frame from boot on, when neither the HUD nor the loader need exist
    // yet, so each pointer is tested before it is used.
    GameUI* ui = r.ui();
    SceneLoader* l = r.sceneLoader();
    return ui && ui->Content && ui->Content->activeSelf() && l && !FlowWorld::Shown(l->LoadingUI);
}

// The common shape of an enemy for comparison: Live fills it from the running level and Saved from
// a snapshot, so that either source can stand on either side of ExpectSameEnemies.
struct EnemyState {
    std::string name;
    float health;
    Vector3 position;
};

// Gives both lists the same order, since nothing ties the order in which the engine finds enemies
// to the order in the file. The name alone is not enough: two Walkers at x 1 and x 3 are told
// apart by position, and z decides when x is equal.
std::vector<EnemyState> Sorted(std::vector<EnemyState> v) {
    std::sort(v.begin(), v.end(), [](const EnemyState& a, const EnemyState& b) {
        return std::tie(a.name, a.position.x, a.position.z) < std::tie(b.name, b.position.x, b.position.z);
    });
    return v;
}

void ExpectSameEnemies(std::vector<EnemyState> got, std::vector<EnemyState> want) {
    got = Sorted(std::move(got));
    want = Sorted(std::move(want));
    // A fatal check, because the loop below indexes `want` by the size of `got`. The return leaves
    // this helper only, not the test that called it.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_FLOAT_EQ(got[i].health, want[i].health);
        EXPECT_NEAR(got[i].position.x, want[i].position.x, 1e-3);
        EXPECT_NEAR(got[i].position.z, want[i].position.z, 1e-3);
    }
}

// Enemies at zero health or below are left out, since a resume does not bring them back. An entry
// with health 42 is kept and one with health 0 is dropped.
std::vector<EnemyState> Saved(const SaveSceneData& d) {
    std::vector<EnemyState> out;
    for (const SpawnedEnemie& e : d.EnemiesInLevel)
        if (e.CurentHealth > 0) out.push_back({e.prefabName, e.CurentHealth, e.Position});
    return out;
}

// Takes every Enemie the engine finds, with no health filter, so a comparison with Saved holds
// only while no dead enemy is still among the found objects.
std::vector<EnemyState> Live(Engine& e) {
    std::vector<EnemyState> out;
    for (Enemie* en : e.FindObjectsOfType<Enemie>()) out.push_back({en->PrefabName, en->Health, en->transform().position()});
    return out;
}

TEST(ResumeTest, ALevelKilledAfterASaveResumesAtTheSameWaveWithEverythingPutBack) {
    TempDir data;
    const fs::path file = data / "File.aitd";
    // Declared outside the block so that it outlives the first run. The block's end destroys that
    // run, and only then does the second one start on the same folder.
    SaveSceneData saved;
    {
        // The last wait is there to keep the script from ending: the loop below takes at most
        // 54000 steps, 900 s at 60 frames a second, which is well short of 2000 s.
        auto run = StartRun(BootRun(data.path(),
                                    "set int CombatTutorial 1\nset int MenuTutorial 1\nset int TermsOfUse 1\nwait 2.5 s\ntap PlayButton\n"
                                    "wait 2000 s\n"));
        // Stop right after a periodic save in the middle of a kill wave with enemies about, preferably
        // past the first wave, as a kill would.
        std::size_t saves = 0;
        // Stays false if no save ever passes the filters below, so the test fails with a message
        // instead of comparing an empty snapshot.
        bool stopped = false;
        for (int frame = 0; frame < 60 * 900 && !stopped; ++frame) {
            run->Step();
            // A save is noticed by the log: when the count of Info lines with "Save" has grown
            // since the last step, the file was written during this step and the level has not
            // moved on since.
            const std::size_t now = run->engine().log().Count(LogLevel::Info, "Save");
            if (now == saves) continue;
            // Updated before the filters, so a save they reject is dropped for good. Otherwise it
            // would be looked at again some frames later, when the level no longer matches the
            // file.
            saves = now;
            Spawner* s = run->spawner();
            // Three kinds of save are of no use here: one with no spawner, one made while the
            // SaveGame flag is not 1, so that a restart would have nothing to resume, and one with
            // no enemies to compare.
            if (!s || run->engine().settings().GetInt("SaveGame") != 1 || Live(run->engine()).empty()) continue;
            // For the first 24000 frames only wave 1 or later will do; after that wave 0 is
            // accepted too. A save in wave 0 at frame 10000 is skipped, while one at frame 24000
            // is taken, so a slow bot does not fail the test.
            if (s->CurentWave < 1 && frame < 60 * 400) continue;
            auto snap = ReadSnapshot(file);
            ASSERT_TRUE(snap);
            saved = *snap;
            // The file is what the level was at that moment.
            EXPECT_EQ(saved.WaveID, s->CurentWave);
            ExpectSameEnemies(Live(run->engine()), Saved(saved));
            stopped = true;
        }
        ASSERT_TRUE(stopped) << "no save with enemies in a kill wave";
    }
    // Without a saved enemy the comparisons after the restart could pass on two empty lists.
    ASSERT_FALSE(saved.EnemiesInLevel.empty());

    // Power-ups bought or used after the save are in the stored counts: those hold, not the snapshot's.
    const int storedKillAll = saved.KillAllCount + 2;
    // The SaveGame flag is not set here: it has to come from what the first run stored in the same
    // folder. The script taps no PlayButton either, so the level can only come up through the
    // resume.
    auto run = StartRun(BootRun(data.path(), "set int KillAllCount " + std::to_string(storedKillAll) +
                                                 "\nwait 2000 s\n",
                                /*autoplay=*/false));
    bool resumed = false;
    for (int frame = 0; frame < 60 * 60 && !resumed; ++frame) {
        run->Step();
        // Stepping ends on the first frame that shows the level, before play can move it away from
        // the saved values.
        resumed = LevelRunning(*run);
    }
    ASSERT_TRUE(resumed);
    Engine& e = run->engine();
    SceneLoader* loader = run->sceneLoader();
    // The resume goes straight to the level, so the menu scene must not be loaded.
    EXPECT_FALSE(e.GetSceneByName("MainMenu"));
    EXPECT_EQ(loader->SelectedWorld->WorldId, saved.WorldID);
    EXPECT_EQ(loader->SelectedLevel->LevelId, saved.LevelID);
    Spawner* s = run->spawner();
    EXPECT_EQ(s->CurentWave, saved.WaveID);
    EXPECT_EQ(s->Spawn, saved.SpawnedEnemies);
    EXPECT_EQ(s->SpawnKill, saved.KillEnemiesInLevel);
    // `at` throws if the saved list holds fewer than three entries, where plain indexing would
    // read past its end.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s->abilityItemsGenerated[i], saved.abilityItemsGenerated.at(i));
    EXPECT_EQ(run->levelController()->PointsInLevel(), saved.PointsInLevel);
    ExpectSameEnemies(Live(e), Saved(saved));

    Lamp* lamp = run->lamp();
    const LampLevelData& l = saved.lampLevelData;
    // Capacity here and the cooldowns below are compared to float precision, so they must not have
    // drained or run down noticeably between being put back and the level being shown.
    EXPECT_FLOAT_EQ(lamp->Capacity, l.CurentCapacity);
    EXPECT_EQ(lamp->ItsOff, l.ItsOff);
    EXPECT_EQ(lamp->BatteryReady, l.BatteryReady);
    EXPECT_EQ(lamp->IsBroken, l.IsBroken);
    EXPECT_EQ(lamp->BatteryLevel, l.BatteryLevel);
    EXPECT_EQ(lamp->RechargeLevel, l.RechargeLevel);
    EXPECT_EQ(lamp->PowerLevel, l.PowerLevel);
    Player* p = run->player();
    const PlayerLevelData& pl = saved.playerLevelData;
    EXPECT_FLOAT_EQ(p->RadarCooldown, pl.RadarCooldown);
    EXPECT_FLOAT_EQ(p->HeadshotCooldown, pl.HeadshotCooldown);
    EXPECT_EQ(p->RadarLevel, pl.RadarLevel);
    EXPECT_EQ(p->HeadshotLevel, pl.HeadshotLevel);
    EXPECT_EQ(p->Baacon, pl.Beacon);
    EXPECT_EQ(p->SecondChance, pl.SecondChance);
    EXPECT_EQ(p->SecondChanceUse, pl.SecondChanceUse);
    // The saved kill count feeds two places, the spawner's SpawnKill checked above and the
    // player's own count, and both must agree with it.
    EXPECT_EQ(p->KilledEnemies, saved.KillEnemiesInLevel);
    const Quaternion q = p->transform().rotation();
    // The dot product of two unit quaternions is 1 or -1 when they stand for the same rotation,
    // since q and -q turn alike; hence the absolute value. It equals the cosine of half the angle
    // between them, so the 1e-4 tolerance allows about 1.6 degrees.
    EXPECT_NEAR(std::abs(q.x * pl.CurentRotation.x + q.y * pl.CurentRotation.y + q.z * pl.CurentRotation.z +
                         q.w * pl.CurentRotation.w),
                1.0, 1e-4);
    // The stored count was made two higher than the snapshot's on purpose: if the snapshot had
    // won, this would be short by 2.
    EXPECT_EQ(CharacterManager::KillAllCount, storedKillAll);

    // The save that the restore's wave start asked for came only once everything was back: the file
    // holds the same level, not wave 0 with nothing.
    auto after = ReadSnapshot(file);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->WaveID, saved.WaveID);
    EXPECT_EQ(after->PointsInLevel, saved.PointsInLevel);
    ExpectSameEnemies(Saved(*after), Saved(saved));
    EXPECT_FLOAT_EQ(after->lampLevelData.CurentCapacity, l.CurentCapacity);
}

// ---------------------------------------------------------------------------------------------------------
// Snapshots that cannot be resumed

SaveSceneData ValidSnapshot() {
    // A snapshot the game accepts as it stands. Tests change single fields of it, so that a
    // rejection or a correction can only come from the changed field.
    SaveSceneData d;
    d.WorldID = 0;
    d.LevelID = 1;
    d.WaveID = 1;
    d.abilityItemsGenerated = {0, 1, 2};
    return d;
}

TEST(ResumeTest, ASnapshotThatCannotBeResumedStartsTheGameClean) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file at all
        bool setAside;
        const char* why;  // what the log says of it
    };
    // The change is made before encoding, so these cases decode properly and are refused for what
    // they name, unlike the two with raw bytes, which are refused as damaged.
    auto encoded = [](auto change) {
        SaveSceneData d = ValidSnapshot();
        change(d);
        return SaveSceneManager::Encode(WriteRecord(d));
    };
    const Case cases[] = {
        {"no file", std::nullopt, false, "there is no snapshot file"},
        {"an empty file", std::string(), true, "the snapshot is damaged; it was set aside"},
        {"bytes of something else", std::string("\x89PNG\r\n\x1a\n not a snapshot"), true,
         "the snapshot is damaged; it was set aside"},
        {"a world the content lacks", encoded([](SaveSceneData& d) { d.WorldID = 9; }), true,
         "it names world 9"},
        {"a level the world lacks", encoded([](SaveSceneData& d) { d.LevelID = 40; }), true,
         "it names level 40"},
        {"a wave the level lacks", encoded([](SaveSceneData& d) { d.WaveID = 12; }), true,
         "it names wave 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the world, so it is destroyed after it: the folder is removed only once
        // the engine working in it is gone.
        TempDir data;
        if (c.bytes) {
            ASSERT_TRUE(Files::WriteAtomic(data / "File.aitd", *c.bytes));
        }
        FlowWorld w(data.path());
        // Claims that a level was saved, which is what makes the boot look for the snapshot. It
        // must be set before LoadBoot and the frames that follow.
        w.settings().SetInt("SaveGame", 1);
        w.settings().SetInt("CombatTutorial", 1);
        w.settings().SetInt("TermsOfUse", 1);
        w.LoadBoot();
        ASSERT_TRUE(w.Until([&] { return w.SceneLoaded("MainMenu") && !FlowWorld::Shown(w.loader->LoadingUI); }));
        // The flag has to be cleared as well, or the next start would try the same resume again.
        EXPECT_EQ(w.settings().GetInt("SaveGame"), 0);
        EXPECT_TRUE(w.Logged(LogLevel::Error, std::string("the saved level is not resumed: ") + c.why));
        // A refused file is moved to the ".damaged" name, also when it decodes well but names an
        // unknown world, level or wave. With no file at all there is nothing to move, and neither
        // name may exist.
        EXPECT_EQ(fs::exists(data / "File.aitd.damaged"), c.setAside);
        EXPECT_FALSE(fs::exists(data / "File.aitd"));
        EXPECT_TRUE(w.SceneLoaded("neighborhood"));
        EXPECT_EQ(w.engine.GetActiveScene()->name(), "MainMenu");
    }
}

TEST(ResumeTest, ASurvivalSnapshotResumesSurvivalAtItsWave) {
    TempDir data;
    SaveSceneData d;
    d.WorldID = 0;
    d.LevelID = -1;
    d.WaveID = 6;  // past the first checkpoint's start: the saved wave wins over the checkpoint
    d.PointsInLevel = 140;
    d.abilityItemsGenerated = {1, 3, 5};
    // One living and one dead enemy: the Walker at health 42 must return, the Runner at 0 must
    // not.
    d.EnemiesInLevel = {{"Walker", 42, {3, 0, 7}}, {"Runner", 0, {1, 0, 8}}};
    WriteSnapshot(data / "File.aitd", d);
    FlowWorld w(data.path());
    w.settings().SetInt("SaveGame", 1);
    w.settings().SetInt("CombatTutorial", 1);
    w.settings().SetInt("SurvivalRecord", 7);
    w.LoadBoot();
    // Set again by each call of the condition below, so once Until succeeds it points to the
    // spawner found on that last check, not to one from an earlier scene.
    Spawner* s = nullptr;
    ASSERT_TRUE(w.Until([&] {
        s = w.engine.FindObjectOfType<Spawner>();
        return s && w.SceneLoaded("Old Gas Station") && !FlowWorld::Shown(w.loader->LoadingUI);
    }));
    EXPECT_EQ(w.engine.GetActiveScene()->name(), "Old Gas Station");
    EXPECT_EQ(w.loader->SceneName, "Old Gas Station");
    ASSERT_TRUE(w.loader->SelectedLevel);
    EXPECT_TRUE(w.loader->SelectedLevel->IsSurvival());
    EXPECT_EQ(s->CurentWave, 6);
    EXPECT_EQ(w.engine.FindObjectOfType<LevelController>()->PointsInLevel(), 140);
    std::vector<Enemie*> enemies = w.engine.FindObjectsOfType<Enemie>();
    ASSERT_EQ(enemies.size(), 1u);  // the dead one is not brought back
    EXPECT_EQ(enemies[0]->PrefabName, "Walker");
    EXPECT_FLOAT_EQ(enemies[0]->Health, 42);
}

// The HUD shows the resumed run's kills and points from the first frame the level is back, not the zeros of
// a fresh level until the next kill.
TEST(ResumeTest, TheHudShowsTheRestoredKillsAndPointsAtOnce) {
    struct Case {
        const char* name;
        int level;  // -1: survival
        const char* scene;
    };
    const Case cases[] = {{"a story level", 1, "neighborhood"}, {"survival", -1, "Old Gas Station"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        SaveSceneData d;
        d.WorldID = 0;
        d.LevelID = c.level;
        d.WaveID = 0;
        // The numbers agree with each other: two enemies spawned, both killed, and so no enemies
        // listed in the snapshot.
        d.SpawnedEnemies = 2;
        d.KillEnemiesInLevel = 2;
        d.PointsInLevel = 140;
        d.abilityItemsGenerated = {0, 1, 2};
        WriteSnapshot(data / "File.aitd", d);
        FlowWorld w(data.path());
        w.settings().SetInt("SaveGame", 1);
        w.settings().SetInt("CombatTutorial", 1);
        w.settings().SetInt("TermsOfUse", 1);
        w.LoadBoot();
        GameUI* ui = nullptr;
        // Until tests the condition before it steps, so the texts are read on the very frame the
        // level is first seen, with no later frame to refresh them.
        ASSERT_TRUE(w.Until([&] {
            ui = w.engine.FindObjectOfType<GameUI>();
            return ui && w.SceneLoaded(c.scene) && FlowWorld::Shown(ui->Content) &&
                   !FlowWorld::Shown(w.loader->LoadingUI);
        }));
        ASSERT_TRUE(w.loader->SelectedLevel && !w.loader->SelectedLevel->Waves.empty());
        // The goal is read from the content rather than written here, and from wave 0 because the
        // snapshot names that wave. With a Length of 10, the texts below would be "2/10".
        const std::string goal = std::to_string(w.loader->SelectedLevel->Waves[0]->Length);
        EXPECT_EQ(ui->Points->text, "140");
        // The two modes use the same labels differently: survival shows the bare kill count in
        // KilledEnemies and the fraction in LevelNumber, while a story level puts the fraction in
        // KilledEnemies.
        if (c.level < 0) {
            EXPECT_EQ(ui->KilledEnemies->text, "2");
            EXPECT_EQ(ui->LevelNumber->text, "2/" + goal);  // survival's headline: the wave's goal
        } else {
            EXPECT_EQ(ui->KilledEnemies->text, "2/" + goal);
        }
    }
}

// Snapshots the game cannot have written, which it must still resume without harm: a survival wave at the
// end of int's range, far more enemies than any wave has, ability levels above what the run was offered.
TEST(ResumeTest, ASnapshotIsTrustedOnlyAsFarAsItsRunCanReach) {
    // `change` spoils a valid snapshot before it is written, and `check` runs once the level is on
    // screen. A fatal assertion inside `check` leaves only that lambda, so the remaining cases
    // still run.
    struct Case {
        const char* name;
        std::function<void(SaveSceneData&)> change;
        const char* scene;
        std::function<void(FlowWorld&, Spawner&)> check;
    };
    const Case cases[] = {
        {"the last wave an int can count",
         [](SaveSceneData& d) {
             d.LevelID = -1;
             d.WaveID = INT_MAX;
         },
         "Old Gas Station",
         [](FlowWorld& w, Spawner& s) {
             // The survival goes on at that wave (the last of the list stands for it), titled with it.
             ASSERT_TRUE(w.Until([&] { return s.EnableSpawner; }));
             // The wave must come back as exactly INT_MAX. Any step that counted one past it would
             // overflow, so the saved number has to survive both the resume and the start of the
             // spawner.
             EXPECT_EQ(s.CurentWave, INT_MAX);
             EXPECT_FALSE(w.engine.FindObjectOfType<LevelController>()->IsCompleted);
             auto* ui = w.engine.FindObjectOfType<GameUI>();
             ASSERT_TRUE(ui && ui->WaveNumber);
             EXPECT_EQ(ui->WaveNumber->text, "2147483647");
         }},
        {"twenty thousand enemies",
         [](SaveSceneData& d) {
             // Every entry has health 5 and so counts as living; the limit has to cut the list,
             // not the filter for dead enemies.
             d.EnemiesInLevel.assign(20000, SpawnedEnemie{"Walker", 5, {3, 0, 7}});
         },
         "neighborhood",
         [](FlowWorld& w, Spawner&) {
             // The number brought back is capped at kMaxResumedEnemies, while the warning still
             // gives the number the file named.
             EXPECT_EQ(w.engine.FindObjectsOfType<Enemie>().size(), Spawner::kMaxResumedEnemies);
             EXPECT_TRUE(w.Logged(LogLevel::Warning, "names 20000 living enemies"));
         }},
        {"ability levels above the run's offers",
         [](SaveSceneData& d) {
             d.lampLevelData.PowerLevel = 999;
             d.lampLevelData.BatteryLevel = -4;
             d.playerLevelData.RadarLevel = 1;  // within the two offers of level 1: kept
         },
         "neighborhood",
         [](FlowWorld& w, Spawner&) {
             Lamp* lamp = w.engine.FindObjectOfType<Lamp>();
             Player* player = w.engine.FindObjectOfType<Player>();
             ASSERT_TRUE(lamp && player);
             // Levels are held between 0 and the number of offers the run can have had, two at
             // level 1: 999 becomes 2, -4 becomes 0, and the radar's 1 stays.
             EXPECT_EQ(lamp->PowerLevel, 2);
             EXPECT_EQ(lamp->BatteryLevel, 0);
             EXPECT_EQ(player->RadarLevel, 1);
             EXPECT_TRUE(w.Logged(LogLevel::Warning, "BatteryLevel -4, PowerLevel 999"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        SaveSceneData d = ValidSnapshot();
        c.change(d);
        WriteSnapshot(data / "File.aitd", d);
        FlowWorld w(data.path());
        w.settings().SetInt("SaveGame", 1);
        w.settings().SetInt("CombatTutorial", 1);
        w.LoadBoot();
        Spawner* s = nullptr;
        ASSERT_TRUE(w.Until([&] {
            s = w.engine.FindObjectOfType<Spawner>();
            return s && w.SceneLoaded(c.scene) && !FlowWorld::Shown(w.loader->LoadingUI);
        }));
        c.check(w, *s);
    }
}

TEST(ResumeTest, ALevelSavedBeforeItsOfferWasDrawnDrawsItsOwn) {
    struct Case {
        std::vector<int> saved;
        bool keeps;
    };
    // Two ways a snapshot can lack an offer, three -1 entries or an empty list, and one complete
    // offer as the counterpart that must not be drawn anew.
    for (const Case& c : {Case{{-1, -1, -1}, false}, Case{{}, false}, Case{{2, 4, 5}, true}}) {
        TempDir data;
        SaveSceneData d = ValidSnapshot();
        d.WaveID = 0;
        d.abilityItemsGenerated = c.saved;
        WriteSnapshot(data / "File.aitd", d);
        FlowWorld w(data.path());
        w.settings().SetInt("SaveGame", 1);
        w.settings().SetInt("CombatTutorial", 1);
        w.LoadBoot();
        Spawner* s = nullptr;
        ASSERT_TRUE(w.Until([&] {
            s = w.engine.FindObjectOfType<Spawner>();
            return s && w.SceneLoaded("neighborhood") && !FlowWorld::Shown(w.loader->LoadingUI);
        }));
        if (c.keeps) {
            // Copied into a vector so that it can be compared with the saved list, entry by entry
            // and in the same order.
            EXPECT_EQ(std::vector<int>(s->abilityItemsGenerated.begin(), s->abilityItemsGenerated.end()), c.saved);
        } else {
            // Which abilities are drawn is left open; one entry of 0 or more is enough to show
            // that a draw took place, since -1 marks an empty slot.
            EXPECT_TRUE(std::any_of(s->abilityItemsGenerated.begin(), s->abilityItemsGenerated.end(),
                                    [](int a) { return a >= 0; }))
                << "the level has no offer to make at its end";
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// What the saves carry

TEST(ResumeTest, EveryKillWaveSavesItsOwnWaveAndTheNextLevelStartsAtWaveZero) {
    TempDir data;
    // Built by hand and not with BootRun: this run leaves `boot` unset and starts in a level
    // without the boot flow.
    RunOptions o;
    o.autoplay = true;
    o.dataDir = data.path();
    o.printWaves = false;
    o.timeLimit = 0;
    auto run = StartRun(o);
    const fs::path file = data / "File.aitd";
    std::size_t saves = 0;
    // Both counters guard against an empty pass, as the checks inside the loop run only when a
    // save is noticed.
    int checkedWaves = 0, nextLevelSaves = 0;
    for (int frame = 0; frame < 60 * 1500 && nextLevelSaves == 0; ++frame) {
        run->Step();
        // A run that ends by itself leaves nextLevelSaves at 0, and the last check then fails with
        // the run's result in its message.
        if (!run->result().empty()) break;
        const std::size_t now = run->engine().log().Count(LogLevel::Info, "Save");
        if (now == saves) continue;
        saves = now;
        auto snap = ReadSnapshot(file);
        ASSERT_TRUE(snap);
        Spawner* s = run->spawner();
        ASSERT_NE(s, nullptr);
        // The level in the file tells the two kinds of save apart. The loop ends at the first save
        // that is not of level 0, so that one must already carry the new level's clean state.
        if (snap->LevelID == 0) {
            // Kill-wave saves (the one at the wave's start included) name the wave that runs.
            EXPECT_EQ(snap->WaveID, s->CurentWave);
            // Counts saves of level 0, so two saves within one wave count as two.
            ++checkedWaves;
        } else {
            // The move to the next level point saves the new level from its start, with no offer yet.
            EXPECT_EQ(snap->LevelID, 1);
            EXPECT_EQ(snap->WaveID, 0);
            EXPECT_TRUE(std::all_of(snap->abilityItemsGenerated.begin(), snap->abilityItemsGenerated.end(),
                                    [](int a) { return a < 0; }));
            ++nextLevelSaves;
        }
    }
    EXPECT_GE(checkedWaves, 2);
    EXPECT_EQ(nextLevelSaves, 1) << "the bot did not reach the second level (" << run->result() << ")";
}

TEST(ResumeTest, BankingAWorldEndsTheSnapshot) {
    // One short world the bot wins at once.
    const char* levels = R"({
      "Worlds": [ { "WorldId": 0, "SceneName": "neighborhood", "WorldName": "ID_WORLD_NAME_NEIGHBORHOOD",
                    "randomReward": false, "powers": [1, 0, 0, 0],
                    "Levels": [ { "LevelId": 0, "LevelPoint": 0, "type": "kill_enemies", "GoalValue": 2,
                                  "Waves": [ { "Length": 2, "WaitingTime": 1, "Radius": 6.5, "type": "kill_enemies",
                                               "SpawnMin": 0.5, "SpawnMax": 1, "StartBreakingChance": 0,
                                               "UpBreakingChance": 0,
                                               "enemies": [ { "Enemie": "Weak", "Weight": 1 } ] } ] } ] } ],
      "TutorialWorld": { "WorldId": 0, "SceneName": "Tutorial", "Levels": [ { "LevelId": 0, "LevelPoint": 0 } ] },
      "SurvivalLevel": { "LevelId": -1, "LevelPoint": 0 },
      "survivalCheckPoint": [] })";
    TempDir data;
    RunOptions o;
    o.autoplay = true;
    o.dataDir = data.path();
    o.printWaves = false;
    o.timeLimit = 300;
    // Replaces the level list and adds the enemy it names before the run starts. The enemy builds
    // on the Walker with health 1 and speed 8, and the only wave has a length of 2, so two quick
    // kills finish the wave, the level and the world together.
    o.prepare = [levels](Engine& e) {
        e.resources().AddSource("LevelsEditor", levels);
        e.resources().AddSource("Enemies/Weak", R"({"template": "Enemies/Walker", "name": "Weak",
            "components": [{"type": "Enemie", "Health": 1, "MoveSpeed": 8}]})");
    };
    auto run = StartRun(o);
    EXPECT_EQ(run->Run(), "completed");
    EXPECT_EQ(run->engine().settings().GetInt("SaveGame"), 0);
    // Taken after the world is won, so that saves made during play are not held against the check
    // below.
    const std::size_t saves = run->engine().log().Count(LogLevel::Info, "Save");
    run->engine().Advance(60, 1.0 / 30);  // on the reward screen, as a player who leaves the game there
    // Neither a new save nor a raised flag may appear after the win; either would let the next
    // start resume a world that has already been paid out.
    EXPECT_EQ(run->engine().log().Count(LogLevel::Info, "Save"), saves);
    EXPECT_EQ(run->engine().settings().GetInt("SaveGame"), 0);
}

}  // namespace
}  // namespace nb
