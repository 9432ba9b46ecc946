// The player character: turning on the spot, the level start, the run to the next level point, the radar
// pulse, the headshot cooldown, the second-chance kill, and the kill-combo chain.
#include "player/player.h"

#include <algorithm>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/format.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/abilities.h"
#include "player/camera_rig.h"
#include "player/controls.h"
#include "player/lamp.h"
#include "player/localized.h"
#include "player/player_hud.h"
#include "player/player_level.h"
#include "progress/character.h"
#include "progress/level_selection.h"
#include "progress/snapshot.h"
#include "progress/upgrades.h"

namespace nb {

namespace {
// These records are used when the scene has no CharacterManager or the ability in question is
// unset, so cooldowns and the kill radius still get a value.
const RadarAbility kDefaultRadar;
const HeadshotAbility kDefaultHeadshot;
const SecondChanceAbility kDefaultSecondChance;
}  // namespace

// The scene's managers and the HUD are absent here because LookUp finds them at run time. Routine
// handles and the backlight fade are also left out.
void Player::Fields(FieldTable<Player>& f) {
    f.Add("Baacon", &Player::Baacon)
        .Add("Radar", &Player::Radar)
        .Add("Headshot", &Player::Headshot)
        .Add("SecondChance", &Player::SecondChance)
        .Add("RotationSpeed", &Player::RotationSpeed)
        .Add("RadarCooldown", &Player::RadarCooldown)
        .Add("HeadshotCooldown", &Player::HeadshotCooldown)
        .Add("RadarLevel", &Player::RadarLevel)
        .Add("HeadshotLevel", &Player::HeadshotLevel)
        .Add("KilledEnemies", &Player::KilledEnemies)
        .Add("SecondChanceUse", &Player::SecondChanceUse)
        .Add("HeadshotReady", &Player::HeadshotReady)
        .Add("PlayBlockRotate", &Player::PlayBlockRotate)
        .Add("lamp", &Player::lamp)
        .Add("RadarObj", &Player::RadarObj)
        .Add("RadarAnimator", &Player::RadarAnimator)
        .Add("PlayerAnimator", &Player::PlayerAnimator)
        .Add("LampAnimator", &Player::LampAnimator)
        .Add("SecondChanceLight", &Player::SecondChanceLight)
        .Add("BiteLight", &Player::BiteLight)
        .Add("KilAllLight", &Player::KilAllLight)
        .Add("RadarImage", &Player::RadarImage)
        .Add("BeamImage", &Player::BeamImage)
        .Add("StartEnemyAttack", &Player::StartEnemyAttack)
        .Add("NextPoint", &Player::NextPoint)
        .Add("RotationMaskLeft", &Player::RotationMaskLeft)
        .Add("RotationMaskRight", &Player::RotationMaskRight)
        .Add("ArrowsMask", &Player::ArrowsMask)
        .Add("EnemyMask", &Player::EnemyMask)
        .Add("comboStep", &Player::comboStep)
        .Add("ComboKill", &Player::ComboKill)
        .Add("ComboPoints", &Player::ComboPoints)
        .Add("ComboTime", &Player::ComboTime)
        .Add("CheckCombo", &Player::CheckCombo)
        .Add("NextTargrtCombo", &Player::NextTargrtCombo)
        .Add("_comboTimeLeft", &Player::_comboTimeLeft);
}

void Player::Methods(MethodTable<Player>& m) {
    m.Add("Initialize", &Player::Initialize)
        .Add("MoveToStartPoint", &Player::MoveToStartPoint)
        .Add("SetNextPoint", &Player::SetNextPoint)
        .Add("SetValueRotationSpeed", &Player::SetValueRotationSpeed)
        .Add("SetRadarCooldown", &Player::SetRadarCooldown)
        .Add("SetHeadshotCooldown", &Player::SetHeadshotCooldown)
        .Add("NextLevel", &Player::NextLevel)
        .Add("SecondChanceKill", &Player::SecondChanceKill)
        .Add("ShowArrows", &Player::ShowArrows)
        .Add("ResetCombo", &Player::ResetCombo)
        .Add("ShowStartCombo", &Player::ShowStartCombo)
        .Add("SetComboStep", &Player::SetComboStep)
        .Add("PlayFotstep", &Player::PlayFotstep)
        .Add("PlayBreath", &Player::PlayBreath)
        .Add("PlaySecondChance", &Player::PlaySecondChance)
        .Add("PlayHeadShot", &Player::PlayHeadShot)
        .Add("PlayBlockRotateSound", &Player::PlayBlockRotateSound);
}

// Called again by methods that may run before Start. References already found are kept, so a
// repeat searches just for the empty ones.
void Player::LookUp() {
    Engine& e = engine();
    if (!_upgrades) _upgrades = e.FindObjectOfType<UpgradesManager>();
    if (!_characterManager) _characterManager = e.FindObjectOfType<CharacterManager>();
    if (!UI) UI = e.FindObjectOfType<PlayerHud>();
    if (!_levelController) _levelController = StoryLevel(e);
    if (!_spawner) _spawner = e.FindObjectOfType<PlayerSpawner>();
    if (!_sceneLoader) _sceneLoader = e.FindObjectOfType<LevelSelection>();
    if (!SaveManager) SaveManager = e.FindObjectOfType<SaveSceneManager>();
}

void Player::Start() {
    LookUp();
    // Loads the time limit and kill target of the first combo step, which InitializeCombo and
    // StartCombo rely on.
    ResetCombo();
}

void Player::Update() {
    // Despite its name, _comboTimeLeft counts up from the start of a chain; StartCombo ends the
    // chain once it reaches ComboTime.
    if (CheckCombo) _comboTimeLeft += engine().time().deltaTime();
    LiftDarknessForFlashes();
}

// How much of the night's darkness a bite lifts: enough to see the enemy and the player, not the whole street.
constexpr float kBiteLift = 0.5f;

void Player::LiftDarknessForFlashes() {
    // The flashes are lit shapes drawn under the night's darkness; unlifted, a flash reads as a grey ghost.
    // Hidden enemies stay unseen: the lift shows what is drawn, and they are not drawn.
    float flash = 0;
    // A flash counts just while its object is active in the scene, with the current alpha of its
    // CanvasGroup as its strength. The strongest source wins; flashes are not added together.
    for (const Ref<Animator>& a : {SecondChanceLight, KilAllLight})
        if (Animator* fx = a.get(); fx && fx->gameObject().activeInHierarchy())
            if (auto* g = fx->gameObject().GetComponent<CanvasGroup>()) flash = std::max(flash, g->alpha);
    // The backlight comes up quickly and fades out a little slower, as a lamp's glow would.
    constexpr float kBacklightLift = 0.85f;
    // At these rates the full lift of 0.85 is reached in 0.17 s and fades in 0.34 s. The clamps
    // keep backlightLift_ between 0 and 0.85, even after a long frame.
    const float dt = engine().time().deltaTime();
    const bool backlit = lamp && lamp->Backlight;
    backlightLift_ = backlit ? std::min(kBacklightLift, backlightLift_ + dt * 5)
                             : std::max(0.0f, backlightLift_ - dt * 2.5f);
    flash = std::max(flash, backlightLift_);
    if (BiteLight && BiteLight->activeSelf()) flash = std::max(flash, kBiteLift);
    // The darkness is the parent of BeamImage, not BeamImage itself. Moving the beam elsewhere in
    // the hierarchy would silently end the lifting, since a missing parent or CanvasGroup is
    // skipped without a report.
    const Transform* darkness = BeamImage ? BeamImage->transform().parent() : nullptr;
    // Written every frame, so other code cannot hold its own alpha on this group. A full backlight
    // leaves 0.15 of the darkness, a bite alone leaves 0.5, and no flash restores 1.
    if (auto* g = darkness ? darkness->gameObject().GetComponent<CanvasGroup>() : nullptr)
        g->alpha = 1 - mathf::Clamp01(flash);
}

void Player::ShowBite(bool shown) {
    // Optional: a rig without one shows the bite as the night has it.
    if (GameObject* light = BiteLight.get()) light->SetActive(shown);
    // Applied at once so that the darkness matches the bite light in this same frame, without
    // waiting for the next Update.
    LiftDarknessForFlashes();
}

void Player::FireAtPlayer(const char* event) {
    engine().Service<AudioManager>().FireCustomEvent(event, transform().position());
}

// --- derived values

void Player::SetValueRotationSpeed() {
    // Bought levels are subtracted because the value is the time of a full turn: base 3 less 0.5
    // gives a turn in 2.5 s. Rotate divides by the result, so it must stay above zero.
    LookUp();
    if (const UpgradesManager* up = errors_.Need(*this, _upgrades, "UpgradesManager in the scene"))
        RotationSpeed = up->RotationSpeedBase - up->Sum(UpgradeKind::RotationSpeed);
}

void Player::SetRadarCooldown() {
    LookUp();
    const CharacterManager* cm = errors_.Need(*this, _characterManager, "CharacterManager in the scene");
    const RadarAbility& rec = cm && cm->radarAbility ? *cm->radarAbility : kDefaultRadar;
    float cooldown = rec.Base;
    // Level 0 keeps the base. A base of 20 with a step of 2 gives 14 at level 3. RotateRadar
    // subtracts a further second from the result, which its lead-in wait gives back.
    for (int i = 0; i < RadarLevel; ++i) cooldown -= rec.Upgrade;
    RadarCooldown = cooldown;
}

void Player::SetHeadshotCooldown() {
    LookUp();
    const CharacterManager* cm = errors_.Need(*this, _characterManager, "CharacterManager in the scene");
    const HeadshotAbility& rec = cm && cm->headshotAbility ? *cm->headshotAbility : kDefaultHeadshot;
    float cooldown = rec.Cooldown;
    // Same stepwise reduction as for the radar. A running StartHeadshotCooldown wait keeps its old
    // length; the new one applies from the next wait.
    for (int i = 0; i < HeadshotLevel; ++i) cooldown -= rec.CooldownUpgrade;
    HeadshotCooldown = cooldown;
}

// --- placing the player

void Player::SetNextPoint() {
    LookUp();
    PlayerLevel* level = errors_.Need(*this, _levelController, "LevelController in the scene");
    LevelSelection* loader = errors_.Need(*this, _sceneLoader, "SceneLoader in the scene");
    // On this and the two later early returns NextPoint and the spawner keep their earlier
    // position, and callers go on to use that one.
    if (!level || !loader) return;
    if (!loader->SelectedLevel) {
        errors_.Report(*this, "no level is selected");
        return;
    }
    // The point comes from the selected level, whereas the run in GoToNextPoint takes it from the
    // level controller's CurrentPoint.
    const int index = loader->SelectedLevel->LevelPoint;
    if (index < 0 || index >= static_cast<int>(level->LevelPoints.size()) || !level->LevelPoints[index]) {
        errors_.Report(*this, "level point " + std::to_string(index) + " does not exist");
        return;
    }
    NextPoint = level->LevelPoints[index]->transform().position();
    // The spawner gets the height of the level point itself; Initialize raises just the player's
    // copy to y = 1 afterwards.
    if (PlayerSpawner* spawner = errors_.Need(*this, _spawner, "Spawner in the scene"))
        spawner->SpawnPoint = NextPoint;
}

void Player::MoveToStartPoint() {
    SetNextPoint();
    // Keeps the height of the level point, unlike Initialize, which places the player at y = 1.
    transform().SetPosition(NextPoint);
}

void Player::Initialize() {
    engine().log().Info("PlayerInitialize");
    // The player must stand at the start point before ShowArrows at the end, because that looks
    // for a marker around the current position.
    SetNextPoint();
    NextPoint.y = 1;
    transform().SetPosition(NextPoint);
    SetHeadshotCooldown();
    SetRadarCooldown();
    SetValueRotationSpeed();
    // Both routines idle until their ability is switched on, so they can start before the player
    // owns either. GoToNextPoint starts them again after NextLevel has stopped them.
    StartRoutine(RotateRadar());
    StartRoutine(StartHeadshotCooldown());
    if (Lamp* l = errors_.Need(*this, lamp, "lamp")) l->Initialize();
    ShowArrows();
}

// --- turning

void Player::Rotate(Rotation direction) {
    const bool right = direction == Rotation::right;
    const Vector3 origin = transform().position();
    const Vector3 facing = transform().forward();
    // The ray runs 7 units along the current facing, before the turn. The two directions have
    // masks of their own, so a limit that blocks turning right can still let the player turn back
    // left.
    if (engine().Service<Physics>().Raycast(origin, facing, 7,
                                            right ? RotationMaskRight : RotationMaskLeft)) {
        engine().log().Info(right ? "BlockRight" : "BlockLeft");
        PlayBlockRotateSound();
        return;
    }
    // RotationSpeed is the time of a full turn, so a larger value turns more slowly.
    const float s = right ? 1.0f : -1.0f;
    // Scaled by frame time: with a RotationSpeed of 3 and a frame of 0.02 s the turn is 0.02 / 3 ×
    // 360 = 2.4 degrees, to the left when s is -1.
    transform().Rotate({0, engine().time().deltaTime() * (s / RotationSpeed) * 360.0f, 0});
}

void Player::RotateToEnemy(Vector3 position) {
    // Uses the player's own height for the target, so the character turns on the spot without
    // tilting towards a higher or lower enemy.
    transform().LookAt({position.x, transform().position().y, position.z});
}

// --- queries around the player

void Player::SecondChanceKill() {
    LookUp();
    const CharacterManager* cm = errors_.Need(*this, _characterManager, "CharacterManager in the scene");
    const float radius =
        cm && cm->secondChanceAbility ? cm->secondChanceAbility->Radius : kDefaultSecondChance.Radius;
    // Targets are collected completely before the first death, so a kill cannot disturb the
    // physics result while it is being walked through.
    std::vector<Ref<PlayerTarget>> hit;
    for (Collider* c : engine().Service<Physics>().OverlapSphere(transform().position(), radius, EnemyMask)) {
        PlayerTarget* e = c->gameObject().GetComponent<PlayerTarget>();
        // An enemy with several colliders is killed once.
        if (e && std::find(hit.begin(), hit.end(), Ref<PlayerTarget>(e)) == hit.end()) hit.emplace_back(e);
    }
    // A death may destroy other objects of the scene; the checked handles skip any that went.
    for (const Ref<PlayerTarget>& e : hit)
        if (e) e->DeathNoCombo();
}

void Player::ShowArrows() {
    auto found = engine().Service<Physics>().OverlapSphere(transform().position(), 1, ArrowsMask);
    // Finding no marker within 1 unit is a normal case and stays silent; a marker without an
    // ArrowsPoint is a setup error. With several hits, just the first is used.
    if (found.empty()) return;
    if (ArrowsPoint* arrows = found.front()->gameObject().GetComponent<ArrowsPoint>())
        arrows->ShowArrows();
    else
        errors_.Report(*this, "the arrow marker '" + found.front()->name() + "' has no ArrowsPoint");
}

// --- radar and headshot

Routine Player::RotateRadar() {
    // One round lasts RadarCooldown + 3 seconds: a lead-in of 1 s, 3 s with the radar image in
    // place of the beam, then RadarCooldown - 1 s. With a cooldown of 10, the radar is hidden for
    // 9 + 1 = 10 s between pulses.
    for (;;) {
        while (!Radar) co_await Wait::Frame();
        co_await Wait::Seconds(1);
        // Moved at each pulse, so the radar is centred on where the player stands now rather than
        // where the last pulse was.
        if (GameObject* radar = errors_.Need(*this, RadarObj, "RadarObj"))
            radar->transform().SetPosition(transform().position());
        FireAtPlayer("Radar");
        if (Animator* a = errors_.Need(*this, RadarAnimator, "RadarAnimator")) a->SetTrigger("Rotate");
        if (GameObject* image = errors_.Need(*this, RadarImage, "RadarImage")) image->SetActive(true);
        if (GameObject* image = errors_.Need(*this, BeamImage, "BeamImage")) image->SetActive(false);
        co_await Wait::Seconds(3);
        // Fetched again after the wait because the object may be gone by now. An absent one was
        // already reported above, so it is skipped quietly here.
        if (GameObject* image = RadarImage.get()) image->SetActive(false);
        if (GameObject* image = BeamImage.get()) image->SetActive(true);
        co_await Wait::Seconds(RadarCooldown - 1);
    }
}

Routine Player::StartHeadshotCooldown() {
    for (;;) {
        while (!Headshot) co_await Wait::Frame();
        // The enemy that uses the headshot clears HeadshotReady; the cooldown starts from there.
        while (HeadshotReady) co_await Wait::Frame();
        // If HeadshotReady is still false when the ability is gained, a full cooldown passes
        // before the first headshot.
        co_await Wait::Seconds(HeadshotCooldown);
        HeadshotReady = true;
    }
}

// --- the run to the next level point

void Player::NextLevel() {
    // Must come before the start of the run, or it would stop the run as well. It cuts the radar,
    // headshot and combo routines off at whatever wait they are in, which is why GoToNextPoint
    // puts their visible state back itself.
    StopAllRoutines();
    StartRoutine(GoToNextPoint());
}

// Runs in three stages: clear the finished level, run to the next point, then set up and start the
// next level. Missing scene objects are reported and their steps skipped, so the remaining steps
// still take place.
Routine Player::GoToNextPoint() {
    LookUp();
    // The routine that would have ended the chain has just been stopped. Without this reset
    // CheckCombo could stay true, and InitializeCombo would then never start a new chain.
    ResetCombo();
    if (SaveSceneManager* save = errors_.Need(*this, SaveManager, "SaveSceneManager in the scene"))
        save->SaveGame();
    if (CameraMovement* rig = engine().FindObjectOfType<CameraMovement>())
        rig->FollowNormalPosition();
    else
        errors_.Report(*this, "no CameraMovement in the scene");

    Lamp* l = errors_.Need(*this, lamp, "lamp");
    if (l) {
        l->StopBrokenCheck();
        // StopBrokenCheck ends the rolling but leaves a broken lamp broken; clearing the flag lets
        // BatteryStep charge and drain again.
        l->IsBroken = false;
    }
    PlayerHud* ui = errors_.Need(*this, UI, "GameUI in the scene");
    if (ui) ui->CloseBrokenButton();

    if (Animator* a = errors_.Need(*this, RadarAnimator, "RadarAnimator")) a->Rebind();
    // A pulse may have been stopped during its three seconds, with the radar image showing and the
    // beam hidden. These lines restore the normal state, and the radar object itself stays hidden
    // until the run ends.
    if (GameObject* image = errors_.Need(*this, RadarImage, "RadarImage")) image->SetActive(false);
    if (GameObject* radar = errors_.Need(*this, RadarObj, "RadarObj")) radar->SetActive(false);
    if (GameObject* image = errors_.Need(*this, BeamImage, "BeamImage")) image->SetActive(true);
    if (Animator* a = errors_.Need(*this, LampAnimator, "LampAnimator")) a->SetTrigger("Float");

    PlayerSpawner* spawner = errors_.Need(*this, _spawner, "Spawner in the scene");
    if (spawner) spawner->StopSpawner();

    PlayerLevel* level = errors_.Need(*this, _levelController, "LevelController in the scene");
    if (level) {
        // CurrentPoint is read, not advanced, so it must already name the next point when the run
        // starts. With an invalid index NextPoint keeps its old place.
        const int index = level->CurrentPoint;
        if (index >= 0 && index < static_cast<int>(level->LevelPoints.size()) && level->LevelPoints[index]) {
            NextPoint = level->LevelPoints[index]->transform().position();
            if (spawner) spawner->SpawnPoint = NextPoint;
        } else {
            errors_.Report(*this, "level point " + std::to_string(index) + " does not exist");
        }
    }
    // Same height as in Initialize. The distance test below counts height too, so the target must
    // lie at the height the player is to end on.
    NextPoint.y = 1;

    if (Animator* a = errors_.Need(*this, PlayerAnimator, "PlayerAnimator")) a->SetTrigger("Run");
    PlayBreath();
    if (l) {
        // Set before ToggleLamp, which just displays the current state. The lamp is lit for the
        // run even if it was off or broken before.
        l->ItsOff = false;
        l->ToggleLamp();
    }

    for (;;) {
        const Vector3 position = transform().position();
        // Tested before LookAt, so the player is never asked to look at its own position. There is
        // no snap to the point: the player may stop up to 0.1 units short of it.
        if (Vector3::Distance(position, NextPoint) < 0.1f) break;
        transform().LookAt(NextPoint);
        // Runs at 5 units per second of game time, so 20 units take about 4 s. MoveTowards does
        // not overshoot the target, even on a long frame.
        transform().SetPosition(Vector3::MoveTowards(position, NextPoint, 5 * engine().time().deltaTime()));
        co_await Wait::Frame();
    }

    // Arrived: the next level starts here.
    LevelSelection* loader = errors_.Need(*this, _sceneLoader, "SceneLoader in the scene");
    // Read after the run, so a level selected while the player was running is the one that gets
    // started.
    const LevelData* selected = loader ? loader->SelectedLevel.get() : nullptr;
    if (level && selected) level->levelType = selected->type;
    if (Animator* a = PlayerAnimator.get()) a->SetTrigger("Idle");
    if (ui) ui->Completed = false;
    KilledEnemies = 0;
    // Worked out again before the routines below start, so ability levels and upgrades gained
    // since the last level take effect in their waits.
    SetHeadshotCooldown();
    SetRadarCooldown();
    SetValueRotationSpeed();
    StartRoutine(RotateRadar());
    StartRoutine(StartHeadshotCooldown());
    if (spawner) {
        spawner->StartNewLevel();
        // The counters are cleared after StartNewLevel, so zero is what remains whatever that call
        // does to them.
        spawner->Spawn = 0;
        spawner->SpawnKill = 0;
    }
    // The number shown is one above the id, so a level with id 0 is announced as 1. Without a
    // selected level 0 is passed.
    if (ui) ui->ShowNextLevelStart(selected ? selected->LevelId + 1 : 0);
    // Refills to the maximum already worked out; SetValueCapacity is not run again here.
    if (l) l->Capacity = l->MaxCapacity;
    if (Animator* a = LampAnimator.get()) a->SetTrigger("Idle");
    if (Radar)
        if (Animator* a = RadarAnimator.get()) a->SetTrigger("Rotate");
    if (level) level->IsCompleted = false;
    ShowArrows();
    if (GameObject* radar = RadarObj.get()) radar->SetActive(true);
    co_await Wait::Frame();
}

// --- the combo chain

const std::vector<ComboStep>* Player::ComboList() {
    LookUp();
    const CharacterManager* cm = errors_.Need(*this, _characterManager, "CharacterManager in the scene");
    if (!cm) return nullptr;
    // An empty list is treated like a missing one, so callers that get a pointer may use front()
    // and size() - 1 without a test of their own.
    if (cm->Combo.empty()) {
        errors_.Report(*this, "the combo list of the character data is empty");
        return nullptr;
    }
    return &cm->Combo;
}

// Clears the chain's values but does not stop StartCombo or a step on display. Without a combo
// list the previous ComboTime and NextTargrtCombo stay in force.
void Player::ResetCombo() {
    CheckCombo = false;
    _comboTimeLeft = 0;
    comboStep = 0;
    ComboKill = 0;
    ComboPoints = 0;
    _comboFinished = false;
    if (const auto* combo = ComboList()) {
        ComboTime = combo->front().Time;
        NextTargrtCombo = combo->front().Kills;
    }
}

void Player::InitializeCombo(int points) {
    // Counted before the routine starts, so the first comparison with the target already includes
    // this kill. The points may follow later, since the bonus is worked out after the display's
    // wait.
    ComboKill += 1;
    if (!CheckCombo) {
        // A chain cleared from outside keeps its routine; replace it so one chain advances the steps.
        if (_comboRoutine) StopRoutine(_comboRoutine);
        _comboRoutine = StartRoutine(StartCombo());
    }
    ComboPoints += points;
}

Routine Player::StartCombo() {
    CheckCombo = true;
    for (;;) {
        // The time is tested before the kills, so a target reached in the frame the time runs out
        // no longer counts. Kills and new steps do not restart the clock: with limits of 3 and 5
        // s, reaching the second step at 2.5 s leaves 2.5 s for it.
        if (_comboTimeLeft >= ComboTime) {
            ResetCombo();
            co_return;
        }
        // ShowCpmboStep moves the chain to the next step before its first wait, which raises the
        // target. After the last step _comboFinished keeps this from firing again on every frame.
        if (ComboKill >= NextTargrtCombo && !_comboFinished) ShowStartCombo();
        co_await Wait::Frame();
    }
}

void Player::ShowStartCombo() {
    const auto* combo = ComboList();
    if (!combo) return;
    // One display at a time. A step reached while the previous one is still in its first wait
    // cancels that display along with its unpaid bonus.
    if (_comboDisplay) StopRoutine(_comboDisplay);
    const int step = std::clamp(comboStep, 0, static_cast<int>(combo->size()) - 1);
    // The modifier is taken before the step advances and loses its fraction: 2.5 is passed on as
    // 2. It is used just for the count text, not for the bonus.
    _comboDisplay = StartRoutine(ShowCpmboStep(static_cast<int>((*combo)[step].Modifier)));
}

void Player::SetComboStep() {
    const auto* combo = ComboList();
    if (!combo) return;
    // The last step has no step after it: the chain stays on it (and pays its own modifier).
    if (comboStep + 1 >= static_cast<int>(combo->size())) {
        _comboFinished = true;
        return;
    }
    // The index moves first, so time limit and kill target both come from the new step. With three
    // steps the index goes 0, 1, 2, and the next call marks the chain finished.
    comboStep += 1;
    ComboTime = (*combo)[comboStep].Time;
    NextTargrtCombo = (*combo)[comboStep].Kills;
}

Routine Player::ShowCpmboStep(int modifer) {
    const auto* combo = ComboList();
    if (!combo) co_return;
    // Copied as text before SetComboStep moves the index and before the wait, so the title stays
    // that of the step just reached.
    const std::string title = LocalizedText((*combo)[std::clamp(comboStep, 0, int(combo->size()) - 1)].Name);
    SetComboStep();
    co_await Wait::Seconds(_characterManager ? _characterManager->ShowComboTime : 1.0f);

    // Fetched again because the pointer leads into the CharacterManager, which may have gone
    // during the wait.
    combo = ComboList();
    if (!combo) co_return;
    // comboStep has moved on, so the bonus uses the modifier of the step after the one whose title shows.
    const float modifier = (*combo)[std::clamp(comboStep, 0, int(combo->size()) - 1)].Modifier;
    // Pays just the share above 1: a modifier of 1.5 with 120 points adds 60, and a modifier of 1
    // adds nothing. ComboPoints is not cleared here, so later bonuses cover the whole chain so
    // far. If the chain was reset during the wait, the sum starts from 0.
    if (PlayerLevel* level = errors_.Need(*this, _levelController, "LevelController in the scene"))
        level->AddPoints(static_cast<int>((modifier - 1.0f) * static_cast<float>(ComboPoints)));
    FireAtPlayer("HeadShot");
    PlayerHud* ui = errors_.Need(*this, UI, "GameUI in the scene");
    if (ui) ui->ShowComboName(title);
    co_await Wait::Seconds(0.5);
    // Shows the whole-number modifier handed in at the start, which belongs to the titled step and
    // can differ from the one used for the bonus.
    ShowComboCount(modifer);
}

void Player::ShowComboCount(int modifer) {
    LookUp();
    PlayerHud* ui = errors_.Need(*this, UI, "GameUI in the scene");
    if (ui) ui->ShowComboCount(FormatOrPattern(LocalizedText("ID_COMBO"), {modifer}, &engine().log()));
}

// Changes the display alone; the kill count, points and step of the chain stay as they are.
void Player::SetComboKill(int modifer) {
    ShowComboCount(modifer);
}

// --- sounds

void Player::PlayFotstep() {
    FireAtPlayer("PlayerFotstep");
}

void Player::PlayBreath() {
    FireAtPlayer("MaleBreath");
}

void Player::PlaySecondChance() {
    FireAtPlayer("SecondChance");
}

void Player::PlayHeadShot() {
    FireAtPlayer("HeadShot");
}

// Rotate comes here on every blocked call, so without the flag a held button would fire the sound
// again and again.
void Player::PlayBlockRotateSound() {
    // Once per hold: releasing a rotation button clears the flag.
    if (PlayBlockRotate) return;
    FireAtPlayer("NoMoney");
    PlayBlockRotate = true;
}

// --- animation events of the character model

void PlayerAnimatorEvents::Fields(FieldTable<PlayerAnimatorEvents>& f) {
    f.Add("player", &PlayerAnimatorEvents::player);
}

// The model's animation clips know these methods by name, so a renamed entry must be changed in
// the clips as well.
void PlayerAnimatorEvents::Methods(MethodTable<PlayerAnimatorEvents>& m) {
    m.Add("PlayFotstep", &PlayerAnimatorEvents::PlayFotstep)
        .Add("PlayBreath", &PlayerAnimatorEvents::PlayBreath);
}

void PlayerAnimatorEvents::PlayFotstep() {
    // Passes the event on to the Player, so the sound plays at the player's position; without a
    // player it is reported and dropped.
    if (Player* p = errors_.Need(*this, player, "player")) p->PlayFotstep();
}

void PlayerAnimatorEvents::PlayBreath() {
    if (Player* p = errors_.Need(*this, player, "player")) p->PlayBreath();
}

}  // namespace nb
