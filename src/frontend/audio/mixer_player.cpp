// The SDL_mixer player: fired effects on a pool of channels, the playlist's music lanes, pausing, and
// opening the device.
#include "frontend/audio/mixer_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "frontend/audio/sound_bank.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"

namespace nb::fe {

namespace {
constexpr int kEffectsTag = 1;  // SDL_mixer group of the effect channels
constexpr int kChannels = MixerPlayer::kMusicLanes + MixerPlayer::kEffectVoices;

int MixVolume(float v) {
    return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}
}  // namespace

MixerPlayer::MixerPlayer(const std::string& assetsDir, int rate, const std::filesystem::path& soundCache)
    : cache_(std::filesystem::path(assetsDir) / "audio", rate, soundCache) {
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kMusicLanes);
    Mix_GroupChannels(kMusicLanes, kChannels - 1, kEffectsTag);
}

MixerPlayer::~MixerPlayer() {
    Detach();
    Mix_HaltChannel(-1);
    cache_.Clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerPlayer::Attach(Engine& engine) {
    Detach();
    engine_ = &engine;
    AudioManager& audio = engine.Service<AudioManager>();
    audio.SetSink(this);
    override_ = {};
    // Only what is about to play is prepared: the playlist's tracks start rendering now (they fade in once
    // ready). An effect is prepared when it first fires and a world's music when its event does; preparing
    // every clip up front cost more than a second of a core at each start for sounds a session may never
    // play. Clips rendered once are read from the disk cache after that.
    if (PlaylistController* p = PlaylistController::Find(engine)) {
        playlist_ = p;
        for (const AudioChannel& c : p->channels)
            if (!c.track.empty()) cache_.Request(c.track);
    }
#ifdef __EMSCRIPTEN__
    // In the browser the effects come after them: the page's own worker renders them all, so an effect
    // rarely has to be rendered at once on the page's one thread when it first fires.
    for (const ClipInfo& c : BuiltInClips())
        if (c.kind == ClipKind::Effect) cache_.Request(std::string(c.name));
#endif
}

void MixerPlayer::Detach() {
    if (!engine_) return;
    engine_->Service<AudioManager>().SetSink(nullptr);
    Mix_HaltChannel(-1);
    busy_.fill(false);
    for (Lane& l : lanes_) l = {};
    override_ = {};
    playlist_.Reset();
    engine_ = nullptr;
}

void MixerPlayer::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

const SoundGroup* MixerPlayer::GroupOf(const std::string& group) {
    if (!engine_ || group.empty()) return nullptr;
    const AudioEvents* table = engine_->Service<AudioManager>().events();
    if (!table) return nullptr;
    auto it = table->groups.find(group);
    return it == table->groups.end() ? nullptr : &it->second;
}

void MixerPlayer::WarnMissing(const std::string& clip, const std::string& event) {
    if (!warned_.insert(clip).second || !engine_) return;
    std::string text = "Audio: no sound '" + clip + "' (no file under audio/ and no built-in clip)";
    if (!event.empty() && event != clip) text += "; event '" + event + "' stays silent";
    engine_->log().Warning(text);
}

void MixerPlayer::Play(const FiredSound& sound) {
    // A held game makes no noise: what fires while paused is dropped, not queued for later.
    if (!engine_ || paused_ || sound.muted) return;
    if (ClipCache::IsLoop(sound.clip)) {
        override_ = {sound.clip, sound.volume, LoadedSceneNames()};
        cache_.Request(sound.clip);
        return;
    }
    ClipCache::Status status;
    Mix_Chunk* chunk = cache_.Get(sound.clip, /*now*/ true, status);
    if (!chunk) {
        WarnMissing(sound.clip, sound.name);
        return;
    }
    const SoundGroup* group = GroupOf(sound.group);
    Voice v;
    v.clip = sound.clip;
    v.group = sound.group;
    v.spatial = group && group->spatial;
    v.position = sound.position;
    v.volume = sound.volume * (group ? group->volume : 1.0f);
    if (v.spatial) v.placement = fe::Place(listener_, sound.position);
    if (v.volume * v.placement.gain < 0.005f) return;  // too far away to hear

    // Many copies of one clip at once turn into noise: the oldest makes room.
    int copies = 0, oldest = -1;
    for (int ch = kMusicLanes; ch < kChannels; ++ch) {
        if (!busy_[ch] || voices_[ch].clip != sound.clip) continue;
        ++copies;
        if (oldest < 0 || voices_[ch].order < voices_[oldest].order) oldest = ch;
    }
    if (copies >= kVoicesPerClip) {
        Mix_HaltChannel(oldest);
        busy_[oldest] = false;
    }

    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        channel = Mix_GroupOldest(kEffectsTag);
        if (channel < 0) return;
        Mix_HaltChannel(channel);
        channel = Mix_PlayChannel(channel, chunk, 0);
        if (channel < 0) return;
    }
    v.order = nextOrder_++;
    voices_[channel] = std::move(v);
    busy_[channel] = true;
    Place(channel);
}

void MixerPlayer::Place(int channel) {
    const Voice& v = voices_[channel];
    int left = 255, right = 255;
    PanToSides(v.placement.pan, left, right);
    Mix_SetPanning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
    Mix_Volume(channel, MixVolume(v.volume * v.placement.gain));
}

const MixerPlayer::Voice* MixerPlayer::VoiceOn(int channel) const {
    if (channel < kMusicLanes || channel >= kChannels || !busy_[channel]) return nullptr;
    return &voices_[channel];
}

int MixerPlayer::ActiveVoices() const {
    return static_cast<int>(std::count(busy_.begin() + kMusicLanes, busy_.end(), true));
}

void MixerPlayer::Update(double realSeconds) {
    if (!engine_) return;
    cache_.Collect();
    if (Camera* cam = Camera::Main(*engine_)) {
        const Transform& t = cam->transform();
        listener_ = {t.position(), t.forward(), t.right()};
    }
    UpdateVoices();
    UpdateMusic(realSeconds);
}

void MixerPlayer::UpdateVoices() {
    AudioManager& audio = engine_->Service<AudioManager>();
    for (int ch = kMusicLanes; ch < kChannels; ++ch) {
        if (!busy_[ch]) continue;
        Voice& v = voices_[ch];
        if (!paused_ && !Mix_Playing(ch)) {
            busy_[ch] = false;
        } else if (!v.group.empty() && audio.IsGroupMuted(v.group)) {
            // Switching the effects off silences what is already ringing, too.
            Mix_HaltChannel(ch);
            busy_[ch] = false;
        } else if (v.spatial) {
            v.placement = fe::Place(listener_, v.position);
            Place(ch);
        }
    }
}

std::set<std::string> MixerPlayer::LoadedSceneNames() const {
    std::set<std::string> names;
    if (engine_)
        for (const Scene* s : engine_->LoadedScenes()) names.insert(s->name());
    return names;
}

MixerPlayer::Desired MixerPlayer::DesiredTrack(std::size_t lane) {
    PlaylistController* p = playlist_.get();
    const AudioChannel* channel = p && lane < p->channels.size() ? &p->channels[lane] : nullptr;
    if (channel && channel->mute) return {};
    const float volume = channel ? channel->volume : 1.0f;
    if (lane == 0 && !override_.clip.empty()) return {override_.clip, volume * override_.volume};
    if (!channel) return {};
    return {channel->track, volume};
}

void MixerPlayer::UpdateMusic(double realSeconds) {
    if (paused_) return;
    if (!playlist_) {
        if (PlaylistController* p = PlaylistController::Find(*engine_)) playlist_ = p;
    }
    if (PlaylistController* p = playlist_.get();
        p && p->channels.size() > kMusicLanes && warned_.insert("#lanes").second)
        engine_->log().Warning("Audio: the playlist has " + std::to_string(p->channels.size()) +
                               " channels; only the first " + std::to_string(kMusicLanes) + " play");
    // A music event holds only while the scenes it was fired in stay: the menu or the next world that loads
    // afterwards brings the playlist's own track back (or fires a music event of its own).
    if (!override_.clip.empty()) {
        for (const std::string& name : LoadedSceneNames())
            if (!override_.scenes.count(name)) {
                override_ = {};
                break;
            }
    }
    const float step = static_cast<float>(std::max(0.0, realSeconds) / kFadeSeconds);
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        Lane& lane = lanes_[i];
        const int channel = static_cast<int>(i);
        const Desired want = DesiredTrack(i);
        if (!lane.track.empty() && want.track != lane.track) {
            // Fade the old track out before anything else starts on this lane.
            lane.level = std::max(0.0f, lane.level - step);
            if (lane.level <= 0) {
                Mix_HaltChannel(channel);
                lane.track.clear();
            }
        } else if (!want.track.empty() && lane.track.empty()) {
            ClipCache::Status status;
            Mix_Chunk* chunk = cache_.Get(want.track, /*now*/ false, status);
            if (status == ClipCache::Status::Missing) WarnMissing(want.track, "");
            if (chunk && Mix_PlayChannel(channel, chunk, -1) == channel) {
                lane.track = want.track;
                lane.level = 0;
            }
        } else if (!lane.track.empty()) {
            lane.level = std::min(1.0f, lane.level + step);
        }
        lane.volume = want.volume;
        if (!lane.track.empty()) Mix_Volume(channel, MixVolume(lane.level * lane.volume));
    }
}

std::unique_ptr<AudioOutput> OpenAudioOutput(const std::string& assetsDir, std::string& error,
                                             const std::filesystem::path& soundCache) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // Replacement files may be Ogg Vorbis; without the decoder they simply fall back to the built-in clip.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 44100, channels = 2;
    Uint16 format = AUDIO_S16SYS;
    Mix_QuerySpec(&rate, &format, &channels);
    return std::make_unique<MixerPlayer>(assetsDir, rate, soundCache);
}

}  // namespace nb::fe
