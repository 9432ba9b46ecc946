// The developer panels: in a level, granting abilities one level at a time with the levels shown; in the
// menu, adding points. Reachable only with the developer tools on (flow/dev_mode.h).
#pragma once

#include <array>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class Text;
class InputField;
class Player;
class Lamp;
class UpgradesWindow;
class ShopWindow;

class DebugWindow : public Component {
public:
    Ref<GameObject> Content;         // the panel body
    Ref<Player> player;              // found on first frame
    Ref<Lamp> lamp;                  // found on first frame
    std::array<Ref<Text>, 7> Stats;  // one per ability type, in AbilityType order

    // Shows the panel and pauses the game; CloseDebug hides it and puts back the time scale that was in
    // force when it opened (so a pause held by another window stays held).
    void OpenDebug();
    void CloseDebug();
    // Writes the seven ability levels.
    void SetStats();
    // Each grants one level of an ability, as taking it in the ability window does, then SetStats.
    void SetBeacon();
    void SetRadar();
    void SetBattery();
    void SetHeadshot();
    void SetPower();
    void SetSecondChance();
    void SetRecharge();

    static void Fields(FieldTable<DebugWindow>& f);
    static void Methods(MethodTable<DebugWindow>& m);

protected:
    void Start() override;

private:
    bool Have(bool forPlayer);  // the developer tools are on and the player or lamp is there
    float pausedFrom_ = 1;      // the time scale when the panel opened
    bool open_ = false;
};

class DebugAddpoints : public Component {
public:
    Ref<UpgradesWindow> upgradesWindow;
    Ref<ShopWindow> shopWindow;
    Ref<InputField> NotifValue;  // the test notification's delay, as typed

    // Adds `value` points (negative takes some; the balance stays at least 0), shows and stores them.
    void AddPoints(int value);
    // Reads NotifValue; nothing more.
    void SendTestNotif();

    static void Fields(FieldTable<DebugAddpoints>& f);
    static void Methods(MethodTable<DebugAddpoints>& m);
};

// A developer control: shown only with the developer tools on; pressing it shows or hides its targets
// (the panels that the windows hide as their debug objects).
class DeveloperToggle : public Component {
public:
    std::vector<Ref<GameObject>> Targets;

    // Shows the targets when the first of them is hidden, hides them otherwise.
    void Toggle();

    static void Fields(FieldTable<DeveloperToggle>& f);
    static void Methods(MethodTable<DeveloperToggle>& m);

protected:
    void OnEnable() override;
};

}  // namespace nb
