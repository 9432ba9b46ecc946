// The notice that the stored progress could not be used as it stood: a damaged store (set aside, what
// could still be read kept) or one that cannot be written (this session's changes will not be kept).
#pragma once

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class StoreNotice : public Component {
public:
    // editor-set: the panel, and its two texts (one shown, as the store's problem says)
    Ref<GameObject> Panel, DamagedText, UnwritableText;

    // The panel's OK.
    void Close();

    static void Fields(FieldTable<StoreNotice>& f);
    static void Methods(MethodTable<StoreNotice>& m);

protected:
    void Start() override;
};

}  // namespace nb
