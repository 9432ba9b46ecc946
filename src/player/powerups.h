// Power-ups: the four consumables, their HUD buttons and the reward for completing a world.
#pragma once

#include <array>
#include <string>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "progress/player_records.h"

namespace nb {

class Text;
class PlayerLevel;
class CharacterManager;
class RectTransform;

class PowerUpButton : public Component {
public:
    PowerUpType type = PowerUpType::killAll;  // editor-set; "powerUpType" in scene files
    Ref<Text> Count;
    Ref<GameObject> CountNull;
    Ref<PlayerLevel> levelController;  // editor-set
    // Optional, editor-set: a component whose UseKillAll … UseAccumulator carry out the effect instead
    // of the level controller's (the tutorial scene's own controller). None: the level controller.
    Ref<Component> effects;
    Ref<CharacterManager> _characterManager;
    Ref<RectTransform> _rectTransform;

    // Shows the stock of `type`, and the empty marker when it is 0.
    void SetInfo();
    // Fires the level's effect and uses one from stock (stored at once); "PowerUpNo" without stock.
    void UsePowerUp();

    static void Fields(FieldTable<PowerUpButton>& f);
    static void Methods(MethodTable<PowerUpButton>& m);

protected:
    void Awake() override;
    void Start() override;

private:
    // Shows the stock on the button, and the empty marker when none is left.
    void ShowStock(int stock);
    // UsePowerUp through `effects`.
    void UseEffect(int& stock);
    SetupErrors errors_;
};

class PowerRewardWindow : public Component {
public:
    std::array<Ref<GameObject>, 4> Powers;
    std::array<Ref<Text>, 4> Counts;
    bool random = false;
    std::array<int, 4> powers{};
    int powerCount = 1;

    // Fixes the reward (drawing `count` types at random when `ran`) and grants it.
    void SetReward(const std::array<int, 4>& power, int count, bool ran);
    // Shows the icon and amount of every type won and adds it to the stored stock.
    void OpenIcons();

    static void Fields(FieldTable<PowerRewardWindow>& f);

private:
    SetupErrors errors_;
};

}  // namespace nb
