// The audio manager: groups from the "Audio" asset, muted groups, the recording, the sink, and the
// playlist's channel mute switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/resources.h"
#include "support/world.h"

namespace nb {
namespace {

// Feeds named events to the audio manager and reads back what it made of them. The fixture puts
// the table below in place as the "Audio" resource before a test body runs; the AudioTable tests
// bring their own table or none, since they check how it is loaded. A fired event is looked up for
// its group, clip and volume, gets the mute state of that group at that moment, and ends in
// fired() and in the sink if one is set. The playlist test stands apart: its channels come from a
// scene and carry their own mute switches.
const char* kAudioTable = R"({"events": {
    "SpawnZombie": {"group": "SpawnZombie", "clip": "zombie_spawn"},
    "LampOn": {"group": "Menu", "clip": "lamp_on", "volume": 0.5},
    "Battery": {"clip": "battery"}
}})";

// The manager is fetched while the members are built, before SetUp adds the table, so these tests
// count on the table being picked up after the service exists. The world must stay declared first,
// because the reference is taken from its engine.
class AudioTest : public ::testing::Test {
protected:
    test::World world;
    AudioManager& audio = world.engine.Service<AudioManager>();
    void SetUp() override { world.engine.resources().AddSource("Audio", kAudioTable); }
};

TEST_F(AudioTest, EventsInAMutedGroupAreRecordedAsMuted) {
    struct Case {
        const char* event;
        const char* group;
        bool mutedAfterMutingMenu;
    };
    // The order matters: the check below pairs cases[i] with fired()[i].
    const Case cases[] = {{"LampOn", "Menu", true},
                          {"SpawnZombie", "SpawnZombie", false},
                          {"Battery", "", false},
                          {"NotListed", "", false}};
    audio.MuteGroup("Menu");
    for (const auto& c : cases) audio.FireCustomEvent(c.event, {1, 2, 3});
    audio.UnmuteGroup("Menu");
    audio.FireCustomEvent("LampOn", {});

    // Four events from the cases and one more LampOn after the unmute. Entry 0 is checked only
    // after Menu was unmuted and is still expected to be muted, so the flag belongs to the moment
    // of firing.
    ASSERT_EQ(audio.fired().size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].event);
        const FiredSound& s = audio.fired()[i];
        EXPECT_EQ(s.name, cases[i].event);
        EXPECT_EQ(s.group, cases[i].group);
        EXPECT_EQ(s.muted, cases[i].mutedAfterMutingMenu);
        EXPECT_EQ(s.position, Vector3(1, 2, 3));
    }
    EXPECT_FALSE(audio.fired()[4].muted);
    EXPECT_EQ(audio.fired()[1].clip, "zombie_spawn");
    EXPECT_EQ(audio.fired()[3].clip, "NotListed");  // unlisted events play the clip of their own name
    EXPECT_FLOAT_EQ(audio.fired()[0].volume, 0.5f);
    // LampOn sits at index 0 (muted) and at index 4 (audible), which gives 2 in all and 1 audible.
    EXPECT_EQ(audio.CountFired("LampOn"), 2);
    EXPECT_EQ(audio.CountFired("LampOn", /*audibleOnly*/ true), 1);
}

// Of these names the table uses just SpawnZombie and Menu as groups. Muting works by name alone,
// so a group needs no listing to be muted.
TEST_F(AudioTest, TheNineEffectGroupsMuteAndUnmuteByName) {
    const char* groups[] = {"SpawnZombie", "WalkUnderLight", "Attack", "FootstepsPlayer", "MaleBreath",
                            "Menu",        "Ability",        "Fight",  "PowerUps"};
    for (const char* g : groups) audio.MuteGroup(g);
    for (const char* g : groups) EXPECT_TRUE(audio.IsGroupMuted(g)) << g;
    EXPECT_FALSE(audio.IsGroupMuted("Music"));
    audio.MuteGroup("Menu");  // twice is the same as once
    // One unmute each has to be enough, also for Menu, which was muted twice: mutes are not
    // counted.
    for (const char* g : groups) audio.UnmuteGroup(g);
    for (const char* g : groups) EXPECT_FALSE(audio.IsGroupMuted(g)) << g;
    audio.UnmuteGroup("NeverMuted");
    EXPECT_FALSE(world.Logged(LogLevel::Error, ""));
}

// At 60 frames a second the first event comes after 3 + 3 frames, at 0.1 s, and the second a frame
// later. Scaled time would give 3/60 for both, as it stands still from the fourth frame on.
TEST_F(AudioTest, EventsKeepTheirOrderAndTheirRealTimeWhilePaused) {
    world.Frames(3);
    world.engine.time().SetTimeScale(0);
    world.Frames(3);
    audio.FireCustomEvent("LampOn", {});
    world.Frame();
    audio.FireCustomEvent("SpawnZombie", {});
    ASSERT_EQ(audio.fired().size(), 2u);
    EXPECT_NEAR(audio.fired()[0].time, 6.0 / 60, 1e-6);
    EXPECT_NEAR(audio.fired()[1].time, 7.0 / 60, 1e-6);
}

// With room for two, firing A, B and C pushes out A: B moves to index 0 and the dropped count
// becomes 1.
TEST_F(AudioTest, TheRecordingKeepsTheNewestEventsWithinItsCapacity) {
    audio.SetRecordCapacity(2);
    for (const char* e : {"A", "B", "C"}) audio.FireCustomEvent(e, {});
    ASSERT_EQ(audio.fired().size(), 2u);
    EXPECT_EQ(audio.fired()[0].name, "B");
    EXPECT_EQ(audio.droppedCount(), 1u);
}

// Keeps a copy of each sound, so that a test can still look at them after the sink has been taken
// off.
class Recorder : public AudioSink {
public:
    std::vector<FiredSound> played;
    void Play(const FiredSound& s) override { played.push_back(s); }
};

TEST_F(AudioTest, TheSinkHearsEveryEventWithItsMuteFlag) {
    Recorder sink;
    audio.SetSink(&sink);
    audio.MuteGroup("Menu");
    audio.FireCustomEvent("LampOn", {});
    audio.FireCustomEvent("Battery", {});
    // The manager holds a plain pointer and outlives this local sink, so it is detached before the
    // test ends. The Battery fired next is not heard, which leaves two sounds played.
    audio.SetSink(nullptr);
    audio.FireCustomEvent("Battery", {});
    ASSERT_EQ(sink.played.size(), 2u);
    // A muted event reaches the sink as well; the flag tells it not to be heard.
    EXPECT_TRUE(sink.played[0].muted);
    EXPECT_EQ(sink.played[1].clip, "battery");
}

// The nameless event is reported and not recorded, so the three firings leave two entries. An
// unlisted name is recorded each time but warned about once.
TEST_F(AudioTest, BadCallsAndUnlistedEventsAreReported) {
    audio.FireCustomEvent("", {});
    audio.MuteGroup("");
    audio.FireCustomEvent("Typo", {});
    audio.FireCustomEvent("Typo", {});
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Audio: a custom event was fired without a name"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Audio: MuteGroup without a group name"));
    EXPECT_EQ(world.log().Count(LogLevel::Warning, "Audio: event 'Typo' is not listed in resource 'Audio'"),
              1u);
    EXPECT_EQ(audio.fired().size(), 2u);
}

TEST(AudioTable, WithoutTheAssetEveryEventIsUngroupedAndNothingIsLogged) {
    EngineConfig config;
    // The directory does not exist, so no table can be found there.
    config.assetsDir = "/nonexistent-nightbeam-assets";
    Engine engine(config);
    auto& audio = engine.Service<AudioManager>();
    // Without a table LampOn has no group, so muting Menu cannot touch it.
    audio.MuteGroup("Menu");
    audio.FireCustomEvent("LampOn", {});
    ASSERT_EQ(audio.fired().size(), 1u);
    EXPECT_EQ(audio.fired()[0].group, "");
    EXPECT_FALSE(audio.fired()[0].muted);
    EXPECT_EQ(audio.events(), nullptr);
    EXPECT_TRUE(engine.log().entries().empty());
}

TEST(AudioTable, AMalformedAssetIsReportedWithItsName) {
    test::World world;
    // Two separate faults in one asset: both must be reported, so reading may not stop at the
    // first.
    world.engine.resources().AddSource("Audio", R"({"events": {"LampOn": {"group": 3}}, "extra": 1})");
    auto& audio = world.engine.Service<AudioManager>();
    audio.FireCustomEvent("LampOn", {});
    EXPECT_TRUE(world.Logged(LogLevel::Error, "resource 'Audio': events.LampOn.group: expected a string"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "resource 'Audio': extra: unknown member"));
}

TEST(AudioTable, GroupsSayHowTheirSoundsAreHeardAndBadOnesAreReported) {
    test::World world;
    world.engine.resources().AddSource("Audio", R"({"events": {}, "groups": {
        "SpawnZombie": {"volume": 0.8, "spatial": true}, "Menu": {}, "Fight": {"spatial": "yes"}}})");
    const AudioEvents* table = world.engine.Service<AudioManager>().events();
    ASSERT_NE(table, nullptr);
    // Fight counts too: its bad member is reported, but the group stays in the table.
    ASSERT_EQ(table->groups.size(), 3u);
    EXPECT_FLOAT_EQ(table->groups.at("SpawnZombie").volume, 0.8f);
    EXPECT_TRUE(table->groups.at("SpawnZombie").spatial);
    EXPECT_FLOAT_EQ(table->groups.at("Menu").volume, 1.0f);  // unset members keep their defaults
    EXPECT_FALSE(table->groups.at("Menu").spatial);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "resource 'Audio': groups.Fight.spatial"));
}

// ---------------------------------------------------------------------------------------------------------
// Playlist

TEST(Playlist, ChannelMuteSwitchesFromTheSceneAndFromCode) {
    test::World world;
    // Only the second channel starts muted; the other two leave the member out and start audible.
    world.engine.RegisterSceneSource("Music", R"({"objects": [
        {"name": "PlaylistController", "components": [{"type": "PlaylistController", "channels": [
            {"track": "world1_a"}, {"track": "world1_b", "mute": true}, {"track": "ambience"}]}]}]})");
    ASSERT_TRUE(world.engine.LoadScene("Music"));
    PlaylistController* music = PlaylistController::Find(world.engine);
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->channels.size(), 3u);
    EXPECT_EQ(music->channels[0].track, "world1_a");
    EXPECT_FALSE(music->IsMuted(0));
    EXPECT_TRUE(music->IsMuted(1));

    // Muting the music mutes the first two channels and leaves the rest alone.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(music->SetMute(i, true));
    EXPECT_TRUE(music->IsMuted(0));
    EXPECT_TRUE(music->IsMuted(1));
    EXPECT_FALSE(music->IsMuted(2));
    EXPECT_TRUE(music->SetMute(1, false));
    EXPECT_FALSE(music->IsMuted(1));

    // Valid indices are 0 to 2. An index past them changes nothing: SetMute returns false and logs
    // the error, and IsMuted answers false.
    EXPECT_FALSE(music->SetMute(7, true));
    EXPECT_FALSE(music->IsMuted(7));
    EXPECT_TRUE(
        world.Logged(LogLevel::Error, "PlaylistController 'PlaylistController': no channel 7 (it has 3)"));

    // Find passes over a controller whose object is inactive.
    music->gameObject().SetActive(false);
    EXPECT_EQ(PlaylistController::Find(world.engine), nullptr);
}

}  // namespace
}  // namespace nb
