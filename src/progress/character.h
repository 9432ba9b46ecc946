// The player's progress record in stored settings, the balance values of the character data, the points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "progress/player_records.h"

namespace nb {

struct GameLevels;

// The "CharacterData" asset.
struct CharacterData {
    float StartBreakingChance = 0.1f;
    float UpBreakingChance = 0.05f;
    int RepairsTapCount = 10;
    float CheckSeconds = 10;
    std::shared_ptr<BeaconAbility> beaconAbility = std::make_shared<BeaconAbility>();
    std::shared_ptr<RadarAbility> radarAbility = std::make_shared<RadarAbility>();
    std::shared_ptr<BatteryAbility> batteryAbility = std::make_shared<BatteryAbility>();
    std::shared_ptr<HeadshotAbility> headshotAbility = std::make_shared<HeadshotAbility>();
    std::shared_ptr<PowerAbility> powerAbility = std::make_shared<PowerAbility>();
    std::shared_ptr<SecondChanceAbility> secondChanceAbility = std::make_shared<SecondChanceAbility>();
    std::shared_ptr<RechargeAbility> rechargeAbility = std::make_shared<RechargeAbility>();
    int KillAllPrice = 100, BacklightPrice = 100, ParalyzerPrice = 100, AccumulatorPrice = 100;
    int Count = 0;
    float ShowComboTime = 1;
    std::vector<ComboStep> Combo;
    int MinStarRedirect = 5;
    int SelectedRate = 0;
    static void Fields(FieldTable<CharacterData>& f);
};

class CharacterManager : public Component {
public:
    // --- instance fields (shared with the data asset)
    std::shared_ptr<BeaconAbility> beaconAbility;
    std::shared_ptr<RadarAbility> radarAbility;
    std::shared_ptr<BatteryAbility> batteryAbility;
    std::shared_ptr<HeadshotAbility> headshotAbility;
    std::shared_ptr<PowerAbility> powerAbility;
    std::shared_ptr<SecondChanceAbility> secondChanceAbility;
    std::shared_ptr<RechargeAbility> rechargeAbility;
    PowerUp KillAll, Backlight, Paralyzer, Accumulator;  // editor-set name and description
    float ShowComboTime = 1;
    std::vector<ComboStep> Combo;
    std::shared_ptr<const CharacterData> characterData;
    std::shared_ptr<const GameLevels> gameLevels;

    // --- process-wide values (loaded on first frame, kept across scene changes)
    static inline int SurvivalRecord = 0;
    static inline float StartBreakingChance = 0;
    static inline float UpBreakingChance = 0;
    static inline int RepairsTapCount = 0;
    static inline float CheckSeconds = 0;
    static inline int KillAllCount = 0;
    static inline int BacklightCount = 0;
    static inline int ParalyzerCount = 0;
    static inline int AccumulatorCount = 0;
    static inline int TermsAccept = 0;
    static inline std::vector<int> WorldsProgress;
    static inline int MaxWorldCompleted = 0;
    static inline int CombatTutorial = 0;
    static inline bool TutorLevelCompleted = false;
    static inline bool CombatTutorialCompleted = false;
    static inline int MenuTutorial = 0;
    static inline bool LampBrokenTutorial = false;
    static inline bool PowerTutorialCompleted = false;

    // Takes the balance values over from the data asset: ability records (shared), prices, statics, combo.
    void GetCharacterData();
    // One progress entry per story world of the level content, from the keys "World_" + index.
    void GetWorldsProgress();
    // Records the accepted terms of use, in memory and in "TermsOfUse".
    void AcceptTerms();
    // Clears the progress, power-ups, upgrades and tutorials (memory and stored settings); keeps the terms,
    // language and sound settings.
    static void ResetProgress();
    // Sets every process-wide value back to its state before the first load.
    static void ResetStatics();

    static void Fields(FieldTable<CharacterManager>& f);
    static void Methods(MethodTable<CharacterManager>& m);

protected:
    void Start() override;
};

struct Currency {
    int Amount = 0;
    int Weight = 1;
};

class CurrencyManager : public Component {
public:
    // The points balance (process-wide); whoever changes it writes "Points".
    static int Points() { return _points.Amount; }
    static void SetPoints(int points) { _points.Amount = points; }
    // Adds a run's points to the balance, held at the int limits rather than wrapping past them.
    static void AddPoints(int points) { _points.Amount = mathf::AddSaturated(_points.Amount, points); }
    static inline Currency _points;
    // Sets the balance back to its state before the first load.
    static void ResetStatics();

protected:
    void Start() override;
};

}  // namespace nb
