// Helpers for the text tests: a world with the text components registered and managers built from XML text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "support/world.h"
#include "text/localization_manager.h"
#include "text/text_components.h"
#include "text/text_tokens.h"

namespace nb::test {

// A fresh world whose manager reads its worksheet from in-memory text.
class TextWorld : public World {
public:
    TextWorld() { RegisterTextComponents(); }

    // A manager on a new root object, configured before its Awake loads `xml` (given as resource "Sheet").
    LocalizationManager* Manager(const std::string& xml,
                                 const std::function<void(LocalizationManager&)>& configure = {}) {
        engine.resources().AddSource("Sheet", xml);
        GameObject* g = Object("Localization");
        g->SetActive(false);
        auto* m = g->AddComponent<LocalizationManager>();
        m->localizationFile = "Sheet";
        if (configure) configure(*m);
        g->SetActive(true);
        return m;
    }

    // A token manager on a new root object; `global` is set before its Awake decides.
    TextTokenManager* Tokens(const std::string& name, bool global,
                             std::vector<TokenIdValueDescriptor> initial = {}) {
        GameObject* g = Object(name);
        g->SetActive(false);
        auto* m = g->AddComponent<TextTokenManager>();
        m->globalInstance = global;
        m->m_initialTokenValues = std::move(initial);
        g->SetActive(true);
        return m;
    }

    // Number of warnings so far that contain `fragment`.
    std::size_t Warnings(std::string_view fragment) { return log().Count(LogLevel::Warning, fragment); }
};

// Records every language announced by a manager.
struct LanguageSpy {
    std::vector<std::string> seen;
    LanguageChangedHandler handler{[this](const std::string& lang) { seen.push_back(lang); }};
    explicit LanguageSpy(LocalizationManager& m) { m.langugeChanged.Subscribe(handler); }
};

// A worksheet with the given sheets; each sheet is {name, languages, strings XML}.
struct SheetSpec {
    std::string name, languages, body;
};
inline std::string Worksheet(const std::vector<SheetSpec>& sheets) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations>\n";
    for (const SheetSpec& s : sheets)
        xml +=
            "  <sheet name=\"" + s.name + "\" languages=\"" + s.languages + "\">\n" + s.body + "  </sheet>\n";
    return xml + "</localizations>\n";
}
// One string element with translations given as {language, text} pairs.
inline std::string Str(const std::string& id,
                       const std::vector<std::pair<std::string, std::string>>& translations,
                       const std::string& description = "d") {
    std::string xml = "    <string id=\"" + id + "\" description=\"" + description + "\">";
    for (const auto& [lang, text] : translations)
        xml += "<translation language=\"" + lang + "\">" + text + "</translation>";
    return xml + "</string>\n";
}

}  // namespace nb::test
