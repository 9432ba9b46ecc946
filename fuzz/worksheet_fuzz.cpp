// Fuzz target: the localization worksheet reader, then the look-ups and language switches on what it read.
#include <string>

#include "fuzz_support.h"
#include "platform/scene.h"
#include "platform/utf8.h"
#include "text/localization_manager.h"
#include "text/text_components.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nb;
    static const bool registered = (RegisterTextComponents(), true);
    (void)registered;
    Engine engine(fuzz::Config());
    auto* manager = engine.CreateObject("Localization")->AddComponent<LocalizationManager>();
    try {
        manager->LoadFromText(fuzz::Text(data, size));
    } catch (const LocalizationFormatError& e) {
        // Its details end up in the developer log: they must be text a log line can hold.
        fuzz::Require(utf8::IsValid(e.detail()), "a format error's detail is valid UTF-8");
        return 0;
    } catch (const LocalizationArgumentError&) {
        return 0;  // no start language: a legal outcome of a worksheet without the default language
    }
    // What loaded must answer every query without failing.
    const int languages = manager->GetLanguagesCount();
    for (int i = 0; i < languages; ++i) {
        const std::string id = manager->GetLangugeId(i);
        manager->EnumStringsForLanguage(id, [&](const std::string& key, const std::string&) {
            fuzz::Require(manager->GetString(key, id) != nullptr, "a listed id looks up");
        });
        manager->SetNextLanguage();
    }
    manager->GetString("ID_LEVEL+1", "");
    manager->GetString("", "");
    return 0;
}
