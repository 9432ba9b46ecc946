// Abilities: the seven perk records, the window that offers three at a level's end, and its icons.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "progress/player_records.h"

namespace nb {

class Player;
class Lamp;
class CharacterManager;
class RectTransform;
class GridLayoutGroup;
class Text;
class Image;

enum class AbilityType : int {
    beaconAbility = 0,
    radarAbility = 1,
    batteryAbility = 2,
    headshotAbility = 3,
    powerAbility = 4,
    secondChanceAbility = 5,
    rechargeAbility = 6
};
NB_ENUM_NAMES(AbilityType, "beaconAbility", "radarAbility", "batteryAbility", "headshotAbility",
              "powerAbility", "secondChanceAbility", "rechargeAbility");

// The weighted pool of the ability draw: each type as often as its weight, in type order; beacon only
// while the player has none, second chance likewise.
std::vector<int> AbilityPool(const CharacterManager& characters, bool hasBeacon, bool hasSecondChance);
// Up to three pairwise different types drawn from the pool (fewer when the pool holds fewer types; none
// from an empty pool). Each draw after the first repeats until it differs from those before it.
std::vector<int> DrawAbilities(const std::vector<int>& pool, Random& random);

// The localization id of an ability type's name, and the index of its sprite in AbilityIcon::Icons.
const char* AbilityNameKey(AbilityType type);
int AbilitySpriteIndex(AbilityType type);

class SelectAbilityWindow;

class AbilityIcon : public Component {
public:
    std::vector<std::string> Icons;  // editor-set: 7 sprite names
    Ref<Image> Icon;
    Ref<Text> AbilityName;
    AbilityType Type = AbilityType::beaconAbility;
    Ref<SelectAbilityWindow> ParentWindow;
    Ref<Player> _player;
    Ref<Lamp> _lamp;
    Ref<CharacterManager> _characterManager;
    Ref<GameObject> SelectedObj;

    // Makes this the window's selection: highlight, description and the window's Type.
    void SelectAbility();
    // The description of this icon's type with the current values, in the current language.
    std::string DescriptionText() const;

    static void Fields(FieldTable<AbilityIcon>& f);
    static void Methods(MethodTable<AbilityIcon>& m);

protected:
    void Start() override;

private:
    SetupErrors errors_;
};

class SelectAbilityWindow : public Component {
public:
    Ref<RectTransform> ParentRect;
    Ref<GameObject> IconsContent;        // editor-set
    GameObject* _abilityIcon = nullptr;  // "Level/AbilityIcon"
    Ref<CharacterManager> _characterManager;
    Ref<Player> _player;
    Ref<Lamp> _lamp;
    AbilityType Type = AbilityType::beaconAbility;
    Ref<Text> Description;
    Ref<AbilityIcon> newAbility1, newAbility2, newAbility3;
    Ref<GridLayoutGroup> LayoutGroup;  // editor-set
    std::vector<int> abilityGenerated = {0, 0, 0};

    // Creates the icons of abilityGenerated (leaving out -1 entries) and selects the second one.
    void SpawnIconsNoRandom();
    // The same with three types drawn here from the weighted pool.
    void SpawnIcons();
    // Hides the highlight of every icon.
    void DeselectAll();
    // Confirms: applies the selected type, reports "Passive_0N", resumes the game and closes the window.
    void SelectAbility();
    // Removes the window and its icons at the end of the frame.
    void DestroyWindow();

    static void Fields(FieldTable<SelectAbilityWindow>& f);
    static void Methods(MethodTable<SelectAbilityWindow>& m);

protected:
    void Start() override;

private:
    friend class AbilityIcon;
    Routine SelectAbility2();
    // Starts SelectAbility2, for scene bindings (the Methods table takes plain calls).
    void StartSelectAbility2();
    // Creates an icon per valid type (entries of -1 are not offered) and selects the second one made.
    void CreateIcons(const std::vector<int>& types);
    // Applies the confirmed type to the player or the lamp (reporting a missing one).
    void Apply(AbilityType type);
    bool _selected = false;  // an icon has been selected, so Type is one that is offered
    SetupErrors errors_;
};

}  // namespace nb
