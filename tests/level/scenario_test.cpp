// Enemy animation scenarios: one step, waking then walking, looping, the beam actions, waiting for a clip.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/level_fixture.h"

namespace nb::test {
namespace {

// Runs scripted enemies and reads back the animation states their models entered. Play must come
// before Touch, which acts on the enemy made last.
class ScenarioTest : public LevelFixture {
public:
    // An enemy far from the lamp's reach playing `scenario`; its model's recorder notes the states entered.
    StateRecorder* Play(const std::string& scenario, float distance = 20) {
        // A fresh template name for each call lets a test with several rows register a different
        // scenario every time.
        const std::string kind = "Scripted" + std::to_string(++kinds_);
        AddEnemyTemplate(kind, scenario);
        enemy = MakeEnemy({0, 0, distance}, kind);
        world.Frame();
        // Null when the enemy or its model is gone after the first frame, so callers assert on the
        // result before reading it.
        return enemy && enemy->_model ? enemy->_model->GetComponent<StateRecorder>() : nullptr;
    }
    // Delivers the trigger event directly, so the enemy's position and the collider's size play no
    // part.
    void Touch(const std::string& tag) {
        GameObject* g = world.Object(tag);
        g->SetTag(tag);
        engine.SendTriggerEnter(enemy->gameObject(), *g->AddComponent<SphereCollider>());
    }
    static long Count(const StateRecorder* r, const std::string& state) {
        return std::count(r->entered.begin(), r->entered.end(), state);
    }
    Enemie* enemy = nullptr;

private:
    int kinds_ = 0;
};

// Equal lower and upper delays make the wait exact: nothing has been entered at 0.4 s, and the
// state is there at 0.6 s. The further five seconds show that a lone step is not repeated.
TEST_F(ScenarioTest, SingleStepPlaysOnceAfterItsDelayAndStays) {
    Build();
    StateRecorder* r = Play(Scenario(Action(Step(R"("Scream")", 0.5f, 0.5f))));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(world.Logged(LogLevel::Info, "Count = 1"));
    world.Seconds(0.4);
    EXPECT_TRUE(r->entered.empty());
    world.Seconds(0.2);
    EXPECT_EQ(r->entered, std::vector<std::string>{"Scream"});
    world.Seconds(5);
    EXPECT_EQ(r->entered, std::vector<std::string>{"Scream"});
}

TEST_F(ScenarioTest, NonLoopingActionWakesOnceThenRepeatsItsLastStepDrawnAfresh) {
    Build();
    StateRecorder* r = Play(Scenario(
        Action(Step(R"("Wake_forward")", 0.1f, 0.1f) + "," + Step(R"("Walk_a", "Walk_b")", 0.2f, 0.4f))));
    ASSERT_NE(r, nullptr);
    world.Seconds(10);
    // At the longest delay of 0.4 s, ten seconds leave room for some 24 repeats, so 15 is a loose
    // lower bound.
    ASSERT_GE(r->entered.size(), 15u);
    EXPECT_EQ(r->entered.front(), "Wake_forward");
    EXPECT_EQ(Count(r, "Wake_forward"), 1);
    EXPECT_GT(Count(r, "Walk_a"), 0);
    EXPECT_GT(Count(r, "Walk_b"), 0);
    EXPECT_EQ(Count(r, "Walk_a") + Count(r, "Walk_b"), static_cast<long>(r->entered.size()) - 1);
    double shortest = 1e9, longest = 0;
    // Starts at 2 so that only gaps between two walk entries count, not the one that follows
    // waking up.
    for (std::size_t k = 2; k < r->at.size(); ++k) {
        shortest = std::min(shortest, r->at[k] - r->at[k - 1]);
        longest = std::max(longest, r->at[k] - r->at[k - 1]);
    }
    const double frame = world.frame;
    EXPECT_GE(shortest, 0.2 - 1e-6);
    // A wait ends on a frame, so a gap may overrun the drawn delay a little; two frames are
    // allowed for it.
    EXPECT_LE(longest, 0.4 + 2 * frame);
    EXPECT_GT(longest - shortest, 0.05);  // a new delay for every repeat
}

// The final true makes the action loop. Without it the second step alone would repeat, as in the
// test above, and the even entries would not be Idle_a.
TEST_F(ScenarioTest, LoopingActionAlternatesItsTwoSteps) {
    Build();
    StateRecorder* r =
        Play(Scenario(Action(Step(R"("Idle_a")", 0.1f, 0.1f) + "," + Step(R"("Scream")", 0.1f, 0.1f), true)));
    ASSERT_NE(r, nullptr);
    world.Seconds(3);
    ASSERT_GE(r->entered.size(), 10u);
    for (std::size_t k = 0; k < r->entered.size(); ++k)
        EXPECT_EQ(r->entered[k], k % 2 == 0 ? "Idle_a" : "Scream") << k;
}

// At distance 5 the enemy is lit from the start, so the beam action displaces the default one
// before its 0.5 s delay runs out and Idle_a is never entered. The touch of Dark then ends the
// lighting, and only the row with UseOutBeam set goes on to Fell_back.
TEST_F(ScenarioTest, BeamActionStartsOnceAndTheOutOfBeamActionOnlyWhenUsed) {
    struct Row {
        bool useOutBeam;
        std::vector<std::string> entered;
    } rows[] = {{false, {"Scream"}}, {true, {"Scream", "Fell_back"}}};
    Build();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.useOutBeam ? "with an out-of-beam action" : "without one");
        StateRecorder* r =
            Play(Scenario(Action(Step(R"("Idle_a")", 0.5f, 0.5f)),
                          R"("UseHitBeam": true, "HitBeamAction": )" + Action(Step(R"("Scream")")) +
                              R"(, "UseOutBeam": )" + (row.useOutBeam ? "true" : "false") +
                              R"(, "OutBeamAction": )" + Action(Step(R"("Fell_back")"))),
                 5);
        ASSERT_NE(r, nullptr);
        world.Seconds(3);  // lit all along
        EXPECT_EQ(r->entered, std::vector<std::string>{"Scream"});
        Touch("Dark");
        world.Seconds(2);
        EXPECT_EQ(r->entered, row.entered);
    }
}

// Both delays are zero, so only the wait for the clip's end can hold back Walk_a. Scream still
// holds its step after 9.9 s, while Wake_forward lets go after its one second.
TEST_F(ScenarioTest, StepWaitingForTheClipsEndHoldsUntilTheEndEvent) {
    struct Row {
        const char* firstClip;
        bool reachesWalk;
    } rows[] = {{"Scream", false}, {"Wake_forward", true}};
    Build();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.firstClip);
        StateRecorder* r = Play(Scenario(Action(Step("\"" + std::string(row.firstClip) + "\"", 0, 0, true) +
                                                "," + Step(R"("Walk_a")", 0, 0))));
        ASSERT_NE(r, nullptr);
        world.Seconds(0.9);
        EXPECT_EQ(r->entered, std::vector<std::string>{row.firstClip});
        world.Seconds(9);
        // Walk_a is the last step of an action that does not loop and so repeats; the check
        // therefore asks for at least one entry, not an exact number.
        EXPECT_EQ(Count(r, "Walk_a") > 0, row.reachesWalk);
        if (row.reachesWalk) {
            EXPECT_NEAR(r->at[1] - r->at[0], 1.0, 3 * world.frame);  // the clip's length
        }
    }
}

}  // namespace
}  // namespace nb::test
