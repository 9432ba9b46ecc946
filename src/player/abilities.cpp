// Abilities: the seven records, the weighted offer draw, the ability window and its icons.
#include "player/abilities.h"

#include <algorithm>

#include "platform/analytics.h"
#include "platform/format.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/localized.h"
#include "player/player.h"
#include "progress/character.h"

namespace nb {

// --- the offer draw

std::vector<int> AbilityPool(const CharacterManager& characters, bool hasBeacon, bool hasSecondChance) {
    // Each type goes in as many times as its weight, so an even pick from the pool is a weighted
    // one: with weights 3 and 1 the chances are 3/4 and 1/4. A weight of 0 or less adds nothing.
    std::vector<int> pool;
    auto add = [&pool](AbilityType type, const auto& record) {
        // A character without this record is simply not offered the ability.
        if (!record) return;
        for (int i = 0; i < record->Weight; ++i) pool.push_back(static_cast<int>(type));
    };
    // Beacon and second chance are owned or not: once taken they leave the pool.
    if (!hasBeacon) add(AbilityType::beaconAbility, characters.beaconAbility);
    add(AbilityType::radarAbility, characters.radarAbility);
    add(AbilityType::batteryAbility, characters.batteryAbility);
    add(AbilityType::headshotAbility, characters.headshotAbility);
    add(AbilityType::powerAbility, characters.powerAbility);
    if (!hasSecondChance) add(AbilityType::secondChanceAbility, characters.secondChanceAbility);
    add(AbilityType::rechargeAbility, characters.rechargeAbility);
    return pool;
}

// Returns up to three different types in the order drawn. A pool of {1, 1, 1, 4} gives 1 and 4 in
// either order; an empty pool gives an empty list without asking for a random number.
std::vector<int> DrawAbilities(const std::vector<int>& pool, Random& random) {
    std::vector<int> distinct = pool;
    std::sort(distinct.begin(), distinct.end());
    // unique removes only equal neighbours, which is why the copy is sorted first.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // Each draw repeats until it differs from the earlier ones, so it can only finish while an unused
    // type is left in the pool: offer at most as many types as the pool holds.
    const std::size_t wanted = std::min<std::size_t>(3, distinct.size());
    const int size = static_cast<int>(pool.size());
    std::vector<int> drawn;
    while (drawn.size() < wanted) {
        int type = 0;
        do {
            // Picks from the full pool and not from the distinct types, which would lose the
            // weights. The index is valid only as long as Range stays below its upper bound.
            type = pool[random.Range(0, size)];
        } while (std::find(drawn.begin(), drawn.end(), type) != drawn.end());
        drawn.push_back(type);
    }
    return drawn;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// type that has no key yet.
const char* AbilityNameKey(AbilityType type) {
    switch (type) {
        case AbilityType::beaconAbility:
            return "ID_BEACON_ABILITY_NAME";
        case AbilityType::radarAbility:
            return "ID_RADAR_ABILITY_NAME";
        case AbilityType::batteryAbility:
            return "ID_BATTERY_ABILITY_NAME";
        case AbilityType::headshotAbility:
            return "ID_HEADSHOT_ABILITY_NAME";
        case AbilityType::powerAbility:
            return "ID_DAMAGEUP_ABILITY_NAME";
        case AbilityType::secondChanceAbility:
            return "ID_SECONDCHANCE_ABILITY_NAME";
        case AbilityType::rechargeAbility:
            return "ID_RECHARGE_ABILITY_NAME";
    }
    return "";
}

int AbilitySpriteIndex(AbilityType type) {
    // The sprite sheet of the icons is ordered by art, not by type.
    static constexpr int kSprite[] = {0, 5, 1, 4, 3, 2, 6};
    // The value 1, for example, gives sprite 5. Anything outside 0 to 6 gives -1, which
    // AbilityIcon::Start reports instead of using as an index. A new type needs an entry in the
    // table and a higher bound here.
    const int t = static_cast<int>(type);
    return t >= 0 && t < 7 ? kSprite[t] : -1;
}

// --- one icon

void AbilityIcon::Fields(FieldTable<AbilityIcon>& f) {
    // The names are plain text that the compiler does not compare with the members, so a renamed
    // member and its string have to be checked by hand.
    f.Add("Icons", &AbilityIcon::Icons)
        .Add("Icon", &AbilityIcon::Icon)
        .Add("AbilityName", &AbilityIcon::AbilityName)
        .Add("Type", &AbilityIcon::Type)
        .Add("ParentWindow", &AbilityIcon::ParentWindow)
        .Add("SelectedObj", &AbilityIcon::SelectedObj);
}

void AbilityIcon::Methods(MethodTable<AbilityIcon>& m) {
    m.Add("SelectAbility", &AbilityIcon::SelectAbility);
}

// Reads Type, which CreateIcons sets only after it has instantiated the icon, so this has to run
// later than that.
void AbilityIcon::Start() {
    // The label's own localization turns the key into the name.
    if (Text* label = errors_.Need(*this, AbilityName, "AbilityName")) label->text = AbilityNameKey(Type);
    const int sprite = AbilitySpriteIndex(Type);
    // Covers both an unknown type and an Icons list shorter than the sheet's order needs.
    if (sprite < 0 || sprite >= static_cast<int>(Icons.size()))
        errors_.Report(*this, "no sprite " + std::to_string(sprite) + " in Icons");
    else if (Image* image = errors_.Need(*this, Icon, "Icon"))
        image->sprite = Icons[sprite];
}

// Fills the numbers from the player, lamp and character as they are at the time of the call,
// before the ability is applied. Where one of them is missing, a fixed number takes its place, so
// the text can still be shown.
std::string AbilityIcon::DescriptionText() const {
    const Player* player = _player.get();
    const Lamp* lamp = _lamp.get();
    const CharacterManager* cm = _characterManager.get();
    Log* log = &engine().log();
    switch (Type) {
        case AbilityType::beaconAbility:
            return LocalizedText("ID_BEACON_ABILITY_DESCRIPTION");
        case AbilityType::radarAbility:
            return FormatOrPattern(LocalizedText("ID_RADAR_ABILITY_DESCRIPTION"),
                                   {player ? player->RadarCooldown : 10.0f}, log);
        case AbilityType::batteryAbility:
            // The order of the two values matters to the localized pattern: the battery value as a
            // whole number first, then the cooldown.
            return FormatOrPattern(
                LocalizedText("ID_BATTERY_ABILITY_DESCRIPTION"),
                {lamp ? static_cast<int>(lamp->BatteryValue) : 40, lamp ? lamp->BatteryCooldown : 10.0f},
                log);
        case AbilityType::headshotAbility:
            return FormatOrPattern(LocalizedText("ID_HEADSHOT_ABILITY_DESCRIPTION"),
                                   {player ? player->HeadshotCooldown : 20.0f}, log);
        case AbilityType::powerAbility:
            // The upgrade is a fraction shown as a percentage: 0.25 gives 25. The cast drops what
            // is left after the point.
            return FormatOrPattern(
                LocalizedText("ID_DAMAGEUP_ABILITY_DESCRIPTION"),
                {cm && cm->powerAbility ? static_cast<int>(cm->powerAbility->DamageUpgrade * 100) : 10}, log);
        case AbilityType::secondChanceAbility:
            return LocalizedText("ID_SECONDCHANCE_ABILITY_DESCRIPTION");
        case AbilityType::rechargeAbility:
            return FormatOrPattern(
                LocalizedText("ID_RECHARGE_ABILITY_DESCRIPTION"),
                {cm && cm->rechargeAbility ? static_cast<int>(cm->rechargeAbility->ChargeUpgrade * 100) : 10},
                log);
    }
    return {};
}

// Only marks the choice: the window keeps the type, and nothing changes for player or lamp until
// the window's own SelectAbility runs. Choosing another icon before that replaces the choice.
void AbilityIcon::SelectAbility() {
    SelectAbilityWindow* window = errors_.Need(*this, ParentWindow, "ParentWindow");
    if (!window) return;
    // Clears the highlight of all icons first, so that only this one is lit at the end.
    window->DeselectAll();
    // A missing label is reported, but the choice still counts.
    if (Text* description = window->errors_.Need(*window, window->Description, "Description"))
        description->text = DescriptionText();
    window->Type = Type;
    // Without this flag the window's SelectAbility would close without applying anything, since
    // Type alone cannot show whether a choice was made.
    window->_selected = true;
    if (GameObject* highlight = errors_.Need(*this, SelectedObj, "SelectedObj")) highlight->SetActive(true);
}

// --- the window

void SelectAbilityWindow::Fields(FieldTable<SelectAbilityWindow>& f) {
    f.Add("ParentRect", &SelectAbilityWindow::ParentRect)
        .Add("IconsContent", &SelectAbilityWindow::IconsContent)
        .Add("Type", &SelectAbilityWindow::Type)
        .Add("Description", &SelectAbilityWindow::Description)
        .Add("newAbility1", &SelectAbilityWindow::newAbility1)
        .Add("newAbility2", &SelectAbilityWindow::newAbility2)
        .Add("newAbility3", &SelectAbilityWindow::newAbility3)
        .Add("LayoutGroup", &SelectAbilityWindow::LayoutGroup)
        .Add("abilityGenerated", &SelectAbilityWindow::abilityGenerated);
}

void SelectAbilityWindow::Methods(MethodTable<SelectAbilityWindow>& m) {
    // The last entry binds the name "SelectAbility2" to StartSelectAbility2, a plain method that
    // starts the coroutine of that name.
    m.Add("SelectAbility", &SelectAbilityWindow::SelectAbility)
        .Add("SpawnIconsNoRandom", &SelectAbilityWindow::SpawnIconsNoRandom)
        .Add("SpawnIcons", &SelectAbilityWindow::SpawnIcons)
        .Add("DeselectAll", &SelectAbilityWindow::DeselectAll)
        .Add("DestroyWindow", &SelectAbilityWindow::DestroyWindow)
        .Add("SelectAbility2", &SelectAbilityWindow::StartSelectAbility2);
}

void SelectAbilityWindow::Start() {
    Engine& e = engine();
    // The template and the three references are fetched before the icons are made, because
    // CreateIcons instantiates the one and copies the others into each icon.
    _abilityIcon = e.resources().LoadTemplate("Level/AbilityIcon");
    _characterManager = e.FindObjectOfType<CharacterManager>();
    _player = e.FindObjectOfType<Player>();
    _lamp = e.FindObjectOfType<Lamp>();
    SpawnIconsNoRandom();
    // Stops the game's time while the player chooses. SelectAbility sets it back to 1 and
    // DestroyWindow does not, so code that closes the window directly has to see to the time scale
    // itself.
    e.time().SetTimeScale(0);

    // Wide screens get a wider window with square cells; narrower ones keep the template's layout.
    const RectTransform* parent = ParentRect.get();
    if (!parent) {
        errors_.Report(*this, "no ParentRect");
        return;
    }
    const float width = parent->rect().width;
    // At 1000 or less the template's sizes stay; above that the window takes the parent's width
    // less 100.
    if (width <= 1000) return;
    if (RectTransform* own = GetComponent<RectTransform>()) {
        own->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width - 100);
        own->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 650);
    } else {
        errors_.Report(*this, "no RectTransform on the window");
    }
    if (GridLayoutGroup* grid = errors_.Need(*this, LayoutGroup, "LayoutGroup")) {
        // On the widest screens (a desktop window in landscape) a third of the width would make the cards
        // taller than the window; 300 leaves the title, names, description and Confirm their room.
        constexpr float kLargestSide = 300;
        // Three cells share the width less 400: a width of 1150 gives 250 each, and from 1300 on
        // the cap of 300 holds.
        const float side = std::min((width - 400) / 3, kLargestSide);
        grid->cellSize = {side, side};
    }
}

// Shows the types already stored in abilityGenerated, so the offer is decided before the window
// opens.
void SelectAbilityWindow::SpawnIconsNoRandom() {
    CreateIcons(abilityGenerated);
}

void SelectAbilityWindow::SpawnIcons() {
    // Without a character manager the draw stays empty, and the problem is reported.
    const CharacterManager* cm = errors_.Need(*this, _characterManager, "CharacterManager in the scene");
    const Player* player = _player.get();
    std::vector<int> drawn;
    // A missing player counts as owning neither beacon nor second chance, so both can be offered.
    if (cm)
        drawn = DrawAbilities(AbilityPool(*cm, player && player->Baacon, player && player->SecondChance),
                              engine().random());
    CreateIcons(drawn);
}

// Makes an icon for each of the first three valid types and then selects one, so a choice stands
// before the player touches anything.
void SelectAbilityWindow::CreateIcons(const std::vector<int>& types) {
    // The slots fill without gaps, because made advances only when an icon is complete: {4, -1, 2}
    // fills newAbility1 and newAbility2.
    Ref<AbilityIcon>* slots[] = {&newAbility1, &newAbility2, &newAbility3};
    int made = 0;
    for (std::size_t k = 0; k < types.size() && k < 3; ++k) {
        const int type = types[k];
        if (type == -1) continue;  // fewer than three types were on offer
        if (type < 0 || type > 6) {
            errors_.Report(*this, "ability type " + std::to_string(type) + " does not exist");
            continue;
        }
        if (!_abilityIcon) {
            errors_.Report(*this, "no icon template 'Level/AbilityIcon'");
            // Without the template no later type could be shown either, so the loop ends instead
            // of reporting the same thing again.
            break;
        }
        Transform* content = IconsContent ? &IconsContent->transform() : nullptr;
        // Reported only: the icon is then made with no parent.
        if (!content) errors_.Report(*this, "no IconsContent");
        GameObject* iconObject = engine().Instantiate(_abilityIcon, content);
        iconObject->transform().SetLocalScale(Vector3::One());
        AbilityIcon* icon = iconObject->GetComponent<AbilityIcon>();
        if (!icon) {
            errors_.Report(*this, "the icon template has no AbilityIcon");
            // Takes the useless object out of the scene again; its slot stays free for the next
            // type.
            engine().Destroy(iconObject);
            continue;
        }
        // Set here and not in the icon's Start, because the selection below already needs them:
        // DescriptionText reads the type and the references, and SelectAbility reads the parent
        // window.
        icon->Type = static_cast<AbilityType>(type);
        icon->ParentWindow = this;
        icon->_characterManager = _characterManager;
        icon->_player = _player;
        icon->_lamp = _lamp;
        *slots[made++] = icon;
    }
    // The middle one when three are offered; with fewer, the second or the only one.
    if (AbilityIcon* second = newAbility2.get())
        second->SelectAbility();
    else if (AbilityIcon* first = newAbility1.get())
        first->SelectAbility();
}

// Empty slots and icons without a highlight are passed over silently, as fewer than three icons is
// a normal case.
void SelectAbilityWindow::DeselectAll() {
    for (const Ref<AbilityIcon>* icon : {&newAbility1, &newAbility2, &newAbility3})
        if (AbilityIcon* i = icon->get())
            if (GameObject* highlight = i->SelectedObj.get()) highlight->SetActive(false);
}

void SelectAbilityWindow::Apply(AbilityType type) {
    Player* player = _player.get();
    Lamp* lamp = _lamp.get();
    // Sorts the types by the object they change: these four the player, the other three the lamp.
    // The switch below uses the pointers without another check, so a new type has to be put in the
    // right group here.
    const bool forPlayer = type == AbilityType::beaconAbility || type == AbilityType::radarAbility ||
                           type == AbilityType::headshotAbility || type == AbilityType::secondChanceAbility;
    if (forPlayer && !player) {
        // Reported and left without effect; SelectAbility still closes the window and lets the
        // game go on.
        errors_.Report(*this, "no Player in the scene");
        return;
    }
    if (!forPlayer && !lamp) {
        errors_.Report(*this, "no Lamp in the scene");
        return;
    }
    switch (type) {
        case AbilityType::beaconAbility:
            // Beacon and second chance are mere flags, the ones SpawnIcons passes to AbilityPool
            // to take them off the offer. The other abilities gain a level with each pick and can
            // be offered again.
            player->Baacon = true;
            break;
        case AbilityType::radarAbility:
            player->Radar = true;
            player->RadarLevel += 1;
            player->SetRadarCooldown();
            break;
        case AbilityType::batteryAbility:
            lamp->BatteryLevel += 1;
            lamp->SetBatteryCooldownCharge();
            break;
        case AbilityType::headshotAbility:
            player->Headshot = true;
            player->HeadshotLevel += 1;
            player->SetHeadshotCooldown();
            break;
        case AbilityType::powerAbility:
            lamp->PowerLevel += 1;
            lamp->SetValuePower();
            break;
        case AbilityType::secondChanceAbility:
            player->SecondChance = true;
            break;
        case AbilityType::rechargeAbility:
            lamp->RechargeLevel += 1;
            lamp->SetValueCharging();
            break;
    }
}

void SelectAbilityWindow::SelectAbility() {
    // With nothing on offer there is nothing to take; the window still lets the game go on.
    if (_selected) {
        // Type is read only under this check, since it holds some value even when nothing was
        // chosen.
        Apply(Type);
        // The event number starts at 1 and has two digits: type 0 is sent as "Passive_01", type 6
        // as "Passive_07".
        engine().analytics().ReportEvent(Format("Passive_{0:d2}", static_cast<int>(Type) + 1));
    }
    // Done with or without a choice; otherwise the game would stay stopped after the window is
    // gone.
    engine().time().SetTimeScale(1);
    DestroyWindow();
}

// Only closes: it applies no ability, so a choice that was marked but not confirmed is lost.
void SelectAbilityWindow::DestroyWindow() {
    // The icons live under IconsContent, which a scene may place outside the window.
    for (const Ref<AbilityIcon>* icon : {&newAbility1, &newAbility2, &newAbility3})
        if (AbilityIcon* i = icon->get()) engine().Destroy(&i->gameObject());
    engine().Destroy(&gameObject());
}

Routine SelectAbilityWindow::SelectAbility2() {
    co_await Wait::Seconds(0.2);
    // The slot is read after the wait, so an icon that has gone by then is skipped. With fewer
    // than two icons the choice made by CreateIcons stands.
    if (AbilityIcon* second = newAbility2.get()) second->SelectAbility();
}

void SelectAbilityWindow::StartSelectAbility2() {
    // Calling the coroutine only creates it; StartRoutine hands it to the engine to be run over
    // the coming frames.
    StartRoutine(SelectAbility2());
}

}  // namespace nb
