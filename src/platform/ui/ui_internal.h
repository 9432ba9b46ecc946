// Private to the UI library: reading and writing a button's onClick bindings in files.
#pragma once

#include <vector>

#include "platform/ui.h"

namespace nb {

struct ClickEventAccess {
    static std::vector<ClickEvent::Binding>& Bindings(ClickEvent& e);
    // Reads a list of "ObjectPath#Type.Method" strings; the objects are resolved once the file is built.
    static void Read(Button& button, const DataNode& n, LoadContext& ctx);
    static void Write(const Button& button, DataWriter& w, SaveContext& s);
};

}  // namespace nb
