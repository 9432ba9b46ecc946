// Registration of the text subsystem's component types, so that scenes and templates can name them.
#pragma once

namespace nb {

// Registers LocalizationManager, TextLocalization and TextTokenManager with their file fields.
void RegisterTextComponents();

}  // namespace nb
