// The level HUD: the display during play, the level flags, the results with banking, the next level.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "level/level_hud.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "progress/level_data.h"

namespace nb {

class LevelFlow;
class LevelController;
class Lamp;
class Player;
class Spawner;
class UpgradesManager;
class Animator;
class Image;
class Text;
class RectTransform;
class PowerRewardWindow;
class PointsCounter;

// The only writer of the HUD's objects: the player, the enemies and the spawner ask through LevelHud.
class GameUI : public LevelHud {
public:
    // --- references
    Ref<LevelFlow> sceneLoader;
    Ref<LevelController> levelController;  // editor-set
    Ref<Lamp> PlayerLamp;
    Ref<Player> player;

    // --- HUD elements (editor-set)
    Ref<Image> Charge;
    Ref<Text> KilledEnemies;
    Ref<GameObject> KilledEnemiesObj;
    Ref<Text> TimeLeft;
    Ref<GameObject> TimeLeftObj;
    Ref<Text> LevelNumber;
    Ref<GameObject> SurvivalName, LevelName;
    Ref<Text> Points, PointsSurvival, PointsLevel;
    Ref<Animator> SecondChanceNotif, PointsAnimator;
    // Writes `Points` when linked: a kill's points show once its "+N" has flown to the counter.
    Ref<PointsCounter> pointsCounter;
    Ref<Text> WaveNumber, WaveName;
    Ref<Animator> WaveNumberAnimator;  // the animation controller on WaveNumber
    Ref<GameObject> PauseWindow, DefeatPanel, CompletedWorldPanel, UpgradesSurvival, RestartSurvival,
        UpgradesSrtartLevel;
    Ref<GameObject> RetryLevel;  // a story defeat's way back into the same level
    Ref<Spawner> spawner;        // editor-set
    Ref<GameObject> Content;
    Ref<GameObject> BrokenButton;
    std::array<Ref<GameObject>, 4> PowerButtons;
    Ref<Text> ComboName, ComboCount;
    Ref<Animator> ComboNameAnimator, ComboCountAnimator;
    Ref<PowerRewardWindow> PowerReward;
    std::vector<Ref<GameObject>> DebugObjects;

    // --- level values
    int time = 0;
    int NeedToKill = 0;
    int LevelsInScene = 0;

    // --- found on first frame
    GameObject* _abilityWindow = nullptr;  // "Level/SelectAbilityWindow"
    Ref<UpgradesManager> _upgradesManager;
    Ref<LevelFlow> _sceneLoader;
    std::shared_ptr<const GameLevels> _gameLevels;

    // Shows the HUD for the selected level: survival title, level number, power-up buttons.
    void Initialize();
    // Shows each power-up button exactly when its stored count is above 0.
    void EnablePowerButtons();
    // --- the display operations of PlayerHud and LevelHud
    void OpenBrokenButton() override;
    void CloseBrokenButton() override;
    void ShowNextLevelStart(int levelNumber) override;
    void ShowComboName(const std::string& title) override;
    void ShowComboCount(const std::string& text) override;
    LevelController* ShownLevel() override;
    void ShowKillGoal(int goal, int kills, bool survival) override;
    void ShowHoldOut(int seconds) override;
    void SetKillGoal(int goal) override;
    void SetHoldOutSeconds(int seconds) override;
    void ShowWaveBanner(int number, const std::string& title) override;
    bool PlayWaveBanner() override;
    void ShowSecondChance() override;
    // The tutorial's closing reward: the completion panel with "+points".
    void ShowTutorialReward(int points);
    // Refreshes the kill text (survival count, or kills "/" goal for kill levels) and the points text.
    void SetKilledText() override;
    // Stops the HUD's routines and restarts the goal display of the level type in force.
    void ResetRoutines();
    // The countdown of a timed goal, a second of game time per step, halted while IsLevelPause.
    Routine SetTimeLeft();
    // Seconds as a clock text: 75 → "1:15", 9 → "0:09"; minutes are not padded.
    static std::string ToTime(int var);
    // PointsLevel text = "+" and `value` plus the run's points.
    void SetRateRewardPoints(int value);
    // Defeat: banks the run (story after the tutorial, and survival) and shows the defeat panel.
    void ShowResult() override;
    // Level completed: story progress, then the next level, or at a world's end the banking and reward.
    void ShowResultCompleted() override;
    // Tutorial level completed: the next tutorial level, or at its end the banking and completion panel.
    void ShowResultTutorial() override;
    // Selects the next level (or the first level of the next world, wrapping) and starts it.
    void NextLevel();
    // Custom sound events "LevelComplete" / "WaweComplete" at the HUD.
    void PlayLevelComplete() override;
    void PlayWaveComplete() override;
    // Pauses and opens the ability window with the spawner's drawn offer.
    void OpenAbilityWindow() override;
    // Time scale 0 and the pause window shown / time scale 1 and hidden.
    void OpenPause();
    void ClosePause();
    // Opens the upgrade offer when any upgrade is affordable.
    void OpenUpgradeIfPoints();
    // Time scale 0 and the upgrade offer shown / time scale 1 and hidden.
    void OpenUpgradesSrtartLevel();
    void CloseUpgradesSrtartLevel();
    // Restarts the survival scene.
    void RestartLevel();
    // A story defeat's Retry: the world starts again at the level that was lost, as a fresh start of it.
    void Retry();
    // Leaves the level for the menu without banking; the snapshot is no longer offered.
    void MainMenu();
    // Starts / stops the scene's rate-me window, when it has one.
    void StartRateMe();
    void StopRateMe();
    // Starts the countdown routine on the HUD (the spawner starts it at a hold-out wave); a countdown that
    // is still running is stopped first, so one runs at a time.
    void StartTimeLeft();

    static void Fields(FieldTable<GameUI>& f);
    static void Methods(MethodTable<GameUI>& m);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void BankRun();
    int RunPoints() const;
    std::string KillsText() const;  // the player's kills "/" NeedToKill
    // "kills/goal", the kills never shown past the goal.
    static std::string GoalText(int kills, int goal);
    // The countdown's text, and survival's headline with it.
    void ShowClock();
    // Survival's headline (where a story level shows its number): the wave's kills "/" its goal, or its
    // clock.
    void ShowSurvivalGoal();
    bool InSurvival();
    LevelFlow* Loader();
    const GameLevels* Levels();
    const WorldData* StoryWorld(int worldId);  // none (and an error logged) outside the content
    void SendToRateMe(const char* method);
    void ReportMissing(const char* field);
    static void SetText(const Ref<Text>& label, const std::string& text);
    static void Show(const Ref<GameObject>& object, bool show);
    // The referenced component, or none with one error per field in the log (a scene set-up error).
    template <class T>
    T* Have(const Ref<T>& ref, const char* field) {
        if (T* t = ref.get()) return t;
        ReportMissing(field);
        return nullptr;
    }

    RoutineHandle _countdown;
    SetupErrors _setupErrors;
};

}  // namespace nb
