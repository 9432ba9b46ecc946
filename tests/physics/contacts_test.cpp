// Trigger contacts: one enter and one leave per contact on both sides, who reacts by tag, leaving by
// disabling, hiding or destroying, callbacks that change the world mid-delivery, order, and the boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "physics_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

using Trace = std::vector<std::string>;

// Moves its object at a constant velocity in every fixed step.
class Mover : public Component {
public:
    // In units per second: at 10, a frame of 0.02 s moves the object by 0.2 units.
    Vector3 velocity;

protected:
    void FixedUpdate() override {
        // Scaling by the step's time makes the distance depend on the number of steps alone, so
        // the tests can work out where an object ends up from the frames they run.
        transform().SetPosition(transform().position() + velocity * engine().time().deltaTime());
    }
};

// Counts the entries and exits of colliders carrying one tag, the way an enemy tells volumes apart.
class TagCounter : public Component {
public:
    std::string tag;
    int enters = 0, exits = 0;

protected:
    // CompareTag's result is added as 0 or 1, so a collider with another tag still reaches this
    // callback but leaves the count as it was.
    void OnTriggerEnter(Collider& other) override { enters += other.CompareTag(tag); }
    void OnTriggerExit(Collider& other) override { exits += other.CompareTag(tag); }
};

// ---------------------------------------------------------------------------------------------------------
// Walking through a volume

enum class Volume { Sphere, Box, Capsule, Prism };
// Where the Rigidbody goes. Nobody adds none, and that row expects silence although its volume is
// a trigger.
enum class BodyOn { Walker, WalkerParent, Volume, Nobody };

struct WalkCase {
    const char* label;
    Volume volume;
    // Rows that expect events set exactly one of these. With both false the two colliders overlap
    // on the way through and still report nothing.
    bool volumeIsTrigger, walkerIsTrigger;
    BodyOn body;
    Trace expected;
};

// Each line reads "listener event other". The trigger's side hears first, on the way in and on the
// way out, so swapping the trigger role swaps the lines within each pair.
const Trace kVolumeIsTrigger = {"Volume enter Walker", "Walker enter Volume", "Volume exit Walker",
                                "Walker exit Volume"};
const Trace kWalkerIsTrigger = {"Walker enter Volume", "Volume enter Walker", "Walker exit Volume",
                                "Volume exit Walker"};

class WalkThrough : public test::PhysicsWorld, public ::testing::WithParamInterface<WalkCase> {};

// The whole trace is compared, so a repeated enter during the many steps spent inside the volume
// fails the test just as a missing exit does.
TEST_P(WalkThrough, EachSideHearsExactlyOneEnterAndOneLeave) {
    const WalkCase& c = GetParam();
    GameObject* volume = Object("Volume", {0, 0, 0});
    switch (c.volume) {
        case Volume::Sphere:
            volume->transform().SetPosition({0, 1, 0});
            Sphere(volume, 1, c.volumeIsTrigger);
            break;
        case Volume::Box:
            volume->transform().SetPosition({0, 1, 0});
            // Turned about the vertical axis, so that the walker meets the box at an angle and not
            // square to a face.
            volume->transform().SetEulerAngles({0, 30, 0});
            Box(volume, {1.5f, 2, 1.5f}, c.volumeIsTrigger);
            break;
        case Volume::Capsule:
            volume->transform().SetPosition({0, 1.5f, 0});
            Capsule(volume, 0.8f, 3, c.volumeIsTrigger);
            break;
        case Volume::Prism:
            // A prism rises from its object's position, while the other shapes are centred on
            // theirs. It therefore stays at y 0 and fills 0 to 2, where the others had to be
            // lifted.
            Prism(volume, {{-1, -1}, {1, -1}, {0, 1.5f}}, 2, c.volumeIsTrigger);
            break;
    }
    Record(volume);
    GameObject* rig = Object("Rig", {-4, 0, 0});
    GameObject* walker = Object("Walker", {-4, 0.9f, 0}, &rig->transform());
    Capsule(walker, 0.4f, 1.8f, c.walkerIsTrigger);
    Record(walker);
    // The mover sits on the parent, so the walker's collider is carried along by its parent's
    // transform and is never moved directly.
    rig->AddComponent<Mover>()->velocity = {10, 0, 0};
    if (c.body == BodyOn::Walker) walker->AddComponent<Rigidbody>();
    if (c.body == BodyOn::WalkerParent) rig->AddComponent<Rigidbody>();
    if (c.body == BodyOn::Volume) volume->AddComponent<Rigidbody>();

    world.Frames(60);  // 12 units: from well before the volume to well past it
    // Guards the rows that expect an empty trace, which would also pass if nothing had moved. The
    // rig starts at -4 and covers 60 * 0.2 = 12 units, ending near 8.
    EXPECT_GT(rig->transform().position().x, 6.0f);
    EXPECT_EQ(trace, c.expected);
    EXPECT_EQ(physics.contactCount(), 0u);
}

// The first four rows vary the shape, the next two vary which object holds the body, one swaps the
// trigger role, and the last two each take away one thing a contact needs.
INSTANTIATE_TEST_SUITE_P(
    Physics, WalkThrough,
    ::testing::Values(
        WalkCase{"SphereVolume", Volume::Sphere, true, false, BodyOn::Walker, kVolumeIsTrigger},
        WalkCase{"TurnedBoxVolume", Volume::Box, true, false, BodyOn::Walker, kVolumeIsTrigger},
        WalkCase{"CapsuleVolume", Volume::Capsule, true, false, BodyOn::Walker, kVolumeIsTrigger},
        WalkCase{"PrismVolume", Volume::Prism, true, false, BodyOn::Walker, kVolumeIsTrigger},
        WalkCase{"BodyOnTheParent", Volume::Prism, true, false, BodyOn::WalkerParent, kVolumeIsTrigger},
        WalkCase{"TheVolumeIsTheBody", Volume::Sphere, true, false, BodyOn::Volume, kVolumeIsTrigger},
        WalkCase{"TheWalkerIsTheTrigger", Volume::Box, false, true, BodyOn::Walker, kWalkerIsTrigger},
        WalkCase{"NoMovingBody", Volume::Sphere, true, false, BodyOn::Nobody, {}},
        WalkCase{"NoTrigger", Volume::Sphere, false, false, BodyOn::Walker, {}}),
    test::RowName());

// ---------------------------------------------------------------------------------------------------------
// Who reacts

struct TagCase {
    const char* label;  // the tag counted
    // Also the number of exits expected, since the enemy ends its walk beyond the last volume.
    int enters;
};

class TagFilter : public test::PhysicsWorld, public ::testing::WithParamInterface<TagCase> {};

// The enemy meets every volume whatever the row. Only the counter's tag changes, so a row shows
// that filtering happens in the listener and not in the contacts.
TEST_P(TagFilter, OnlyVolumesWithTheCountedTagCount) {
    const char* tags[] = {"Beam", "Dark", "Beam", "Radar"};
    for (int i = 0; i < 4; ++i) {
        // Centres at x = -6, -2, 2 and 6 with radius 1 leave gaps of 2 units. The enemy's capsule
        // is 0.8 wide, so it is clear of one volume before it reaches the next.
        GameObject* v = Object(std::string("Volume") + std::to_string(i), {-6.0f + 4.0f * i, 1, 0});
        v->SetTag(tags[i]);
        Sphere(v, 1, true);
    }
    GameObject* enemy = Object("Enemy", {-10, 1, 0});
    Capsule(enemy, 0.4f, 2);
    enemy->AddComponent<Rigidbody>();
    enemy->AddComponent<Mover>()->velocity = {10, 0, 0};
    auto* counter = enemy->AddComponent<TagCounter>();
    // Set before the first frame, so no event is compared against an empty tag.
    counter->tag = GetParam().label;
    world.Frames(100);  // 20 units: through all four volumes
    EXPECT_EQ(counter->enters, GetParam().enters);
    EXPECT_EQ(counter->exits, GetParam().enters);
}

// "Beam" is carried by two volumes and counts 2. "Player" is carried by none, so it must stay at 0
// although four volumes are crossed.
INSTANTIATE_TEST_SUITE_P(Physics, TagFilter,
                         ::testing::Values(TagCase{"Beam", 2}, TagCase{"Dark", 1}, TagCase{"Radar", 1},
                                           TagCase{"Player", 0}),
                         test::RowName());

// ---------------------------------------------------------------------------------------------------------
// Leaving without moving

class LeaveTest : public test::PhysicsWorld {
public:
    // Public because the functions in the LeaveCase table are not members and reach these through
    // the fixture reference.
    GameObject *volume, *rig, *walker;
    Collider *volumeCollider, *walkerCollider;

    // Starts each test with one contact already announced to both sides. The walker stands inside
    // the volume from the outset, so a single frame is enough.
    void SetUp() override {
        volume = Object("Volume", {0, 1, 0});
        volumeCollider = Sphere(volume, 2, true);
        Record(volume);
        // The parent exists so that a row can hide the walker through its ancestor and not only
        // directly.
        rig = Object("Rig", {0, 0, 0});
        walker = Object("Walker", {0, 1, 0}, &rig->transform());
        walkerCollider = Capsule(walker, 0.4f, 1.8f);
        Record(walker);
        walker->AddComponent<Rigidbody>();
        world.Frame();
        // A fatal check: if the contact never started, the test body is skipped, because a leave
        // would mean nothing.
        ASSERT_EQ(trace, (Trace{"Volume enter Walker", "Walker enter Volume"}));
        // From here on the trace holds only what the leave itself causes.
        trace.clear();
    }
};

struct LeaveCase {
    const char* label;
    // Takes the fixture as an argument because the table is built before any fixture exists. The
    // objects are looked up only when the row runs.
    std::function<void(LeaveTest&)> leave;
    bool atOnce;     // reported inside the call, not only after the frame
    Trace expected;  // a hidden object does not hear its own leave
    // Undoes the leave. Null in the rows that destroy an object or a collider, as there is nothing
    // left to switch back on.
    std::function<void(LeaveTest&)> comeBack;
};

class LeaveWays : public LeaveTest, public ::testing::WithParamInterface<LeaveCase> {};

const Trace kBothHear = {"Volume exit Walker", "Walker exit Volume"};

TEST_P(LeaveWays, TheLeaveIsReportedOnceAndAtOnce) {
    const LeaveCase& c = GetParam();
    c.leave(*this);
    // Rows with atOnce false are checked only after the frames. Nothing here requires their trace
    // to be still empty at this point.
    if (c.atOnce) {
        EXPECT_EQ(trace, c.expected) << "inside the call";
    }
    // Three more frames must add nothing, so a leave reported in the call and again by the next
    // step would show up as extra lines.
    world.Frames(3);
    EXPECT_EQ(trace, c.expected);
    EXPECT_EQ(physics.contactCount(), 0u);
    if (c.comeBack) {
        trace.clear();
        c.comeBack(*this);
        world.Frame();
        // Only the number of lines is checked: one enter for each side, also in the rows where the
        // hidden object missed its own exit.
        EXPECT_EQ(trace.size(), 2u) << "the contact starts again at the next step";
    }
}

// Disabling, hiding and DestroyImmediate report inside the call, whereas Destroy is only required
// to have reported once frames have run. A destroyed walker still hears its exit, unlike a hidden
// one.
INSTANTIATE_TEST_SUITE_P(
    Physics, LeaveWays,
    ::testing::Values(
        LeaveCase{"DisableTheCollider", [](LeaveTest& test) { test.walkerCollider->SetEnabled(false); }, true,
                  kBothHear, [](LeaveTest& test) { test.walkerCollider->SetEnabled(true); }},
        LeaveCase{"HideTheObject",
                  [](LeaveTest& test) { test.walker->SetActive(false); },
                  true,
                  {"Volume exit Walker"},
                  [](LeaveTest& test) { test.walker->SetActive(true); }},
        LeaveCase{"HideTheParent",
                  [](LeaveTest& test) { test.rig->SetActive(false); },
                  true,
                  {"Volume exit Walker"},
                  [](LeaveTest& test) { test.rig->SetActive(true); }},
        LeaveCase{"DestroyTheObject", [](LeaveTest& test) { test.world.engine.Destroy(test.walker); }, false,
                  kBothHear, nullptr},
        LeaveCase{"DestroyTheCollider",
                  [](LeaveTest& test) { test.world.engine.Destroy(test.walkerCollider); }, false, kBothHear,
                  nullptr},
        LeaveCase{"DisableTheVolume", [](LeaveTest& test) { test.volumeCollider->SetEnabled(false); }, true,
                  kBothHear, [](LeaveTest& test) { test.volumeCollider->SetEnabled(true); }},
        LeaveCase{"DestroyTheVolumeAtOnce",
                  [](LeaveTest& test) { test.world.engine.DestroyImmediate(test.volume); }, true, kBothHear,
                  nullptr},
        LeaveCase{"RemoveTheBody",
                  [](LeaveTest& test) { test.world.engine.Destroy(test.walker->GetComponent<Rigidbody>()); },
                  false, kBothHear, [](LeaveTest& test) { test.walker->AddComponent<Rigidbody>(); }}),
    test::RowName());

// ---------------------------------------------------------------------------------------------------------
// Callbacks that change the world while contacts are being delivered

class ContactTest : public test::PhysicsWorld {};

// A is registered before B, so its contact is delivered first and the callback runs while B's is
// still waiting. B must then stay silent altogether: no enter, and no exit for an enter nobody
// heard.
TEST_F(ContactTest, AContactEndedByAnEarlierCallbackIsNeverStartedOrEndedTwice) {
    GameObject* a = Object("A", {0, 1, 0});
    Sphere(a, 1, true);
    Record(a);
    GameObject* b = Object("B", {0, 1, 0});
    auto* bCollider = Sphere(b, 1, true);
    Record(b);
    GameObject* walker = Object("Walker", {0, 1, 0});
    Capsule(walker, 0.4f, 1.8f);
    walker->AddComponent<Rigidbody>();
    // On hearing A, the walker turns B off: B's contact had been found but not yet announced.
    Record(walker)->onLine = [&](const std::string& line) {
        if (line == "Walker enter A") bCollider->SetEnabled(false);
    };
    world.Frames(2);
    EXPECT_EQ(trace, (Trace{"A enter Walker", "Walker enter A"}));
    trace.clear();
    // The callback is still attached but matches only "Walker enter A". A's contact never ended,
    // so that line does not come again and B's contact can start normally.
    bCollider->SetEnabled(true);
    world.Frames(2);
    EXPECT_EQ(trace, (Trace{"B enter Walker", "Walker enter B"}));
}

// The exit goes to each side according to whether that side heard the enter. Here A heard it and
// the walker did not, so the trace has two lines and not three or four.
TEST_F(ContactTest, ASideThatNeverHeardTheStartDoesNotHearTheEnd) {
    GameObject* a = Object("A", {0, 1, 0});
    Sphere(a, 1, true);
    GameObject* walker = Object("Walker", {0, 1, 0});
    auto* walkerCollider = Capsule(walker, 0.4f, 1.8f);
    walker->AddComponent<Rigidbody>();
    Record(walker);
    // The trigger's side hears first and switches the walker's collider off before the walker hears.
    Record(a)->onLine = [&](const std::string& line) {
        if (line == "A enter Walker") walkerCollider->SetEnabled(false);
    };
    world.Frames(3);
    EXPECT_EQ(trace, (Trace{"A enter Walker", "A exit Walker"}));
    EXPECT_EQ(physics.contactCount(), 0u);
}

// Both triggers overlap each other, and so do both walkers, yet neither pair appears: the triggers
// have no body and the walkers are not triggers. That leaves 2 * 2 pairs with two lines each.
TEST_F(ContactTest, EventsComeInRegistrationOrderOfTheTriggerThenOfTheOther) {
    // Registered in the order V2, V1, W1, W2: names do not decide, registration does.
    for (const char* name : {"V2", "V1"}) {
        GameObject* v = Object(name, {0, 1, 0});
        Box(v, {4, 4, 4}, true);
        Record(v);
    }
    std::vector<GameObject*> walkers;
    for (const char* name : {"W1", "W2"}) {
        GameObject* w = Object(name, {0, 1, 0});
        Sphere(w, 0.5f);
        w->AddComponent<Rigidbody>();
        Record(w);
        walkers.push_back(w);
    }
    world.Frame();
    EXPECT_EQ(trace, (Trace{"V2 enter W1", "W1 enter V2", "V2 enter W2", "W2 enter V2", "V1 enter W1",
                            "W1 enter V1", "V1 enter W2", "W2 enter V1"}));
    trace.clear();
    // Far outside the boxes, which reach only 2 units from their centre, so all four contacts end
    // in the same step. The exits follow the same order as the enters, not the reverse.
    for (GameObject* w : walkers) w->transform().SetPosition({20, 1, 0});
    world.Frame();
    EXPECT_EQ(trace, (Trace{"V2 exit W1", "W1 exit V2", "V2 exit W2", "W2 exit V2", "V1 exit W1",
                            "W1 exit V1", "V1 exit W2", "W2 exit V1"}));
}

TEST_F(ContactTest, ACrowdsEventsKeepRegistrationOrderWhenSlotsAreReused) {
    // Freed slots are taken again, so the triggers sit in slots out of their registration order, and the
    // crowd is big enough that its pairs and serials span more than one byte.
    std::vector<GameObject*> fillers;
    for (int i = 0; i < 6; ++i) {
        fillers.push_back(Object("F" + std::to_string(i), {50, 1, 0}));
        Sphere(fillers.back(), 0.5f);
    }
    // The fillers have to live through a step and then be destroyed by the next one, so that their
    // slots are free before the triggers are created.
    world.Frame();
    for (GameObject* f : fillers) world.engine.Destroy(f);
    world.Frame();
    const std::vector<std::string> triggers = {"V2", "V1", "V3"};
    for (const std::string& name : triggers) {
        GameObject* v = Object(name, {0, 1, 0});
        Box(v, {40, 4, 40}, true);
        Record(v);
    }
    std::vector<GameObject*> walkers;
    for (int i = 0; i < 300; ++i) {
        // A grid of 30 by 10, one unit apart: x runs from -15 to 14 and, by integer division, z
        // from -5 to 4. All of it lies inside the triggers' boxes, which reach 20 units each way.
        GameObject* w = Object("W" + std::to_string(i), {(i % 30) - 15.0f, 1, (i / 30) - 5.0f});
        // The walkers get no recorder, so the trace holds one line per pair: 3 * 300 = 900.
        Sphere(w, 0.3f);
        w->AddComponent<Rigidbody>();
        walkers.push_back(w);
    }
    world.Frame();
    Trace expected;
    // Triggers form the outer loop and walkers the inner one. Walkers count in creation order, so
    // W2 comes before W10, which sorting by name would reverse.
    for (const std::string& v : triggers)
        for (GameObject* w : walkers) expected.push_back(v + " enter " + w->name());
    EXPECT_EQ(trace, expected);
    trace.clear();
    for (GameObject* w : walkers) w->transform().SetPosition({100, 1, 0});
    world.Frame();
    expected.clear();
    for (const std::string& v : triggers)
        for (GameObject* w : walkers) expected.push_back(v + " exit " + w->name());
    EXPECT_EQ(trace, expected);
}

// The enemy's body owns three colliders, two on its own object and one on a child. They overlap
// and two are triggers, but a shared body rules out contacts among them.
TEST_F(ContactTest, CollidersOfOneObjectOrOneBodyNeverTouchEachOther) {
    GameObject* enemy = Object("Enemy", {0, 1, 0});
    enemy->AddComponent<Rigidbody>();
    Capsule(enemy, 0.5f, 2);
    Sphere(enemy, 1, true);
    GameObject* sense = Object("Sense", {0, 1, 0}, &enemy->transform());
    Box(sense, {2, 2, 2}, true);
    Record(enemy);
    Record(sense);
    world.Frames(2);
    EXPECT_TRUE(trace.empty());

    // Another moving trigger meets all three, and two triggers count once per pair.
    GameObject* other = Object("Other", {0.5f, 1, 0});
    other->AddComponent<Rigidbody>();
    Sphere(other, 0.5f, true);
    world.Frame();
    EXPECT_EQ(physics.contactCount(), 3u);
    // One enter for each of the enemy's own colliders, the capsule and the sphere. The child's
    // contact goes to the child's recorder and is not repeated on the parent.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Enemy enter Other"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Sense enter Other"), 1);
    EXPECT_EQ(trace.size(), 3u);
}

// ---------------------------------------------------------------------------------------------------------
// The enemy's capsule against the beam's prism, at the boundary

struct BoundaryCase {
    const char* label;
    Vector3 capsuleCenter;  // capsule radius 0.5, height 2; prism square ±1 on x and z, y from 1 to 3
    bool touching;
};

class CapsuleAgainstPrism : public test::PhysicsWorld, public ::testing::WithParamInterface<BoundaryCase> {};

// The boundary belongs to the contact: a distance equal to the radius counts as touching. Each
// touching row is paired with one that is moved away by kOff.
TEST_P(CapsuleAgainstPrism, TouchingStartsAContactAndAMillimetreOffDoesNot) {
    GameObject* beam = Object("Beam", {0, 1, 0});
    Prism(beam, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 2, true);
    GameObject* enemy = Object("Enemy", GetParam().capsuleCenter);
    Capsule(enemy, 0.5f, 2);
    enemy->AddComponent<Rigidbody>();
    world.Frame();
    EXPECT_EQ(physics.contactCount(), GetParam().touching ? 1u : 0u);
}

constexpr float kD = 0.35355339f;  // 0.5 / sqrt(2): the radius split over two axes
constexpr float kOff = 1e-3f;
// The same gap along a diagonal: moving by this much on both axes adds kOff to the distance from a
// corner or edge.
constexpr float kOffD = kOff * 0.70710678f;

// The capsule's ends lie 1 above and below its centre. With the centre at y 0 the top just meets
// the floor at 1, and at y 4 the bottom meets the roof at 3. At the side, 1.5 - 0.5 = 1 is the
// prism's face.
INSTANTIATE_TEST_SUITE_P(
    Physics, CapsuleAgainstPrism,
    ::testing::Values(BoundaryCase{"SideTouches", {1.5f, 2, 0}, true},
                      BoundaryCase{"SideApart", {1.5f + kOff, 2, 0}, false},
                      BoundaryCase{"CornerTouches", {1 + kD, 2, -1 - kD}, true},
                      BoundaryCase{"CornerApart", {1 + kD + kOffD, 2, -1 - kD - kOffD}, false},
                      BoundaryCase{"TopCapUnderTheFloor", {0.3f, 0, 0}, true},
                      BoundaryCase{"TopCapBelowTheFloor", {0.3f, -kOff, 0}, false},
                      BoundaryCase{"TopCapAtTheFloorEdge", {1 + kD, 0.5f - kD, 0}, true},
                      BoundaryCase{"TopCapPastTheFloorEdge", {1 + kD + kOffD, 0.5f - kD - kOffD, 0}, false},
                      BoundaryCase{"BottomCapOnTheRoof", {-0.2f, 4, 0.9f}, true},
                      BoundaryCase{"BottomCapAboveTheRoof", {-0.2f, 4 + kOff, 0.9f}, false}),
    test::RowName());

}  // namespace
}  // namespace nb
