// The device's media volume, on platforms that have one (a phone's hardware volume): the current and the
// maximum value, and a notification when it changes. A desktop has none; tests and platform glue set it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace nb {

// engine.Service<MediaVolume>().
class MediaVolume : public EngineService {
public:
    explicit MediaVolume(Engine&) {}

    // True once the platform reported a volume.
    bool available() const { return available_; }
    int volume() const { return volume_; }
    int maxVolume() const { return max_; }
    // The platform reports the volume (0..max); every listener hears of a change of the current value.
    void Report(int volume, int max);
    // Adds a listener called with the new volume after each change; the number removes it again.
    int AddListener(std::function<void(int)> listener) {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }

private:
    bool available_ = false;
    int volume_ = 0, max_ = 0;
    int lastId_ = 0;
    std::vector<std::pair<int, std::function<void(int)>>> listeners_;
};

inline void MediaVolume::Report(int volume, int max) {
    const bool changed = !available_ || volume != volume_;
    available_ = true;
    volume_ = volume;
    max_ = max;
    if (!changed) return;
    auto listeners = listeners_;  // a listener may add or remove one
    for (auto& [id, l] : listeners) l(volume);
}

}  // namespace nb
