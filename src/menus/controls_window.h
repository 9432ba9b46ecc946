// The controls page of the settings: every action a player binds with its keys and controller controls, a
// press of a key or button to bind one, the conflicts shown, a reset to the defaults; stored as
// "Binding.<Action>".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menus/menu_text.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace nb {

class Settings;

// One action's binding as the page shows it.
struct ControlBinding {
    std::string action;
    std::string group;              // actions of one group may share no input
    std::string defaults;
    std::vector<std::string> keys;  // key names ("Space", "Left")
    std::vector<std::string> pad;   // controller inputs ("Pad:a", "Pad:leftx-")

    // The stored form: the keys, then the controller's inputs, comma-separated.
    std::string Joined() const;
};

// The actions on the page with their stored bindings (their defaults while none is stored), in the table's order.
std::vector<ControlBinding> ReadControls(const Settings& settings);
// Escape and the controller's B and Back call off the wait for an input instead of being bound: a player
// with only the keys or only a controller can always get out, so the page binds none of them (their
// defaults keep them, and the reset brings them back).
bool CancelsWait(std::string_view input);
// `input` bound to `control`: a key replaces its keys, a controller input its controller inputs.
void BindInput(ControlBinding& control, const std::string& input);
// The other actions of the group of controls[index] that share an input with it.
std::vector<std::string> ConflictsOf(const std::vector<ControlBinding>& controls, std::size_t index);

class ControlsWindow : public Component {
public:
    Ref<GameObject> Rows;    // where a row per action goes (a layout group)
    Prefab RowTemplate;      // "Menu/ControlRow": Label, Keys, Pad, Conflict, Bind
    Ref<GameObject> Prompt;  // shown while the page waits for an input to bind

    // Waits for the next key or controller input to bind to the row's action.
    void Listen(int row);
    // Every action back to its defaults.
    void ResetDefaults();
    // Stops waiting for an input.
    void CancelListen();
    // Rewrites every row from the stored bindings.
    void Refresh();
    int listening() const { return listening_; }

    static void Fields(FieldTable<ControlsWindow>& f);
    static void Methods(MethodTable<ControlsWindow>& m);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void Store(const std::vector<ControlBinding>& changed);
    std::vector<Ref<GameObject>> rows_;
    int listening_ = -1;
    LanguageWatch language_;
};

}  // namespace nb
