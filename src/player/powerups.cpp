// Power-ups: the stock of the four consumables, the HUD buttons that fire them, and the world reward.
#include "player/powerups.h"

#include "platform/audio.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/player_level.h"
#include "progress/character.h"
#include "progress/stored_record.h"

namespace nb {

// --- the HUD button

void PowerUpButton::Fields(FieldTable<PowerUpButton>& f) {
    // "type" names the component in scene files, so the power-up kind goes by another member name there.
    f.Add("powerUpType", &PowerUpButton::type)
        .Add("Count", &PowerUpButton::Count)
        .Add("CountNull", &PowerUpButton::CountNull)
        .Add("levelController", &PowerUpButton::levelController)
        .Add("effects", &PowerUpButton::effects);
}

// The two names bound here are how scene events reach the button: SetInfo redraws it after a stock
// change made elsewhere, and UsePowerUp is the press itself.
void PowerUpButton::Methods(MethodTable<PowerUpButton>& m) {
    m.Add("UsePowerUp", &PowerUpButton::UsePowerUp).Add("SetInfo", &PowerUpButton::SetInfo);
}

void PowerUpButton::Awake() {
    _characterManager = engine().FindObjectOfType<CharacterManager>();
    SetInfo();
}

void PowerUpButton::Start() {
    _rectTransform = GetComponent<RectTransform>();
    if (RectTransform* rect = errors_.Need(*this, _rectTransform, "RectTransform on the button"))
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100);
}

// Count and CountNull are checked separately, so a button lacking one of them still updates the
// other. The marker is only ever switched on here, at exactly 0.
void PowerUpButton::ShowStock(int stock) {
    if (Text* count = errors_.Need(*this, Count, "Count")) count->text = std::to_string(stock);
    if (stock == 0)
        if (GameObject* marker = errors_.Need(*this, CountNull, "CountNull")) marker->SetActive(true);
}

void PowerUpButton::SetInfo() {
    ShowStock(PowerUpStock(type));
}

void PowerUpButton::UsePowerUp() {
    AudioManager& audio = engine().Service<AudioManager>();
    // Bound by reference, not copied: ShowStock at the end relies on this to display what is left
    // after AddPowerUps. With 3 in stock, a press shows 2.
    int& stock = PowerUpStock(type);
    if (stock <= 0) {
        audio.FireCustomEvent("PowerUpNo", transform().position());
        return;
    }
    // A set effects component takes precedence, and levelController may then stay unset.
    if (effects) return UseEffect(stock);
    // Without the level there is no effect to pay for, so the stock is kept.
    PlayerLevel* level = errors_.Need(*this, levelController, "levelController");
    if (!level) return;
    const char* event = "";
    switch (type) {
        case PowerUpType::killAll:
            level->UseKillAll();
            event = "KilAll";
            break;
        case PowerUpType::backlight:
            level->UseBacklight();
            event = "Backlight";
            break;
        case PowerUpType::paralyzer:
            level->UseParalyzer();
            event = "Paralize";
            break;
        case PowerUpType::accumulator:
            level->UseAccumulator();
            event = "Accumulator";
            break;
    }
    // The charge comes after the effect has been called, so every early return above leaves the
    // stock as it was.
    record::AddPowerUps(engine().settings(), type, -1);
    ShowStock(stock);
    audio.FireCustomEvent(event, transform().position());
}

void PowerUpButton::UseEffect(int& stock) {
    // Both tables are indexed by the numeric value of type, so their order must follow
    // PowerUpType, and kSound must repeat the event names of the switch in UsePowerUp.
    static constexpr const char* kEffect[] = {"UseKillAll", "UseBacklight", "UseParalyzer", "UseAccumulator"};
    static constexpr const char* kSound[] = {"KilAll", "Backlight", "Paralize", "Accumulator"};
    const auto i = static_cast<std::size_t>(type);
    // The method is looked up by name at run time, so the component must list it in its own method
    // table. A missing type or method is reported and ends the call before anything is spent.
    const auto* effect = effects->type() ? effects->type()->FindMethod(kEffect[i]) : nullptr;
    if (!errors_.Check(effect != nullptr, *this, std::string("effects has no ") + kEffect[i])) return;
    (*effect)(*effects);
    record::AddPowerUps(engine().settings(), type, -1);
    ShowStock(stock);
    engine().Service<AudioManager>().FireCustomEvent(kSound[i], transform().position());
}

// --- the reward for completing a world

void PowerRewardWindow::Fields(FieldTable<PowerRewardWindow>& f) {
    f.Add("Powers", &PowerRewardWindow::Powers)
        .Add("Counts", &PowerRewardWindow::Counts)
        .Add("random", &PowerRewardWindow::random)
        .Add("powers", &PowerRewardWindow::powers)
        .Add("powerCount", &PowerRewardWindow::powerCount);
}

// With ran set, the power argument is discarded and redrawn. Otherwise count is merely stored and
// power is granted as given.
void PowerRewardWindow::SetReward(const std::array<int, 4>& power, int count, bool ran) {
    powers = power;
    random = ran;
    powerCount = count;
    if (ran) {
        powers = {};
        // Draws are independent, so a type can come up repeatedly: a count of 3 drawing 2, 0, 2
        // gives {1, 0, 2, 0}. A count of 0 or less leaves all four at zero, and nothing is
        // granted.
        for (int i = 0; i < powerCount; ++i) powers[engine().random().Range(0, 4)] += 1;
    }
    OpenIcons();
}

// Granting happens here along with the display, and SetReward already calls it, so another call
// would add the same powers to the stock again.
void PowerRewardWindow::OpenIcons() {
    for (int i = 0; i < 4; ++i) {
        if (powers[i] < 1) continue;  // an icon not won keeps its scene state
        const auto type = static_cast<PowerUpType>(i);
        if (GameObject* icon = errors_.Need(*this, Powers[i], "Powers[" + std::to_string(i) + "]"))
            icon->SetActive(true);
        if (Text* count = errors_.Need(*this, Counts[i], "Counts[" + std::to_string(i) + "]"))
            count->text = std::to_string(powers[i]);
        // Runs even if the icon or text is missing, so a setup error in the window costs the
        // player nothing.
        record::AddPowerUps(engine().settings(), type, powers[i]);
    }
}

}  // namespace nb
