// Registration of the menu component types.
#pragma once

namespace nb {

// Idempotent.
void RegisterMenuComponents();

}  // namespace nb
