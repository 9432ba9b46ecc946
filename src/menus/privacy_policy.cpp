// The terms' privacy policy link.
#include "menus/privacy_policy.h"

#include "platform/app.h"
#include "platform/settings.h"

namespace nb {

void PrivacyPolicy::Fields(FieldTable<PrivacyPolicy>& f) {
    f.Add("PrivacyUrl", &PrivacyPolicy::PrivacyUrl);
}

void PrivacyPolicy::Methods(MethodTable<PrivacyPolicy>& m) {
    m.Add("OpenPrivacyPolicy", &PrivacyPolicy::OpenPrivacyPolicy);
}

std::string PrivacyPolicy::PolicyPage() const {
    // The setting is read at each call, so an address stored later is used the next time. A stored
    // empty string counts as not set and gives the scene's PrivacyUrl instead.
    std::string stored = engine().settings().GetString(kPrivacyUrlKey);
    return stored.empty() ? PrivacyUrl : stored;
}

void PrivacyPolicy::OpenPrivacyPolicy() {
    engine().app().OpenUrl(PolicyPage());
}

}  // namespace nb
