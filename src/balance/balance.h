// The balance report: the bot plays every world and survival over many seeds, in worker processes on
// every core, under named upgrade profiles, and the results are tabled per level (and written as CSV and
// JSON for plotting). It is how the content is tuned.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nb {

class Engine;
struct UpgradesData;

// What the player owns before a run: bought upgrade levels (by their stored-settings keys) and power-ups.
struct BalanceProfile {
    std::string name;
    std::map<std::string, int> upgrades;  // "Capacity", "Charging", "Discharge", "Power", "BeamWidth", ...
    std::array<int, 4> powerUps{};        // killAll, backlight, paralyzer, accumulator
    int points = 0;                       // what the earlier levels paid, to buy the upgrades with ("earned")
    int world = -2;                       // the world it is for (-1 survival); -2: every world
};

// The upgrades a budget buys, the cheapest next level first (ties in the order power, capacity, charging,
// discharge, rotation, width), as stored-settings keys and levels; `spent` gets what they cost.
std::map<std::string, int> BuyUpgrades(const UpgradesData& data, int budget, int* spent = nullptr);

// One level of a run as it went.
struct LevelPlay {
    int level = 0;            // 0-based; the wave reached in survival
    bool won = false;
    double time = 0;          // seconds of game time from its start to its end
    int kills = 0;
    int points = 0;           // points earned in it, combo bonuses included
    float battery = 0;        // charge at its end, 0..1
    float lowBattery = 1;     // the lowest charge in it, 0..1: how hard the battery was pressed
    std::string killer;       // the enemy kind that ended it; empty when won
    int secondChances = 0;    // rescues used in it
    int powerUps = 0;         // power-ups fired in it
};

// One bot run: a whole world from its first level, or survival (world -1).
struct RunRecord {
    std::string profile;
    int world = 0;
    uint64_t seed = 0;
    std::string result;  // "completed", "defeat", "stalled", "time limit", "crashed", or an error
    double time = 0;     // seconds of game time
    std::vector<LevelPlay> levels;
};

struct BalanceOptions {
    std::filesystem::path assetsDir;   // empty: the default content
    std::filesystem::path contentDir;  // the packed bundles; empty: the build's own
    int seeds = 100;
    uint64_t firstSeed = 1;
    int jobs = 0;  // worker processes; 0: one per core
    std::vector<std::string> profiles{"none", "earned", "all"};
    std::vector<int> worlds;  // 0-based; empty: every world
    bool survival = true;
    double fps = 60;
    double survivalLimit = 1800;  // seconds of game time a survival run may last
    std::filesystem::path csvFile, jsonFile;
    bool progress = true;
    // Called on each run's engine before its content loads (tests give content of their own here).
    std::function<void(Engine&)> prepare;
};

// Plays every run the options ask for (the "none" profile first when "earned" needs its points) and
// returns the profiles used and every run, in a fixed order whatever the number of workers.
void RunBalance(const BalanceOptions& options, std::vector<BalanceProfile>& profiles,
                std::vector<RunRecord>& runs);

// Plays one run headless with the bot and records each level as it went.
RunRecord PlayBalanceRun(const BalanceOptions& options, const BalanceProfile& profile, int world,
                         uint64_t seed);

// The summary of many runs, per profile and world (-1: survival), per level.
struct LevelSummary {
    int played = 0, won = 0;
    double medianTime = 0;  // of the plays won (survival: of every run)
    double medianKills = 0, medianPoints = 0, medianBattery = 0, medianLowBattery = 0;
    std::map<std::string, int> killers;
    int secondChances = 0, powerUps = 0;
};
struct WorldSummary {
    std::string profile;
    int world = 0;
    int runs = 0, completed = 0, stalled = 0, crashed = 0;
    double medianTime = 0, medianPoints = 0;
    std::vector<LevelSummary> levels;  // survival: one entry; its medians are of waves reached etc.
    double medianWave = 0, p10Wave = 0, p90Wave = 0;  // survival only
    int capped = 0;                                   // survival runs stopped by the time cap
};

// Groups the runs of one profile and world into a summary.
WorldSummary Summarize(const std::vector<RunRecord>& runs, const std::string& profile, int world,
                       int levelCount);
// The summaries as text tables, as CSV (one row per level) and as JSON (summaries and every run).
std::string FormatTables(const std::vector<WorldSummary>& summaries, const std::vector<BalanceProfile>& profiles,
                         const std::vector<std::string>& worldNames);
std::string FormatCsv(const std::vector<WorldSummary>& summaries);
std::string FormatJson(const std::vector<WorldSummary>& summaries, const std::vector<BalanceProfile>& profiles,
                       const std::vector<RunRecord>& runs);

// `nightbeam balance [options]`: parses its options (argv[0] is the first option), runs, prints the tables
// and writes the files. Returns the process's exit code.
// `assetsDir` and `contentDir` are the defaults of --assets and of the bundles (empty: the build's own).
int BalanceMain(int argc, char** argv, const std::filesystem::path& assetsDir = {},
                const std::filesystem::path& contentDir = {});

}  // namespace nb
