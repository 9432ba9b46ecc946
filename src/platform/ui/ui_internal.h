// Private to the UI library: reading and writing the bindings of a button's onClick (or an input field's
// onValueChanged) in files.
#pragma once

#include <vector>

#include "platform/ui.h"

namespace nb {

struct ClickEventAccess {
    static std::vector<ClickEvent::Binding>& Bindings(ClickEvent& e);
    // Reads a list of "ObjectPath#Type.Method" strings; the objects are resolved once the file is built.
    static void Read(ClickEvent& event, const DataNode& n, LoadContext& ctx);
    static void Write(const ClickEvent& event, DataWriter& w, SaveContext& s);
};

}  // namespace nb
