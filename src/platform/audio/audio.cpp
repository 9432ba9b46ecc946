// The audio manager: the event table from content, group mutes, the recording of fired events, and the
// playlist's channels.
#include <algorithm>

#include "platform/audio.h"
#include "platform/resources.h"

namespace nb {

namespace {
// Firing an event by name builds a record from the event table, which is loaded on first need, and
// marks it muted if its group is muted at that moment. The record goes into a queue bounded by the
// capacity and, where a sink is set, to the sink. Muting a group later leaves records already made
// as they were. Playlist channels carry their own mute flags, which group mutes do not touch.
constexpr const char* kAudioAsset = "Audio";
}

AudioManager::AudioManager(Engine& engine) : engine_(engine) {
    RegisterAudioComponents();
}

const AudioEvents* AudioManager::events() {
    if (!loaded_) {
        // Set before the load is tried, so a missing asset is looked for once and not again on
        // each fired event.
        loaded_ = true;
        // Checked first: a game without the asset simply has no groups, and that is not worth an error.
        auto names = engine_.resources().List("");
        if (std::find(names.begin(), names.end(), kAudioAsset) != names.end())
            events_ = engine_.resources().Load<AudioEvents>(kAudioAsset);
    }
    return events_.get();
}

void AudioManager::FireCustomEvent(std::string_view eventName, Vector3 position) {
    if (eventName.empty()) {
        engine_.log().Error("Audio: a custom event was fired without a name");
        return;
    }
    FiredSound s;
    s.name = std::string(eventName);
    s.clip = s.name;
    s.position = position;
    s.time = engine_.time().unscaledTime();
    if (const AudioEvents* table = events()) {
        if (auto it = table->events.find(eventName); it != table->events.end()) {
            s.group = it->second.group;
            if (!it->second.clip.empty()) s.clip = it->second.clip;
            s.volume = it->second.volume;
        } else if (warnedUnknown_.insert(s.name).second) {
            // The insert succeeds only the first time a name is seen, so an unlisted event fired
            // every frame warns once.
            engine_.log().Warning("Audio: event '" + s.name + "' is not listed in resource '" + kAudioAsset +
                                  "'; it plays ungrouped");
        }
    }
    // An event without a group cannot be muted this way. A muted one is still recorded and still
    // reaches the sink, with the flag set.
    s.muted = !s.group.empty() && IsGroupMuted(s.group);
    if (capacity_ > 0) {
        // Makes room before adding: with a capacity of 3 and 3 records kept, the oldest goes and
        // the new one brings the count back to 3.
        while (fired_.size() >= capacity_) {
            fired_.pop_front();
            ++dropped_;
        }
        fired_.push_back(s);
    } else {
        ++dropped_;
    }
    if (sink_) sink_->Play(s);
}

void AudioManager::MuteGroup(std::string_view group) {
    if (group.empty()) {
        engine_.log().Error("Audio: MuteGroup without a group name");
        return;
    }
    mutedGroups_.emplace(group);
}

void AudioManager::UnmuteGroup(std::string_view group) {
    if (auto it = mutedGroups_.find(group); it != mutedGroups_.end()) mutedGroups_.erase(it);
}

bool AudioManager::IsGroupMuted(std::string_view group) const {
    return mutedGroups_.find(group) != mutedGroups_.end();
}

// Sees only the records still in the queue; those pushed out by newer ones no longer count.
int AudioManager::CountFired(std::string_view eventName, bool audibleOnly) const {
    int n = 0;
    for (const FiredSound& s : fired_)
        if (s.name == eventName && !(audibleOnly && s.muted)) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------------
// Playlist

bool PlaylistController::SetMute(std::size_t channel, bool mute) {
    if (channel >= channels.size()) {
        engine().log().Error("PlaylistController '" + name() + "': no channel " + std::to_string(channel) +
                             " (it has " + std::to_string(channels.size()) + ")");
        return false;
    }
    channels[channel].mute = mute;
    return true;
}

PlaylistController* PlaylistController::Find(Engine& engine) {
    return engine.FindObjectOfType<PlaylistController>();
}

}  // namespace nb
