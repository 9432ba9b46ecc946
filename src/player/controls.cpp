// The level's controls and indicators: the lamp button and space key, the repair taps, the rotation
// buttons and arrow keys, the arrows at a level point, the radar image, health bars, floating points.
#include "player/controls.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "player/input_actions.h"
#include "player/lamp.h"
#include "player/player.h"
#include "player/player_hud.h"
#include "progress/character.h"

namespace nb {

// --- lamp button

void LampButton::Fields(FieldTable<LampButton>& f) {
    f.Add("UI", &LampButton::UI)
        .Add("PlayerLamp", &LampButton::PlayerLamp)
        .Add("OffSprite", &LampButton::OffSprite)
        .Add("OnSprite", &LampButton::OnSprite)
        .Add("BrokenSprite", &LampButton::BrokenSprite)
        .Add("ButtonImage", &LampButton::ButtonImage)
        .Add("Lock", &LampButton::Lock);
}

void LampButton::Start() {
    PlayerLamp = engine().FindObjectOfType<Lamp>();
    if (Image* image = errors_.Need(*this, ButtonImage, "ButtonImage")) image->sprite = OnSprite;
}

bool LampButton::LevelRunning() {
    const PlayerHud* ui = errors_.Need(*this, UI, "UI");
    return !ui || (!ui->GameOver && !ui->Completed);
}

void LampButton::Update() {
    Lamp* lamp = errors_.Need(*this, PlayerLamp, "Lamp in the scene");
    if (!lamp) return;
    // The key switches silently; only the on-screen button clicks.
    if (LevelRunning() && !lamp->IsBroken && !Lock && engine().Service<Input>().GetKeyDown(kLampKey)) {
        lamp->ItsOff = !lamp->ItsOff;
        lamp->ToggleLamp();
    }
    // A broken lamp shows its own look, so it never reads as one the player merely switched off.
    if (!lamp->IsBroken || !BrokenSprite.empty())
        if (Image* image = errors_.Need(*this, ButtonImage, "ButtonImage"))
            image->sprite = lamp->IsBroken ? BrokenSprite : lamp->ItsOff ? OffSprite : OnSprite;
}

void LampButton::OnPointerDown(const PointerEventData&) {
    // A press can come before the button's first frame (the frame the HUD is shown).
    if (!PlayerLamp) PlayerLamp = engine().FindObjectOfType<Lamp>();
    Lamp* lamp = errors_.Need(*this, PlayerLamp, "Lamp in the scene");
    if (!lamp || !LevelRunning() || lamp->IsBroken || Lock) return;
    // The button does not look at the charge: an empty lamp goes dark again by its own rule.
    AudioManager& audio = engine().Service<AudioManager>();
    if (lamp->ItsOff) {
        lamp->ItsOff = false;
        audio.FireCustomEvent("LampOn", transform().position());
    } else {
        lamp->ItsOff = true;
        audio.FireCustomEvent("LampOff", transform().position());
    }
    lamp->ToggleLamp();
}

// --- repair control

void LampBroken::Fields(FieldTable<LampBroken>& f) {
    f.Add("TapsCount", &LampBroken::TapsCount).Add("Taps", &LampBroken::Taps).Add("lamp", &LampBroken::lamp);
}

void LampBroken::Start() {
    TapsCount = CharacterManager::RepairsTapCount;
    lamp = engine().FindObjectOfType<Lamp>();
}

void LampBroken::OnPointerDown(const PointerEventData&) {
    // Taps are kept when the control is hidden some other way; they count towards the next repair.
    Taps += 1;
    if (Taps < TapsCount) return;
    Taps = 0;
    Lamp* l = errors_.Need(*this, lamp, "Lamp in the scene");
    if (!l) return;
    l->IsBroken = false;
    l->ItsOff = false;
    l->ToggleLamp();
    l->StartBrokenCheck();
}

// --- rotation buttons and arrow keys

void RotationButton::Fields(FieldTable<RotationButton>& f) {
    f.Add("Direction", &RotationButton::Direction)
        .Add("UI", &RotationButton::UI)
        .Add("player", &RotationButton::player)
        .Add("_rotation", &RotationButton::_rotation);
}

void RotationButton::Start() {
    player = engine().FindObjectOfType<Player>();
}

void RotationButton::OnPointerDown(const PointerEventData&) {
    _rotation = true;
}

void RotationButton::OnPointerUp(const PointerEventData&) {
    _rotation = false;
    // Only a release lets the blocked-turn sound play again; keys never reset it.
    if (Player* p = errors_.Need(*this, player, "Player in the scene")) p->PlayBlockRotate = false;
}

void RotationButton::Update() {
    Player* p = errors_.Need(*this, player, "Player in the scene");
    if (!p) return;
    const PlayerHud* ui = errors_.Need(*this, UI, "UI");
    const bool running = !ui || (!ui->GameOver && !ui->Completed);
    if (!running || p->StartEnemyAttack) return;
    if (_rotation) p->Rotate(Direction);
    // Each button answers its own key, so a held key with its button held turns twice a frame.
    const Input& input = engine().Service<Input>();
    if (Direction == Rotation::left && input.GetKey(Key::LeftArrow)) p->Rotate(Rotation::left);
    if (Direction == Rotation::right && input.GetKey(Key::RightArrow)) p->Rotate(Rotation::right);
}

// --- arrows at a level point

void ArrowsPoint::Fields(FieldTable<ArrowsPoint>&) {}

void ArrowsPoint::OnEnable() {
    // Hidden arrows are collected too, so a marker that is enabled again still finds them.
    animators.clear();
    for (Animator* a : gameObject().GetComponentsInChildren<Animator>(true))
        if (&a->gameObject() != &gameObject()) animators.emplace_back(a);
    ShowAll(false);
}

void ArrowsPoint::ShowAll(bool shown) {
    for (const Ref<Animator>& a : animators)
        if (Animator* animator = a.get()) animator->gameObject().SetActive(shown);
}

void ArrowsPoint::ShowArrows() {
    _routine = StartRoutine(StartAnimation());
}

Routine ArrowsPoint::StartAnimation() {
    ShowAll(true);
    co_await Wait::Seconds(2);
    ShowAll(false);
    co_await Wait::Frame();
}

// --- one bobbing arrow

void ArrowAnim::Fields(FieldTable<ArrowAnim>& f) {
    f.Add("arrow", &ArrowAnim::arrow).Add("_up", &ArrowAnim::_up);
}

void ArrowAnim::Update() {
    GameObject* a = errors_.Need(*this, arrow, "arrow");
    if (!a) return;
    Transform& t = a->transform();
    const Vector3 p = t.localPosition();
    if (p.y <= -25 && _up) _up = false;
    if (p.y >= 25) _up = true;
    // Per frame on purpose: the arrows keep bobbing while the game is paused.
    t.SetLocalPosition(Vector3::MoveTowards(p, {p.x, _up ? -25.0f : 25.0f, p.z}, 2.5f));
}

// --- radar image

void RadarRotate::Fields(FieldTable<RadarRotate>& f) {
    f.Add("Radar", &RadarRotate::Radar).Add("Image", &RadarRotate::Image);
}

void RadarRotate::FixedUpdate() {
    const GameObject* radar = errors_.Need(*this, Radar, "Radar");
    GameObject* image = errors_.Need(*this, Image, "Image");
    if (radar && image) image->transform().SetRotation(radar->transform().rotation());
}

// --- health bar orientation

void HealthRotation::Fields(FieldTable<HealthRotation>& f) {
    f.Add("rotation", &HealthRotation::rotation);
}

void HealthRotation::Update() {
    transform().SetRotation(rotation);
}

// --- floating points

void FloatPoints::Fields(FieldTable<FloatPoints>& f) {
    f.Add("Value", &FloatPoints::Value);
}

void FloatPoints::Methods(MethodTable<FloatPoints>& m) {
    m.Add("DestroyObject", &FloatPoints::DestroyObject);
}

void FloatPoints::DestroyObject() {
    engine().Destroy(&gameObject());
}

}  // namespace nb
