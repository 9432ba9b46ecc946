// Registration of the text subsystem's component types.
#include "text/text_components.h"

#include "platform/scene.h"
#include "text/localization_manager.h"
#include "text/text_localization.h"
#include "text/text_tokens.h"

namespace nb {

// Puts three component types in the global registry, each under the string that scene data gives
// as its "type", so this must run before such data is loaded.
void RegisterTextComponents() {
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<LocalizationManager>("LocalizationManager");
    registry.Register<TextLocalization>("TextLocalization");
    registry.Register<TextTokenManager>("TextTokenManager");
}

}  // namespace nb
