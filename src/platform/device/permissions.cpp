// Runtime permissions: the desktop backend (granted at once) and the scripted one.
#include "platform/permissions.h"

namespace nb {

const char* PermissionStatusName(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::Denied:
            return "Denied";
        case PermissionStatus::Granted:
            return "Granted";
        case PermissionStatus::ShouldAsk:
            return "ShouldAsk";
    }
    return "Denied";
}

namespace {
// A desktop program owns the folders it writes (data, cache): nothing to ask the user.
class DesktopPermissions : public PermissionBackend {
public:
    void Request(std::shared_ptr<PermissionRequest> request) override { request->Answer(PermissionStatus::Granted); }
};
}  // namespace

Permissions::Permissions(Engine&) : backend_(std::make_unique<DesktopPermissions>()) {}

std::shared_ptr<PermissionRequest> Permissions::Request(std::string_view permission) {
    auto r = std::make_shared<PermissionRequest>(std::string(permission));
    backend_->Request(r);
    return r;
}

void ScriptedPermissions::Request(std::shared_ptr<PermissionRequest> request) {
    requests_.push_back(request);
    if (answers_.empty()) return;
    std::optional<PermissionStatus> a = answers_.front();
    answers_.pop_front();
    if (a) request->Answer(*a);
}

}  // namespace nb
