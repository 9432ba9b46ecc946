// The balance report: what a budget buys, what one observed run records, and many runs in worker
// processes giving the same records as played one after another, with the "earned" profile paid from the
// points the "none" runs took from the levels before a world's last.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "balance/balance.h"
#include "platform/statics.h"
#include "progress/upgrades.h"
#include "support/run_content.h"

namespace nb {
namespace {

using namespace nb::test;

UpgradesData Prices() {
    UpgradesData d;
    d.PowerValues = {{20, 300}, {20, 800}};
    d.CapacityValues = {{20, 250}, {20, 600}};
    d.ChargingValues = {{1, 250}};
    d.DischargeValues = {{-1, 300}};
    d.RotationSpeedValues = {{1, 200}, {1, 500}};
    d.WidthValues = {{0.05f, 300}};
    return d;
}

TEST(BalanceBuy, TheCheapestNextLevelComesFirstUntilNothingIsAffordable) {
    struct Row {
        int budget;
        std::map<std::string, int> bought;  // non-zero levels only
        int spent;
    } rows[] = {
        {0, {}, 0},
        {199, {}, 0},
        {450, {{"RotationSpeed", 1}, {"Capacity", 1}}, 450},  // 200 + 250; Charging (250) no longer fits
        {700, {{"RotationSpeed", 1}, {"Capacity", 1}, {"Charging", 1}}, 700},
        // Power, Discharge and Width all cost 300: Power goes first.
        {1000, {{"RotationSpeed", 1}, {"Capacity", 1}, {"Charging", 1}, {"Power", 1}}, 1000},
        {1 << 30, {{"RotationSpeed", 2}, {"Capacity", 2}, {"Charging", 1}, {"Power", 2}, {"Discharge", 1},
                   {"BeamWidth", 1}}, 3500},
    };
    const UpgradesData d = Prices();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.budget);
        int spent = -1;
        std::map<std::string, int> got = BuyUpgrades(d, r.budget, &spent);
        std::erase_if(got, [](const auto& kv) { return kv.second == 0; });
        EXPECT_EQ(got, r.bought);
        EXPECT_EQ(spent, r.spent);
    }
}

BalanceOptions SmallOptions(std::string levels) {
    BalanceOptions o;
    o.assetsDir = NB_TEST_ASSETS_DIR;
    o.fps = 30;
    o.seeds = 3;
    o.progress = false;
    o.survival = false;
    o.prepare = AddContent(std::move(levels));
    return o;
}

TEST(BalanceRun, RecordsEachLevelAsItWent) {
    statics::ResetAll();
    BalanceOptions o = SmallOptions(
        Levels({LevelOf(0, 0, {WaveOf("Weak", 2)}), LevelOf(1, 1, {WaveOf("Weak", 2), WaveOf("Tough", 1)})}));
    BalanceProfile none{"none", {}, {}, 0, -2};
    RunRecord r = PlayBalanceRun(o, none, 0, 1);
    EXPECT_EQ(r.result, "defeat");
    ASSERT_EQ(r.levels.size(), 2u);
    EXPECT_EQ(r.levels[0].level, 0);
    EXPECT_TRUE(r.levels[0].won);
    EXPECT_EQ(r.levels[0].kills, 2);
    EXPECT_GE(r.levels[0].points, 20);
    EXPECT_GT(r.levels[0].time, 1.0);
    EXPECT_EQ(r.levels[0].killer, "");
    EXPECT_EQ(r.levels[1].level, 1);
    EXPECT_FALSE(r.levels[1].won);
    EXPECT_EQ(r.levels[1].kills, 2);  // the two weak ones of its first wave
    EXPECT_EQ(r.levels[1].killer, "Tough");
    EXPECT_GT(r.time, r.levels[0].time + r.levels[1].time - 1e-6);
}

// Workers share nothing, so the same seeds give the same records however many play them; and the
// "earned" profile is paid the median points the "none" runs took from the first of the two levels.
TEST(BalanceRun, WorkersGiveTheSameRecordsAsOnePlayerAndPayTheEarnedProfile) {
    BalanceOptions o =
        SmallOptions(Levels({LevelOf(0, 0, {WaveOf("Weak", 2)}), LevelOf(1, 1, {WaveOf("Weak", 3)})}));
    o.profiles = {"none", "earned", "all"};
    auto play = [&](int jobs) {
        o.jobs = jobs;
        std::vector<BalanceProfile> profiles;
        std::vector<RunRecord> runs;
        RunBalance(o, profiles, runs);
        return std::make_pair(profiles, runs);
    };
    auto [profiles, serial] = play(1);
    auto [profiles3, parallel] = play(3);
    ASSERT_EQ(serial.size(), 9u);  // three profiles, one world, three seeds
    ASSERT_EQ(parallel.size(), serial.size());
    for (std::size_t i = 0; i < serial.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parallel[i].profile, serial[i].profile);
        EXPECT_EQ(parallel[i].seed, serial[i].seed);
        EXPECT_EQ(parallel[i].result, serial[i].result);
        ASSERT_EQ(parallel[i].levels.size(), serial[i].levels.size());
        for (std::size_t l = 0; l < serial[i].levels.size(); ++l) {
            EXPECT_EQ(parallel[i].levels[l].points, serial[i].levels[l].points);
            EXPECT_DOUBLE_EQ(parallel[i].levels[l].time, serial[i].levels[l].time);
        }
    }

    std::vector<int> firstLevelPoints;
    for (const RunRecord& r : serial)
        if (r.profile == "none" && !r.levels.empty() && r.levels[0].won) firstLevelPoints.push_back(r.levels[0].points);
    ASSERT_EQ(firstLevelPoints.size(), 3u);
    std::sort(firstLevelPoints.begin(), firstLevelPoints.end());
    auto earned = std::find_if(profiles.begin(), profiles.end(), [](const auto& p) { return p.name == "earned"; });
    ASSERT_NE(earned, profiles.end());
    EXPECT_EQ(earned->points, firstLevelPoints[1]);
    EXPECT_EQ(earned->powerUps, (std::array<int, 4>{}));  // no world before this one

    WorldSummary none = Summarize(serial, "none", 0, 2);
    EXPECT_EQ(none.runs, 3);
    EXPECT_EQ(none.completed, 3);
    ASSERT_EQ(none.levels.size(), 2u);
    EXPECT_EQ(none.levels[1].played, 3);
    EXPECT_EQ(none.levels[1].won, 3);
    EXPECT_EQ(none.levels[1].medianKills, 3);
    std::istringstream csv(FormatCsv({none}));
    std::string header, first, second, more;
    std::getline(csv, header);
    std::getline(csv, first);
    std::getline(csv, second);
    EXPECT_EQ(first.rfind("none,1,1,3,3,1,", 0), 0u) << first;
    EXPECT_EQ(second.rfind("none,1,2,3,3,1,", 0), 0u) << second;
    EXPECT_FALSE(std::getline(csv, more));
}

}  // namespace
}  // namespace nb
