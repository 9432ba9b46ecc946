// The developer-tools switch: the build's default, the command line's override, and the refusal log.
#include "flow/dev_mode.h"

#include <string>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/statics.h"

namespace nb::devtools {

namespace {
#ifdef NB_DEVELOPER_BUILD
// Keeps one process-wide switch that starts at a compile-time default, can be overridden at run
// time, and decides in Allowed whether a named operation may go ahead.
constexpr bool kBuildDefault = true;
#else
constexpr bool kBuildDefault = false;
#endif
bool enabled = kBuildDefault;
// Registering this callback puts the build default back on a statics reset, so an override made
// through SetEnabled does not outlive it.
[[maybe_unused]] const bool kReset = statics::OnReset([] { enabled = kBuildDefault; });
}  // namespace

bool Enabled() {
    return enabled;
}

void SetEnabled(bool on) {
    enabled = on;
}

bool Allowed(const Component& owner, std::string_view operation) {
    if (enabled) return true;
    const std::string type = owner.type() ? owner.type()->name : std::string("Component");
    owner.engine().log().Warning(type + "." + std::string(operation) +
                                 ": developer tools are off (a developer build or --dev turns them on)");
    return false;
}

}  // namespace nb::devtools
