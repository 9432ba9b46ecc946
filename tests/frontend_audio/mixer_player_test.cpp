// The SDL_mixer player on SDL's dummy audio driver: fired events start their clips through their groups,
// the playlist's channels play looping tracks under their mute switches, music events take over the first
// channel, a missing clip warns once, and focus loss holds everything.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "frontend/audio/mixer_player.h"
#include "frontend/audio/sound_bank.h"
#include "platform/files.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "support/world.h"

namespace nb::fe {
namespace {

// The level camera: high above the origin, looking straight down, screen-right along +x.
void AddTopDownCamera(test::World& world) {
    GameObject* cam = world.Object("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 21, 0});
    cam->transform().SetEulerAngles({90, 0, 0});
    cam->AddComponent<Camera>();
}

class MixerTest : public ::testing::Test {
protected:
    test::World world;
    std::unique_ptr<AudioOutput> output;
    MixerPlayer* player = nullptr;
    AudioManager& audio = world.engine.Service<AudioManager>();

    void SetUp() override {
        // Set by the test itself, so it never needs (or disturbs) a real sound card.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        AddTopDownCamera(world);
    }

    // Opens the device and attaches to the engine (after a test has set up its content).
    void Start() {
        std::string error;
        output = OpenAudioOutput(NB_TEST_ASSETS_DIR, error);
        ASSERT_TRUE(output) << error;
        player = dynamic_cast<MixerPlayer*>(output.get());
        ASSERT_NE(player, nullptr);
        output->Attach(world.engine);
        output->Update(0);
    }

    // The effect channel playing `clip`, or -1.
    int ChannelOf(const std::string& clip) {
        for (int ch = MixerPlayer::kMusicLanes; ch < MixerPlayer::kMusicLanes + MixerPlayer::kEffectVoices;
             ++ch)
            if (const auto* v = player->VoiceOn(ch); v && v->clip == clip && Mix_Playing(ch)) return ch;
        return -1;
    }

    // Updates until the lane plays `track` (loops render in the background), at most 30 s of real time.
    bool WaitForLane(int lane, const std::string& track) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            output->Update(0.02);
            if (player->LaneTrack(lane) == track && Mix_Playing(lane)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    PlaylistController* AddPlaylist(const std::string& track, float volume) {
        auto* p = world.Add<PlaylistController>("Playlist");
        p->channels.push_back({track, false, volume});
        return p;
    }
};

// Nothing is prepared that is not about to play: the event table's effects wait until they fire.
TEST_F(MixerTest, AttachingPreparesNoEffectBeforeItFires) {
    ASSERT_NE(audio.events(), nullptr);
    ASSERT_FALSE(audio.events()->events.empty());
    Start();
    for (int i = 0; i < 20; ++i) {
        output->Update(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(player->clips().rendered(), 0);
    EXPECT_EQ(player->clips().bytes(), 0u);
    audio.FireCustomEvent("Attack", {3, 0, 0});
    EXPECT_GE(ChannelOf("zombie_attack"), 0);
    EXPECT_EQ(player->clips().rendered(), 1);
}

// A clip rendered once is kept on disk under the recipes' version and the rate, and read from there by the
// next start; a kept file that is torn or foreign is rendered again and replaced.
TEST_F(MixerTest, ARenderedClipIsKeptOnDiskAndADamagedOneIsRenderedAgain) {
    Start();
    char pattern[] = "/tmp/nb-sounds-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string clip = "zombie_attack";
    std::string first;
    {
        ClipCache cache(dir / "no-audio", 44100, dir);
        ClipCache::Status status;
        Mix_Chunk* chunk = cache.Get(clip, true, status);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(cache.rendered(), 1);
        EXPECT_NE(cache.DiskFile(clip).string().find("/sounds/v" + std::to_string(kBuiltInClipsVersion) + "-44100hz/"),
                  std::string::npos)
            << cache.DiskFile(clip);
        auto kept = Files::ReadAll(cache.DiskFile(clip));
        ASSERT_TRUE(kept);
        first = *kept;
    }
    struct Case {
        const char* label;
        std::function<std::string(const std::string&)> damage;  // nullptr: left as written
        int rendered;
    };
    const Case cases[] = {
        {"Kept", nullptr, 0},
        {"Truncated", [](const std::string& w) { return w.substr(0, w.size() / 2); }, 1},
        {"Empty", [](const std::string&) { return std::string(); }, 1},
        {"Foreign", [](const std::string& w) { return std::string(w.size(), 'x'); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ClipCache cache(dir / "no-audio", 44100, dir);
        if (c.damage) {
            ASSERT_TRUE(Files::WriteAtomic(cache.DiskFile(clip), c.damage(first)));
        }
        ClipCache::Status status;
        Mix_Chunk* chunk = cache.Get(clip, true, status);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(status, ClipCache::Status::Ready);
        EXPECT_EQ(cache.rendered(), c.rendered);
        EXPECT_EQ(Files::ReadAll(cache.DiskFile(clip)), first);  // whole again, the same bytes
    }
    // Another rate is another set of clips.
    EXPECT_NE(ClipCache(dir, 22050, dir).DiskFile(clip), ClipCache(dir, 44100, dir).DiskFile(clip));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(MixerTest, AnEventStartsItsClipAtItsEventAndGroupVolume) {
    Start();
    audio.FireCustomEvent("Attack", {3, 0, 0});           // group Attack: placed, volume 1
    audio.FireCustomEvent("LevelComplete", {40, 0, 40});  // group Menu: interface sound, volume 0.9
    const int attack = ChannelOf("zombie_attack"), jingle = ChannelOf("jingle_level_complete");
    ASSERT_GE(attack, 0);
    ASSERT_GE(jingle, 0);
    EXPECT_NE(Mix_GetChunk(attack), nullptr);
    EXPECT_EQ(Mix_Volume(attack, -1), MIX_MAX_VOLUME);  // within the beam's reach of the screen's middle
    EXPECT_GT(player->VoiceOn(attack)->placement.pan, 0.2f);  // right of the camera
    // However far away it fires, an interface sound is centred and only its group's volume applies.
    EXPECT_EQ(Mix_Volume(jingle, -1), static_cast<int>(std::lround(0.9 * MIX_MAX_VOLUME)));
    EXPECT_FLOAT_EQ(player->VoiceOn(jingle)->placement.pan, 0);
    EXPECT_EQ(player->ActiveVoices(), 2);
}

TEST_F(MixerTest, PlacedSoundsFadeWithDistanceAndTheFarthestAreNotStarted) {
    Start();
    audio.FireCustomEvent("SpawnEnemy", {0, 0, -9});  // the spawn ring, behind the player; event volume 0.7
    const int spawn = ChannelOf("zombie_groan");
    ASSERT_GE(spawn, 0);
    EXPECT_EQ(Mix_Volume(spawn, -1), static_cast<int>(std::lround(0.7 * 6 / 9 * MIX_MAX_VOLUME)));
    audio.FireCustomEvent("Attack", {0, 0, 45});
    EXPECT_EQ(ChannelOf("zombie_attack"), -1);
    // The camera moves on to the next level point: a sound still ringing is placed again.
    world.engine.Find("Main Camera")->transform().SetPosition({0, 21, -9});
    output->Update(0.016);
    EXPECT_EQ(Mix_Volume(spawn, -1), static_cast<int>(std::lround(0.7 * MIX_MAX_VOLUME)));
}

TEST_F(MixerTest, AMutedGroupStartsNothingAndMutingSilencesWhatRings) {
    Start();
    audio.MuteGroup("SpawnZombie");
    audio.FireCustomEvent("SpawnEnemy", {});
    EXPECT_EQ(player->ActiveVoices(), 0);
    audio.UnmuteGroup("SpawnZombie");
    audio.FireCustomEvent("SpawnEnemy", {});
    const int ch = ChannelOf("zombie_groan");
    ASSERT_GE(ch, 0);
    audio.MuteGroup("SpawnZombie");
    output->Update(0.016);
    EXPECT_FALSE(Mix_Playing(ch));
    EXPECT_EQ(player->ActiveVoices(), 0);
}

TEST_F(MixerTest, ManyCopiesOfOneClipKeepOnlyTheNewest) {
    Start();
    for (int i = 0; i < 7; ++i) audio.FireCustomEvent("SpawnEnemy", {static_cast<float>(i), 0, 0});
    int copies = 0;
    uint64_t oldest = UINT64_MAX;
    for (int ch = 0; ch < MixerPlayer::kMusicLanes + MixerPlayer::kEffectVoices; ++ch)
        if (const auto* v = player->VoiceOn(ch); v && Mix_Playing(ch)) {
            ++copies;
            oldest = std::min(oldest, v->order);
        }
    EXPECT_EQ(copies, MixerPlayer::kVoicesPerClip);
    EXPECT_EQ(oldest, 7u - MixerPlayer::kVoicesPerClip + 1);
}

TEST_F(MixerTest, AMissingClipWarnsOnceAndStaysSilent) {
    world.engine.resources().AddSource("Audio",
                                       R"({"events": {"Ghost": {"group": "Menu", "clip": "no_such_clip"}}})");
    Start();
    audio.FireCustomEvent("Ghost", {});
    audio.FireCustomEvent("Ghost", {});
    EXPECT_EQ(player->ActiveVoices(), 0);
    EXPECT_EQ(world.log().Count(LogLevel::Warning, "Audio: no sound 'no_such_clip'"), 1u);
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "event 'Ghost' stays silent"));
}

TEST_F(MixerTest, APlaylistChannelLoopsItsTrackAndItsMuteStopsIt) {
    PlaylistController* playlist = AddPlaylist("ambience_night", 0.5f);
    Start();
    ASSERT_TRUE(WaitForLane(0, "ambience_night"));
    output->Update(1.0);  // the fade-in is done
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
    playlist->SetMute(0, true);
    output->Update(0.3);
    EXPECT_TRUE(Mix_Playing(0));  // fading out
    output->Update(0.4);
    EXPECT_FALSE(Mix_Playing(0));
    EXPECT_EQ(player->LaneTrack(0), "");
    playlist->SetMute(0, false);
    EXPECT_TRUE(WaitForLane(0, "ambience_night"));
}

TEST_F(MixerTest, AMusicEventTakesTheFirstChannelUntilAnotherSceneLoads) {
    world.engine.resources().AddSource(
        "Audio", R"({"events": {"PlayMusic0": {"clip": "music_training", "volume": 0.5}}})");
    world.engine.RegisterSceneSource("Menu", R"({"objects": []})");
    AddPlaylist("ambience_night", 1.0f);
    Start();
    ASSERT_TRUE(WaitForLane(0, "ambience_night"));
    audio.FireCustomEvent("PlayMusic0", {});
    EXPECT_EQ(player->ActiveVoices(), 0);  // music is not an effect
    ASSERT_TRUE(WaitForLane(0, "music_training"));
    output->Update(1.0);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
    // Back to the menu: its scene loads, and the playlist's own track returns.
    ASSERT_TRUE(world.engine.LoadScene("Menu"));
    EXPECT_TRUE(WaitForLane(0, "ambience_night"));
}

TEST_F(MixerTest, FocusLossHoldsEverySoundAndDropsWhatFiresMeanwhile) {
    AddPlaylist("ambience_night", 1.0f);
    Start();
    ASSERT_TRUE(WaitForLane(0, "ambience_night"));
    audio.FireCustomEvent("LevelFail", {});
    const int jingle = ChannelOf("jingle_level_fail");
    ASSERT_GE(jingle, 0);
    output->SetPaused(true);
    EXPECT_TRUE(Mix_Paused(jingle));
    EXPECT_TRUE(Mix_Paused(0));
    audio.FireCustomEvent("Attack", {});
    output->Update(0.5);
    EXPECT_EQ(ChannelOf("zombie_attack"), -1);
    EXPECT_EQ(player->ActiveVoices(), 1);  // the held jingle is kept, not forgotten
    output->SetPaused(false);
    EXPECT_FALSE(Mix_Paused(jingle));
    EXPECT_FALSE(Mix_Paused(0));
}

TEST_F(MixerTest, DetachingStopsListening) {
    Start();
    output->Detach();
    audio.FireCustomEvent("Attack", {});
    EXPECT_EQ(player->ActiveVoices(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// Through SDL's disk driver, which writes what the device would play into a file: a placed sound fired on
// the right of the screen comes out louder on the right speaker.
TEST(MixerOutput, APlacedSoundIsHeardOnItsSide) {
    test::World world;
    AddTopDownCamera(world);
    const std::string file =
        ::testing::TempDir() + "nightbeam_disk_audio_" + std::to_string(::getpid()) + ".raw";
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string error;
    auto output = OpenAudioOutput(NB_TEST_ASSETS_DIR, error);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(output) << error;
    output->Attach(world.engine);
    output->Update(0);
    world.engine.Service<AudioManager>().FireCustomEvent("Attack",
                                                         {7, 0, 0});  // the right edge of a portrait screen
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Mix_Playing(-1) && std::chrono::steady_clock::now() < deadline) {
        output->Update(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    output.reset();  // closes the device, flushing the file

    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    double left = 0, right = 0;
    int16_t frame[2];
    while (std::fread(frame, sizeof frame, 1, f) == 1) {
        left += std::abs(frame[0]);
        right += std::abs(frame[1]);
    }
    std::fclose(f);
    std::remove(file.c_str());
    EXPECT_GT(right, 1e5);         // it was heard at all
    EXPECT_GT(right, 2.5 * left);  // the pan law gives 255 : 79 at the edge
}

}  // namespace
}  // namespace nb::fe
