// The boot scene's services: the storage-permission flow, the game manager's sound switches and
// absence notifications, the pause window's toggles, and the rewarded ads.
#include <gtest/gtest.h>

#include "flow/rewarded_ads.h"
#include "flow_world.h"
#include "hud/pause_window.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/notifications.h"
#include "platform/permissions.h"

namespace nb {
namespace {

using test::FlowWorld;
using test::TempDir;

// ---------------------------------------------------------------------------------------------------------
// Permission

TEST(PermissionTest, EachAnswerLeadsOnAsTheFlowSays) {
    using P = PermissionStatus;
    // One row per scripted outcome. An empty entry in answers is a request left open, which the
    // test answers itself later through requests().
    struct Case {
        const char* name;
        std::vector<std::optional<P>> answers;
        bool panel;       // StoragePermission is shown, awaiting the confirm
        bool deniedPanel; // CanNotRequestPermission is shown, awaiting the confirm
        bool starts;      // the game starts
        bool quits;
    };
    // The two "should ask" rows have the same script and part only at the second answer, which the
    // loop picks from starts. A final denial still starts the game once its panel is confirmed; a
    // refusal in the dialog quits.
    const Case cases[] = {
        {"granted", {P::Granted}, false, false, true, false},
        {"should ask, then granted", {P::ShouldAsk, std::nullopt}, true, false, true, false},
        {"should ask, then refused", {P::ShouldAsk, std::nullopt}, true, false, false, true},
        {"denied for good", {P::Denied}, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        ScriptedPermissions* scripted = nullptr;
        // The backend is moved into the service, so its raw pointer is taken first. It is used
        // further down to answer the open request by hand.
        FlowWorld w(data.path(), [&](Engine& e) {
            auto p = std::make_unique<ScriptedPermissions>(c.answers);
            scripted = p.get();
            e.Service<Permissions>().SetBackend(std::move(p));
        });
        w.LoadBoot();
        w.Frames(3);
        // Read before any tap, so it tells whether the permission came through without the
        // player's help; just the "granted" row uses it.
        const bool started = w.Logged(LogLevel::Info, "We have permission");
        EXPECT_EQ(FlowWorld::Shown(w.assets->StoragePermission), c.panel);
        EXPECT_EQ(FlowWorld::Shown(w.assets->CanNotRequestPermission), c.deniedPanel);
        if (c.panel) {
            EXPECT_TRUE(w.Logged(LogLevel::Info, "Permission state: ShouldAsk"));
            ASSERT_TRUE(w.Tap("PermissionConfirm"));
            w.Frame();
            EXPECT_FALSE(FlowWorld::Shown(w.assets->StoragePermission));
            // The second answer is awaited, however long the dialog stays up.
            w.Seconds(5);
            // This has to be an ASSERT: the lines below index requests()[1], which would be out of
            // range if the second request had not been made.
            ASSERT_EQ(scripted->requests().size(), 2u);
            EXPECT_FALSE(w.Logged(LogLevel::Info, "We have permission"));
            EXPECT_FALSE(w.engine.app().QuitRequested());
            scripted->requests()[1]->Answer(c.starts ? P::Granted : P::Denied);
            w.Frames(2);
        } else if (c.deniedPanel) {
            EXPECT_TRUE(w.Logged(LogLevel::Info, "Permission state: Denied"));
            // The boot must hold still behind the denied panel; "Loading" in the log here would
            // mean it went on before the confirm.
            EXPECT_FALSE(w.Logged(LogLevel::Info, "Loading"));
            ASSERT_TRUE(w.Tap("PermissionDeniedConfirm"));
            w.Seconds(0.6);
            EXPECT_FALSE(FlowWorld::Shown(w.assets->CanNotRequestPermission));
        } else {
            EXPECT_TRUE(started);
        }
        EXPECT_EQ(w.engine.app().QuitRequested(), c.quits);
        // The game has started when the boot reaches its first panel of its own (the logo).
        EXPECT_EQ(FlowWorld::Shown(w.loader->Logo) || FlowWorld::Shown(w.loader->Terms), c.starts);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Game manager

int MutedGroups(Engine& e) {
    int n = 0;
    // Goes through the manager's own list of groups, so the 9 expected by the tests below means
    // that each group in it is muted.
    for (const char* g : GameManager::kSoundGroups) n += e.Service<AudioManager>().IsGroupMuted(g) ? 1 : 0;
    return n;
}

// Adds up the muted channels of every player in the loaded scenes, so a scene that brings its own
// player raises the count.
int MutedChannels(Engine& e) {
    int n = 0;
    for (PlaylistController* p : e.FindObjectsOfType<PlaylistController>())
        for (std::size_t i = 0; i < p->channels.size(); ++i) n += p->IsMuted(i) ? 1 : 0;
    return n;
}

TEST(GameManagerTest, TheStoredSwitchesHoldFromTheStart) {
    struct Case {
        const char* name;
        std::optional<int> music, sound;  // stored "MusicVolume", "SoundVolume"; none: absent
        int mutedGroups, mutedChannels;
    };
    // The stored values run against the flags: 1 means off, 0 or an absent key means on. For
    // "effects off", music 0 and sound 1 give 9 muted groups, no muted channel, MusicVolume true
    // and SoundVolume false.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 0, 0},
        {"effects off", 0, 1, 9, 0},
        {"music off", 1, 0, 0, 2},
        {"both off", 1, 1, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        FlowWorld w(data.path());
        // Written before the boot scene loads, because the stored switches must already hold on
        // its first frame. A row without a value leaves the key absent, which tests the default.
        if (c.music) w.settings().SetInt("MusicVolume", *c.music);
        if (c.sound) w.settings().SetInt("SoundVolume", *c.sound);
        w.LoadBoot();
        w.assets->StartGame = false;
        w.Frame();
        // The flags are static and outlive each row's world, so a value left by the row before
        // would show up here if the start did not set them anew.
        EXPECT_EQ(GameManager::MusicVolume, c.mutedChannels == 0);
        EXPECT_EQ(GameManager::SoundVolume, c.mutedGroups == 0);
        EXPECT_EQ(MutedGroups(w.engine), c.mutedGroups);
        EXPECT_EQ(MutedChannels(w.engine), c.mutedChannels);
        EXPECT_TRUE(w.engine.app().KeepAwake());
    }
}

TEST(GameManagerTest, AMusicPlayerThatComesWithASceneObeysTheStoredSwitch) {
    TempDir data;
    FlowWorld w(data.path(), [](Engine& e) {
        // Three channels, against the boot's two, so the final count shows whose channels were
        // muted: 2 would mean that the new player was missed.
        e.RegisterSceneSource("Jukebox", R"({ "objects": [ { "name": "Jukebox", "components": [
            { "type": "PlaylistController", "channels": [ { "track": "a" }, { "track": "b" }, { "track": "c" } ] } ] } ] })");
    });
    w.settings().SetInt("MusicVolume", 1);
    w.LoadBoot();
    w.assets->StartGame = false;
    w.Frame();
    w.loader->ReloadLevelScene("Jukebox");
    ASSERT_TRUE(w.Until([&] { return w.SceneLoaded("Jukebox"); }));
    w.Frame();
    EXPECT_EQ(MutedChannels(w.engine), 2 + 3);  // the boot's music and ambience, and all three of its own
}

TEST(GameManagerTest, EveryPauseOrResumeLeavesOneInvitationPerDelay) {
    TempDir data;
    FlowWorld w(data.path(), [](Engine& e) {
        // A fixed clock makes the fire times exact: the 24-hour invitation must fire at 1'000'000
        // + 86'400 = 1'086'400.
        e.Service<Notifications>().SetClock([] { return int64_t{1'000'000}; });
    });
    // Left over from the last time: the start cancels the three invitations, and only those.
    Notifications& n = w.engine.Service<Notifications>();
    // 101 is one of the invitation ids the start cancels; 7 is a foreign id that must survive both
    // the start and the pauses below.
    n.Send(101, {"channel_id", "old", "old", 5});
    n.Send(7, {"channel_id", "other", "other", 5});
    w.LoadBoot();
    w.assets->StartGame = false;
    w.Frame();
    EXPECT_EQ(n.Pending().count(101), 0u);
    EXPECT_EQ(n.Pending().count(7), 1u);
    ASSERT_EQ(n.Channels().size(), 1u);
    EXPECT_EQ(n.Channels()[0].id, "channel_id");
    EXPECT_EQ(n.Channels()[0].name, "Default Channel");
    EXPECT_EQ(n.Channels()[0].description, "Generic notifications");
    EXPECT_EQ(n.Channels()[0].importance, 4);

    // Three changes of state in a row, the second pause being a repeat. If each added its
    // invitations to the old ones there would be nine; sending under the same ids again leaves
    // three.
    w.engine.SetApplicationPaused(true);
    w.engine.SetApplicationPaused(true);
    w.engine.SetApplicationPaused(false);
    const auto pending = n.Pending();
    // Ids 101, 102 and 103, plus the foreign 7.
    EXPECT_EQ(pending.size(), 4u);
    struct Want {
        int id, hours;
        const char* title;
    };
    for (const Want want : {Want{101, 24, "The night is calling"}, Want{102, 36, "Your battery is charged"},
                            Want{103, 48, "They are getting closer…"}}) {
        ASSERT_EQ(pending.count(want.id), 1u) << want.id;
        const Notification& note = pending.at(want.id);
        EXPECT_EQ(note.fireTime, 1'000'000 + int64_t{want.hours} * 3600);
        EXPECT_EQ(note.title, want.title);
        EXPECT_EQ(note.channel, "channel_id");
        EXPECT_FALSE(note.text.empty());
    }
}

TEST(GameManagerTest, TheDesktopKeepsPendingNotificationsInTheStoredSettings) {
    TempDir data;
    {
        // The inner scope ends the first world before the second opens the same folder, so what
        // the second one finds can come only from the stored settings.
        FlowWorld w(data.path());
        w.LoadBoot();
        w.assets->StartGame = false;
        w.Frame();
        w.engine.SetApplicationPaused(true);
    }
    FlowWorld again(data.path());
    const auto pending = again.engine.Service<Notifications>().Pending();
    // No boot scene is loaded in this world, so the three are restored ones and not freshly sent.
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending.count(102), 1u);
    EXPECT_TRUE(again.settings().HasKey("Notification_103"));
}

// ---------------------------------------------------------------------------------------------------------
// Pause window

class PauseWindowTest : public ::testing::Test {
protected:
    // Brings the game to an open pause window: boot, main menu, play, pause. The two settings go
    // in before the boot so that neither the terms nor the tutorial stands in the way. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override {
        w = std::make_unique<FlowWorld>(data.path());
        w->settings().SetInt("CombatTutorial", 1);
        w->settings().SetInt("TermsOfUse", 1);
        w->LoadBoot();
        // Waits for the loading screen to go as well as for the scene to arrive, so that the tap
        // on PlayButton meets a menu that is ready.
        ASSERT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu") && !FlowWorld::Shown(w->loader->LoadingUI); }));
        ASSERT_TRUE(w->Tap("PlayButton"));
        ASSERT_TRUE(w->Until([&] { return !w->SceneLoaded("MainMenu"); }));
        w->Seconds(1);
        ASSERT_TRUE(w->Tap("PauseButton"));
        w->Frame();
        window = w->engine.FindObjectOfType<PauseWindow>();
        ASSERT_NE(window, nullptr);
    }
    // The first object of a pair is the "on" picture, the second the "off" one. Both shown or both
    // hidden gives false too, so a false result alone does not prove "off".
    bool ShowsOn(const std::array<Ref<GameObject>, 2>& pair) { return pair[0]->activeSelf() && !pair[1]->activeSelf(); }
    // Declared before w, so it is destroyed after it: the folder outlasts the world that works in
    // it.
    TempDir data;
    std::unique_ptr<FlowWorld> w;
    PauseWindow* window = nullptr;
};

TEST_F(PauseWindowTest, TheEffectsToggleMutesAndUnmutesTheNineGroupsAndIsStored) {
    EXPECT_EQ(w->engine.time().timeScale(), 0.0);  // the toggles work while paused
    EXPECT_TRUE(ShowsOn(window->SoundButtons));
    ASSERT_TRUE(w->Tap("SoundToggle"));
    w->Frame();
    EXPECT_EQ(MutedGroups(w->engine), 9);
    // The setting stores 1 for muted while GameManager::SoundVolume turns false; the two must
    // always change together, in opposite senses.
    EXPECT_EQ(w->settings().GetInt("SoundVolume"), 1);
    EXPECT_FALSE(GameManager::SoundVolume);
    EXPECT_FALSE(ShowsOn(window->SoundButtons));
    ASSERT_TRUE(w->Tap("SoundToggle"));
    w->Frame();
    EXPECT_EQ(MutedGroups(w->engine), 0);
    EXPECT_EQ(w->settings().GetInt("SoundVolume"), 0);
    EXPECT_TRUE(ShowsOn(window->SoundButtons));
}

TEST_F(PauseWindowTest, TheMusicToggleFollowsThePlayerItself) {
    ASSERT_TRUE(w->Tap("MusicToggle"));
    w->Frame();
    EXPECT_EQ(MutedChannels(w->engine), 2);
    EXPECT_EQ(w->settings().GetInt("MusicVolume"), 1);
    EXPECT_FALSE(GameManager::MusicVolume);
    EXPECT_FALSE(ShowsOn(window->MusicButtons));
    ASSERT_TRUE(w->Tap("MusicToggle"));
    w->Frame();
    EXPECT_EQ(MutedChannels(w->engine), 0);
    EXPECT_EQ(w->settings().GetInt("MusicVolume"), 0);

    // Muted by another window behind this one's back: the next tap here unmutes it.
    PlaylistController::Find(w->engine)->SetMute(0, true);
    // At this point the setting is 0 and the flag is true, but channel 0 is muted. A toggle that
    // flipped the stored value would go to 1 and mute everything; one that asks the player unmutes
    // and leaves 0.
    ASSERT_TRUE(w->Tap("MusicToggle"));
    w->Frame();
    EXPECT_EQ(MutedChannels(w->engine), 0);
    EXPECT_EQ(w->settings().GetInt("MusicVolume"), 0);
    EXPECT_TRUE(GameManager::MusicVolume);
}

// ---------------------------------------------------------------------------------------------------------
// Rewarded ads

TEST(AdsTest, TheServiceIsInitialisedAndThePlacementWaitedForWithItsExactId) {
    TempDir data;
    ScriptedAds* ads = nullptr;
    FlowWorld w(data.path(), [&](Engine& e) {
        // The test keeps a raw pointer to the backend it hands over, to set placements ready and
        // read back what was asked of it.
        auto a = std::make_unique<ScriptedAds>();
        ads = a.get();
        e.Service<AdService>().SetBackend(std::move(a));
    });
    w.LoadBoot();
    w.assets->StartGame = false;
    w.Frames(2);
    ASSERT_EQ(ads->initializations.size(), 1u);
    EXPECT_EQ(ads->initializations[0], (std::pair<std::string, bool>{"nightbeam-desktop", false}));
    auto* rewarded = w.engine.FindObjectOfType<RewardedAds>();
    ASSERT_NE(rewarded, nullptr);
    EXPECT_EQ(w.engine.Service<AdService>().listeners().size(), 1u);
    ads->ready.insert("rewardedMoneyX2");  // without the trailing space: not the placement waited for
    w.Frames(3);
    EXPECT_FALSE(w.Logged(LogLevel::Info, "IsReady!"));
    ads->ready.insert("rewardedMoneyX2 ");
    w.Frames(2);
    // The two spaces before the dash are meant: one ends the placement id, the other belongs to
    // the message.
    EXPECT_TRUE(w.engine.log().Has(LogLevel::Info, "placement: rewardedMoneyX2  - IsReady!"));

    // A show goes to the service without a readiness test.
    rewarded->StartRoutine(rewarded->StartAddSecondChance());
    rewarded->StartRoutine(rewarded->StartAddPassive());
    // Neither id was put into ready, yet both shows are recorded. No frame passes in between, so
    // each routine reaches its show call as soon as it is started.
    EXPECT_EQ(ads->shows, (std::vector<std::string>{"rewardedSecondChance", "rewardedPassive"}));

    // The object must take its listener off the service when it goes, or the service would keep a
    // pointer to a destroyed component. rewarded must not be used after this.
    w.engine.Destroy(&rewarded->gameObject());
    w.Frame();
    EXPECT_TRUE(w.engine.Service<AdService>().listeners().empty());
}

TEST(AdsTest, ASecondAdsManagerRemovesItselfAndTheDesktopHasNoAds) {
    TempDir data;
    FlowWorld w(data.path());
    w.LoadBoot();
    w.assets->StartGame = false;
    w.Frame();
    AdsManager* first = AdsManager::Instance;
    ASSERT_NE(first, nullptr);
    GameObject* extra = w.engine.CreateObject("MoreAds");
    extra->AddComponent<AdsManager>();
    // The Ref turns false once the object is destroyed, whereas the raw pointer extra would dangle
    // and could not be tested.
    Ref<GameObject> extraRef = extra;
    w.Frame();
    EXPECT_FALSE(extraRef);
    EXPECT_EQ(AdsManager::Instance, first);
    // No backend is set in this world, so this asks the default one, with the exact id including
    // its trailing space.
    EXPECT_FALSE(w.engine.Service<AdService>().IsReady("rewardedMoneyX2 "));
}

}  // namespace
}  // namespace nb
