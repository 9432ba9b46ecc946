// Small helpers the menu windows share: localized texts, labels and objects that may be unset, the menu
// sounds, and following language changes.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"
#include "text/localization_manager.h"

namespace nb {

class Text;

// The text of a worksheet id in the current language (the id itself while the game shuts down).
std::string MenuText(std::string_view id);

// Writes a label's text; an unset label is skipped (a scene set-up fault that the window reports itself).
void SetLabel(const Ref<Text>& label, const std::string& text);
// Shows or hides an object; an unset one is skipped.
void Show(const Ref<GameObject>& object, bool show);

// Fires one of the menu's sound events ("Button", "BuyUpgrade", …) at the owner's position.
void PlayMenuSound(Component& owner, std::string_view event);

// Calls a component's method after every language change while the component exists. Texts that code
// composes (a world's numbered name, an upgrade line) are not labels that follow the language by
// themselves, so their windows write them again.
class LanguageWatch {
public:
    LanguageWatch() = default;
    LanguageWatch(const LanguageWatch&) = delete;
    LanguageWatch& operator=(const LanguageWatch&) = delete;
    ~LanguageWatch() { Stop(); }

    // Starts calling (owner.*onChange)() after each language change; a second Watch replaces the first.
    template <class C>
    void Watch(C& owner, void (C::*onChange)()) {
        Stop();
        Ref<C> self(&owner);
        handler_ = LanguageChangedHandler([self, onChange](const std::string&) {
            if (C* c = self.get()) (c->*onChange)();
        });
        Subscribe();
    }
    // Stops the calls.
    void Stop();

private:
    void Subscribe();
    LanguageChangedHandler handler_;
    Ref<LocalizationManager> manager_;  // the one subscribed to
};

}  // namespace nb
