// Input names as SDL spells them, and binding lists read from stored settings.
#include "frontend/input/bindings.h"

#include <SDL.h>

#include "platform/log.h"
#include "platform/settings.h"

namespace nb::fe {

// Empty parts are dropped: "Left, A,,Space " gives Left, A and Space. Only spaces at the ends of a
// name are trimmed, so "Keypad Enter" stays whole.
std::vector<std::string> SplitBinding(std::string_view b) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // A trailing comma leaves start equal to the size; that last pass finds an empty part and ends
    // the loop.
    while (start <= b.size()) {
        std::size_t comma = b.find(',', start);
        std::string_view part =
            b.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) out.emplace_back(part);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// The closing sign tells an axis from a button: "Pad:leftx-" becomes axis leftx with direction -1,
// while "Pad:a" is looked up as a button. An axis without its sign therefore yields Kind::None.
InputId ParseInput(std::string_view name) {
    InputId id;
    if (name.substr(0, 4) == "Pad:") {
        std::string rest(name.substr(4));
        if (!rest.empty() && (rest.back() == '-' || rest.back() == '+')) {
            int dir = rest.back() == '-' ? -1 : 1;
            rest.pop_back();
            SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(rest.c_str());
            if (axis != SDL_CONTROLLER_AXIS_INVALID) id = {InputId::Kind::PadAxis, axis, dir};
            return id;
        }
        SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(rest.c_str());
        if (button != SDL_CONTROLLER_BUTTON_INVALID) id = {InputId::Kind::PadButton, button, 0};
        return id;
    }
    // SDL wants a terminated string, which a string_view does not promise, hence the copy.
    SDL_Keycode key = SDL_GetKeyFromName(std::string(name).c_str());
    if (key != SDLK_UNKNOWN) id = {InputId::Kind::Key, static_cast<int>(key), 0};
    return id;
}

std::string InputName(const InputId& id) {
    switch (id.kind) {
        case InputId::Kind::Key:
            return SDL_GetKeyName(static_cast<SDL_Keycode>(id.code));
        case InputId::Kind::PadButton:
            // SDL returns null for a code it has no name for, and a std::string must not be built
            // from null. The router's capture takes the empty result as nothing to bind.
            if (const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(id.code)))
                return std::string("Pad:") + n;
            return {};
        case InputId::Kind::PadAxis:
            if (const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(id.code)))
                return std::string("Pad:") + n + (id.direction < 0 ? "-" : "+");
            return {};
        case InputId::Kind::None:
            break;
    }
    return {};
}

void Bindings::LoadDefaults() {
    inputs_.clear();
    for (const Action& a : actions_) {
        std::vector<InputId> ids;
        for (const auto& n : SplitBinding(a.defaults))
            if (InputId id = ParseInput(n); id.kind != InputId::Kind::None) ids.push_back(id);
        // Pushed even when no name was recognised, because inputs_ must match actions_ index for
        // index.
        inputs_.push_back(std::move(ids));
    }
}

// Rebuilds the whole table, so it can be called again after the settings change, as the router
// does.
void Bindings::Load(Settings& settings, Log& log) {
    inputs_.clear();
    for (const Action& a : actions_) {
        std::string key = SettingKey(a);
        // Only a missing key gets the default; a list already stored is kept as it is.
        if (!settings.HasKey(key)) settings.SetString(key, a.defaults);
        std::vector<InputId> ids;
        for (const auto& n : SplitBinding(settings.GetString(key, a.defaults))) {
            InputId id = ParseInput(n);
            if (id.kind == InputId::Kind::None)
                log.Warning("setting " + key + ": no key or gamepad control is called '" + n + "'");
            else
                ids.push_back(id);
        }
        inputs_.push_back(std::move(ids));
    }
}

// The result's order decides who gets a press first: the router walks it and stops at the first
// action that uses the press up.
std::vector<std::size_t> Bindings::ActionsOf(const InputId& input) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        for (const InputId& id : inputs_[i])
            if (id == input) {
                out.push_back(i);
                // An input listed twice for one action still counts once; otherwise a single press
                // would raise that action's hold count twice.
                break;
            }
    return out;
}

}  // namespace nb::fe
