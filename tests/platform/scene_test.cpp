// Scene objects and components: lifecycle order, hiding, deferred destruction, handles, look-ups, transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/world.h"

namespace nb {
namespace {

// Drives a small world through creation, hiding, destruction and frames, and compares what the
// components recorded with the expected lists. Lifecycle and Hook write through this pointer,
// which the fixture aims at its own vector for the length of one test. A typical test sets up
// objects, clears the trace once the setup notes are of no interest, runs frames and compares.
// Other tests check results directly: handles, look-ups, game time, transforms and their change
// stamps, named messages and seeded draws.
std::vector<std::string>* g_trace = nullptr;

// Writes every lifecycle step it receives into g_trace, prefixed with its object's name.
class Lifecycle : public Component {
public:
    int updates = 0, fixedUpdates = 0;
    bool spawnOnUpdate = false;

protected:
    void Note(const char* step) {
        if (g_trace) g_trace->push_back(name() + "." + step);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        ++updates;
        Note("Update");
        if (spawnOnUpdate) {
            spawnOnUpdate = false;
            engine().CreateObject("Late")->AddComponent<Lifecycle>();
        }
    }
    // Counted but not traced, so fixed steps that fall within a frame don't disturb the expected
    // traces.
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Overrides nothing, for tests that only need some component to exist.
class Plain : public Component {};

class SceneTest : public ::testing::Test {
protected:
    test::World world;
    std::vector<std::string> trace;
    void SetUp() override { g_trace = &trace; }
    // The trace is declared after the world, so it is destroyed before it. Without this reset,
    // components destroyed along with the world could still write OnDisable or OnDestroy into a
    // dead vector.
    void TearDown() override { g_trace = nullptr; }
};

TEST_F(SceneTest, LifecycleRunsInOrderAndStartComesBeforeTheFirstUpdate) {
    world.Add<Lifecycle>("A");
    // Awake and OnEnable run inside Add itself. Start is left to the next frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    world.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start", "A.Update"}));
}

TEST_F(SceneTest, AComponentCreatedDuringUpdateStartsOnTheNextFrame) {
    auto* a = world.Add<Lifecycle>("A");
    a->spawnOnUpdate = true;
    world.Frame();
    trace.clear();
    world.Frame();
    // Late was created in the frame before, and its Awake and OnEnable notes were cleared. Its
    // Start now comes ahead of A.Update too, as starts run before the updates of the frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"Late.Start", "A.Update", "Late.Update"}));
}

TEST_F(SceneTest, HidingDisablesChildrenAndShowingEnablesThemAgain) {
    auto* parent = world.Add<Lifecycle>("P");
    GameObject* child = world.Object("C", &parent->transform());
    auto* c = child->AddComponent<Lifecycle>();
    world.Frame();
    trace.clear();
    parent->gameObject().SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own flag is untouched by hiding the parent, which is what lets it come back when
    // the parent is shown.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(trace, (std::vector<std::string>{"P.OnDisable", "C.OnDisable"}));
    int updates = c->updates;
    world.Frames(3);
    EXPECT_EQ(c->updates, updates);
    trace.clear();
    parent->gameObject().SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"P.OnEnable", "C.OnEnable"}));
    world.Frame();
    // Exactly one more update: those missed while hidden are not made up for.
    EXPECT_EQ(c->updates, updates + 1);
}

// Traces its updates and runs a hook in them.
class Hook : public Component {
public:
    std::function<void()> onUpdate;

protected:
    void Update() override {
        if (g_trace) g_trace->push_back(name() + ".Update");
        // The hook is taken out before it is called, so it runs once, and it could set a new
        // onUpdate without destroying the function that is still running.
        if (auto f = std::exchange(onUpdate, nullptr)) f();
    }
};

// The engine keeps only the components that a step calls in its list for that step, so hiding and showing
// must keep each one's place in the order of registration, and one shown during the step is called in that
// same step only if its place is still ahead.
TEST_F(SceneTest, UpdatesKeepTheirOrderThroughHidingAndShowingEvenDuringTheStep) {
    auto* a = world.Add<Hook>("A");
    auto* b = world.Add<Hook>("B");
    auto* c = world.Add<Hook>("C");
    auto* d = world.Add<Hook>("D");
    world.Frame();
    b->gameObject().SetActive(false);
    d->gameObject().SetActive(false);
    trace.clear();
    world.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"A.Update", "C.Update"}));
    // This runs from C's update. D's place is still ahead, so D is called in this step. B's place
    // has passed, so B waits for the next frame. A has had its turn and must not get a second one
    // for being hidden and shown again.
    c->onUpdate = [&] {
        d->gameObject().SetActive(true);
        b->gameObject().SetActive(true);
        a->gameObject().SetActive(false);
        a->gameObject().SetActive(true);
    };
    trace.clear();
    world.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"A.Update", "C.Update", "D.Update"}));
    trace.clear();
    world.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"A.Update", "B.Update", "C.Update", "D.Update"}));
}

TEST_F(SceneTest, AnObjectCreatedHiddenAwakesOnlyWhenFirstShown) {
    GameObject* g = world.Object("H");
    // Hidden before the component is added, so AddComponent finds an inactive object and must hold
    // back both Awake and OnEnable.
    g->SetActive(false);
    g->AddComponent<Lifecycle>();
    EXPECT_TRUE(trace.empty());
    g->SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"H.Awake", "H.OnEnable"}));
}

TEST_F(SceneTest, ADestroyedObjectIsGoneOnlyAfterTheFrameEnds) {
    struct Killer : Component {
        // A handle and not a plain pointer, because Update tests it on each frame and the object
        // may be gone by then.
        Ref<GameObject> victim;
        bool sawVictimAfterDestroy = false;
        void Update() override {
            if (!victim) return;
            engine().Destroy(victim.get());
            // Destroy only marks the object for the end of the frame, so the handle still reads as
            // alive on this line.
            sawVictimAfterDestroy = static_cast<bool>(victim);
        }
    };
    auto* victim = world.Add<Lifecycle>("V");
    auto* killer = world.Add<Killer>("K");
    killer->victim = &victim->gameObject();
    // Refers to the component, while the killer's handle refers to the object. Both kinds must
    // read as none after the frame.
    Ref<Lifecycle> handle(victim);
    world.Frame();
    EXPECT_TRUE(killer->sawVictimAfterDestroy);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(killer->victim);
    // The plain victim pointer is dangling by now, so only the handles, the trace and look-ups may
    // be used from here on.
    EXPECT_EQ(trace.back(), "V.OnDestroy");
    EXPECT_EQ(world.engine.FindObjectOfType<Lifecycle>(), nullptr);
}

TEST_F(SceneTest, HandlesInAListReadAsNoneForTheOnesThatDied) {
    std::vector<Ref<Lifecycle>> list;
    for (int i = 0; i < 5; ++i) list.emplace_back(world.Add<Lifecycle>("E" + std::to_string(i)));
    // The handles are followed here while their targets are alive. After the frame, list[1] and
    // list[3] must only be tested, not followed.
    world.engine.Destroy(&list[1]->gameObject());
    world.engine.Destroy(&list[3]->gameObject());
    world.Frame();
    int alive = 0;
    for (auto& r : list) alive += r ? 1 : 0;
    EXPECT_EQ(alive, 3);
    EXPECT_TRUE(list[0] && list[2] && list[4]);
    // A new object may reuse a freed slot; the old handles still read as none.
    world.Add<Lifecycle>("New");
    EXPECT_FALSE(list[1]);
    EXPECT_FALSE(list[3]);
}

TEST_F(SceneTest, AHandleOutlivingItsEngineReadsAsNone) {
    // Declared outside the block so that it outlives the world, engine included, that its target
    // belongs to.
    Ref<Plain> r;
    {
        test::World other;
        r = other.Add<Plain>();
        EXPECT_TRUE(r);
    }
    EXPECT_FALSE(r);
}

TEST_F(SceneTest, DestroyingAComponentLeavesTheObject) {
    auto* a = world.Add<Lifecycle>("A");
    // Taken before the component is destroyed, as the component can't be asked for its object
    // afterwards.
    GameObject* g = &a->gameObject();
    world.engine.Destroy(a);
    world.Frame();
    EXPECT_EQ(g->GetComponent<Lifecycle>(), nullptr);
    EXPECT_NE(world.engine.Find("A"), nullptr);
}

TEST_F(SceneTest, LookUpsSkipHiddenObjectsAndKeepCreationOrder) {
    auto* a = world.Add<Lifecycle>("A");
    auto* b = world.Add<Lifecycle>("B");
    auto* c = world.Add<Lifecycle>("C");
    b->gameObject().SetActive(false);
    EXPECT_EQ(world.engine.FindObjectOfType<Lifecycle>(), a);
    EXPECT_EQ(world.engine.FindObjectsOfType<Lifecycle>(), (std::vector<Lifecycle*>{a, c}));
    // The two are A and C. B is hidden, and nothing else in this world counts towards a look-up of
    // Component.
    EXPECT_EQ(world.engine.FindObjectsOfType<Component>().size(), 2u);  // base-type look-up
}

TEST_F(SceneTest, LookUpsByRegisteredNameAndByBaseTypeFindDerivedComponents) {
    struct Base : Component {};
    struct Derived : Base {};
    ComponentRegistry::Global().Register<Derived>("SceneTestDerived");
    // If the engine remembers this empty answer, it must drop it once a Derived appears, or the
    // look-ups below would fail.
    EXPECT_EQ(world.engine.FindObjectOfType<Base>(), nullptr);  // asked before any exists
    world.Add<Plain>("P");
    auto* d = world.Add<Derived>("D");
    EXPECT_EQ(world.engine.FindObjectOfType<Base>(), d);
    // Derived was registered by name but Base was not, so a look-up by base type must work without
    // the base being registered.
    EXPECT_EQ(world.engine.FindObjectsOfType<Base>(), std::vector<Base*>{d});
    EXPECT_EQ(world.engine.FindObjectOfType("SceneTestDerived"), d);
    EXPECT_EQ(world.engine.FindObjectOfType("NoSuchType"), nullptr);
    d->gameObject().SetActive(false);
    EXPECT_EQ(world.engine.FindObjectOfType("SceneTestDerived"), nullptr);
}

// Look-ups keep what they learnt about each type between calls; types that appear, empty out and come back
// must still be found, in the same order: the type's own components first, then each derived type's.
TEST_F(SceneTest, BaseLookUpsSeeDerivedTypesThatAppearLaterOrComeBack) {
    struct Base : Component {};
    struct Left : Base {};
    struct Right : Base {};
    // Leaves Left as a type that has been used but has no components, which is a different
    // starting point from a type never seen.
    world.engine.DestroyImmediate(&world.Add<Left>("Gone")->gameObject());
    EXPECT_TRUE(world.engine.FindObjectsOfType<Base>().empty());  // first asked while Left has none
    auto* left = world.Add<Left>("L");
    EXPECT_EQ(world.engine.FindObjectOfType<Base>(), left);
    world.engine.DestroyImmediate(&left->gameObject());
    EXPECT_EQ(world.engine.FindObjectOfType<Base>(), nullptr);
    // Created before the Base component on purpose to split the two orders: by creation Right
    // would come first, but Base's own component must be at index 0.
    auto* right = world.Add<Right>("R");  // a type no look-up has met yet
    auto* left2 = world.Add<Left>("L2");
    auto* own = world.Add<Base>("B");
    auto* left3 = world.Add<Left>("L3");
    auto found = world.engine.FindObjectsOfType<Base>();
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], own);
    // Each derived type's components together, in creation order.
    auto at = [&](Base* b) { return std::find(found.begin(), found.end(), b) - found.begin(); };
    // The order between Left and Right is left open. Right may be at 1 or at 3, so the test asks
    // only that the two Left components are neighbours and in creation order.
    EXPECT_EQ(std::abs(at(left2) - at(left3)), 1);
    EXPECT_LT(at(left2), at(left3));
    EXPECT_NE(at(right), 0);
    EXPECT_EQ(world.engine.FindObjectsOfType<Left>(), (std::vector<Left*>{left2, left3}));
}

TEST_F(SceneTest, FixedStepsFollowGameTime) {
    auto* a = world.Add<Lifecycle>("A");
    world.Seconds(1.0);
    // 50 fixed steps in one second means a step of 0.02 s. The default world runs 60 frames in
    // that time, so some frames have no fixed step.
    EXPECT_EQ(a->fixedUpdates, 50);
    world.engine.time().SetTimeScale(0);
    world.Seconds(1.0);
    // With a time scale of 0 the frames go on but game time stands still, so no fixed step falls
    // due.
    EXPECT_EQ(a->fixedUpdates, 50);
}

TEST_F(SceneTest, TimeScaleScalesFrameTimeButNotUnscaledTime) {
    world.engine.time().SetTimeScale(0);
    world.Frames(10);
    EXPECT_EQ(world.engine.time().deltaTime(), 0.0f);
    // Ten frames of 1/60 s each. The small tolerance allows for rounding in the sum, while the
    // scaled clock below must be exactly 0.
    EXPECT_NEAR(world.engine.time().unscaledTime(), 10.0 / 60, 1e-6);
    EXPECT_EQ(world.engine.time().frameCount(), 10u);
    EXPECT_EQ(world.engine.time().time(), 0.0);
}

TEST_F(SceneTest, TransformsComposeThroughTheirParents) {
    GameObject* p = world.Object("P");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetEulerAngles({0, 90, 0});
    p->transform().SetLocalScale(2);
    GameObject* c = world.Object("C", &p->transform());
    // Scale is applied first, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), turns to
    // (2, 0, 0) and moves to (12, 0, 0).
    c->transform().SetLocalPosition({0, 0, 1});
    // Forward of a parent turned 90° about y is +x; the child sits 2 units along it.
    EXPECT_EQ(c->transform().position(), Vector3(12, 0, 0));
    EXPECT_EQ(c->transform().forward(), Vector3(1, 0, 0));
    // Letting go of the parent keeps the place in the world, so the local values are rewritten:
    // the parent's scale of 2 passes into the child's own local scale.
    c->transform().SetParent(nullptr);
    EXPECT_EQ(c->transform().position(), Vector3(12, 0, 0));
    EXPECT_EQ(c->transform().localScale(), Vector3(2, 2, 2));
}

// Physics re-reads a collider only when its transform's stamp moved on: every way of changing where an
// object is (or its layer) must stamp it, and reading must not.
TEST_F(SceneTest, EveryChangeOfPlaceOrLayerStampsTheTransform) {
    GameObject* other = world.Object("Other");
    GameObject* g = world.Object("G");
    Transform& t = g->transform();
    // The entries run in this order on one transform, and each must really change something,
    // because setting a value that is already there makes no stamp. SetEulerAngles turns to 20
    // degrees, for instance, right after SetRotation turned to 10. Moving or repeating an entry
    // can turn it into a no-op and fail the test.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"SetLocalPosition",
         [&] {
             t.SetLocalPosition({1, 2, 3});
         }},
        {"SetLocalRotation",
         [&] {
             t.SetLocalRotation(Quaternion::Euler({0, 30, 0}));
         }},
        {"SetLocalScale",
         [&] {
             t.SetLocalScale({2, 2, 2});
         }},
        {"SetLocalScale(float)", [&] { t.SetLocalScale(3); }},
        {"SetLocalEulerAngles",
         [&] {
             t.SetLocalEulerAngles({0, 45, 0});
         }},
        {"SetPosition",
         [&] {
             t.SetPosition({4, 0, 0});
         }},
        {"SetRotation",
         [&] {
             t.SetRotation(Quaternion::Euler({0, 10, 0}));
         }},
        {"SetEulerAngles",
         [&] {
             t.SetEulerAngles({0, 20, 0});
         }},
        {"SetForward",
         [&] {
             t.SetForward({1, 0, 0});
         }},
        {"LookAt",
         [&] {
             t.LookAt({0, 0, 9});
         }},
        {"Rotate",
         [&] {
             t.Rotate({0, 5, 0});
         }},
        {"SetParent", [&] { t.SetParent(&other->transform()); }},
        {"SetParent(none)", [&] { t.SetParent(nullptr, false); }},
        {"SetLayer", [&] { g->SetLayer(4); }},
    };
    for (const auto& [name, change] : changes) {
        // Read anew for each entry, so every change is measured against the one before it and a
        // single setter that forgets to stamp is named in the failure.
        const uint64_t before = t.changeStamp(), clock = world.engine.changeClock();
        change();
        EXPECT_GT(t.changeStamp(), before) << name;
        // The changed transform must carry the newest value of the engine's clock, so comparing
        // with the clock is enough to tell whether anything changed since.
        EXPECT_EQ(world.engine.changeClock(), t.changeStamp()) << name;
        EXPECT_GT(world.engine.changeClock(), clock) << name;
    }
    // Reading, and setting what is already there, is no change.
    const uint64_t stamp = t.changeStamp();
    (void)t.position(), (void)t.rotation(), (void)t.lossyScale(), (void)g->layer();
    // The object has had no parent since the SetParent(none) entry, so this asks for what is
    // already so.
    t.SetParent(nullptr);
    t.SetLocalPosition(t.localPosition());
    t.SetLocalRotation(t.localRotation());
    t.SetLocalScale(t.localScale());
    g->SetLayer(g->layer());
    EXPECT_EQ(t.changeStamp(), stamp);
    // The engine's clock must stand still as well, not only this transform's stamp.
    EXPECT_EQ(world.engine.changeClock(), stamp);
}

TEST_F(SceneTest, RotateTurnsInTheObjectsOwnFrameAndEulerAnglesRoundTrip) {
    GameObject* g = world.Object();
    g->transform().Rotate({0, 36, 0});
    g->transform().Rotate({0, 36, 0});
    EXPECT_NEAR(g->transform().eulerAngles().y, 72, 1e-3);
    // At a pitch of 90 degrees yaw and roll turn about the same axis, so several sets of angles
    // describe one rotation. That is why the check compares the rebuilt quaternion and not the
    // angles.
    for (Vector3 e : {Vector3{0, 0, 0}, Vector3{90, 0, 0}, Vector3{10, 20, 30}, Vector3{350, 180, 5}}) {
        Quaternion q = Quaternion::Euler(e);
        EXPECT_TRUE(Quaternion::Euler(q.EulerAngles()) == q) << e.x << " " << e.y << " " << e.z;
    }
    // Looking straight down is a quarter turn about x.
    Quaternion down = Quaternion::LookRotation({0, -90, 0});
    // A quaternion holds half the angle: for 90 degrees both sin 45 and cos 45 are 0.70710678. The
    // direction passed in has length 90, so LookRotation must not depend on a unit vector.
    EXPECT_TRUE(down == Quaternion(0.70710678f, 0, 0, 0.70710678f));
}

TEST_F(SceneTest, SendMessageCallsNamedMethods) {
    struct Receiver : Component {
        int hits = 0;
        void Hit() { ++hits; }
        // SendMessage finds methods by the names entered here. Hit has an entry and is called
        // once, while Miss has none and gives 0.
        static void Methods(MethodTable<Receiver>& m) { m.Add("Hit", &Receiver::Hit); }
    };
    ComponentRegistry::Global().Register<Receiver>("SceneTestReceiver");
    auto* r = world.Add<Receiver>();
    EXPECT_EQ(r->gameObject().SendMessage("Hit"), 1);
    EXPECT_EQ(r->gameObject().SendMessage("Miss"), 0);
    EXPECT_EQ(r->hits, 1);
}

TEST_F(SceneTest, SameSeedGivesTheSameDraws) {
    test::World a(42), b(42), c(43);
    std::vector<int> da, db, dc;
    // The draws of the three worlds are interleaved, so a and b could not match if their engines
    // shared one generator.
    for (int i = 0; i < 20; ++i) {
        da.push_back(a.engine.random().Range(0, 1000));
        db.push_back(b.engine.random().Range(0, 1000));
        dc.push_back(c.engine.random().Range(0, 1000));
    }
    EXPECT_EQ(da, db);
    // Only the lists as a whole must differ. Single draws from different seeds may well be equal.
    EXPECT_NE(da, dc);
}

}  // namespace
}  // namespace nb
