// What the scene loader asks of the main menu once the menu's scene is in; the menu (built above the
// loader) implements it, so the loader never names the menu's own type.
#pragma once

#include "platform/scene.h"

namespace nb {

class MainMenuView : public Component {
public:
    // Shows the selected world's icon and name on the menu.
    virtual void SetWorldIcon() = 0;
};

}  // namespace nb
