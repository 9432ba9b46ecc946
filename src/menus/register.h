// Registration of the menu and developer-tool component types.
#pragma once

namespace nb {

// Idempotent.
void RegisterMenuComponents();

}  // namespace nb
