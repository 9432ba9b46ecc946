// The message pop-up: its message by type, and making one from its template.
#include "menus/popup.h"

#include "menus/menu_text.h"
#include "platform/format.h"
#include "platform/ui.h"

namespace nb {

// Makes pop-ups from a template and fills them in a second step. OpenPopUpOn instantiates the
// template under the owner's object, writes type and value into its PopApWindow and returns that
// component. Start runs later and reads both fields once to choose the text, so a change made
// after it does not reach the labels.
void PopApWindow::Fields(FieldTable<PopApWindow>& f) {
    // "type" names the component in scene files, so the pop-up kind goes by another member name there.
    f.Add("popUpType", &PopApWindow::type)
        .Add("PopApText", &PopApWindow::PopApText)
        .Add("PopApValue", &PopApWindow::PopApValue)
        .Add("PopApValueObj", &PopApWindow::PopApValueObj)
        .Add("value", &PopApWindow::value);
}

void PopApWindow::Methods(MethodTable<PopApWindow>& m) {
    m.Add("Close", &PopApWindow::Close);
}

void PopApWindow::Start() {
    switch (type) {
        case PopUpType::no_star:
            SetLabel(PopApText, MenuText("ID_POPAP_NOSTAR"));
            break;
        case PopUpType::in_updates:
            SetLabel(PopApText, MenuText("ID_ADDED_IN_UPDATES"));
            break;
        // The amount takes the place of the message: the message object is hidden and the
        // container shown. A value of 1000 reads "+1000".
        case PopUpType::add_money:
            if (PopApText) PopApText->gameObject().SetActive(false);
            Show(PopApValueObj, true);
            SetLabel(PopApValue, Format("+{0}", value));
            break;
        // The labels keep whatever the template holds.
        case PopUpType::other:
            break;
    }
}

void PopApWindow::Close() {
    engine().Destroy(&gameObject());
}

PopApWindow* OpenPopUpOn(Component& owner, const Prefab& popUp, PopUpType type, int value) {
    Engine& engine = owner.engine();
    if (!popUp) {
        engine.log().Error((owner.type() ? owner.type()->name : std::string("Component")) + " on '" +
                           owner.name() + "': no pop-up template" +
                           (popUp.path().empty() ? std::string() : " '" + popUp.path() + "'"));
        return nullptr;
    }
    GameObject* made = engine.Instantiate(popUp.get(), &owner.transform());
    PopApWindow* window = made->GetComponent<PopApWindow>();
    if (!window) {
        // A copy without the component could be neither filled nor closed through Close, so it is
        // destroyed here.
        engine.log().Error("pop-up template '" + popUp.path() + "' has no PopApWindow");
        engine.Destroy(made);
        return nullptr;
    }
    window->type = type;
    window->value = value;
    // The template's own scale and offset are overridden, and a RectTransform gets its anchored
    // position zeroed too.
    made->transform().SetLocalScale(1.0f);
    made->transform().SetLocalPosition({0, 0, 0});
    if (auto* rect = made->GetComponent<RectTransform>()) rect->anchoredPosition = {0, 0};
    return window;
}

}  // namespace nb
