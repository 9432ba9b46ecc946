// The player's stored record: the operations that change it, each stored whole (one settings batch).
#pragma once

#include <string_view>

namespace nb {

class Settings;
enum class UpgradeKind : int;
enum class PowerUpType : int;

// Each operation changes the process-wide values (balance, levels, stock, progress) and stores them in
// one batch, so a game killed in the middle keeps all of it or none. The result is the batch's: false
// when the store refused it (the memory values then hold for this session only, as with any failed write).
namespace record {

// Adds a finished run's points to the balance and forgets its snapshot: a banked run is never resumed
// (and paid) again.
bool BankRun(Settings& s, int runPoints);
// The tutorial's last level: its points are banked and the tutorial levels count as done.
bool BankTutorialRun(Settings& s, int runPoints);
// Takes `price` from the balance; false, with nothing taken, when the balance is short of it.
bool Spend(Settings& s, int price);
// Sets the balance to `points` (rewards and developer grants, which do their own arithmetic).
bool SetBalance(Settings& s, int points);
// The next level of `kind` for `price`: the level and its payment together; false when short of it.
bool BuyUpgradeLevel(Settings& s, UpgradeKind kind, int price);
// One of `type` for `price`: the stock and its payment together; false when short of it.
bool BuyPowerUp(Settings& s, PowerUpType type, int price);
// Raises a story world's progress to `levelId + 1` (never lowers it); a world beyond the record is left.
bool RecordWonLevel(Settings& s, int worldId, int levelId);
// Opens the world after `worldId` when it is the furthest completed so far.
bool CompleteWorld(Settings& s, int worldId);
// The world the menu offers next.
bool SelectWorld(Settings& s, std::string_view sceneName, int worldId);
// Clears progress, power-ups, upgrades and tutorials; keeps the terms, the language and the sound.
bool Reset(Settings& s);

}  // namespace record
}  // namespace nb
