// Once-only reports of scene set-up faults found at run time (a reference that is none), so that a
// per-frame step shows a broken set-up in the log once instead of flooding it, and the game carries on.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class SetupErrors {
public:
    // Logs "<Type> on '<object>': <what>" as an error, the first time `what` is reported for this owner.
    void Report(const Component& owner, std::string_view what) {
        if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
        reported_.emplace_back(what);
        const std::string type = owner.type() ? owner.type()->name : std::string("Component");
        owner.engine().log().Error(type + " on '" + owner.name() + "': " + std::string(what));
    }
    // True when `present`; otherwise reports `what` (once) and returns false.
    bool Check(bool present, const Component& owner, std::string_view what) {
        if (!present) Report(owner, what);
        return present;
    }
    // The referenced object, or nullptr after reporting "no <name>" once.
    template <class T>
    T* Need(const Component& owner, const Ref<T>& ref, std::string_view name) {
        if (T* p = ref.get()) return p;
        Report(owner, "no " + std::string(name));
        return nullptr;
    }
    // Forgets what was reported, so the next fault of the same kind is logged again.
    void Clear() { reported_.clear(); }

private:
    std::vector<std::string> reported_;
};

}  // namespace nb
