// Shared helpers of the menu windows.
#include "menus/menu_text.h"

#include "platform/audio.h"
#include "platform/ui.h"
#include "player/localized.h"

namespace nb {

std::string MenuText(std::string_view id) {
    return LocalizedText(id);
}

void SetLabel(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.get()) t->text = text;
}

void Show(const Ref<GameObject>& object, bool show) {
    if (GameObject* g = object.get()) g->SetActive(show);
}

void PlayMenuSound(Component& owner, std::string_view event) {
    owner.engine().Service<AudioManager>().FireCustomEvent(event, owner.transform().position());
}

void LanguageWatch::Subscribe() {
    manager_ = LocalizationManager::Instance();
    if (LocalizationManager* manager = manager_.get()) manager->langugeChanged.Subscribe(handler_);
}

void LanguageWatch::Stop() {
    // A manager that is gone (the game shutting down) has nobody left to call the handler.
    if (LocalizationManager* manager = manager_.get()) manager->langugeChanged.Unsubscribe(handler_);
    manager_ = nullptr;
    handler_ = LanguageChangedHandler();
}

}  // namespace nb
