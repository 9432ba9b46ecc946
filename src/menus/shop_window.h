// The shop window: the four power-ups with name, description, price and owned count, the points, and
// buying one unit of a power-up.
#pragma once

#include <array>

#include "menus/popup.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace nb {

class Text;
class MainMenuWindow;
class CharacterManager;
struct PowerUp;

class ShopWindow : public Component {
public:
    Ref<MainMenuWindow> MainMenu;  // plays the shop's sounds
    Prefab PopUp;                  // the no-money pop-up
    // Indexed by PowerUpType: killAll, backlight, paralyzer, accumulator.
    std::array<Ref<Text>, 4> Names, Descriptions, Counts, Prices;
    Ref<Text> Points;
    Ref<CharacterManager> _characterManager;  // found on creation

    // Buys one unit of power-up `type` (0 to 3) for its price, or refuses with the pop-up and sound.
    void BuyPowerUp(int type);
    // Label i shows the name (description) of power-up i as the record holds it.
    void SetNames();
    void SetDescriptions();
    // Label i shows the price (owned count) of power-up i.
    void SetPrices();
    void SetCounts();
    // Prices, counts and points.
    void SetTexts();
    // Shows a pop-up of that type over the window.
    void OpenPopUp(PopUpType type);

    static void Fields(FieldTable<ShopWindow>& f);
    static void Methods(MethodTable<ShopWindow>& m);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    const PowerUp* Record(int type) const;
};

}  // namespace nb
