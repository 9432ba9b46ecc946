// Registration of the developer-tool component types, so scene files can name them.
#pragma once

namespace nb {

// Idempotent.
void RegisterDevtoolsComponents();

}  // namespace nb
