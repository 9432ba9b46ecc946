// The main menu's own tutorial in the shipped menu: its three panels frame the upgrades button, the
// upgrades window's back button and the play button, the framed controls do their own work, nothing else
// can be tapped past a panel that shades the menu, and a player who has seen it never meets it again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "menu_world.h"
#include "platform/render.h"
#include "progress/character.h"
#include "support/rows.h"
#include "tutorial/highlights.h"
#include "tutorial/lessons.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

using test::MenuWorld;

int LevelStarts(MenuWorld& w) {
    int n = 0;
    for (const auto& e : w.engine.analytics().events()) n += e.name.starts_with("Loc_start_");
    return n;
}

// Which of the three panels are showing, as "0", "1", "2" or "" (none).
std::string Panels(MenuWorld& w) {
    std::string out;
    for (int i = 0; i < 3; ++i)
        if (w.IsShowing("MainMenu/Tutorial/Panel" + std::to_string(i))) out += std::to_string(i);
    return out;
}

// The frame covers its control and its own margin on the screen (within a pixel), whatever the window's
// shape.
void ExpectOver(MenuWorld& w, const std::string& frame, const std::string& control) {
    GameObject* f = w.engine.Find(frame);
    GameObject* c = w.engine.Find(control);
    ASSERT_TRUE(f && c) << frame << " / " << control;
    auto* highlight = f->GetComponent<TutorialButton>();
    ASSERT_NE(highlight, nullptr) << frame;
    const float o = highlight->FrameOutset;
    const Rect a = f->GetComponent<RectTransform>()->GetWorldRect();
    Rect b = c->GetComponent<RectTransform>()->GetWorldRect();
    b = Rect{b.x - o, b.y - o, b.width + 2 * o, b.height + 2 * o};
    EXPECT_NEAR(a.x, b.x, 1) << frame;
    EXPECT_NEAR(a.y, b.y, 1) << frame;
    EXPECT_NEAR(a.width, b.width, 1) << frame;
    EXPECT_NEAR(a.height, b.height, 1) << frame;
}

struct ScreenRow {
    const char* label;
    int width, height;
};

class MenuTutorialTest : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(MenuTutorialTest, AFirstVisitWalksUpgradesBackAndPlayThroughTheRealControls) {
    MenuWorld w;
    w.engine.Service<Screen>().SetResolution(GetParam().width, GetParam().height);
    w.settings().SetInt("MenuTutorial", 0);
    w.settings().SetInt("Points", 1000);
    w.BootToMenu();
    w.Frame();
    ASSERT_EQ(Panels(w), "0");
    ExpectOver(w, "MainMenu/Tutorial/Panel0/MenuTutor0Frame", "MainMenu/UpgradesButton");
    EXPECT_TRUE(w.Reported("Tutor30"));

    // The shade keeps the rest of the menu out of reach: play does not start a level from here.
    EXPECT_FALSE(w.Tap("PlayButton"));
    EXPECT_FALSE(w.Tap("ShopButton"));
    w.Frame();
    EXPECT_EQ(LevelStarts(w), 0);
    EXPECT_FALSE(w.IsShowing("MainMenu/Shop"));
    EXPECT_EQ(w.settings().GetInt("MenuTutorial"), 0);

    // The frame passes the tap on: the upgrades window opens, and the next panel frames its back button.
    EXPECT_TRUE(w.Tap("MenuTutor0Frame"));
    w.Frame();
    EXPECT_TRUE(w.IsShowing("MainMenu/Upgrades"));
    EXPECT_EQ(Panels(w), "1");
    EXPECT_EQ(w.settings().GetInt("MenuTutorial"), 1);
    EXPECT_EQ(CharacterManager::MenuTutorial, 1);
    ExpectOver(w, "MainMenu/Tutorial/Panel1/MenuTutor1Frame", "MainMenu/Upgrades/BackButton");

    // This panel leaves the window usable: a level of capacity can be bought under it.
    EXPECT_TRUE(w.Tap("MainMenu/Upgrades/Lines/Capacity/Buy"));
    EXPECT_EQ(w.settings().GetInt("Capacity"), 1);
    EXPECT_EQ(Panels(w), "1");

    EXPECT_TRUE(w.Tap("MenuTutor1Frame"));
    w.Frame();
    EXPECT_FALSE(w.IsShowing("MainMenu/Upgrades"));
    EXPECT_EQ(Panels(w), "2");
    ExpectOver(w, "MainMenu/Tutorial/Panel2/MenuTutor2Frame", "MainMenu/PlayButton");
    EXPECT_FALSE(w.Tap("WorldsButton"));

    // The last frame is over play: the panels go and the first world starts.
    EXPECT_TRUE(w.Tap("MenuTutor2Frame"));
    EXPECT_EQ(Panels(w), "");
    EXPECT_TRUE(w.FramesUntil([&] { return LevelStarts(w) > 0; }, 600));
    EXPECT_EQ(LevelStarts(w), 1);
    for (const char* e : {"Tutor30", "Tutor31", "Tutor32"}) EXPECT_EQ(w.Count(e), 1) << e;
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuTutorialTest,
                         ::testing::Values(ScreenRow{"Phone", 720, 1280}, ScreenRow{"Desktop", 1600, 900}),
                         test::RowName());

TEST(MenuTutorialSeenTest, AReturningPlayerGetsTheMenuAtOnce) {
    MenuWorld w;
    w.settings().SetInt("MenuTutorial", 1);
    w.BootToMenu();
    w.Frame();
    EXPECT_EQ(Panels(w), "");
    EXPECT_FALSE(w.Reported("Tutor30"));
    EXPECT_TRUE(w.Tap("PlayButton"));
    EXPECT_TRUE(w.FramesUntil([&] { return LevelStarts(w) > 0; }, 600));
}

}  // namespace
}  // namespace nb
