// The message pop-up of the menus: a small box made from an object template, showing one of three
// localized messages or a "+N" amount, and closed by its own control.
#pragma once

#include <cstdint>

#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace nb {

class Text;

enum class PopUpType : int32_t { no_star = 0, in_updates = 1, add_money = 2, other = 3 };
NB_ENUM_NAMES(PopUpType, "no_star", "in_updates", "add_money", "other");

class PopApWindow : public Component {
public:
    PopUpType type = PopUpType::other;  // set by whoever makes the pop-up, before its first frame
    Ref<Text> PopApText;                // the message
    Ref<Text> PopApValue;               // the amount, for add_money
    Ref<GameObject> PopApValueObj;      // container of the amount, hidden unless add_money
    int value = 0;                      // the amount

    // Destroys the pop-up.
    void Close();

    static void Fields(FieldTable<PopApWindow>& f);
    static void Methods(MethodTable<PopApWindow>& m);

protected:
    void Start() override;
};

// Makes a pop-up from `popUp` as a child of `owner`'s object at local position 0 and scale 1, with `type` and
// `value` set before its first frame. nullptr, with an error naming the owner, when the template is missing.
PopApWindow* OpenPopUpOn(Component& owner, const Prefab& popUp, PopUpType type, int value = 0);

}  // namespace nb
