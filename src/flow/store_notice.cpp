// The store notice: shown at boot when opening the settings store found a problem the player must know of.
#include "flow/store_notice.h"

#include "platform/settings.h"

namespace nb {

void StoreNotice::Fields(FieldTable<StoreNotice>& f) {
    f.Add("Panel", &StoreNotice::Panel)
        .Add("DamagedText", &StoreNotice::DamagedText)
        .Add("UnwritableText", &StoreNotice::UnwritableText);
}

void StoreNotice::Methods(MethodTable<StoreNotice>& m) {
    m.Add("Close", &StoreNotice::Close);
}

void StoreNotice::Start() {
    const StoreProblem problem = engine().settings().problem();
    if (problem == StoreProblem::None) return;
    if (!Panel) {
        engine().log().Error("StoreNotice: no Panel; the store's problem is only in the log");
        return;
    }
    if (DamagedText) DamagedText->SetActive(problem == StoreProblem::Damaged);
    if (UnwritableText) UnwritableText->SetActive(problem == StoreProblem::Unwritable);
    Panel->SetActive(true);
}

void StoreNotice::Close() {
    if (Panel) Panel->SetActive(false);
}

}  // namespace nb
