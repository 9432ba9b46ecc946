// The level controls: the lamp button and space key, the repair taps, the rotation buttons and arrow keys,
// and the indicators (arrows at a point, bobbing arrows, radar image, health bars, floating points).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/input.h"
#include "player/controls.h"
#include "player_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

// The blocker's layer and the player's right-hand mask are both built from this number; they have
// to agree or the blocker would not stop the turn.
constexpr int kBlockRight = 8;

// Sets up a player holding a lit lamp, with HUD and level, and offers helpers that add the buttons
// under test. Buttons are driven by calling their pointer handlers directly, keys by changing the
// Input service and running a frame.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.AddProgress();
        ui = world.AddHud();
        lamp = world.AddLamp();
        player = world.AddPlayer(lamp);
        world.AddLevel({{0, 0, 0}});
        ui->levelController = world.engine.FindObjectOfType<LevelController>();
        world.Frame();
        lamp->Initialize();
        // Initialize sets the discharge speed from the upgrades, so the zero has to come after it.
        // With no drain the lamp cannot go dark by itself and disturb the on/off checks.
        lamp->DischargingeSpeed = 0;
        // At this speed a held control turns the player 0.6 degrees a frame, or 36 degrees in 60
        // frames.
        player->RotationSpeed = 10;
    }

    // BrokenSprite is left unset on purpose: one test depends on its absence, and the look tests
    // assign it themselves.
    LampButton* AddLampButton() {
        auto* b = world.Add<LampButton>("LampButton");
        b->UI = ui;
        b->OnSprite = "on";
        b->OffSprite = "off";
        b->ButtonImage = b->gameObject().AddComponent<Image>();
        return b;
    }

    RotationButton* AddRotationButton(Rotation direction) {
        auto* b = world.Add<RotationButton>("Rotate");
        b->Direction = direction;
        b->UI = ui;
        return b;
    }

    // The key stays down until a second call releases it. The frame run here counts as a frame of
    // holding, so Press followed by 59 frames makes 60 steps of turning.
    void Press(Key key, bool down) {
        world.engine.Service<Input>().SetKey(key, down);
        world.Frame();
    }

    // The angle is reported between 0 and 360, so a turn of 36 degrees to the left reads as 324.
    float Yaw() const { return player->transform().eulerAngles().y; }

    test::PlayerWorld world;
    GameUI* ui = nullptr;
    Lamp* lamp = nullptr;
    Player* player = nullptr;
    PointerEventData press;
};

// --- repairing

TEST_F(ControlsTest, TenthTapRelightsTheLampSilentlyAndRestartsTheBreakCheck) {
    lamp->IsBroken = true;
    lamp->ItsOff = true;
    lamp->ToggleLamp();
    // With a chance of 0 the check that restarts after the repair can log its line but not break
    // the lamp again.
    lamp->startChance = 0;
    ui->BrokenButton->SetActive(true);
    auto* repair = world.Add<LampBroken>("Repair");
    world.Frame();
    ASSERT_EQ(repair->TapsCount, 10);

    // Nine taps are one short of TapsCount, so nothing about the lamp may change yet.
    for (int i = 0; i < 9; ++i) repair->OnPointerDown(press);
    EXPECT_TRUE(lamp->IsBroken);
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_EQ(repair->Taps, 9);

    repair->OnPointerDown(press);
    EXPECT_FALSE(lamp->IsBroken);
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_EQ(lamp->Mask->sprite, "beam");
    // The count goes back to zero with the repair, so the next breakdown needs the full ten taps
    // again.
    EXPECT_EQ(repair->Taps, 0);
    EXPECT_FALSE(ui->BrokenButton->activeSelf());
    EXPECT_EQ(world.Fired("LampOn") + world.Fired("LampOff"), 0);

    // Checks come ten seconds apart, so the line appearing just after that shows that the repair
    // started a new one.
    world.Seconds(10.1);
    EXPECT_TRUE(world.log().Has(LogLevel::Info, "Chance = 0"));
}

TEST_F(ControlsTest, TapsBeforeTheControlWasHiddenCountTowardsTheNextRepair) {
    lamp->IsBroken = true;
    auto* repair = world.Add<LampBroken>("Repair");
    world.Frame();
    for (int i = 0; i < 4; ++i) repair->OnPointerDown(press);
    // Hiding and showing the control must not reset its count: 4 taps before and 5 after make 9,
    // and the one after that repairs the lamp.
    repair->gameObject().SetActive(false);
    repair->gameObject().SetActive(true);
    for (int i = 0; i < 5; ++i) repair->OnPointerDown(press);
    EXPECT_TRUE(lamp->IsBroken);
    repair->OnPointerDown(press);
    EXPECT_FALSE(lamp->IsBroken);
}

// --- the lamp button

TEST_F(ControlsTest, SpaceKeyTogglesTheLampWithoutSounds) {
    LampButton* button = AddLampButton();
    world.Frame();
    EXPECT_EQ(button->ButtonImage->sprite, "on");
    Press(Key::Space, true);
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_EQ(lamp->Mask->sprite, "off");
    EXPECT_EQ(button->ButtonImage->sprite, "off");
    // Releasing the key also runs a frame, which would switch the lamp back if the button looked
    // at the key's state and not at the moment it goes down.
    Press(Key::Space, false);
    EXPECT_TRUE(lamp->ItsOff);  // only the key going down switches
    Press(Key::Space, true);
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_EQ(world.Fired("LampOn") + world.Fired("LampOff"), 0);
}

TEST_F(ControlsTest, ButtonPressTogglesTheLampWithSounds) {
    LampButton* button = AddLampButton();
    world.Frame();
    // The press acts on the lamp at once, without a frame. Unlike the space key it also fires a
    // sound event, one for each switch.
    button->OnPointerDown(press);
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_EQ(world.Fired("LampOff"), 1);
    world.Frame();
    EXPECT_EQ(button->ButtonImage->sprite, "off");
    button->OnPointerDown(press);
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_EQ(lamp->Mask->sprite, "beam");
    EXPECT_EQ(world.Fired("LampOn"), 1);
}

// One state in which the lamp must not be switched; the function puts the HUD, the lamp or the
// button into it.
struct LockedCase {
    const char* label;
    std::function<void(GameUI&, Lamp&, LampButton&)> lock;
};

// ControlsTest is already a gtest Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class LampButtonLockedTest : public ControlsTest, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(LampButtonLockedTest, NeitherKeyNorButtonSwitches) {
    LampButton* button = AddLampButton();
    world.Frame();
    // The lock is applied after the button's first frame, so it has to take effect on a button
    // that is already running.
    GetParam().lock(*ui, *lamp, *button);
    const bool off = lamp->ItsOff;
    Press(Key::Space, true);
    button->OnPointerDown(press);
    EXPECT_EQ(lamp->ItsOff, off);
    // The sound count matters beside the state: if key and button both switched, the two changes
    // would cancel out and leave ItsOff as before, but the button's press would have fired an
    // event.
    EXPECT_EQ(world.Fired("LampOn") + world.Fired("LampOff"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, LampButtonLockedTest,
    ::testing::Values(LockedCase{"Lost", [](GameUI& ui, Lamp&, LampButton&) { ui.GameOver = true; }},
                      LockedCase{"Completed", [](GameUI& ui, Lamp&, LampButton&) { ui.Completed = true; }},
                      LockedCase{"Broken", [](GameUI&, Lamp& l, LampButton&) { l.IsBroken = true; }},
                      LockedCase{"Locked", [](GameUI&, Lamp&, LampButton& b) { b.Lock = true; }}),
    test::RowName());

TEST_F(ControlsTest, BrokenLampKeepsTheButtonsSprite) {
    LampButton* button = AddLampButton();
    world.Frame();
    // The lamp is dark as well as broken, so the button must neither fall back to the "off" sprite
    // nor go blank when it has no sprite for a broken lamp.
    lamp->IsBroken = true;
    lamp->ItsOff = true;
    world.Frame();
    EXPECT_EQ(button->ButtonImage->sprite, "on");
}

struct LookCase {
    const char* label;
    std::function<void(Lamp&)> state;
    const char* sprite;
};

class LampButtonLookTest : public ControlsTest, public ::testing::WithParamInterface<LookCase> {};

// Lit, dark and broken each have their own look, and the look follows the lamp back out of each.
TEST_P(LampButtonLookTest, TheButtonShowsTheLampsState) {
    LampButton* button = AddLampButton();
    button->BrokenSprite = "broken";
    world.Frame();
    GetParam().state(*lamp);
    world.Frame();
    EXPECT_EQ(button->ButtonImage->sprite, GetParam().sprite);
    // The flags are changed directly, without ToggleLamp, so the button has to read them from the
    // lamp on its own frame.
    lamp->IsBroken = false;
    lamp->ItsOff = false;
    world.Frame();
    EXPECT_EQ(button->ButtonImage->sprite, "on");
}

// The last two rows show that broken takes precedence over both dark and lit.
INSTANTIATE_TEST_SUITE_P(
    States, LampButtonLookTest,
    ::testing::Values(LookCase{"Lit", [](Lamp&) {}, "on"},
                      LookCase{"Dark", [](Lamp& l) { l.ItsOff = true; }, "off"},
                      LookCase{"Broken", [](Lamp& l) { l.IsBroken = l.ItsOff = true; }, "broken"},
                      LookCase{"BrokenButLit", [](Lamp& l) { l.IsBroken = true; }, "broken"}),
    test::RowName());

// --- turning

TEST_F(ControlsTest, HeldButtonTurnsUntilReleased) {
    RotationButton* right = AddRotationButton(Rotation::right);
    world.Frame();
    right->OnPointerDown(press);
    // Sixty frames at 0.6 degrees make 36. The thirty after the release must add nothing.
    world.Frames(60);
    EXPECT_NEAR(Yaw(), 36, 1e-2);
    right->OnPointerUp(press);
    world.Frames(30);
    EXPECT_NEAR(Yaw(), 36, 1e-2);
}

TEST_F(ControlsTest, EachButtonAnswersItsOwnArrowKey) {
    AddRotationButton(Rotation::left);
    AddRotationButton(Rotation::right);
    world.Frame();
    // Both buttons exist at once, so a button that answered the other's key would cancel or double
    // the turn. The right key is then held for the same 60 frames, which brings the player back to
    // the start.
    Press(Key::LeftArrow, true);
    world.Frames(59);
    EXPECT_NEAR(Yaw(), 324, 1e-2);  // 36 degrees to the left, once per frame
    Press(Key::LeftArrow, false);
    Press(Key::RightArrow, true);
    world.Frames(59);
    EXPECT_TRUE(player->transform().rotation() == Quaternion::Identity());
}

struct NoTurnCase {
    const char* label;
    std::function<void(GameUI&, Player&)> stop;
};

class NoTurnTest : public ControlsTest, public ::testing::WithParamInterface<NoTurnCase> {};

TEST_P(NoTurnTest, NeitherButtonNorKeyTurns) {
    RotationButton* right = AddRotationButton(Rotation::right);
    world.Frame();
    // The state is set before either input begins, and button and key are then held together, so
    // neither way in may turn the player.
    GetParam().stop(*ui, *player);
    right->OnPointerDown(press);
    Press(Key::RightArrow, true);
    world.Frames(30);
    EXPECT_NEAR(Yaw(), 0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    States, NoTurnTest,
    ::testing::Values(NoTurnCase{"Attacked", [](GameUI&, Player& p) { p.StartEnemyAttack = true; }},
                      NoTurnCase{"Lost", [](GameUI& ui, Player&) { ui.GameOver = true; }},
                      NoTurnCase{"Completed", [](GameUI& ui, Player&) { ui.Completed = true; }}),
    test::RowName());

TEST_F(ControlsTest, BlockedArrowKeyPlaysNoMoneyAgainOnlyAfterAButtonRelease) {
    GameObject* blocker = world.Object("Blocker");
    blocker->SetLayer(kBlockRight);
    // The blocker stands 3 units in front of the player, on the layer tested for right turns.
    blocker->transform().SetPosition({0, 0, 3});
    blocker->AddComponent<BoxCollider>();
    player->RotationMaskRight = LayerMask::Of(kBlockRight);
    RotationButton* right = AddRotationButton(Rotation::right);
    world.Frame();

    Press(Key::RightArrow, true);
    world.Frames(10);
    // Letting go of the key and pressing it again does not make the sound available once more, so
    // the count is still 1 after the second attempt.
    Press(Key::RightArrow, false);
    Press(Key::RightArrow, true);
    world.Frames(10);
    EXPECT_EQ(world.Fired("NoMoney"), 1);
    EXPECT_NEAR(Yaw(), 0, 1e-4);

    Press(Key::RightArrow, false);
    // No frame runs between down and up, so the button never holds a turn. Its release is what
    // allows the next blocked key press to sound.
    right->OnPointerDown(press);
    right->OnPointerUp(press);
    Press(Key::RightArrow, true);
    EXPECT_EQ(world.Fired("NoMoney"), 2);
}

// --- indicators

TEST(ArrowsPointTest, HidesItsArrowsAndShowsThemForTwoSeconds) {
    test::PlayerWorld world;
    GameObject* marker = world.Object("Marker");
    GameObject* a = world.Object("ArrowA", &marker->transform());
    a->AddComponent<Animator>();
    GameObject* b = world.Object("ArrowB", &marker->transform());
    b->AddComponent<Animator>();
    // The arrows are checked straight after this call, with no frame between, so the children and
    // their Animators have to exist before the component is added.
    auto* point = marker->AddComponent<ArrowsPoint>();
    EXPECT_EQ(point->animators.size(), 2u);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());

    point->ShowArrows();
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    // The two checks stand either side of the two-second limit, at 1.9 and 2.1 seconds.
    world.Seconds(1.9);
    EXPECT_TRUE(a->activeSelf());
    world.Seconds(0.2);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());

    // Enabled again, it still finds the arrows it hid.
    marker->SetActive(false);
    // The arrows are inactive at this point, so the search has to include inactive children. A
    // count of 2 also shows that the list is not filled twice.
    marker->SetActive(true);
    EXPECT_EQ(point->animators.size(), 2u);
    point->ShowArrows();
    EXPECT_TRUE(b->activeSelf());
}

TEST(ArrowAnimTest, SwingsBetweenMinusAndPlus25AtTwoAndAHalfPerFrame) {
    test::PlayerWorld world;
    auto* anim = world.Add<ArrowAnim>("Arrows");
    anim->arrow = world.Object("Arrow");
    anim->arrow->transform().SetLocalPosition({1, 0, 2});
    world.engine.time().SetTimeScale(0);  // it counts frames, so it bobs while paused too
    auto y = [&] { return anim->arrow->transform().localPosition().y; };
    // The first swing goes down from 0: ten steps of 2.5 reach -25, and the eleventh turns back to
    // -22.5. Nineteen more add 47.5 and reach 25, where the direction changes again. The x and z
    // set above must survive.
    world.Frames(10);
    EXPECT_FLOAT_EQ(y(), -25);
    world.Frame();
    EXPECT_FLOAT_EQ(y(), -22.5f);
    world.Frames(19);
    EXPECT_FLOAT_EQ(y(), 25);
    world.Frame();
    EXPECT_FLOAT_EQ(y(), 22.5f);
    EXPECT_FLOAT_EQ(anim->arrow->transform().localPosition().x, 1);
    EXPECT_FLOAT_EQ(anim->arrow->transform().localPosition().z, 2);
}

TEST(RadarRotateTest, TurnsTheImageWithTheRadarInFixedSteps) {
    test::PlayerWorld world;
    auto* radar = world.Add<RadarRotate>("RadarUI");
    radar->Radar = world.Object("Sweep");
    radar->Image = world.Object("Image");
    radar->Radar->transform().SetEulerAngles({0, 90, 0});
    // Three frames are enough for the image to take on the radar's 90 degrees.
    world.Frames(3);
    EXPECT_TRUE(radar->Image->transform().rotation() == Quaternion::Euler(0, 90, 0));
}

TEST(HealthRotationTest, KeepsItsWorldRotationWhateverItsParentDoes) {
    test::PlayerWorld world;
    GameObject* enemy = world.Object("Enemy");
    GameObject* bar = world.Object("Bar", &enemy->transform());
    auto* keep = bar->AddComponent<HealthRotation>();
    keep->rotation = Quaternion::Euler(90, 0, 0);
    // The parent's turn would normally carry the bar with it; after a frame the bar must be back
    // at its own world rotation.
    enemy->transform().SetEulerAngles({0, 135, 0});
    world.Frame();
    EXPECT_TRUE(bar->transform().rotation() == Quaternion::Euler(90, 0, 0));
}

TEST(FloatPointsTest, AnimationEventRemovesTheLabel) {
    test::PlayerWorld world;
    auto* points = world.Add<FloatPoints>("Points");
    // A Ref tests false once its object is destroyed, where a plain pointer would dangle.
    Ref<GameObject> label = &points->gameObject();
    // The animation event finds its method by name, so the string has to match it. The result of 1
    // means one component received the message.
    EXPECT_EQ(label->SendMessage("DestroyObject"), 1);
    world.Frame();
    EXPECT_FALSE(label);
}

}  // namespace
}  // namespace nb
