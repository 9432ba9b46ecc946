// Registration of the developer-tool component types.
#include "devtools/register.h"

#include "devtools/debug_window.h"

namespace nb {

void RegisterDevtoolsComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<DebugWindow>("DebugWindow");
    r.Register<DebugAddpoints>("DebugAddpoints");
    r.Register<DeveloperToggle>("DeveloperToggle");
}

}  // namespace nb
