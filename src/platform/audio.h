// The audio manager: named sound events fired at a position, sound groups muted by name, and the music
// playlist's channels. Nothing here plays a sound; every fired event is recorded, and a front end that
// plays sounds attaches an AudioSink.
//
// Which group and clip an event belongs to is content: the data asset "Audio"
// (assets/resources/Audio.json),
//     { "events": { "LampOn": { "group": "Menu", "clip": "lamp_on" },
//                   "PlayMusic0": { "clip": "music_world_1", "volume": 0.8 } },
//       "groups": { "SpawnZombie": { "volume": 0.9, "spatial": true } } }
// Without that asset every event is ungrouped, which is not an error.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace nb {

// One event of the "Audio" asset.
struct SoundEvent {
    std::string group;  // empty: no group, never muted by group
    std::string clip;   // the sound the front end plays
    float volume = 1;

    static void Fields(FieldTable<SoundEvent>& f);
};

// How a sound group is heard: its volume, and whether its sounds are placed where they fire (panned and
// fainter with distance from the main camera) or heard as interface sounds, centred and at full level.
struct SoundGroup {
    float volume = 1;
    bool spatial = false;

    static void Fields(FieldTable<SoundGroup>& f);
};

// The "Audio" asset: event name → its group and clip; group name → how it is heard (a group not listed
// plays at volume 1, not spatial).
struct AudioEvents {
    std::map<std::string, SoundEvent, std::less<>> events;
    std::map<std::string, SoundGroup, std::less<>> groups;

    static void Fields(FieldTable<AudioEvents>& f);
};

// One fired event, as recorded.
struct FiredSound {
    std::string name;
    std::string group;
    std::string clip;  // from the "Audio" asset; the event's own name when the asset does not list it
    float volume = 1;
    Vector3 position;
    double time = 0;     // unscaled seconds since the engine started, so sounds fired while paused keep order
    bool muted = false;  // its group was muted: recorded, but not to be heard
};

// What a front end implements to play the fired events.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Called for every fired event, muted ones included (a sink plays only those with muted false).
    virtual void Play(const FiredSound& sound) = 0;
};

// engine.Service<AudioManager>().
class AudioManager : public EngineService {
public:
    explicit AudioManager(Engine& engine);

    // Fires a named event at a world position: it is recorded (muted when its group is muted) and passed
    // to the sink. An empty name is an error in the log and fires nothing. A name the "Audio" asset does
    // not list is fired ungrouped, with a warning the first time.
    void FireCustomEvent(std::string_view eventName, Vector3 position);

    void MuteGroup(std::string_view group);
    void UnmuteGroup(std::string_view group);
    bool IsGroupMuted(std::string_view group) const;

    // Every fired event, oldest first. At most recordCapacity() are kept; the oldest are dropped first.
    const std::deque<FiredSound>& fired() const { return fired_; }
    std::size_t droppedCount() const { return dropped_; }
    std::size_t recordCapacity() const { return capacity_; }
    void SetRecordCapacity(std::size_t n) { capacity_ = n; }
    void ClearRecording() {
        fired_.clear();
        dropped_ = 0;
    }
    // How many recorded events carry this name (muted ones included unless audibleOnly).
    int CountFired(std::string_view eventName, bool audibleOnly = false) const;

    // Attaches the front end's player (not owned; nullptr detaches it).
    void SetSink(AudioSink* sink) { sink_ = sink; }

    // The event table in use: the "Audio" asset, loaded on first use; nullptr when there is none.
    const AudioEvents* events();

private:
    Engine& engine_;
    bool loaded_ = false;
    std::shared_ptr<const AudioEvents> events_;
    std::set<std::string, std::less<>> mutedGroups_;
    std::set<std::string, std::less<>> warnedUnknown_;
    std::deque<FiredSound> fired_;
    std::size_t capacity_ = 100000;
    std::size_t dropped_ = 0;
    AudioSink* sink_ = nullptr;
};

// One channel of the music player: the track it plays and its mute switch.
struct AudioChannel {
    std::string track;  // current track (clip name); empty when silent
    bool mute = false;
    float volume = 1;

    static void Fields(FieldTable<AudioChannel>& f);
};

// The scene's music player. The front end plays each channel's track unless the channel is muted.
class PlaylistController : public Component {
public:
    ~PlaylistController() override;

    std::vector<AudioChannel> channels;

    // Sets one channel's mute switch; false (and an error logged) for a channel that does not exist.
    bool SetMute(std::size_t channel, bool mute);
    // The channel's mute switch; false for a channel that does not exist.
    bool IsMuted(std::size_t channel) const { return channel < channels.size() && channels[channel].mute; }

    // The scene's active playlist controller; nullptr when there is none.
    static PlaylistController* Find(Engine& engine);

    static void Fields(FieldTable<PlaylistController>& f);
};

// Registers the audio components (PlaylistController) so files can name them. Linking one registers it
// too; calling this again is harmless.
void RegisterAudioComponents();

}  // namespace nb
