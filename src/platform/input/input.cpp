// Keyboard state applied at frame start, and the frame's pointer events, which the frame loop hands to the UI.
#include <string>

#include "platform/input.h"
#include "platform/settings.h"

namespace nb {

// A name's position in the list is the key's value, so the names must stay in the order of the
// enum. The match is exact, including case.
std::optional<Key> KeyFromName(std::string_view name) {
    const auto& names = EnumNames<Key>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

Input::Input(Engine& engine) : engine_(engine) {}

std::string Input::FirstBound(std::string_view action, bool pad) const {
    for (const InputAction& a : actions_) {
        if (a.name != action) continue;
        const std::string key = "Binding." + a.name;
        const Settings& settings = engine_.settings();
        // A stored binding replaces the default list as a whole; the two are never merged.
        const std::string list = settings.HasKey(key) ? settings.GetString(key) : a.defaults;
        std::size_t start = 0;
        // With "Space, Pad:a" the first pass yields "Space" and moves start to 6, the second
        // yields "Pad:a" once its blank is trimmed, and start = 13 then passes the size of 12 and
        // ends the loop. Blank parts are skipped.
        while (start <= list.size()) {
            std::size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            std::string_view part = std::string_view(list).substr(start, comma - start);
            while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
            if (!part.empty() && part.starts_with("Pad:") == pad) return std::string(part);
            start = comma + 1;
        }
        return {};
    }
    return {};
}

void Input::SetKey(Key key, bool pressed) {
    if (!Valid(key)) {
        engine_.log().Error("Input: SetKey with an unknown key (" + std::to_string(static_cast<int>(key)) +
                            ")");
        return;
    }
    keys_.push_back({key, pressed});
}

void Input::PointerDown(Vector2 screenPoint, int pointerId) {
    pointers_.push_back({screenPoint, pointerId, true});
}

void Input::PointerUp(Vector2 screenPoint, int pointerId) {
    pointers_.push_back({screenPoint, pointerId, false});
}

void Input::FrameStart() {
    down_.fill(false);
    up_.fill(false);
    for (const QueuedKey& q : keys_) {
        std::size_t i = Index(q.key);
        // Only a real change of held_ counts, so a repeated press of a held key gives no second
        // down. Press and release in one batch set both down_ and up_ and leave held_ false.
        if (q.pressed && !held_[i]) {
            held_[i] = true;
            down_[i] = true;
        } else if (!q.pressed && held_[i]) {
            held_[i] = false;
            up_[i] = true;
        }
    }
    keys_.clear();

    // Any the UI did not take last frame are stale: a frame hands out only what came before its start.
    framePointers_ = std::move(pointers_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new events
    // queue.
    pointers_.clear();
}

}  // namespace nb
