// The level HUD: goal and points display, the countdown, the results with banking and story progress, the
// move to the next level or world, and the windows that pause the game.
#include "hud/game_ui.h"

#include "platform/setup_errors.h"

#include <algorithm>
#include <string>

#include "hud/level_flow.h"
#include "hud/points_counter.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/format.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/abilities.h"
#include "player/lamp.h"
#include "player/player.h"
#include "player/powerups.h"
#include "progress/character.h"
#include "progress/snapshot.h"
#include "progress/stored_record.h"
#include "progress/upgrades.h"

namespace nb {

// Runs the level's display and its ending. Callers set a goal, which is kept in `NeedToKill` or
// `time` and drawn as a kill count or by a countdown routine; `IsLevelPause` holds that countdown
// between goals. The end of a level raises `GameOver` or `Completed`, which the frame update
// passes on to the lamp. The result methods then take the run's points from the level controller,
// store them through the `record` functions and either show a panel or let `NextLevel` move the
// selection in `LevelFlow`. Start has to run before Initialize.
void GameUI::Fields(FieldTable<GameUI>& f) {
    f.Add("levelController", &GameUI::levelController)
        .Add("Charge", &GameUI::Charge)
        .Add("KilledEnemies", &GameUI::KilledEnemies)
        .Add("KilledEnemiesObj", &GameUI::KilledEnemiesObj)
        .Add("TimeLeft", &GameUI::TimeLeft)
        .Add("TimeLeftObj", &GameUI::TimeLeftObj)
        .Add("LevelNumber", &GameUI::LevelNumber)
        .Add("SurvivalName", &GameUI::SurvivalName)
        .Add("LevelName", &GameUI::LevelName)
        .Add("Points", &GameUI::Points)
        .Add("PointsSurvival", &GameUI::PointsSurvival)
        .Add("PointsLevel", &GameUI::PointsLevel)
        .Add("SecondChanceNotif", &GameUI::SecondChanceNotif)
        .Add("PointsAnimator", &GameUI::PointsAnimator)
        .Add("pointsCounter", &GameUI::pointsCounter)
        .Add("WaveNumber", &GameUI::WaveNumber)
        .Add("WaveName", &GameUI::WaveName)
        .Add("WaveNumberAnimator", &GameUI::WaveNumberAnimator)
        .Add("PauseWindow", &GameUI::PauseWindow)
        .Add("DefeatPanel", &GameUI::DefeatPanel)
        .Add("CompletedWorldPanel", &GameUI::CompletedWorldPanel)
        .Add("UpgradesSurvival", &GameUI::UpgradesSurvival)
        .Add("RestartSurvival", &GameUI::RestartSurvival)
        .Add("RetryLevel", &GameUI::RetryLevel)
        .Add("UpgradesSrtartLevel", &GameUI::UpgradesSrtartLevel)
        .Add("spawner", &GameUI::spawner)
        .Add("Content", &GameUI::Content)
        .Add("BrokenButton", &GameUI::BrokenButton)
        .Add("PowerButtons", &GameUI::PowerButtons)
        .Add("ComboName", &GameUI::ComboName)
        .Add("ComboCount", &GameUI::ComboCount)
        .Add("ComboNameAnimator", &GameUI::ComboNameAnimator)
        .Add("ComboCountAnimator", &GameUI::ComboCountAnimator)
        .Add("PowerReward", &GameUI::PowerReward)
        .Add("DebugObjects", &GameUI::DebugObjects)
        .Add("time", &GameUI::time)
        .Add("NeedToKill", &GameUI::NeedToKill);
}

// The strings are the names these methods are found by and are separate from the C++ identifiers.
// Renaming a method in code leaves its string as it is, so odd spellings such as "Srtart" belong
// to the name.
void GameUI::Methods(MethodTable<GameUI>& m) {
    m.Add("Initialize", &GameUI::Initialize)
        .Add("EnablePowerButtons", &GameUI::EnablePowerButtons)
        .Add("OpenBrokenButton", &GameUI::OpenBrokenButton)
        .Add("CloseBrokenButton", &GameUI::CloseBrokenButton)
        .Add("SetKilledText", &GameUI::SetKilledText)
        .Add("ResetRoutines", &GameUI::ResetRoutines)
        .Add("ShowResult", &GameUI::ShowResult)
        .Add("ShowResultCompleted", &GameUI::ShowResultCompleted)
        .Add("ShowResultTutorial", &GameUI::ShowResultTutorial)
        .Add("NextLevel", &GameUI::NextLevel)
        .Add("PlayLevelComplete", &GameUI::PlayLevelComplete)
        .Add("PlayWaveComplete", &GameUI::PlayWaveComplete)
        .Add("OpenAbilityWindow", &GameUI::OpenAbilityWindow)
        .Add("OpenPause", &GameUI::OpenPause)
        .Add("ClosePause", &GameUI::ClosePause)
        .Add("OpenUpgradeIfPoints", &GameUI::OpenUpgradeIfPoints)
        .Add("OpenUpgradesSrtartLevel", &GameUI::OpenUpgradesSrtartLevel)
        .Add("CloseUpgradesSrtartLevel", &GameUI::CloseUpgradesSrtartLevel)
        .Add("RestartLevel", &GameUI::RestartLevel)
        .Add("Retry", &GameUI::Retry)
        .Add("MainMenu", &GameUI::MainMenu)
        .Add("StartRateMe", &GameUI::StartRateMe)
        .Add("StopRateMe", &GameUI::StopRateMe)
        .Add("StartTimeLeft", &GameUI::StartTimeLeft);
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

void GameUI::OnEnable() {
    // Empty entries in the list are skipped.
    for (const Ref<GameObject>& o : DebugObjects)
        if (o) o->SetActive(false);
}

// Looks up what can be found in the scene or the resources. The level controller and the spawner
// are not searched for here; they come in through the field table.
void GameUI::Start() {
    Engine& e = engine();
    _abilityWindow = e.resources().LoadTemplate("Level/SelectAbilityWindow");
    _gameLevels = e.resources().Load<GameLevels>("LevelsEditor");
    _upgradesManager = e.FindObjectOfType<UpgradesManager>();
    _sceneLoader = e.FindObjectOfType<LevelFlow>();
    sceneLoader = _sceneLoader;
    player = e.FindObjectOfType<Player>();
    PlayerLamp = e.FindObjectOfType<Lamp>();
    // Initialize fills this in. If it ran before Start, the total would be wiped here and
    // ShowNextLevelStart would write texts such as "3/0".
    LevelsInScene = 0;
}

void GameUI::Update() {
    // The lamp is stepped every frame, even after the level has ended; it then gets false as its
    // first argument. `Charge` is handed over as it is and may be null.
    if (Lamp* lamp = Have(PlayerLamp, "PlayerLamp")) lamp->BatteryStep(!GameOver && !Completed, Charge.get());
}

// ---------------------------------------------------------------------------------------------------------
// Display

void GameUI::Initialize() {
    // Everything below reads the selected level and world, so without them the HUD is left as it
    // was and only an error is logged.
    LevelFlow* loader = Loader();
    if (!loader || !loader->SelectedLevel || !loader->SelectedWorld) {
        engine().log().Error("GameUI.Initialize: no level is selected");
        return;
    }
    Show(Content, true);
    const LevelData& level = *loader->SelectedLevel;
    if (level.IsSurvival()) {
        Show(SurvivalName, true);
        Show(LevelName, false);
    }
    // Until the combat tutorial is completed the level count comes from the tutorial world,
    // whatever world is selected. Afterwards it comes from the story world with the selected id.
    const WorldData* world = CharacterManager::CombatTutorialCompleted
                                 ? StoryWorld(loader->SelectedWorld->WorldId)
                                 : (Levels() ? &Levels()->TutorialWorld : nullptr);
    // With no world found the earlier total stays. LevelId counts from 0 and the text from 1, so
    // LevelId 2 in a world of 10 levels reads "3/10".
    if (world) LevelsInScene = static_cast<int>(world->Levels.size());
    if (level.IsSurvival())
        ShowSurvivalGoal();
    else
        SetText(LevelNumber, std::to_string(level.LevelId + 1) + "/" + std::to_string(LevelsInScene));
    EnablePowerButtons();
}

void GameUI::EnablePowerButtons() {
    // The order here must match the order of the linked `PowerButtons`, because count and button
    // are paired by index alone: entry 0 is KillAll, entry 3 the accumulator.
    const int counts[4] = {CharacterManager::KillAllCount, CharacterManager::BacklightCount,
                           CharacterManager::ParalyzerCount, CharacterManager::AccumulatorCount};
    for (int i = 0; i < 4; ++i) Show(PowerButtons[i], counts[i] > 0);
}

void GameUI::OpenBrokenButton() {
    Show(BrokenButton, true);
}
void GameUI::CloseBrokenButton() {
    Show(BrokenButton, false);
}

void GameUI::ShowNextLevelStart(int levelNumber) {
    // The number is shown as passed, without the 1 that Initialize adds to a LevelId, so the
    // caller has to count from 1.
    if (Text* t = _setupErrors.Need(*this, LevelNumber, "LevelNumber text on the HUD"))
        t->text = std::to_string(levelNumber) + "/" + std::to_string(LevelsInScene);
    if (Text* t = _setupErrors.Need(*this, KilledEnemies, "KilledEnemies text on the HUD")) t->text.clear();
    if (Text* t = _setupErrors.Need(*this, TimeLeft, "TimeLeft text on the HUD")) t->text.clear();
    // The won level's "+points" stood for the walk here; the new level starts without it.
    SetText(PointsLevel, "");
    // Has to follow the clearing above: it writes the one text that fits the new level type and
    // leaves the other empty.
    ResetRoutines();
}

void GameUI::ShowComboName(const std::string& title) {
    if (Animator* a = _setupErrors.Need(*this, ComboNameAnimator, "ComboNameAnimator on the HUD")) {
        // Rebinding before the trigger lets a combo that follows closely on another play its
        // opening from the start.
        a->Rebind();
        a->SetTrigger("Open");
    }
    if (Text* t = _setupErrors.Need(*this, ComboName, "ComboName text on the HUD")) t->text = title;
}

void GameUI::ShowComboCount(const std::string& text) {
    if (Text* t = _setupErrors.Need(*this, ComboCount, "ComboCount text on the HUD")) t->text = text;
    if (Animator* a = _setupErrors.Need(*this, ComboCountAnimator, "ComboCountAnimator on the HUD")) {
        a->Rebind();
        a->SetTrigger("Open");
    }
}

LevelController* GameUI::ShownLevel() {
    return levelController.get();
}

void GameUI::ShowKillGoal(int goal, int kills, bool survival) {
    if (TimeLeft) TimeLeft->text.clear();
    Show(TimeLeftObj, false);
    Show(KilledEnemiesObj, true);
    // Must be set before ShowSurvivalGoal is called below, which reads it for the headline.
    NeedToKill = goal;
    // In survival this row shows the bare count of the whole run, for example "37", while the
    // headline carries the wave's own "4/10". A story level shows kills and goal together here.
    SetText(KilledEnemies, survival ? std::to_string(kills) : GoalText(kills, goal));
    IsLevelPause = false;
    if (survival) ShowSurvivalGoal();
}

void GameUI::ShowHoldOut(int seconds) {
    if (KilledEnemies) KilledEnemies->text.clear();
    Show(KilledEnemiesObj, false);
    Show(TimeLeftObj, true);
    // Set before the countdown starts, because the routine ends at once if it finds 0 or less.
    time = seconds;
    StartTimeLeft();
    // Releases the countdown, which waits frame by frame for as long as this flag is up.
    IsLevelPause = false;
}

// Stores the goal without redrawing; the new number appears with the next refresh of the kill text
// or headline.
void GameUI::SetKillGoal(int goal) {
    NeedToKill = goal;
}

// A running countdown reads `time` afresh at each step and so carries on from the new value. One
// that has already ended is not started again by this.
void GameUI::SetHoldOutSeconds(int seconds) {
    time = seconds;
}

// Writes the texts only; the animation is started separately by PlayWaveBanner.
void GameUI::ShowWaveBanner(int number, const std::string& title) {
    SetText(WaveNumber, std::to_string(number));
    SetText(WaveName, title);
}

bool GameUI::PlayWaveBanner() {
    Animator* a = WaveNumberAnimator.get();
    // With no animator linked, the one on the wave number's own object is used. The result is
    // false only when neither exists, which tells the caller that no banner is playing.
    if (!a && WaveNumber) a = WaveNumber->GetComponent<Animator>();
    if (a) a->SetTrigger("Start");
    return a != nullptr;
}

void GameUI::ShowSecondChance() {
    if (SecondChanceNotif) SecondChanceNotif->SetTrigger("Start");
}

// Display only: the points shown are not stored here.
void GameUI::ShowTutorialReward(int points) {
    Show(CompletedWorldPanel, true);
    SetText(PointsLevel, "+" + std::to_string(points));
}

void GameUI::SetKilledText() {
    LevelFlow* loader = Loader();
    const bool survival = loader && loader->SelectedLevel && loader->SelectedLevel->IsSurvival();
    // A missing player is logged and the kill text keeps its last value, but the points below are
    // still refreshed.
    Player* p = Have(player, "player");
    if (survival) {
        if (p) SetText(KilledEnemies, std::to_string(p->KilledEnemies));
        // The kill row has no goal in survival, so the headline must be refreshed as well for the
        // wave's progress to show.
        ShowSurvivalGoal();
    } else if (LevelController* lc = Have(levelController, "levelController");
               lc && lc->levelType == LevelType::kill_enemies) {
        if (p) SetText(KilledEnemies, KillsText());
    }
    // A linked counter is the one that writes `Points`. Returning here keeps the code below from
    // putting the new total on screen before the counter shows it.
    if (pointsCounter) {
        pointsCounter->SetValue(RunPoints());
        return;
    }
    if (PointsAnimator) {
        PointsAnimator->Rebind();
        PointsAnimator->SetTrigger("SetPoints");
    }
    SetText(Points, std::to_string(RunPoints()));
}

void GameUI::ResetRoutines() {
    // This stops every routine of the HUD, the countdown included. The handle is then emptied so
    // that StartTimeLeft does not try to stop a routine that is already gone.
    StopAllRoutines();
    _countdown = {};
    LevelController* lc = Have(levelController, "levelController");
    if (!lc) return;
    // A kill goal needs no clock, so the countdown stays stopped. Any other level type starts it
    // again from the current value of `time`.
    if (lc->levelType == LevelType::kill_enemies) {
        if (Have(player, "player")) SetText(KilledEnemies, KillsText());
    } else {
        StartTimeLeft();
    }
}

void GameUI::StartTimeLeft() {
    // Two countdowns would each take a second off `time`: a new goal replaces the old countdown.
    if (_countdown) StopRoutine(_countdown);
    _countdown = StartRoutine(SetTimeLeft());
}

void GameUI::ShowClock() {
    // Comes before the headline, which in a survival hold-out copies this label's text.
    SetText(TimeLeft, ToTime(time));
    if (InSurvival()) ShowSurvivalGoal();
}

void GameUI::ShowSurvivalGoal() {
    // Survival has no level number to show: its headline is the wave's own goal, the kills this wave
    // still needs or the clock it must be held out for (the kill row keeps the run's count).
    LevelController* lc = levelController.get();
    // Without a level controller the kills branch is taken, and without a spawner its count is 0.
    // With SpawnKill 4 and NeedToKill 10 the headline reads "4/10".
    if (lc && lc->levelType == LevelType::hold_out)
        SetText(LevelNumber, TimeLeft ? TimeLeft->text : ToTime(time));  // the countdown's second, as shown
    else
        SetText(LevelNumber, GoalText(spawner ? spawner->SpawnKill : 0, NeedToKill));
}

bool GameUI::InSurvival() {
    // Searches directly instead of through Loader, so a scene without a LevelFlow simply counts as
    // not being survival and no error is reported.
    LevelFlow* loader = sceneLoader ? sceneLoader.get() : engine().FindObjectOfType<LevelFlow>();
    return loader && loader->SelectedLevel && loader->SelectedLevel->IsSurvival();
}

// Started with `time` 2, it shows 0:02, then 0:01 and 0:00 at one-second intervals, and ends. If
// IsLevelPause goes up with seconds left, the routine stays alive and later continues from the
// same value.
Routine GameUI::SetTimeLeft() {
    ShowClock();
    // A goal of no seconds shows 0:00 once and finishes without waiting.
    if (time <= 0) co_return;
    for (;;) {
        // The spawner raises IsLevelPause as the timed wave ends. In the frame where the wave's last second
        // is up, this routine may resume before the spawner's; stopping at zero keeps it from counting on.
        while (!IsLevelPause && time > 0) {
            // Taken off before the wait, so during each second `time` is already one lower than
            // the clock on screen. Code that needs the displayed second must read the label. A
            // pause raised during the wait takes effect only after that second is up.
            time -= 1;
            co_await Wait::Seconds(1);
            ShowClock();
        }
        while (IsLevelPause) co_await Wait::Frame();
        if (time <= 0) co_return;
    }
}

std::string GameUI::ToTime(int var) {
    if (var < 0) var = 0;  // a clock that overshot still reads 0:00, never "0:0-1"
    int minutes = 0, seconds = var;
    if (var >= 60) {
        minutes = var / 60;
        seconds = var % 60;
    }
    return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

void GameUI::SetRateRewardPoints(int value) {
    // Only the text changes; nothing is stored. A value of 50 with 120 run points reads "+170".
    SetText(PointsLevel, "+" + std::to_string(value + RunPoints()));
}

void GameUI::PlayLevelComplete() {
    engine().Service<AudioManager>().FireCustomEvent("LevelComplete", transform().position());
}

void GameUI::PlayWaveComplete() {
    engine().Service<AudioManager>().FireCustomEvent("WaweComplete", transform().position());
}

// ---------------------------------------------------------------------------------------------------------
// Results

void GameUI::BankRun() {
    // Without a level controller RunPoints is 0, and the call is still made with that.
    record::BankRun(engine().settings(), RunPoints());
}

void GameUI::ShowResult() {
    // Raised before anything can be found missing, so the lamp is told of the defeat even if no
    // level is selected.
    GameOver = true;
    Show(DefeatPanel, true);
    LevelFlow* loader = Loader();
    const bool survival = loader && loader->SelectedLevel && loader->SelectedLevel->IsSurvival();
    // Built before the run is banked, so the text does not depend on what banking does to the
    // points.
    const std::string runText = "+ " + std::to_string(RunPoints());
    if (!survival) {
        // A defeat in the tutorial fails this test: the panel, the points and the sound still
        // come, but nothing is banked, no event is reported and the Retry button is not shown.
        if (CharacterManager::CombatTutorialCompleted && loader && loader->SelectedLevel &&
            loader->SelectedWorld) {
            const int wave = spawner ? spawner->CurentWave : 0;
            const int worldId = loader->SelectedWorld->WorldId;
            // The order is level, world, wave, each counted from 1 and padded to two digits.
            // LevelId 2, WorldId 0 and CurentWave 4 give "Loc_dead_03_01_05".
            const std::string event = Format("Loc_dead_{0:d2}_{1:d2}_{2:d2}",
                                             loader->SelectedLevel->LevelId + 1, worldId + 1, wave + 1);
            engine().analytics().ReportEvent(event);
            engine().log().Info(event);
            BankRun();
            Show(RetryLevel, true);
            const std::size_t worlds = Levels() ? Levels()->Worlds.size() : 0;
            engine().log().Info("_gameLevels.Worlds.Count = " + std::to_string(worlds) +
                                " | sceneLoader.SelectedWorld.WorldId =" + std::to_string(worldId + 1));
        }
        SetText(PointsSurvival, runText);
    } else {
        Show(UpgradesSurvival, true);
        Show(RestartSurvival, true);
        if (PointsSurvival) PointsSurvival->gameObject().SetActive(true);
        BankRun();
        // Besides the points, survival keeps a record of its own, which the spawner saves. With no
        // spawner this is logged and skipped, and the points remain banked.
        if (Spawner* s = Have(spawner, "spawner")) s->SaveSurvivalRecord();
        SetText(PointsSurvival, runText);
    }
    engine().Service<AudioManager>().FireCustomEvent("LevelFail", transform().position());
}

void GameUI::ShowResultCompleted() {
    if (Spawner* s = Have(spawner, "spawner")) s->StopSpawner();
    // Set ahead of the checks below, so the level counts as over even when one of them returns
    // early.
    Completed = true;
    LevelFlow* loader = Loader();
    if (!loader || !loader->SelectedLevel || !loader->SelectedWorld) {
        engine().log().Error("GameUI.ShowResultCompleted: no level is selected");
        return;
    }
    const int worldId = loader->SelectedWorld->WorldId;
    const int levelId = loader->SelectedLevel->LevelId;
    const WorldData* world = StoryWorld(worldId);
    // StoryWorld has already logged the bad id, so nothing more is reported here.
    if (!world) return;
    Settings& settings = engine().settings();
    // A reference to the live list, not a copy: the log line further down shows the progress as it
    // stands after the record calls.
    std::vector<int>& progress = CharacterManager::WorldsProgress;
    // Guards the index. With three stored entries, ids 0 to 2 pass. An unknown id skips recording
    // the won level, but the player still moves on.
    const bool progressKnown = worldId >= 0 && worldId < static_cast<int>(progress.size());
    if (!progressKnown)
        engine().log().Error("GameUI: no stored progress for world " + std::to_string(worldId) +
                             " (the progress record is not loaded)");

    // The level's end is stored whole: a game killed here keeps the won level with the banked run and the
    // next world, or none of it (and then resumes the level from its snapshot).
    SettingsBatch batch(settings);
    if (CharacterManager::CombatTutorialCompleted && progressKnown)
        record::RecordWonLevel(settings, worldId, levelId);

    const std::string runText = "+" + std::to_string(RunPoints());
    // In a world of 5 levels, LevelId 0 to 3 take this branch and 4 falls through to the world's
    // end.
    if (levelId < static_cast<int>(world->Levels.size()) - 1) {
        // The run goes on in this world: its points are banked only at the world's end.
        record::SetBalance(settings, CurrencyManager::Points());
        // Committed before NextLevel, which may load another scene; the won level is then already
        // stored.
        batch.Commit();
        SetText(PointsLevel, runText);
        NextLevel();
        return;
    }

    // The run is banked: a snapshot of it must never be resumed (and paid) again.
    record::BankRun(settings, RunPoints());
    // A scene without a save manager has nothing to switch off, so its absence is no error.
    if (SaveSceneManager* saves = engine().FindObjectOfType<SaveSceneManager>()) saves->DisableSaveGame();
    if (CharacterManager::CombatTutorialCompleted) record::CompleteWorld(settings, worldId);
    engine().log().Info("World_" + std::to_string(worldId) + "=" +
                        std::to_string(progressKnown ? progress[worldId] : 0));
    // The menu offers the next world; after the last one it stays on that world.
    const std::vector<WorldData>& worlds = Levels()->Worlds;
    // StoryWorld returned a world, so Levels() cannot be null here. With three worlds, finishing
    // world 1 selects world 2, and finishing world 2 selects world 2 again.
    const bool hasNext = worldId + 1 < static_cast<int>(worlds.size());
    record::SelectWorld(settings, hasNext ? worlds[worldId + 1].SceneName : world->SceneName,
                        hasNext ? worldId + 1 : worldId);
    // Everything stored is complete at this point; what follows only changes the screen. NextLevel
    // is not called on this path, so the finished level stays up behind the reward.
    batch.Commit();
    if (Player* p = Have(player, "player"); p && p->RadarObj) p->RadarObj->SetActive(false);
    if (PowerRewardWindow* reward = Have(PowerReward, "PowerReward")) {
        reward->gameObject().SetActive(true);
        reward->SetReward(world->powers, world->powerCount, world->randomReward);
    }
    SetText(PointsLevel, runText);
}

// Follows the same course as ShowResultCompleted, but counts levels in the tutorial world and
// touches neither the stored world progress nor the selected world.
void GameUI::ShowResultTutorial() {
    if (Spawner* s = Have(spawner, "spawner")) s->StopSpawner();
    Completed = true;
    LevelFlow* loader = Loader();
    if (!loader || !loader->SelectedLevel || !Levels()) {
        engine().log().Error("GameUI.ShowResultTutorial: no level is selected");
        return;
    }
    Settings& settings = engine().settings();
    const std::string runText = "+" + std::to_string(RunPoints());
    const int tutorialLevels = static_cast<int>(Levels()->TutorialWorld.Levels.size());
    // With three tutorial levels, LevelId 0 and 1 go on with the run unbanked, and 2 banks it
    // below.
    if (loader->SelectedLevel->LevelId < tutorialLevels - 1) {
        record::SetBalance(settings, CurrencyManager::Points());
        SetText(PointsLevel, runText);
        NextLevel();
        return;
    }
    record::BankTutorialRun(settings, RunPoints());
    if (Player* p = Have(player, "player"); p && p->RadarObj) p->RadarObj->SetActive(false);
    Show(CompletedWorldPanel, true);
    SetText(PointsLevel, runText);
}

void GameUI::NextLevel() {
    LevelFlow* loader = Loader();
    const GameLevels* levels = loader ? loader->Levels() : nullptr;
    if (!levels || !loader->SelectedLevel || !loader->SelectedWorld) {
        engine().log().Error("GameUI.NextLevel: no level is selected");
        return;
    }
    const WorldData* world = loader->SelectedWorld;
    const int levelId = loader->SelectedLevel->LevelId;
    const LevelData* target = nullptr;
    // Stays in the world while a level is left: in a world of 5, LevelId 3 leads to index 4, and
    // LevelId 4 goes on to another world.
    if (levelId + 1 < static_cast<int>(world->Levels.size())) {
        target = &world->Levels[levelId + 1];
    } else {
        // After the last world the story starts over at the first.
        const int next =
            world->WorldId + 1 < static_cast<int>(levels->Worlds.size()) ? world->WorldId + 1 : 0;
        // The empty list is tested first because `next` is 0 even when there are no worlds. The
        // selection is still untouched here, so a failure leaves the current level selected.
        if (levels->Worlds.empty() || levels->Worlds[next].Levels.empty()) {
            engine().log().Error("GameUI.NextLevel: world " + std::to_string(next) +
                                 " has no level to go to");
            return;
        }
        loader->SelectedWorld = &levels->Worlds[next];
        target = &loader->SelectedWorld->Levels[0];
    }
    // The flow gets its own copy of the level, so changes to the selected level cannot reach the
    // shared content. The old level's id was read above, before this replaces it.
    loader->SelectedLevel = std::make_shared<LevelData>(*target);

    // A world with a different scene needs a load. Within the same scene the level controller
    // moves on in place.
    if (loader->LoadedScene() != loader->SelectedWorld->SceneName) {
        loader->LoadNextLevel();
        return;
    }
    if (LevelController* lc = Have(levelController, "levelController")) {
        // The controller gets its new point before SetNextLevel is called, so that the call finds
        // it in place.
        lc->CurrentPoint = loader->SelectedLevel->LevelPoint;
        lc->SetNextLevel();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Windows

void GameUI::OpenAbilityWindow() {
    engine().time().SetTimeScale(0);
    if (!_abilityWindow) {
        engine().log().Error("GameUI.OpenAbilityWindow: no template \"Level/SelectAbilityWindow\"");
        return;
    }
    // Each call creates a new window under the HUD, and no pointer to it is kept here.
    GameObject* window = engine().Instantiate(_abilityWindow, &transform());
    if (!window) return;
    // Scale and position are reset relative to the HUD, so the window sits at its origin whatever
    // the template had stored.
    window->transform().SetLocalScale(Vector3::One());
    window->transform().SetLocalPosition(Vector3{});
    SelectAbilityWindow* select = window->GetComponent<SelectAbilityWindow>();
    if (!select) {
        engine().log().Error(
            "GameUI.OpenAbilityWindow: \"Level/SelectAbilityWindow\" has no SelectAbilityWindow");
        return;
    }
    // Entries of -1 (a pool with fewer than three kinds) are passed on; the window leaves them out.
    if (Spawner* s = Have(spawner, "spawner"))
        select->abilityGenerated.assign(s->abilityItemsGenerated.begin(), s->abilityItemsGenerated.end());
    select->ParentRect = GetComponent<RectTransform>();
}

void GameUI::OpenPause() {
    // The countdown waits in game time, so it stands still too and continues from the same second
    // after ClosePause.
    engine().time().SetTimeScale(0);
    Show(PauseWindow, true);
}

void GameUI::ClosePause() {
    // Sets full speed outright; the scale that was in force before the pause is not remembered.
    engine().time().SetTimeScale(1);
    Show(PauseWindow, false);
}

void GameUI::OpenUpgradeIfPoints() {
    // When nothing is affordable, no window opens and game time keeps running.
    if (UpgradesManager* upgrades = Have(_upgradesManager, "_upgradesManager");
        upgrades && upgrades->AnyAffordable())
        OpenUpgradesSrtartLevel();
}

void GameUI::OpenUpgradesSrtartLevel() {
    engine().time().SetTimeScale(0);
    Show(UpgradesSrtartLevel, true);
}

void GameUI::CloseUpgradesSrtartLevel() {
    engine().time().SetTimeScale(1);
    Show(UpgradesSrtartLevel, false);
}

void GameUI::RestartLevel() {
    if (LevelFlow* loader = Loader()) loader->RestartSurvival();
}

void GameUI::Retry() {
    // The defeat banked the run and dropped its snapshot: the level starts afresh, with nothing to resume.
    engine().time().SetTimeScale(1);
    if (LevelFlow* loader = Loader()) loader->RetryLevel();
}

void GameUI::MainMenu() {
    // The run's points are not banked: leaving for the menu gives them up, and the snapshot with them.
    engine().time().SetTimeScale(1);
    // Dropped before the menu is loaded, so the menu cannot find the run. This happens even when
    // no LevelFlow is there to do the loading.
    record::DropRun(engine().settings());
    if (LevelFlow* loader = Loader()) loader->LoadMainMenu();
}

void GameUI::StartRateMe() {
    SendToRateMe("StartRate");
}
void GameUI::StopRateMe() {
    SendToRateMe("StopRate");
}

// Type and method are both given as strings, which spares the HUD a dependency on the menus. The
// compiler cannot check either name, so a rename over there has to be repeated here.
void GameUI::SendToRateMe(const char* method) {
    // The rate-me window belongs to the menus; a level scene without one simply has nothing to start.
    if (Component* rate = engine().FindObjectOfType("RateMeWindow")) rate->gameObject().SendMessage(method);
}

// ---------------------------------------------------------------------------------------------------------
// Helpers

int GameUI::RunPoints() const {
    // A missing level controller counts as 0 points without an error, so the result texts can
    // still be built.
    return levelController ? levelController->PointsInLevel() : 0;
}

std::string GameUI::KillsText() const {
    return GoalText(player ? player->KilledEnemies : 0, NeedToKill);
}

// A goal of 0 or less sets no cap: 3 kills then read "3/0".
std::string GameUI::GoalText(int kills, int goal) {
    // Kills that land after the goal is met (the wave's last enemies still falling) count for nothing more:
    // the counter stops at its goal instead of reading "11/10".
    const int shown = goal > 0 ? std::min(kills, goal) : kills;
    return std::to_string(shown) + "/" + std::to_string(goal);
}

// The flow found is kept for later calls. While there is none, each call searches again, so one
// that appears later is still picked up; callers must handle null.
LevelFlow* GameUI::Loader() {
    if (!sceneLoader) sceneLoader = engine().FindObjectOfType<LevelFlow>();
    if (!sceneLoader) ReportMissing("sceneLoader");
    return sceneLoader.get();
}

const GameLevels* GameUI::Levels() {
    // Loads on demand for calls that come before Start or after a failed load. The result can
    // still be null.
    if (!_gameLevels) _gameLevels = engine().resources().Load<GameLevels>("LevelsEditor");
    return _gameLevels.get();
}

// The pointer leads into the shared level content, which `_gameLevels` keeps alive; it is not the
// caller's to free. Negative ids and ids past the last world give null.
const WorldData* GameUI::StoryWorld(int worldId) {
    const GameLevels* levels = Levels();
    if (levels && worldId >= 0 && worldId < static_cast<int>(levels->Worlds.size()))
        return &levels->Worlds[worldId];
    engine().log().Error("GameUI: no world " + std::to_string(worldId) + " in LevelsEditor");
    return nullptr;
}

void GameUI::ReportMissing(const char* field) {
    // Once per field: the battery step would otherwise repeat it every frame.
    _setupErrors.Report(*this, std::string(field) + " is none");
}

// An unlinked label is skipped in silence, which suits optional elements. Labels the HUD must have
// go through `_setupErrors.Need` instead, which is given a description of what is missing.
void GameUI::SetText(const Ref<Text>& label, const std::string& text) {
    if (label) label->text = text;
}

// Optional in the same way: an unlinked object is ignored.
void GameUI::Show(const Ref<GameObject>& object, bool show) {
    if (object) object->SetActive(show);
}

}  // namespace nb
