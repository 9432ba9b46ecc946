// Prompts in the words of the device in use: a string's "_KEYS" or "_PAD" variant after the mouse and keys or a
// controller, the string itself after a touch or where the worksheet has no variant; labels follow a change of
// device as they follow a change of language; and the game's worksheet says it in all four languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/input.h"
#include "platform/settings.h"
#include "player/input_actions.h"
#include "platform/ui.h"
#include "text/text_localization.h"
#include "text_support.h"

namespace nb {
namespace {

using test::Str;
using test::Worksheet;

TEST(DeviceWords, APromptNamesTheControlsOfTheDeviceUsedLast) {
    test::TextWorld world;
    LocalizationManager* m = world.Manager(Worksheet(
        {{"UI", "en,ru",
          Str("ID_GO", {{"en", "Tap to go"}, {"ru", "Коснись"}}) +
              Str("ID_GO_KEYS", {{"en", "Click or press Enter to go"}, {"ru", "Щёлкни"}}) +
              Str("ID_GO_PAD", {{"en", "Press A to go"}, {"ru", "Нажми A"}}) +
              Str("ID_KEYS_ONLY", {{"en", "Tap"}, {"ru", "Коснись"}}) +
              Str("ID_KEYS_ONLY_KEYS", {{"en", "Click"}, {"ru", "Щёлкни"}}) +
              Str("ID_PLAIN", {{"en", "Settings"}, {"ru", "Настройки"}})}}));
    GameObject* g = world.Object("Prompt");
    auto* text = g->AddComponent<Text>();
    text->text = "ID_GO";
    g->AddComponent<TextLocalization>();
    Input& input = world.engine.Service<Input>();
    struct Case {
        const char* label;
        InputDevice device;
        const char* lang;
        const char* go;        // the label's text, and ID_GO's
        const char* keysOnly;  // a string with a variant for the keys only
    };
    const Case cases[] = {
        {"touch", InputDevice::Touch, "en", "Tap to go", "Tap"},
        {"mouse and keys", InputDevice::MouseKeys, "en", "Click or press Enter to go", "Click"},
        {"controller", InputDevice::Controller, "en", "Press A to go", "Tap"},
        {"controller in Russian", InputDevice::Controller, "ru", "Нажми A", "Коснись"},
        {"keys in Russian", InputDevice::MouseKeys, "ru", "Щёлкни", "Щёлкни"},
        {"touch again", InputDevice::Touch, "ru", "Коснись", "Коснись"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m->SetLanguage(c.lang);
        input.SetDevice(c.device);
        world.Frame();  // the manager notices the device; the label looks its id up again
        EXPECT_EQ(text->text, c.go);
        EXPECT_EQ(m->GetString("ID_GO")->stringValue(), c.go);
        EXPECT_EQ(m->GetString("ID_KEYS_ONLY")->stringValue(), c.keysOnly);
        EXPECT_EQ(m->GetString("ID_PLAIN")->stringValue(), std::string(c.lang) == "en" ? "Settings" : "Настройки");
        // A language asked for by name is the worksheet's own string, whatever the device.
        EXPECT_EQ(m->GetString("ID_GO", "en")->stringValue(), "Tap to go");
    }
    EXPECT_EQ(world.Warnings("string not found"), 0u);
}

// The button's letter stands as a word of its own ("Press A to", "нажми B."), not inside another word.
bool NamesButton(const std::string& text, const std::string& button) {
    for (std::size_t at = text.find(" " + button); at != std::string::npos; at = text.find(" " + button, at + 1)) {
        const std::size_t after = at + 1 + button.size();
        if (after >= text.size() || !std::isalpha(static_cast<unsigned char>(text[after]))) return true;
    }
    return false;
}

TEST(DeviceWords, TheGamesPromptsSayItForEachDeviceInAllFourLanguages) {
    test::TextWorld world;
    LocalizationManager* m = CreateGameLocalizationManager(world.engine);
    Input& input = world.engine.Service<Input>();
    input.SetActions(GameInputActions());
    struct Prompt {
        const char* id;
        // The key it names with the mouse and keys, as every language's keyboards label it (French ones say
        // "Entrée"); nullptr: none to check.
        const char* key;
        const char* button;  // the controller's button it names; nullptr: none to check (a stick)
    };
    const Prompt prompts[] = {
        {"ID_TAP_TO_CONTINUE", "Ent", "A"},
        {"ID_TAP_TO_FINISH_LEVEL", "Ent", "A"},
        {"ID_TAP_TO_REPAIR", nullptr, "A"},
        {"ID_TERMS_TEXT", "Ent", "A"},
        {"ID_TUTORIAL_TURNING", nullptr, nullptr},
        {"ID_TUTORIAL_LAMP_SWITCH", nullptr, "A"},
        {"ID_TUTORIAL_BROKEN_LAMP", nullptr, "A"},
        {"ID_TUTORIAL_BACKLIGHT_USE", "2", "Y"},
        {"ID_TUTORIAL_UPGRADE", "Ent", "A"},
        {"ID_TUTORIAL_FINISHED", "Ent", "A"},
        {"ID_TUTORIAL_MENU_BACK", nullptr, "B"},  // Escape is "Échap" on French keys
        {"ID_TUTORIAL_MENU_PLAY", "Ent", "A"},
    };
    for (const char* lang : {"en", "de", "fr", "ru"}) {
        m->SetLanguage(lang);
        for (const auto& [id, key, button] : prompts) {
            SCOPED_TRACE(std::string(lang) + " " + id);
            input.SetDevice(InputDevice::Touch);
            world.Frame();
            const std::string touch = m->GetString(id)->stringValue();
            input.SetDevice(InputDevice::MouseKeys);
            world.Frame();
            const std::string keys = m->GetString(id)->stringValue();
            input.SetDevice(InputDevice::Controller);
            world.Frame();
            const std::string pad = m->GetString(id)->stringValue();
            EXPECT_NE(keys, touch);
            EXPECT_NE(pad, touch);
            EXPECT_NE(pad, keys);
            if (key) {
                EXPECT_NE(keys.find(key), std::string::npos) << keys;
            }
            if (button) {
                EXPECT_TRUE(NamesButton(pad, button)) << pad;
            }
        }
    }
    EXPECT_EQ(world.Warnings("string not found"), 0u);
}

// The words name the input the player bound, not the default one: the first key or controller input bound
// to the prompt's action, as each language calls it; a label showing the prompt follows a rebinding.
TEST(DeviceWords, APromptNamesTheInputsAsThePlayerBoundThem) {
    test::TextWorld world;
    LocalizationManager* m = CreateGameLocalizationManager(world.engine);
    Input& input = world.engine.Service<Input>();
    input.SetActions(GameInputActions());
    Settings& settings = world.engine.settings();
    GameObject* g = world.Object("Panel");
    auto* text = g->AddComponent<Text>();
    text->text = "ID_TUTORIAL_LAMP_SWITCH";
    g->AddComponent<TextLocalization>();
    struct Case {
        const char* label;
        const char* binding;  // "Binding.Lamp"; nullptr: none stored
        const char* lang;
        InputDevice device;
        const char* names;    // what the lamp's prompt names
    };
    const Case cases[] = {
        {"the default key", nullptr, "en", InputDevice::MouseKeys, "Press Space "},
        {"the default key in German", nullptr, "de", InputDevice::MouseKeys, "Drücke Leertaste "},
        {"the default button", nullptr, "en", InputDevice::Controller, "Press A "},
        {"a letter", "L,Pad:a", "en", InputDevice::MouseKeys, "Press L "},
        {"a letter in Russian", "L,Pad:a", "ru", InputDevice::MouseKeys, "Нажимай L "},
        {"the first of two keys", "K,Space,Pad:a", "fr", InputDevice::MouseKeys, "Appuie sur K "},
        {"a named key in French", "Return,Pad:a", "fr", InputDevice::MouseKeys, "Appuie sur Entrée "},
        {"another button", "L,Pad:x", "de", InputDevice::Controller, "Drücke X,"},
        {"a shoulder button", "L,Pad:leftshoulder", "en", InputDevice::Controller, "Press LB "},
        {"touch keeps its words", "L,Pad:x", "en", InputDevice::Touch, "Tap the lamp button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.binding)
            settings.SetString("Binding.Lamp", c.binding);
        else
            settings.DeleteKey("Binding.Lamp");
        input.BindingsChanged();
        m->SetLanguage(c.lang);
        input.SetDevice(c.device);
        world.Frame();  // the manager notices the new bindings; the label looks its id up again
        EXPECT_EQ(text->text.rfind(c.names, 0), 0u) << text->text;
        EXPECT_EQ(m->GetString("ID_TUTORIAL_LAMP_SWITCH")->stringValue(), text->text);
    }
    // Every prompt of every language names its inputs: no token is left for the player to read.
    std::vector<std::string> ids;
    m->EnumStringsForLanguage("en", [&](const std::string& id, const std::string&) { ids.push_back(id); });
    settings.DeleteKey("Binding.Lamp");
    for (const char* lang : {"en", "de", "fr", "ru"}) {
        m->SetLanguage(lang);
        for (InputDevice device : {InputDevice::MouseKeys, InputDevice::Controller}) {
            input.SetDevice(device);
            world.Frame();
            for (const std::string& id : ids) {
                // The worksheet's own words name only actions the game has.
                const std::string raw = m->GetString(id, lang)->stringValue();
                for (std::size_t at = raw.find(":"); at != std::string::npos; at = raw.find(":", at + 1)) {
                    if (at < 4 || (raw.compare(at - 4, 4, "[key") != 0 && raw.compare(at - 4, 4, "[pad") != 0)) continue;
                    const std::string action = raw.substr(at + 1, raw.find(']', at) - at - 1);
                    EXPECT_TRUE(std::any_of(GameInputActions().begin(), GameInputActions().end(),
                                            [&](const InputAction& a) { return a.name == action; }))
                        << lang << " " << id << " names no action of the game: " << action;
                }
                const std::string said = m->GetString(id)->stringValue();
                EXPECT_EQ(said.find("[key:"), std::string::npos) << lang << " " << id << ": " << said;
                EXPECT_EQ(said.find("[pad:"), std::string::npos) << lang << " " << id << ": " << said;
            }
        }
    }
}

// An id whose name happens to end in "_KEYS" or "_PAD" would stand in for another id with the mouse and keys
// or a controller ("ID_CONTROLS" read "Keys" once "ID_CONTROLS_KEYS" named a column): every such pair in
// the worksheet is a prompt's variant, and says so.
TEST(DeviceWords, EveryIdThatStandsInForAnotherIsThatPromptsVariant) {
    test::TextWorld world;
    LocalizationManager* m = CreateGameLocalizationManager(world.engine);
    std::vector<std::string> ids;
    m->EnumStringsForLanguage("en", [&](const std::string& id, const std::string&) { ids.push_back(id); });
    std::size_t variants = 0;
    for (const std::string& id : ids)
        for (const auto& [suffix, says] : {std::pair{std::string(LocalizationManager::kKeysSuffix), "with the mouse and keys"},
                                           std::pair{std::string(LocalizationManager::kPadSuffix), "with a game controller"}}) {
            if (id.size() <= suffix.size() || !id.ends_with(suffix)) continue;
            const std::string base = id.substr(0, id.size() - suffix.size());
            if (std::find(ids.begin(), ids.end(), base) == ids.end()) continue;
            ++variants;
            EXPECT_NE(m->GetString(id, "en")->description().find(says), std::string::npos)
                << id << " stands in for " << base << " but its description does not say it is its variant";
        }
    EXPECT_GT(variants, 0u);
}

}  // namespace
}  // namespace nb
