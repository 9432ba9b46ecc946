// The zombie's behaviour: set-up, burning, walking, visibility, trigger reactions, death and the attack.
#include "level/enemy.h"

#include <string>

#include "level/level_controller.h"
#include "level/level_hud.h"
#include "level/spawner.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/camera_rig.h"
#include "player/controls.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/snapshot.h"

namespace nb {

// Runs one zombie from the making of its model to its removal. Trigger callbacks latch what
// touches it (beam, dark, radar); Update then measures the distance to the player, burns health,
// walks the body and lets Visibility pick the render layer that shows or hides the model. Touching
// the player starts the attack routine, which ends the level lost or rescues the player and kills
// the attacker. Both kinds of death share one timed sequence. Start must have made the model
// before layers or animations have anything to act on.
void Enemie::Fields(FieldTable<Enemie>& f) {
    f.Add("scaleType", &Enemie::scaleType)
        .Add("DefoultScale", &Enemie::DefoultScale)
        .Add("MinScale", &Enemie::MinScale)
        .Add("MaxScale", &Enemie::MaxScale)
        .Add("EnemyScenario", &Enemie::EnemyScenario)
        .Add("EnemyModels", &Enemie::EnemyModels)
        .Add("points", &Enemie::points)
        .Add("Health", &Enemie::Health)
        .Add("MoveSpeed", &Enemie::MoveSpeed)
        .Add("ParentModel", &Enemie::ParentModel)
        .Add("BeaconPoint", &Enemie::BeaconPoint)
        .Add("HealthBar", &Enemie::HealthBar)
        .Add("HealthLine", &Enemie::HealthLine)
        .Add("PrefabName", &Enemie::PrefabName)
        .Add("spawner", &Enemie::spawner)
        .Add("player", &Enemie::player)
        .Add("PlayerLamp", &Enemie::PlayerLamp)
        .Add("UI", &Enemie::UI);
}

void Enemie::Methods(MethodTable<Enemie>& m) {
    m.Add("PlaySpawn", &Enemie::PlaySpawn)
        .Add("Death", &Enemie::Death)
        .Add("DeathNoCombo", &Enemie::DeathNoCombo)
        .Add("UseParalyze", &Enemie::UseParalyze)
        .Add("SetEnemyVisibility", &Enemie::SetEnemyVisibility)
        .Add("MoveOn", &Enemie::MoveOn)
        .Add("MoveOff", &Enemie::MoveOff)
        .Add("EndAnimation", &Enemie::EndAnimation)
        .Add("TriggerOnLight", &Enemie::TriggerOnLight)
        .Add("TriggerOffLight", &Enemie::TriggerOffLight)
        .Add("PlayIdleAnimation", &Enemie::PlayIdleAnimation)
        .Add("PlayAttackAnimation", &Enemie::PlayAttackAnimation)
        .Add("PlayDeathAnimation", &Enemie::PlayDeathAnimation);
}

// The checks short-circuit, so the first missing link is the one reported. Update,
// SetEnemyVisibility and OnTriggerEnter return when this is false, because they use the links
// without further tests.
bool Enemie::Linked() {
    return errors_.Check(static_cast<bool>(player), *this, "no player") &&
           errors_.Check(static_cast<bool>(PlayerLamp), *this, "no PlayerLamp") &&
           errors_.Check(static_cast<bool>(UI), *this, "no UI");
}

bool Enemie::LampOn() const {
    return PlayerLamp && !PlayerLamp->ItsOff;
}

// Also false when there is no UI. StartAttack sets GameOver, so from then on burning stops and no
// further attack can begin.
bool Enemie::LevelRunning() const {
    return UI && !UI->GameOver && !UI->Completed;
}

// ---------------------------------------------------------------------------------------------------------
// Visibility by render layer

void Enemie::SetModelLayer(int layer) {
    if (layer < 0) {
        errors_.Report(*this, "the render layers \"Enemy\" and \"Invis\" are not both named");
        return;
    }
    // Update can ask for a layer every frame; a repeat ends here without touching the children.
    // ModelChild must therefore be filled before the first call, or the children would keep their
    // old layer.
    if (layer == modelLayer_) return;
    modelLayer_ = layer;
    for (const auto& child : ModelChild)
        if (child) child->SetLayer(layer);
}

void Enemie::ShowHealthBar(bool shown) {
    if (!HealthBar || healthBarShown_ == static_cast<int>(shown)) return;
    healthBarShown_ = shown;
    HealthBar->SetActive(shown);
}

void Enemie::Show() {
    SetModelLayer(enemyLayer_);
}

void Enemie::Hide() {
    SetModelLayer(invisLayer_);
}

// Both tests are needed: a rescue clears _startAttack while the routine is still waiting to clear
// GameOver.
bool Enemie::AttackUnderWay() const {
    return _startAttack || (attackRoutine_ && engine().IsRoutineRunning(attackRoutine_));
}

// Reads the children's real layers rather than the cached one. One living child on another layer
// makes it false, and so does having no living child.
bool Enemie::IsShown() const {
    bool any = false;
    for (const auto& child : ModelChild) {
        if (!child) continue;
        if (enemyLayer_ < 0 || child->layer() != enemyLayer_) return false;
        any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------------------------------------
// First frame and every frame

void Enemie::Start() {
    Engine& e = engine();
    enemyLayer_ = e.LayerIndex("Enemy");
    invisLayer_ = e.LayerIndex("Invis");
    Random& random = e.random();

    // Drawn even when scaleType is constant and the value goes unused, so the number of random
    // draws does not depend on that setting.
    const float scale = random.Range(MinScale, MaxScale);
    if (errors_.Check(!EnemyModels.empty(), *this, "no EnemyModels")) {
        // The upper bound is exclusive: with three models the index is 0, 1 or 2.
        const Prefab& chosen = EnemyModels[random.Range(0, static_cast<int>(EnemyModels.size()))];
        errors_.Check(static_cast<bool>(ParentModel), *this,
                      "no ParentModel; the model goes under the enemy");
        Transform* parent = ParentModel ? &ParentModel->transform() : &transform();
        if (GameObject* model = e.Instantiate(chosen.get(), parent)) {
            model->transform().SetPosition(transform().position());
            model->transform().SetLocalRotation(Quaternion::Identity());
            for (auto* events : model->GetComponentsInChildren<EnemyAnimatorEvents>(true))
                events->enemie = this;
            model->transform().SetLocalScale(scaleType == ScaleType::constant ? DefoultScale : scale);
            animator = model->GetComponentInChildren<Animator>(true);
            _model = model;
            ModelChild.clear();
            // Takes the model's direct children; the model's own root is not in the list that
            // changes layer.
            for (int c = 0; c < model->transform().childCount(); ++c)
                ModelChild.emplace_back(&model->transform().GetChild(c)->gameObject());
        }
    }
    // Set even when no model could be made: it marks that the attempt is over.
    modelMade_ = true;
    Hide();

    _levelController = e.FindObjectOfType<LevelController>();
    _floatPoints = e.resources().LoadTemplate("Level/Points");

    if (player) {
        // Face the player about the vertical axis only.
        Vector3 to = player->transform().position() - transform().position();
        to.y = 0;
        // An enemy straight above or below the player is left with a zero vector, which gives no
        // direction, so it keeps its rotation.
        if (to.SqrMagnitude() > 0) transform().SetRotation(Quaternion::LookRotation(to));
    }
    // Health at this moment is the full mark of the bar: with 120 here, 30 left fills a quarter of
    // the line.
    _maxHealth = Health;
    // MoveSpeed is a divisor, so a larger value gives a slower animation: a Distance of 19 with
    // MoveSpeed 10 sets "Speed" to 2.
    if (animator && spawner) animator->SetFloat("Speed", (spawner->Distance + 1) / MoveSpeed);
    if (player) {
        Vector3 p = player->transform().position();
        // The walk's goal is taken once, at ground height; the enemy does not follow a player who
        // moves later.
        _playerPosition = Vector3{p.x, 0, p.z};
    }

    _scenario = random.Range(0, static_cast<int>(EnemyScenario.size()));
    const AnimationScenario* s = Scenario();
    if (!s)
        errors_.Report(*this, "no EnemyScenario");
    else if (_death)
        PlayDeathAnimation();  // killed before its first frame: the model only now exists
    else
        StartScenario(s->DefoultAction);
    StartRoutine(OffHitRadar());
}

// OnTriggerExit ignores a radar that leaves beyond kLampReach, so this loop also drops the flag
// every 0.2 seconds. A sweep that touches 0.05 seconds after one clearing counts for at most about
// 0.15 seconds more, unless it enters again.
Routine Enemie::OffHitRadar() {
    co_await Wait::Seconds(0.2);
    for (;;) {
        _hitRadar = false;
        co_await Wait::Seconds(0.2);
    }
}

void Enemie::Update() {
    if (!Linked()) return;
    const float dt = engine().time().deltaTime();

    if (player->Baacon && _beacon && BeaconPoint)
        BeaconPoint->SetActive(!(_isDiscovered || PlayerLamp->Backlight));

    // Refreshed before the burning and visibility tests; the trigger callbacks use the value from
    // the latest Update.
    PlayerDistance = Vector3::Distance(player->transform().position(), transform().position());

    _burning = PlayerDistance <= kLampReach && _hitTheBeam && LampOn() && LevelRunning() && !_startAttack;
    if (_burning) {
        // Power is health per second: 20 at a frame of 0.02 seconds takes 0.4.
        Health -= PlayerLamp->Power * dt;
        ShowHealthBar(true);
        if (HealthLine) HealthLine->SetFillAmount(Health / _maxHealth);
        if (player->Headshot && player->HeadshotReady) {
            Death();
            player->PlayHeadShot();
            player->HeadshotReady = false;
        }
    } else {
        ShowHealthBar(false);
    }

    if (Health <= 0) Death();
    // A dead enemy's bar would stand empty over the falling body until it is removed.
    if (_death) ShowHealthBar(false);
    // MoveTowards stops at the goal instead of overshooting it. The speed is 0 while MoveOff
    // holds, so the body stands still between steps.
    if (Health > 0)
        transform().SetPosition(Vector3::MoveTowards(transform().position(), _playerPosition, _speed * dt));
    // The level's end clears the field, but an attacker finishes its attack: its routine is what ends the
    // level lost or clears GameOver after a rescue, and removing it would leave GameOver set for good.
    if (UI->Completed && !AttackUnderWay()) engine().Destroy(&gameObject());
    // StartAttack shows the attacker once; running Visibility during the attack could hide it
    // again.
    if (!_startAttack) Visibility();
    if (Health <= 0 && BeaconPoint) BeaconPoint->SetActive(false);
}

// Works in order of priority: loss or gain of the beam, then backlight, then radar, then the plain
// lit or unlit result. The early returns keep the final Hide from undoing what backlight or radar
// has shown.
void Enemie::Visibility() {
    // With the backlight on and a radar sweep touching the enemy, the layers stay as they are.
    const bool keepLayers = PlayerLamp->Backlight && _hitRadar;
    bool lit = false;
    bool checkBeam = true;
    if (_isDiscovered) {
        // Once discovered, the enemy stays lit while the beam flag and the lamp hold; the distance
        // is not tested again.
        if (_hitTheBeam && LampOn()) {
            lit = true;
            checkBeam = false;
        } else {
            if (!keepLayers) Hide();
            TriggerOffLight();
            _beacon = false;
            _isDiscovered = false;
            // keepLayers was read before this reset, so the Hide above still respected the sweep;
            // the radar tests below now see no sweep.
            _hitRadar = false;
            if (player->Baacon && Health > 0) _beacon = true;
        }
    }
    // Reached with success only by an enemy not yet discovered, so TriggerOnLight is called once
    // per discovery and not every frame.
    if (checkBeam && _hitTheBeam && PlayerDistance <= kLampReach && LampOn() && LevelRunning()) {
        if (!(PlayerLamp->Backlight && _hitRadar)) Show();
        _beacon = true;
        TriggerOnLight();
        _isDiscovered = true;
        lit = true;
    }
    if (PlayerLamp->Backlight && PlayerDistance <= kLampReach && !_hitRadar) {
        engine().log().Info("PlayerLamp.Backlight");
        Show();
        _beacon = true;
        return;
    }
    if (_hitRadar) {
        // Shows the enemy without discovering it: when the radar flag drops and no light holds it,
        // the next pass hides it.
        if (PlayerDistance <= kLampReach && !PlayerLamp->Backlight && !_isDiscovered) Show();
        return;
    }
    if (lit)
        Show();
    else
        Hide();
}

// Works the layer out afresh from the current flags and leaves discovery and beacon alone. An
// enemy flagged in the beam but out of reach, or with the lamp off, stays hidden even under a
// radar sweep, since the radar is tried last.
void Enemie::SetEnemyVisibility() {
    if (!Linked()) return;
    Hide();
    if (PlayerLamp->Backlight && PlayerDistance <= kLampReach)
        Show();
    else if (_hitTheBeam) {
        if (PlayerDistance <= kLampReach && LampOn()) Show();
    } else if (_hitRadar && PlayerDistance <= kLampReach)
        Show();
}

// ---------------------------------------------------------------------------------------------------------
// Trigger volumes

void Enemie::OnTriggerEnter(Collider& other) {
    if (!Linked()) return;
    const bool nearby = PlayerDistance <= kLampReach;
    // The health test keeps an enemy that is already dying from attacking as it falls against the
    // player.
    if (other.CompareTag("Player") && LevelRunning() && Health > 0) {
        _startAttack = true;
        attackRoutine_ = StartRoutine(StartAttack());
    }
    if (other.CompareTag("Beam") && LevelRunning() && !_hitTheBeam) {
        if (nearby && LampOn())
            engine().Service<AudioManager>().FireCustomEvent("PlayUnderLight", transform().position());
        // Latched even when the lamp is off or the enemy is far away, so burning can begin later
        // without a new trigger, once the lamp is on and the distance closes.
        _hitTheBeam = true;
        if (player->Baacon && LampOn() && nearby) _beacon = true;
    }
    if (other.CompareTag("Radar") && player->Baacon && nearby) _beacon = true;
    // Entering a "Dark" volume is what ends the beam contact; leaving the "Beam" volume changes
    // nothing.
    if (other.CompareTag("Dark") && LevelRunning()) _hitTheBeam = false;
    if (other.CompareTag("Radar") && nearby) _hitRadar = true;
}

void Enemie::OnTriggerExit(Collider& other) {
    if (other.CompareTag("Radar") && PlayerDistance <= kLampReach) _hitRadar = false;
}

// ---------------------------------------------------------------------------------------------------------
// Operations

void Enemie::PlaySpawn() {
    engine().Service<AudioManager>().FireCustomEvent("SpawnEnemy", transform().position());
}

// Safe to repeat: the sequence sets _death, and later calls then start no second one.
void Enemie::Death() {
    Health = 0;
    if (!_death) StartRoutine(StartDeath());
}

// Used for the attacker in a rescue: the kill still scores and counts for the wave, but does not
// feed the player's combo.
void Enemie::DeathNoCombo() {
    Health = 0;
    if (!_death) StartRoutine(StartDeathNoCombo());
}

void Enemie::UseParalyze() {
    StartRoutine(SetParalyze());
}

void Enemie::MoveOn() {
    // The speed covers Distance less kStandOff in MoveSpeed seconds: 20 units with MoveSpeed 10
    // gives 2 units a second.
    if (errors_.Check(static_cast<bool>(spawner), *this, "no spawner; the walking speed stays 0"))
        _speed = (1 / MoveSpeed) * (spawner->Distance - kStandOff);
}

void Enemie::MoveOff() {
    _speed = 0;
}

void Enemie::EndAnimation() {
    _animationEnd = true;
}

Routine Enemie::StartDeath() {
    return DeathSequence(true);
}

Routine Enemie::StartDeathNoCombo() {
    return DeathSequence(false);
}

Routine Enemie::DeathSequence(bool combo) {
    // The scenario would otherwise go on choosing animations over the death.
    StopRoutine(_scenarioRoutine);
    Engine& e = engine();
    // A kill in the enemy's first moments comes before its first frame has loaded these.
    if (!_floatPoints) _floatPoints = e.resources().LoadTemplate("Level/Points");
    if (!_levelController) _levelController = e.FindObjectOfType<LevelController>();
    // The label must exist before AddPoints below: PointsCounter looks for new labels when it is
    // given a value and holds their points back until they land.
    if (_floatPoints) {
        if (GameObject* shown = e.Instantiate(_floatPoints)) {
            shown->transform().SetPosition(transform().position());
            auto* display = shown->GetComponentInChildren<FloatPoints>(true);
            // The text must stay bare digits: PointsCounter parses it whole, and a leading plus
            // sign would make it skip the flight.
            if (display && display->Value)
                display->Value->text = std::to_string(points);
            else
                errors_.Report(*this, "the \"Level/Points\" template has no FloatPoints with a Value text");
        }
    }
    if (combo && player) player->InitializeCombo(points);
    _death = true;
    PlayDeathAnimation();
    if (player) player->KilledEnemies += 1;
    if (errors_.Check(static_cast<bool>(spawner), *this, "no spawner; the kill is not counted for the wave"))
        spawner->SpawnKill += 1;
    if (errors_.Check(static_cast<bool>(_levelController), *this, "no LevelController; the points are lost"))
        _levelController->AddPoints(points);
    if (UI) UI->SetKilledText();
    // The body stays for 1.5 seconds to play its death; with Health at 0, Update no longer moves
    // it.
    co_await Wait::Seconds(1.5);
    e.Destroy(&gameObject());
}

Routine Enemie::StartAttack() {
    Engine& e = engine();
    Ref<SaveSceneManager> saves = e.FindObjectOfType<SaveSceneManager>();
    // Of the endings below, the second chance turns saving back on.
    if (saves) saves->DisableSaveGame();
    StopRoutine(_scenarioRoutine);
    Ref<CameraMovement> rig = e.FindObjectOfType<CameraMovement>();
    errors_.Check(static_cast<bool>(rig), *this, "no CameraMovement in the scene");
    UI->GameOver = true;
    if (rig) rig->FollowDeathPosition();
    // The same handle is kept to the end, so a rescue switches on the very lamp that was switched
    // off here.
    Ref<Lamp> lamp = player->lamp ? player->lamp : PlayerLamp;
    if (lamp) lamp->gameObject().SetActive(false);
    player->StartEnemyAttack = true;
    // Some of these die before the attack is over; the handles tell.
    std::vector<Ref<Enemie>> present;
    for (Enemie* other : e.FindObjectsOfType<Enemie>()) present.emplace_back(other);
    for (auto& other : present)
        if (other) other->PlayIdleAnimation();
    PlayIdleAnimation();
    Show();
    player->ShowBite(true);
    co_await Wait::Seconds(1);

    e.Service<AudioManager>().FireCustomEvent("Attack", transform().position());
    PlayAttackAnimation();
    co_await Wait::Seconds(0.5);

    // Either may have been destroyed during the waits, and everything below uses both.
    if (!player || !UI) co_return;
    // Three endings follow. An unused second chance comes first; without one, an unfinished combat
    // tutorial also rescues the player; otherwise the level is lost. For example, a second chance
    // already used and the tutorial completed leave both flags false, which is the defeat.
    const bool secondChance = player->SecondChance && !player->SecondChanceUse;
    const bool tutorial = !secondChance && !CharacterManager::CombatTutorialCompleted;
    if (!secondChance && !tutorial) {
        player->RotateToEnemy(transform().position());
        if (player->PlayerAnimator) player->PlayerAnimator->SetTrigger("Death");
        if (spawner) {
            spawner->EnableSpawner = false;
            spawner->StopSpawner();
        }
        UI->StopAllRoutines();
        if (PlayerLamp) {
            // With both rates at 0 the lamp neither charges nor drains behind the result.
            PlayerLamp->ChargingSpeed = 0;
            PlayerLamp->DischargingeSpeed = 0;
        }
        co_await Wait::Seconds(1);
        if (UI) UI->ShowResult();
        co_return;
    }

    player->PlaySecondChance();
    player->ShowBite(false);
    if (rig) rig->FollowNormalPosition();
    player->SecondChanceUse = true;
    if (lamp) lamp->gameObject().SetActive(true);
    player->StartEnemyAttack = false;
    // Cleared before the kill so that Visibility runs again; the routine still counts as an attack
    // under way until it ends.
    _startAttack = false;
    player->SecondChanceKill();
    DeathNoCombo();
    if (player->SecondChanceLight) player->SecondChanceLight->SetTrigger("Start");
    UI->ShowSecondChance();
    // With a second chance, 1 second ends before DeathSequence removes this enemy after 1.5, so
    // the routine is still there to clear GameOver.
    co_await Wait::Seconds(secondChance ? 1.0 : 1.5);

    if (UI) {
        UI->GameOver = false;
        UI->Completed = false;
    }
    if (secondChance) {
        if (saves) saves->EnableSaveGame();
    } else {
        // The lesson is optional: without it in the scene the rescue simply ends here.
        TutorialPopUp = e.FindObjectOfType("TutorialCombat");
        if (TutorialPopUp) TutorialPopUp->gameObject().SendMessage("OpenBeCareful");
    }
    // Restarts the enemies that were put into idle at the start of the attack; those destroyed
    // since then have empty handles and are skipped.
    for (auto& other : present)
        if (other)
            if (const AnimationScenario* s = other->Scenario()) other->StartScenario(s->DefoultAction);
}

// A dead enemy is not paralyzed, even if its time has not run out.
bool Enemie::Paralyzed() const {
    return !_death && engine().time().time() < paralyzedUntil_;
}

Routine Enemie::SetParalyze() {
    PlayIdleAnimation();
    // A second paralysis inside the first does not hold it longer: the first one's end restarts the walk.
    if (!Paralyzed()) paralyzedUntil_ = engine().time().time() + 5;
    co_await Wait::Seconds(5);
    const AnimationScenario* s = Scenario();
    if (!s) co_return;
    StartScenario(s->DefoultAction);
    const auto& steps = s->DefoultAction.animations;
    // Both lists are tested because front() on an empty one is undefined. The short fade leaves
    // the idle pose for the scenario's first animation.
    if (!steps.empty() && !steps.front().animation.empty())
        CrossFadeTo(BaseLayerState(steps.front().animation.front()), 0.05f);
}

// ---------------------------------------------------------------------------------------------------------

void EnemyAnimatorEvents::Fields(FieldTable<EnemyAnimatorEvents>& f) {
    f.Add("enemie", &EnemyAnimatorEvents::enemie);
}

void EnemyAnimatorEvents::Methods(MethodTable<EnemyAnimatorEvents>& m) {
    m.Add("EndAnimation", &EnemyAnimatorEvents::EndAnimation)
        .Add("MoveOn", &EnemyAnimatorEvents::MoveOn)
        .Add("MoveOff", &EnemyAnimatorEvents::MoveOff);
}

// Animation events arrive on the model's object, while the behaviour sits on the enemy above it;
// these three methods pass them on. Start fills in the link when it makes the model, and until
// then the events are dropped.
void EnemyAnimatorEvents::EndAnimation() {
    if (enemie) enemie->EndAnimation();
}

void EnemyAnimatorEvents::MoveOn() {
    if (enemie) enemie->MoveOn();
}

void EnemyAnimatorEvents::MoveOff() {
    if (enemie) enemie->MoveOff();
}

}  // namespace nb
