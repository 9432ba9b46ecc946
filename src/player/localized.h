// The text of a localization id in the current language, for the player's labels and descriptions.
#pragma once

#include <string>
#include <string_view>

#include "text/localization_manager.h"

namespace nb {

// GetString(id, "").stringValue, or the id itself when the game is shutting down and has no manager.
inline std::string LocalizedText(std::string_view id) {
    LocalizationManager* manager = LocalizationManager::Instance();
    if (!manager) return std::string(id);
    StringInfoPtr info = manager->GetString(id, "");
    return info ? info->stringValue() : std::string(id);
}

}  // namespace nb
