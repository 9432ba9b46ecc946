// The level's controls and indicators: lamp button, repair taps, rotation buttons and keys, arrows,
// radar image, health-bar orientation, floating points.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "platform/ui.h"

namespace nb {

class PlayerHud;
class Lamp;
class Player;
class Animator;
enum class Rotation : int;

class LampButton : public Component, public IPointerDownHandler {
public:
    Ref<PlayerHud> UI;  // editor-set
    Ref<Lamp> PlayerLamp;
    std::string OffSprite, OnSprite;
    std::string BrokenSprite;  // shown while the lamp is broken; without one the sprite stays as it was
    Ref<Image> ButtonImage;
    bool Lock = false;

    // Switches the lamp with the "LampOn"/"LampOff" sound, unless lost, completed, broken or locked.
    void OnPointerDown(const PointerEventData& eventData) override;
    static void Fields(FieldTable<LampButton>& f);

protected:
    void Start() override;
    void Update() override;

private:
    // Neither lost nor completed (a missing HUD is reported and counts as running).
    bool LevelRunning();
    SetupErrors errors_;
};

class LampBroken : public Component, public IPointerDownHandler {
public:
    int TapsCount = 5;
    int Taps = 0;
    Ref<Lamp> lamp;

    // Counts a tap; the TapsCount-th relights the lamp and starts a new break check.
    void OnPointerDown(const PointerEventData& eventData) override;
    static void Fields(FieldTable<LampBroken>& f);

protected:
    void Start() override;

private:
    SetupErrors errors_;
};

class RotationButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    Rotation Direction{};  // editor-set
    Ref<PlayerHud> UI;     // editor-set
    Ref<Player> player;
    bool _rotation = false;

    // Holds the turn; releasing also lets the blocked-turn sound play again.
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;
    static void Fields(FieldTable<RotationButton>& f);

protected:
    void Start() override;
    void Update() override;

private:
    SetupErrors errors_;
};

class ArrowsPoint : public Component {
public:
    std::vector<Ref<Animator>> animators;

    // Shows the arrows for 2 s of game time.
    void ShowArrows();
    static void Fields(FieldTable<ArrowsPoint>& f);

protected:
    void OnEnable() override;

private:
    Routine StartAnimation();
    void ShowAll(bool shown);
    RoutineHandle _routine;
};

class ArrowAnim : public Component {
public:
    Ref<GameObject> arrow;  // editor-set
    bool _up = true;
    static void Fields(FieldTable<ArrowAnim>& f);

protected:
    void Update() override;

private:
    SetupErrors errors_;
};

class RadarRotate : public Component {
public:
    Ref<GameObject> Radar, Image;  // editor-set
    static void Fields(FieldTable<RadarRotate>& f);

protected:
    void FixedUpdate() override;

private:
    SetupErrors errors_;
};

class HealthRotation : public Component {
public:
    Quaternion rotation;  // editor-set
    static void Fields(FieldTable<HealthRotation>& f);

protected:
    void Update() override;
};

class FloatPoints : public Component {
public:
    Ref<TextMesh> Value;
    // Removes the label (its animation calls this at its end).
    void DestroyObject();
    static void Fields(FieldTable<FloatPoints>& f);
    static void Methods(MethodTable<FloatPoints>& m);
};

}  // namespace nb
