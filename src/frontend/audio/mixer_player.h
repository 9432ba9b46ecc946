// The SDL_mixer player: plays every fired sound event through its group (volume, mute, placement) on a
// pool of effect channels, and each music channel of the scene's playlist as a looping track on a channel
// of its own. Music events (an event whose clip is a loop) switch the first music channel to their track
// until another scene loads.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "frontend/audio/clip_cache.h"
#include "frontend/audio/spatial.h"
#include "frontend/audio_output.h"
#include "platform/audio.h"
#include "platform/scene.h"

namespace nb::fe {

class MixerPlayer final : public AudioOutput, public AudioSink {
public:
    static constexpr int kMusicLanes = 4;     // mixer channels 0..3, one per playlist channel
    static constexpr int kEffectVoices = 28;  // the rest: fired sounds
    static constexpr int kVoicesPerClip = 4;  // a fifth copy of one clip stops the oldest
    static constexpr double kFadeSeconds = 0.6;

    // Expects the audio device to be open (OpenAudioOutput does that); closes it when destroyed.
    MixerPlayer(const std::string& assetsDir, int rate, const std::filesystem::path& soundCache = {});
    ~MixerPlayer() override;

    void Attach(Engine& engine) override;
    void Detach() override;
    void Update(double realSeconds) override;
    void SetPaused(bool paused) override;
    void Play(const FiredSound& sound) override;

    // What a channel is doing, for tests and diagnostics.
    struct Voice {
        std::string clip, group;
        bool spatial = false;
        Vector3 position;
        float volume = 1;  // event × group
        Placement placement;
        uint64_t order = 0;  // start order, oldest lowest
    };
    // The effect voice on a mixer channel; nullptr when the channel is idle or a music lane.
    const Voice* VoiceOn(int channel) const;
    int ActiveVoices() const;
    // The track a music lane plays (or fades in or out); empty when silent.
    const std::string& LaneTrack(int lane) const { return lanes_[static_cast<std::size_t>(lane)].track; }
    float LaneLevel(int lane) const { return lanes_[static_cast<std::size_t>(lane)].level; }
    bool paused() const { return paused_; }
    ClipCache& clips() { return cache_; }

private:
    struct Lane {
        std::string track;  // on the mixer channel now
        float level = 0;    // fade position 0..1
        float volume = 1;
    };
    struct Override {
        std::string clip;
        float volume = 1;
        std::set<std::string> scenes;  // loaded when the music event fired
    };
    struct Desired {
        std::string track;
        float volume = 1;
    };

    void Place(int channel);
    void UpdateVoices();
    void UpdateMusic(double realSeconds);
    Desired DesiredTrack(std::size_t lane);
    std::set<std::string> LoadedSceneNames() const;
    void WarnMissing(const std::string& clip, const std::string& event);
    const SoundGroup* GroupOf(const std::string& group);

    ClipCache cache_;
    Engine* engine_ = nullptr;
    bool paused_ = false;
    Listener listener_;
    std::array<Voice, kMusicLanes + kEffectVoices> voices_{};
    std::array<bool, kMusicLanes + kEffectVoices> busy_{};
    uint64_t nextOrder_ = 1;
    std::array<Lane, kMusicLanes> lanes_{};
    Override override_;
    Ref<PlaylistController> playlist_;
    std::set<std::string> warned_;
};

}  // namespace nb::fe
