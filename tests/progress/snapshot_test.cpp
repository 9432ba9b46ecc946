// The level snapshot: the scramble, writing and reading back a level, damaged files, the save loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "level/enemy.h"
#include "platform/files.h"
#include "support/hud_world.h"

namespace nb {
namespace {

// Checks the level snapshot from its text encoding up to the periodic save loop. The fixture boots
// a world and loads a level; tests then change lamp, player, spawner and enemies, save, and read
// the file back into LdData. A loaded level is needed because a save between levels writes
// nothing. Encode both scrambles the text and reverses its bytes, so this helper undoes the
// reversal where a test wants the scramble alone. The loop tests count log entries to learn how
// many snapshots were written.
std::string Reversed(std::string s) {
    return {s.rbegin(), s.rend()};
}

// Lines that are exactly "Save": one per snapshot written.
std::size_t Saves(const Log& log) {
    std::size_t n = 0;
    // Both level and full text must match; the result is a bool that adds 1 or 0.
    for (const LogEntry& e : log.entries()) n += e.level == LogLevel::Info && e.text == "Save";
    return n;
}

// Each case is checked in both directions. In the ASCII one, '[' is itself 0x5B, so scrambling
// turns it into a zero byte; the expected string therefore carries its length of 9, or it would
// end at that zero.
TEST(SnapshotScramble, KnownTextsGiveKnownBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::string bytes;
    };
    // K = 0x5B; ASCII stays ASCII, "é" (U+00E9) becomes U+00B2, and the emoji's surrogate pair stays a
    // pair (U+29A5B), so the file is valid UTF-8 read backwards.
    const Case cases[] = {
        {"ascii", R"({"a":[1]})", std::string("\x26\x06\x6a\x00\x61\x79\x3a\x79\x20", 9)},
        {"two-byte", "\xC3\xA9", "\xB2\xC2"},
        {"surrogate pair", "\xF0\x9F\x98\x80", "\x9B\xA9\xA9\xF0"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveSceneManager::Encode(c.text), c.bytes) << c.name;
        std::string back;
        ASSERT_TRUE(SaveSceneManager::Decode(c.bytes, back)) << c.name;
        EXPECT_EQ(back, c.text) << c.name;
    }
}

TEST(SnapshotScramble, ScramblingIsItsOwnInverse) {
    // Mixes UTF-8 sequences of one, two, three and four bytes, so the inverse is tried on each
    // length.
    const std::string text = "{\"prefabName\":\"Zombie \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\",\"x\":[1,2]}";
    const std::string once = Reversed(SaveSceneManager::Encode(text));  // scrambled text, forward order
    // Without this check, an Encode that only reversed the bytes would pass the comparison below.
    EXPECT_NE(once, text);
    EXPECT_EQ(Reversed(SaveSceneManager::Encode(once)), text);
}

TEST(SnapshotScramble, BytesThatAreNotScrambledTextDoNotDecode) {
    const std::string cases[] = {
        std::string("\xFF\xFE{}", 4),    // bytes no UTF-8 text has
        std::string("\x80\x9F\xF0", 3),  // read backwards: a four-byte sequence cut short
        std::string("\x80\xA0\xED", 3),  // an encoded surrogate
        std::string("\xAF\xC0", 2),      // an overlong form
    };
    for (const std::string& bytes : cases) {
        // Filled beforehand to show that a failed Decode leaves its output argument untouched.
        std::string out = "unchanged";
        EXPECT_FALSE(SaveSceneManager::Decode(bytes, out));
        EXPECT_EQ(out, "unchanged");
    }
}

class SnapshotTest : public ::testing::Test {
protected:
    // The order matters: the boot comes first, then the level. World 1 and level 2 are the numbers
    // that the snapshot must later show as WorldID and LevelID.
    void SetUp() override {
        world.Boot();
        world.LoadLevel("forest", 1, 2);
        path = world.engine.files().DataDirectory() / "File.aitd";
    }

    // Sets the three things a snapshot keeps for an enemy: prefab name, health and position. The
    // object is called "Enemy Walker" while the prefab is "Walker", so a save that took the
    // object's name would be noticed.
    Enemie* AddEnemy(const char* prefab, float health, Vector3 at) {
        GameObject* g = world.Object(std::string("Enemy ") + prefab);
        g->transform().SetPosition(at);
        Enemie* e = g->AddComponent<Enemie>();
        e->PrefabName = prefab;
        e->Health = health;
        return e;
    }

    bool FileExists() const { return std::filesystem::exists(path); }

    test::HudWorld world;
    std::filesystem::path path;
};

TEST_F(SnapshotTest, WrittenLevelReadsBackEqualExceptTheBacklight) {
    world.controller->AddPoints(75);
    world.spawner->CurentWave = 3;
    world.spawner->abilityItemsGenerated = {6, 2, -1};
    world.spawner->SpawnKill = 4;
    // Comes back as SpawnedEnemies in the loaded record.
    world.spawner->Spawn = 7;
    Lamp& lamp = *world.lamp;
    lamp.Capacity = 42.5f;
    lamp.ItsOff = true;
    lamp.BatteryReady = true;
    // Switched on although the file must say false: this is the one lamp value that a snapshot
    // does not carry over.
    lamp.Backlight = true;
    lamp.IsBroken = true;
    lamp.BatteryLevel = 1;
    lamp.RechargeLevel = 2;
    lamp.PowerLevel = 3;
    Player& p = *world.player;
    p.RadarCooldown = 7.25f;
    p.HeadshotCooldown = 3.5f;
    p.RadarLevel = 2;
    p.Baacon = true;
    p.HeadshotLevel = 1;
    p.KilledEnemies = 4;
    p.SecondChance = true;
    p.SecondChanceUse = true;
    p.transform().SetPosition({1.5f, 1, -2});
    p.transform().SetRotation(Quaternion::Euler({0, 135, 0}));
    // The four stocks get different numbers, so two members swapped in writing or reading would
    // show.
    CharacterManager::KillAllCount = 1;
    CharacterManager::BacklightCount = 2;
    CharacterManager::ParalyzerCount = 3;
    CharacterManager::AccumulatorCount = 4;
    AddEnemy("Walker", 55, {3, 0, 4});
    AddEnemy("Runner", 12.5f, {-6, 0, 1});

    world.saves->SaveGame();
    ASSERT_TRUE(FileExists());
    EXPECT_TRUE(world.log().Has(LogLevel::Info, "Save"));

    // The file is the JSON text, scrambled and reversed, with the members in table order.
    std::string json;
    // Decodes the file by hand and not through LoadGame, so the text itself can be checked apart
    // from the reader.
    ASSERT_TRUE(SaveSceneManager::Decode(*Files::ReadAll(path), json));
    // An rfind from position 0 is a prefix test; it pins the order of the first members as well as
    // their values.
    EXPECT_EQ(json.rfind("{\"WorldID\":1,\"LevelID\":2,\"WaveID\":3,\"PointsInLevel\":75,", 0), 0u) << json;
    EXPECT_NE(json.find("\"Backlight\":false"), std::string::npos);
    EXPECT_NE(json.find("\"Position\":{\"x\":3"), std::string::npos);

    SaveSceneManager& reader = *world.saves;
    // Emptied so that the WaveID of 3 checked at the end must come from the load and not be left
    // over from the save.
    reader.SvData = {};
    ASSERT_TRUE(reader.LoadGame());
    const SaveSceneData& d = reader.LdData;
    EXPECT_EQ(d.WorldID, 1);
    EXPECT_EQ(d.LevelID, 2);
    EXPECT_EQ(d.WaveID, 3);
    EXPECT_EQ(d.PointsInLevel, 75);
    EXPECT_EQ(d.abilityItemsGenerated, (std::vector<int>{6, 2, -1}));
    // Stops the test unless both enemies came back, since entries 0 and 1 are read next.
    ASSERT_EQ(d.EnemiesInLevel.size(), 2u);
    EXPECT_EQ(d.EnemiesInLevel[0].prefabName, "Walker");
    EXPECT_FLOAT_EQ(d.EnemiesInLevel[0].CurentHealth, 55);
    EXPECT_EQ(d.EnemiesInLevel[0].Position, (Vector3{3, 0, 4}));
    EXPECT_EQ(d.EnemiesInLevel[1].prefabName, "Runner");
    EXPECT_FLOAT_EQ(d.EnemiesInLevel[1].CurentHealth, 12.5f);
    EXPECT_FLOAT_EQ(d.lampLevelData.CurentCapacity, 42.5f);
    EXPECT_TRUE(d.lampLevelData.ItsOff);
    EXPECT_TRUE(d.lampLevelData.BatteryReady);
    EXPECT_FALSE(d.lampLevelData.Backlight);
    EXPECT_TRUE(d.lampLevelData.IsBroken);
    EXPECT_EQ(d.lampLevelData.BatteryLevel, 1);
    EXPECT_EQ(d.lampLevelData.RechargeLevel, 2);
    EXPECT_EQ(d.lampLevelData.PowerLevel, 3);
    EXPECT_FLOAT_EQ(d.playerLevelData.RadarCooldown, 7.25f);
    EXPECT_FLOAT_EQ(d.playerLevelData.HeadshotCooldown, 3.5f);
    EXPECT_EQ(d.playerLevelData.RadarLevel, 2);
    EXPECT_TRUE(d.playerLevelData.Beacon);
    EXPECT_EQ(d.playerLevelData.HeadshotLevel, 1);
    EXPECT_EQ(d.playerLevelData.KilledEnemies, 4);
    EXPECT_TRUE(d.playerLevelData.SecondChance);
    EXPECT_TRUE(d.playerLevelData.SecondChanceUse);
    EXPECT_EQ(d.playerLevelData.CurentPosition, (Vector3{1.5f, 1, -2}));
    const Quaternion r = d.playerLevelData.CurentRotation, want = Quaternion::Euler({0, 135, 0});
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1 and not the members one by one.
    EXPECT_NEAR(std::abs(r.x * want.x + r.y * want.y + r.z * want.z + r.w * want.w), 1.0f, 1e-5f);
    EXPECT_EQ(d.KillEnemiesInLevel, 4);
    EXPECT_EQ(d.SpawnedEnemies, 7);
    EXPECT_EQ(d.KillAllCount, 1);
    EXPECT_EQ(d.BacklightCount, 2);
    EXPECT_EQ(d.ParalyzerCount, 3);
    EXPECT_EQ(d.AccumulatorCount, 4);
    EXPECT_EQ(reader.SvData.WaveID, 3);  // the parsed record is the new SvData
}

TEST_F(SnapshotTest, AnUnreadableFileIsReportedAndLeavesTheLoadedDataAlone) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not text", std::string("\xFF\x00\xFE", 3)},
        {"empty", ""},
        {"not JSON", SaveSceneManager::Encode("hello")},
        {"wrong member type", SaveSceneManager::Encode(R"({"WorldID":"one"})")},
        {"unknown member", SaveSceneManager::Encode(R"({"WorldID":1,"Score":3})")},
        {"number past the double range", SaveSceneManager::Encode(R"({"WorldID":1,"PointsInLevel":1e999})")},
        {"unsigned past every int", SaveSceneManager::Encode(R"({"WorldID":18446744073709551615})")},
        {"nested past the limit", SaveSceneManager::Encode("{\"EnemiesInLevel\":" + std::string(5000, '[') +
                                                           std::string(5000, ']') + "}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because a failed load moves the file away.
        ASSERT_TRUE(Files::WriteAtomic(path, c.bytes));
        world.saves->LdData = {};
        // The 7 and the single enemy are markers. Some cases hold a valid WorldID of 1 ahead of
        // the bad member, so a loader that filled LdData while parsing would leave 1 here.
        world.saves->LdData.WorldID = 7;
        world.saves->LdData.EnemiesInLevel.push_back({"Walker", 3, {}});
        // Cleared so that an error logged for an earlier case cannot satisfy the check for this
        // one.
        world.log().Clear();

        EXPECT_FALSE(world.saves->LoadGame());
        EXPECT_EQ(world.saves->LdData.WorldID, 7);
        EXPECT_EQ(world.saves->LdData.EnemiesInLevel.size(), 1u);
        EXPECT_TRUE(world.Logged(LogLevel::Error, path.string()));
        // Set aside for a look later, so the next periodic save does not destroy the evidence.
        EXPECT_FALSE(FileExists());
        EXPECT_TRUE(std::filesystem::exists(path.string() + ".damaged"));
    }
}

TEST_F(SnapshotTest, NoFileLeavesTheLoadedDataAsItWas) {
    world.saves->LdData.WaveID = 2;
    EXPECT_FALSE(world.saves->LoadGame());
    EXPECT_EQ(world.saves->LdData.WaveID, 2);
    // A missing file also makes LoadGame return false, but unlike a damaged one it is no error and
    // must not be logged as such.
    EXPECT_FALSE(world.Logged(LogLevel::Error, "File.aitd"));
}

TEST_F(SnapshotTest, SaveLoopSavesAtOnceThenEveryPeriodUntilDisabled) {
    SaveSceneManager& s = *world.saves;
    s.SavePeriod = 2;
    auto saves = [&] { return Saves(world.log()); };
    s.EnableSaveGame();
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(FileExists());
    // Half a second past the last expected save, so the count does not hang on which frame reaches
    // exactly 4 s.
    world.Seconds(4.5);
    EXPECT_EQ(saves(), 3u);  // at 0, 2 and 4 s

    s.EnableSaveGame();  // replaces the loop: one save now, not two loops
    // The new loop saves at once and again 2 s later, which makes 5. Had the old loop lived on,
    // its save due at 6 s would fall in this span and make 6.
    world.Seconds(2.5);
    EXPECT_EQ(saves(), 5u);

    s.DisableSaveGame();  // the player died
    // Removed so that a save after the stop would show as a new file, besides the log count.
    std::filesystem::remove(path);
    world.Seconds(6);
    EXPECT_EQ(saves(), 5u);
    EXPECT_FALSE(FileExists());

    s.EnableSaveGame();  // a second chance
    EXPECT_EQ(saves(), 6u);
    EXPECT_TRUE(FileExists());
}

TEST_F(SnapshotTest, ClearingEnableSaveKeepsTheLoopIdle) {
    SaveSceneManager& s = *world.saves;
    s.EnableSaveGame();
    s.EnableSave = false;  // the spawner does this at a wave's end
    // The loop is still enabled here but saves nothing while the flag is off; the single save is
    // the one made on enabling.
    world.Seconds(25);
    EXPECT_EQ(Saves(world.log()), 1u);
    s.EnableSave = true;
    // Two frames are enough: the loop was held back by the flag and not ended, so it saves without
    // waiting for a new period or another EnableSaveGame.
    world.Frames(2);
    EXPECT_EQ(Saves(world.log()), 2u);
}

// The file's name comes from content; whatever it says, the snapshot stays inside the data folder, and the
// clean-up of stale temporaries never reaches outside it.
TEST_F(SnapshotTest, AFileNameThatIsNotAPlainNameIsRefusedAndTheDefaultIsUsed) {
    namespace fs = std::filesystem;
    const fs::path data = world.engine.files().DataDirectory();
    // The process id keeps test runs that share the parent folder from touching each other's
    // files.
    const std::string tag = "nb-escape-" + std::to_string(::getpid());
    // The place where the "../" names would land if they were followed.
    const fs::path outside = data.parent_path() / (tag + ".aitd");
    // Left there by someone else long ago: it looks like one of our stale temporaries.
    const fs::path bystander = data.parent_path() / (tag + ".aitd.tmp-1-1");
    ASSERT_TRUE(Files::WriteAtomic(bystander, "not ours"));
    // Aged by two hours, so that its survival cannot be put down to being a fresh file.
    fs::last_write_time(bystander, fs::file_time_type::clock::now() - std::chrono::hours(2));
    struct Case {
        // The two parts are varied separately because either can carry the path: "File" is plain
        // by itself, and only its format climbs out of the folder.
        std::string name, format;
    };
    const Case cases[] = {
        {"../" + tag, ".aitd"},
        {outside.parent_path().string() + "/" + tag, ".aitd"},  // absolute
        {"sub/File", ".aitd"},
        {"File", "/../../" + tag + ".aitd"},
        {"..", ""},
        {"", ""},
        {std::string("Fi\0le", 5), ".aitd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + c.format);
        // Removed so that the file found after the save must have been written in this case.
        fs::remove(path);
        world.log().Clear();
        world.saves->FileName = c.name;
        world.saves->FileFormat = c.format;
        // The save leaves its full path in this member. Emptying it makes the manager work the
        // path out again from the new name and format.
        world.saves->path.clear();
        world.saves->SaveGame();
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_TRUE(FileExists());  // the default name, inside the data folder
        EXPECT_EQ(world.log().Count(LogLevel::Error, "is not a plain file name"), 1u);
        EXPECT_EQ(world.saves->path, path.string());
    }
    EXPECT_TRUE(fs::exists(bystander));
    fs::remove(bystander);
    // Cleans up even when a case failed and the file was created, since the EXPECT checks let the
    // test run on.
    fs::remove(outside);
}

// Uses no fixture, because the fixture's SetUp would load a level.
TEST(SnapshotWithoutLevel, SavingBetweenLevelsWritesNothing) {
    test::HudWorld world;
    world.Boot();
    world.saves->SaveGame();
    EXPECT_FALSE(world.log().Has(LogLevel::Info, "Save"));
    EXPECT_FALSE(std::filesystem::exists(world.engine.files().DataDirectory() / "File.aitd"));
}

}  // namespace
}  // namespace nb
