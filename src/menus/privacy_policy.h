// The terms' privacy policy link: opens the policy's page in the browser.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class PrivacyPolicy : public Component {
public:
    // The policy's page: the stored string "PrivacyUrl" when it is set, else this default from the scene
    // (a placeholder until the project has a public page).
    std::string PrivacyUrl = "https://nightbeam.example.org/privacy";
    static constexpr const char* kPrivacyUrlKey = "PrivacyUrl";

    // Opens PolicyPage() through the engine's opener, which refuses anything but http(s) with a logged error.
    void OpenPrivacyPolicy();
    // The stored "PrivacyUrl", else PrivacyUrl.
    std::string PolicyPage() const;

    static void Fields(FieldTable<PrivacyPolicy>& f);
    static void Methods(MethodTable<PrivacyPolicy>& m);
};

}  // namespace nb
