// The player's stored record: its keys with their defaults, and the operations that change it, each stored
// whole (one settings batch). They are the only writers of these keys.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nb {

class Settings;
enum class UpgradeKind : int;
enum class PowerUpType : int;

namespace record {

// One key of the record with the value a fresh (or reset) record holds.
struct Key {
    std::string_view name;
    bool text = false;  // a string, else an int
    int intDefault = 0;
    std::string_view textDefault;
    bool reset = true;  // a reset gives it its default (the accepted terms stay accepted)
};

inline constexpr std::string_view kPoints = "Points";
inline constexpr std::string_view kSaveGame = "SaveGame";  // 1 while a level's snapshot may be resumed
inline constexpr std::string_view kMaxWorldCompleted = "MaxWorldCompleted";
inline constexpr std::string_view kSelectedWorld = "CurentSelectedWorld";
inline constexpr std::string_view kSelectedWorldId = "CurentSelectedWorldId";
inline constexpr std::string_view kSurvivalRecord = "SurvivalRecord";
inline constexpr std::string_view kTermsOfUse = "TermsOfUse";
inline constexpr std::string_view kRateMe = "RateMe";
inline constexpr std::string_view kContentVersion = "Asset1Loaded";  // the content version cached
inline constexpr std::string_view kTutorLevelCompleted = "TutorLevelCompleted";
// The progress of each story world is "World_<index>", one key per world of the content.
inline constexpr std::string_view kWorldPrefix = "World_";

// The tutorials' records, one key each.
enum class Lesson {
    CombatTutorial,
    CombatTutorialProgress,
    PowerTutorialCompleted,
    LampBrokenTutorial,
    MenuTutorial
};

// Every key of the record but the per-world ones, in the order a reset writes them.
inline constexpr std::array kKeys = {
    Key{"CombatTutorial"},
    Key{"CombatTutorialProgress"},
    Key{kTutorLevelCompleted},
    Key{"LampBrokenTutorial"},
    Key{"PowerTutorialCompleted"},
    Key{kContentVersion},
    Key{"MenuTutorial"},
    Key{kSurvivalRecord},
    Key{"KillAllCount"},
    Key{"BacklightCount"},
    Key{"ParalyzerCount"},
    Key{"AccumulatorCount"},
    Key{kPoints},
    Key{"Capacity"},
    Key{"Charging"},
    Key{"Discharge"},
    Key{"Power"},
    Key{"BeamWidth"},
    Key{"RotationSpeed"},
    Key{kMaxWorldCompleted},
    Key{kRateMe},
    Key{kSaveGame},
    Key{kSelectedWorld, true, 0, "neighborhood"},
    Key{kSelectedWorldId},
    Key{kTermsOfUse, false, 0, {}, false},
};

// The key of a lesson's record.
std::string_view LessonKey(Lesson lesson);

// Each operation changes the process-wide values (balance, levels, stock, progress) and stores them in
// one batch, so a game killed in the middle keeps all of it or none. The result is the batch's: false
// when the store refused it (the memory values then hold for this session only, as with any failed write).

// Adds a finished run's points to the balance and forgets its snapshot: a banked run is never resumed
// (and paid) again.
bool BankRun(Settings& s, int runPoints);
// The tutorial's last level: its points are banked and the tutorial levels count as done.
bool BankTutorialRun(Settings& s, int runPoints);
// A level's snapshot may be resumed from now on (its kill waves save it).
bool MarkRunResumable(Settings& s);
// The level's snapshot is not to be resumed: the run was given up, or the snapshot cannot be used.
bool DropRun(Settings& s);
// Takes `price` from the balance; false, with nothing taken, when the balance is short of it.
bool Spend(Settings& s, int price);
// Sets the balance to `points` (rewards and developer grants, which do their own arithmetic).
bool SetBalance(Settings& s, int points);
// The next level of `kind` for `price`: the level and its payment together; false when short of it.
bool BuyUpgradeLevel(Settings& s, UpgradeKind kind, int price);
// One of `type` for `price`: the stock and its payment together; false when short of it.
bool BuyPowerUp(Settings& s, PowerUpType type, int price);
// Adds `count` of `type` to the stock (a world's reward; a negative count uses them).
bool AddPowerUps(Settings& s, PowerUpType type, int count);
// Raises a story world's progress to `levelId + 1` (never lowers it); a world beyond the record is left.
bool RecordWonLevel(Settings& s, int worldId, int levelId);
// Opens the world after `worldId` when it is the furthest completed so far.
bool CompleteWorld(Settings& s, int worldId);
// Opens every world up to `maxWorldCompleted` (the developer panel's shortcut).
bool OpenWorldsUpTo(Settings& s, int maxWorldCompleted);
// The world the menu offers next.
bool SelectWorld(Settings& s, std::string_view sceneName, int worldId);
// Raises the survival record to `wave` (never lowers it).
bool RaiseSurvivalRecord(Settings& s, int wave);
// Records a lesson's state: done (1) or, for the combat tutorial's progress, the step reached.
bool RecordLesson(Settings& s, Lesson lesson, int value);
// The terms of use are accepted.
bool AcceptTerms(Settings& s);
// The player has rated the game.
bool MarkRated(Settings& s);
// The content of `version` is cached whole.
bool RecordContentVersion(Settings& s, int version);
// Clears progress, power-ups, upgrades and tutorials; keeps the terms, the language and the sound.
bool Reset(Settings& s);

// The stored binding of an action: "Binding.<action>" = its inputs, comma-separated ("Space,Pad:a").
std::string BindingKey(std::string_view action);
// Stores the bindings of several actions (action, its inputs) in one batch: a change and the reset of every
// action to its defaults are stored whole or not at all.
bool StoreBindings(Settings& s, const std::vector<std::pair<std::string, std::string>>& bindings);

}  // namespace record
}  // namespace nb
