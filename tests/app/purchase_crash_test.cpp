// The purchase crash test: a child process buys upgrade levels and power-ups, banks runs and resets the
// progress through the stored record's operations, as fast as it can, on a real settings file, and is
// killed with SIGKILL at random moments. After each kill the file must tell a whole story: the balance
// plus the prices of everything bought equals the starting balance plus the runs banked, a run is banked
// once (its resumable snapshot is forgotten in the same commit that pays it), and a reset is whole.
//
// NB_CRASH_KILLS (default 300) and NB_CRASH_SECONDS (default 60) bound it, as they bound the save crash test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "player/powerups.h"
#include "progress/character.h"
#include "progress/stored_record.h"
#include "progress/upgrades.h"
#include "support/stores.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

constexpr int kStartPoints = 1'000'000;
constexpr int kRunPoints = 50;
constexpr int kRunsBeforeReset = 8;
constexpr int kPowerUpPrice = 7;
constexpr std::array kKinds = {UpgradeKind::Capacity, UpgradeKind::Charging, UpgradeKind::Discharge,
                               UpgradeKind::Power,    UpgradeKind::Width,    UpgradeKind::RotationSpeed};
constexpr std::array kTypes = {PowerUpType::killAll, PowerUpType::backlight, PowerUpType::paralyzer,
                               PowerUpType::accumulator};
// The test's own bookkeeping beside the record: runs started since the last reset, and a reset under way.
constexpr const char* kRunsKey = "CrashRuns";
constexpr const char* kResettingKey = "CrashResetting";

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// Prices differ by kind and level, so a level kept without its payment cannot be hidden by another's.
int UpgradePrice(std::size_t kind, int level) {
    return 10 + 3 * static_cast<int>(kind) + level;
}

// A fresh start after a reset: a balance, and some progress for the next reset to clear.
void StartOver(Settings& s) {
    SettingsBatch batch(s);
    s.SetInt(kResettingKey, 0);
    s.SetInt(kRunsKey, 0);
    s.SetInt("World_0", 2);
    s.SetInt("MaxWorldCompleted", 1);
    record::SetBalance(s, kStartPoints);
    CharacterManager::WorldsProgress = {2};
    CharacterManager::MaxWorldCompleted = 1;
}

// The child: takes the process-wide values from the file, as a starting game does, then plays the shop and
// the runs until it is killed.
[[noreturn]] void TradeUntilKilled(const fs::path& db, int readyFd) {
    statics::ResetAll();
    Log log;
    auto s = OpenSettingsStore(db, log);
    CurrencyManager::SetPoints(s->GetInt("Points"));
    for (UpgradeKind kind : kKinds) UpgradesManager::Level(kind) = s->GetInt(UpgradesManager::Key(kind));
    for (PowerUpType type : kTypes) PowerUpStock(type) = s->GetInt(PowerUpKey(type));
    CharacterManager::WorldsProgress = {s->GetInt("World_0")};
    CharacterManager::MaxWorldCompleted = s->GetInt("MaxWorldCompleted");
    // A reset the kill interrupted is done again; a first start begins the ledger.
    if (s->GetInt(kResettingKey) != 0) record::Reset(*s);
    if (!s->HasKey(kRunsKey) || s->GetInt(kResettingKey) != 0) StartOver(*s);
    if (write(readyFd, "R", 1) != 1) _exit(3);
    close(readyFd);
    for (;;) {
        const int run = s->GetInt(kRunsKey);
        // A run left under way by the kill is resumed and banked, as the next start of the game does.
        if (s->GetInt("SaveGame") == 0) {
            if (run >= kRunsBeforeReset) {
                s->SetInt(kResettingKey, 1);
                record::Reset(*s);
                StartOver(*s);
                continue;
            }
            // A run under way with its snapshot to resume: the level's own saves write this.
            SettingsBatch batch(*s);
            s->SetInt(kRunsKey, run + 1);
            s->SetInt("SaveGame", 1);
        }
        record::BankRun(*s, kRunPoints);
        const std::size_t kind = static_cast<std::size_t>(run) % kKinds.size();
        record::BuyUpgradeLevel(*s, kKinds[kind], UpgradePrice(kind, UpgradesManager::Level(kKinds[kind])));
        record::BuyPowerUp(*s, kTypes[static_cast<std::size_t>(run) % kTypes.size()], kPowerUpPrice);
    }
}

// "" when the balance, the purchases and the banked runs add up; else the sums in words.
std::string Ledger(const Settings& s) {
    long long spent = 0;
    for (std::size_t k = 0; k < kKinds.size(); ++k)
        for (int level = 0; level < s.GetInt(UpgradesManager::Key(kKinds[k])); ++level)
            spent += UpgradePrice(k, level);
    for (PowerUpType type : kTypes)
        spent += static_cast<long long>(s.GetInt(PowerUpKey(type))) * kPowerUpPrice;
    // The run under way (SaveGame 1) is not banked yet.
    const int banked = s.GetInt(kRunsKey) - s.GetInt("SaveGame");
    const long long have = s.GetInt("Points") + spent;
    const long long owed = kStartPoints + static_cast<long long>(kRunPoints) * banked;
    if (have == owed) return "";
    return "points " + std::to_string(s.GetInt("Points")) + " + spent " + std::to_string(spent) + " = " +
           std::to_string(have) + ", but start + " + std::to_string(banked) +
           " banked runs = " + std::to_string(owed) + " (SaveGame " + std::to_string(s.GetInt("SaveGame")) +
           ")";
}

// True when every key a reset clears holds its cleared value.
bool WhollyReset(const Settings& s) {
    for (UpgradeKind kind : kKinds)
        if (s.GetInt(UpgradesManager::Key(kind)) != 0) return false;
    for (PowerUpType type : kTypes)
        if (s.GetInt(PowerUpKey(type)) != 0) return false;
    return s.GetInt("Points") == 0 && s.GetInt("SaveGame") == 0 && s.GetInt("World_0") == 0 &&
           s.GetInt("MaxWorldCompleted") == 0 && s.GetString("CurentSelectedWorld") == "neighborhood";
}

struct Findings {
    int kills = 0, damagedStores = 0, unpaid = 0, partialResets = 0, uncleanStarts = 0;
    int aroundResets = 0, afterResets = 0;  // kills that fell around a reset, and of those after it
    std::string first;
    void Note(int& counter, const std::string& what) {
        ++counter;
        if (first.empty()) first = "after kill " + std::to_string(kills) + ": " + what;
    }
};

void CheckAfterKill(const fs::path& db, Findings& f) {
    if (const std::string verdict = test::IntegrityOf(db); verdict != "ok")
        f.Note(f.damagedStores, "integrity_check: " + verdict);
    Log log;
    auto s = OpenSettingsStore(db, log);
    if (log.Count(LogLevel::Error, "") > 0) f.Note(f.damagedStores, "store: " + log.entries().front().text);
    if (!s->HasKey(kRunsKey)) return;  // killed before the first start was stored
    const std::string ledger = Ledger(*s);
    if (s->GetInt(kResettingKey) != 0) {
        // Killed around a reset: before it (the ledger still holds) or after it, never inside.
        ++f.aroundResets;
        if (WhollyReset(*s))
            ++f.afterResets;
        else if (!ledger.empty())
            f.Note(f.partialResets, "a reset neither whole nor undone: " + ledger);
        return;
    }
    if (!ledger.empty()) f.Note(f.unpaid, ledger);
}

TEST(PurchaseCrashTest, KillsWhileBuyingBankingAndResettingKeepEveryPaymentWithItsPurchase) {
    const int maxKills = EnvInt("NB_CRASH_KILLS", 300);
    const auto budget = std::chrono::seconds(EnvInt("NB_CRASH_SECONDS", 60));
    std::string pattern = (fs::temp_directory_path() / "nb-purchase-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path db = dir / "settings.db";
    std::mt19937 random(20270104);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    Findings f;
    const auto start = std::chrono::steady_clock::now();
    while (f.kills < maxKills && std::chrono::steady_clock::now() - start < budget) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(ready[0]);
            TradeUntilKilled(db, ready[1]);
        }
        close(ready[1]);
        char said = 0;
        if (read(ready[0], &said, 1) != 1 || said != 'R') f.Note(f.uncleanStarts, "the child did not start");
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status))
            f.Note(f.uncleanStarts, "the child ended by itself, status " + std::to_string(status));
        ++f.kills;
        CheckAfterKill(db, f);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Log log;
    const int runs = OpenSettingsStore(db, log)->GetInt(kRunsKey);
    std::printf(
        "purchase crash test: %d kills in %.1f s (%d around a reset, %d of them after it); %d payments apart "
        "from their purchase or run, %d partial resets, %d damaged stores, %d unclean starts; %d runs since "
        "the last reset\n",
        f.kills, seconds, f.aroundResets, f.afterResets, f.unpaid, f.partialResets, f.damagedStores,
        f.uncleanStarts, runs);
    RecordProperty("kills", f.kills);

    EXPECT_GE(f.kills, 25) << "too few kills in the time box to mean anything";
    EXPECT_EQ(f.unpaid + f.partialResets + f.damagedStores + f.uncleanStarts, 0) << f.first;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace nb
