// The shop window: power-up texts, stock and the purchase of one unit.
#include "menus/shop_window.h"

#include "menus/main_menu_window.h"
#include "menus/menu_text.h"
#include "platform/analytics.h"
#include "platform/format.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/powerups.h"
#include "progress/character.h"
#include "progress/stored_record.h"
#include "text/text_localization.h"

namespace nb {

namespace {
// The records hold worksheet ids; a label with a TextLocalization shows the id's text and follows the
// language, any other label shows the record's text as it is.
void ShowRecordText(const Ref<Text>& label, const std::string& text) {
    Text* t = label.get();
    if (!t) return;
    if (auto* localized = t->GetComponent<TextLocalization>())
        localized->SetTextID(text);
    else
        t->text = text;
}
}  // namespace

// Each string is a key separate from the member's C++ name, so renaming a member leaves its key
// alone. _characterManager has no entry because Awake looks it up.
void ShopWindow::Fields(FieldTable<ShopWindow>& f) {
    f.Add("MainMenu", &ShopWindow::MainMenu)
        .Add("PopUp", &ShopWindow::PopUp)
        .Add("Names", &ShopWindow::Names)
        .Add("Descriptions", &ShopWindow::Descriptions)
        .Add("Counts", &ShopWindow::Counts)
        .Add("Prices", &ShopWindow::Prices)
        .Add("Points", &ShopWindow::Points);
}

void ShopWindow::Methods(MethodTable<ShopWindow>& m) {
    m.Add("BuyPowerUp", &ShopWindow::BuyPowerUp)
        .Add("SetNames", &ShopWindow::SetNames)
        .Add("SetDescriptions", &ShopWindow::SetDescriptions)
        .Add("SetPrices", &ShopWindow::SetPrices)
        .Add("SetCounts", &ShopWindow::SetCounts)
        .Add("SetTexts", &ShopWindow::SetTexts)
        .Add("OpenPopUp", &ShopWindow::OpenPopUp);
}

// The lookup has to come first: SetNames and SetPrices read through Record, which gives null
// without the manager, and their labels would then be skipped.
void ShopWindow::Awake() {
    _characterManager = engine().FindObjectOfType<CharacterManager>();
    SetNames();
    SetTexts();
}

void ShopWindow::OnEnable() {
    // Points change elsewhere while the shop is closed (upgrades, the developer panel, a reward).
    SetTexts();
}

// Null means either a type outside 0 to 3 or no manager; BuyPowerUp tells the two apart by testing
// the range again. The array order must follow PowerUpType, since the same number also selects the
// stock in SetCounts and the unit bought. The pointer leads into the manager, which keeps
// ownership.
const PowerUp* ShopWindow::Record(int type) const {
    CharacterManager* c = _characterManager.get();
    if (!c || type < 0 || type > 3) return nullptr;
    const PowerUp* records[] = {&c->KillAll, &c->Backlight, &c->Paralyzer, &c->Accumulator};
    return records[type];
}

void ShopWindow::SetNames() {
    for (int i = 0; i < 4; ++i)
        if (const PowerUp* p = Record(i)) ShowRecordText(Names[i], p->Name);
}

void ShopWindow::SetDescriptions() {
    for (int i = 0; i < 4; ++i)
        if (const PowerUp* p = Record(i)) ShowRecordText(Descriptions[i], p->Description);
}

void ShopWindow::SetPrices() {
    for (int i = 0; i < 4; ++i)
        if (const PowerUp* p = Record(i)) SetLabel(Prices[i], Format("{0}", p->Price));
}

// Counts come from PowerUpStock and not from the records, so they are written even when no manager
// was found.
void ShopWindow::SetCounts() {
    for (int i = 0; i < 4; ++i) SetLabel(Counts[i], Format("{0}", PowerUpStock(static_cast<PowerUpType>(i))));
}

void ShopWindow::SetTexts() {
    SetPrices();
    SetCounts();
    SetLabel(Points, Format("{0}", CurrencyManager::Points()));
}

void ShopWindow::BuyPowerUp(int type) {
    MainMenuWindow* menu = MainMenu.get();
    const PowerUp* record = Record(type);
    if (!record) {
        // With the type in range, a null record can only mean the missing manager, so only that
        // case is logged. Type 4 gets the same pop-up and sound without a log entry.
        if (type >= 0 && type <= 3) engine().log().Error("ShopWindow: no CharacterManager; nothing is sold");
        OpenPopUp(PopUpType::no_star);
        if (menu) menu->PlayNoMoney();
        SetTexts();
        return;
    }
    // Points equal to the price are enough: at price 50, a player with 50 points buys and one with
    // 49 is refused.
    if (CurrencyManager::Points() < record->Price) {
        OpenPopUp(PopUpType::no_star);
        if (menu) menu->PlayNoMoney();
    } else {
        record::BuyPowerUp(engine().settings(), static_cast<PowerUpType>(type), record->Price);
        engine().analytics().ReportEvent(Format("Power_buy_{0:d}", type));
        if (menu) menu->PlayBuyPower();
    }
    // Runs after the purchase or refusal, so the count and points labels show the resulting state.
    SetTexts();
}

void ShopWindow::OpenPopUp(PopUpType type) {
    OpenPopUpOn(*this, PopUp, type);
}

}  // namespace nb
