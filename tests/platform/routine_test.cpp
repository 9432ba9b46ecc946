// Timed routines: waits against the time scale, ownership, stopping, nesting and ordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/world.h"

namespace nb {
namespace {

// A component whose routines write what they do into a shared trace.
class Tracer : public Component {
public:
    // Not owned. It must be set before a routine starts, because Note writes through it and a
    // routine's first step already runs inside StartRoutine.
    std::vector<std::string>* trace = nullptr;
    void Note(std::string s) { trace->push_back(std::move(s)); }

    // The tag is taken by value so that it lives in the coroutine's own frame; a reference to the
    // caller's temporary would dangle after the wait.
    Routine WaitSeconds(double s, std::string tag) {
        Note(tag + ":start");
        co_await Wait::Seconds(s);
        Note(tag + ":end");
    }
    Routine WaitFrames(int n, std::string tag) {
        Note(tag + ":start");
        for (int i = 0; i < n; ++i) co_await Wait::Frame();
        Note(tag + ":end");
    }
    // Has no end of its own. It notes once inside StartRoutine and once per resumed frame, so two
    // frames leave three notes.
    Routine Forever(std::string tag) {
        for (;;) {
            Note(tag);
            co_await Wait::Frame();
        }
    }
    // Starts the inner routine as one of its own with its own handle, then waits for that handle
    // to end. This differs from Nested below, which awaits a Routine directly and stays a single
    // routine.
    Routine Outer() {
        Note("outer:1");
        inner = StartRoutine(WaitFrames(1, "inner"));
        Note("outer:2");
        co_await Wait::End(inner);
        Note("outer:3");
    }
    Routine StopsItself() {
        Note("self:1");
        StopAllRoutines();
        Note("self:2");  // runs on until the next wait, as the owner's code expects
        co_await Wait::Frame();
        Note("self:never");
    }
    // Waits a frame first, so the exception leaves from a resumed step and not from inside
    // StartRoutine.
    Routine Throws() {
        co_await Wait::Frame();
        throw std::runtime_error("boom");
    }
    RoutineHandle inner;

    // --- one routine run inside another, and the same steps written in place
    bool flag = false;
    // Waits of every kind the scheduler files differently: frames, game time, a condition.
    Routine Part(std::string tag, int kind) {
        // The kind picks exactly one of the three waits: 0 a frame, 1 game time, 2 the flag. Any
        // other value would run straight on to the "mid" note.
        Note(tag + ":in");
        if (kind == 0) co_await Wait::Frame();
        if (kind == 1) co_await Wait::Seconds(0.05);
        if (kind == 2) co_await Wait::Until([this] { return flag; });
        Note(tag + ":mid");
        co_await Wait::Frame();
        Note(tag + ":out");
    }
    Routine Deeper(int kind) {
        Note("deeper:in");
        co_await Part("part", kind);
        Note("deeper:out");
    }
    // Awaits Part directly, or through Deeper when twoDeep is set, so the same waits are reached
    // one or two coroutines down.
    Routine Nested(int kind, bool twoDeep) {
        Note("outer:1");
        if (twoDeep)
            co_await Deeper(kind);
        else
            co_await Part("part", kind);
        Note("outer:2");
        co_await Wait::Frame();
        Note("outer:3");
    }
    // The flattened twin of Nested, Deeper and Part. Its notes and waits must match theirs one for
    // one, so a step changed there has to be changed here too, or the comparison of the two traces
    // fails.
    Routine InPlace(int kind, bool twoDeep) {
        Note("outer:1");
        if (twoDeep) Note("deeper:in");
        Note("part:in");
        if (kind == 0) co_await Wait::Frame();
        if (kind == 1) co_await Wait::Seconds(0.05);
        if (kind == 2) co_await Wait::Until([this] { return flag; });
        Note("part:mid");
        co_await Wait::Frame();
        Note("part:out");
        if (twoDeep) Note("deeper:out");
        Note("outer:2");
        co_await Wait::Frame();
        Note("outer:3");
    }
    Routine NestedThrows() {
        Note("outer:1");
        co_await Throws();
        Note("outer:never");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    // The second argument is the frame length in seconds, so one second of game time is 50 frames.
    test::World world{1, 0.02};
    std::vector<std::string> trace;
    Tracer* tracer = nullptr;
    void SetUp() override {
        tracer = world.Add<Tracer>("Tracer");
        tracer->trace = &trace;
    }
    bool Has(const std::string& s) const { return std::find(trace.begin(), trace.end(), s) != trace.end(); }
};

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutine) {
    tracer->StartRoutine(tracer->WaitSeconds(1, "a"));
    EXPECT_EQ(trace, std::vector<std::string>{"a:start"});
}

// A time scale of 0 stops game time but not frames. The timed routine still has its full 2 s to
// wait after ten paused seconds, and ends once the clock has run that long.
TEST_F(RoutineTest, SecondsWaitStandsStillWhilePausedButFrameWaitGoesOn) {
    world.engine.time().SetTimeScale(0);
    tracer->StartRoutine(tracer->WaitSeconds(2, "timed"));
    tracer->StartRoutine(tracer->WaitFrames(1, "frame"));
    world.Seconds(10);
    EXPECT_TRUE(Has("frame:end"));
    EXPECT_FALSE(Has("timed:end"));
    world.engine.time().SetTimeScale(1);
    world.Seconds(2.0);
    EXPECT_TRUE(Has("timed:end"));
}

TEST_F(RoutineTest, SecondsWaitEndsOnTheFrameTheClockReachesIt) {
    // At 50 frames per second a 1 s wait ends on the 50th frame, not one later because of float sums.
    struct Case {
        // The expected count is wait / (frame * scale): 1.0 / (0.02 * 0.5) gives 100. A wait of 0
        // still takes one frame, because the routine is suspended until the next resume.
        double frame, wait, scale;
        int frames;
    };
    for (Case c : {Case{0.02, 1.0, 1.0, 50}, Case{1.0 / 60, 1.0, 1.0, 60}, Case{0.02, 1.0, 0.5, 100},
                   Case{0.02, 0.0, 1.0, 1}}) {
        // The frame length is fixed when a world is built, so each case needs a world of its own
        // instead of the fixture's.
        test::World w{1, c.frame};
        std::vector<std::string> t;
        auto* tr = w.Add<Tracer>();
        tr->trace = &t;
        w.engine.time().SetTimeScale(static_cast<float>(c.scale));
        tr->StartRoutine(tr->WaitSeconds(c.wait, "w"));
        int frames = 0;
        // The start note is written at once, so a second entry means the wait has ended. The cap
        // of 1000 frames turns a wait that never ends into a failed count instead of an endless
        // loop.
        while (t.size() < 2 && frames < 1000) {
            w.Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "frame " << c.frame << " wait " << c.wait << " scale " << c.scale;
    }
}

// Showing the object again must not bring the routine back: the trace keeps the length it had
// before hiding.
TEST_F(RoutineTest, HidingTheObjectStopsItsRoutinesForGood) {
    tracer->StartRoutine(tracer->Forever("tick"));
    world.Frames(2);
    std::size_t before = trace.size();
    tracer->gameObject().SetActive(false);
    EXPECT_EQ(world.engine.RoutineCount(), 0u);  // freed at once
    world.Frames(3);
    tracer->gameObject().SetActive(true);
    world.Frames(3);
    EXPECT_EQ(trace.size(), before);
}

// The tracer's own object is never switched off here; becoming inactive through its parent is
// enough to free the routine.
TEST_F(RoutineTest, HidingAParentStopsTheChildrensRoutines) {
    GameObject* parent = world.Object("Parent");
    tracer->transform().SetParent(&parent->transform());
    tracer->StartRoutine(tracer->Forever("tick"));
    parent->SetActive(false);
    EXPECT_EQ(world.engine.RoutineCount(), 0u);
}

TEST_F(RoutineTest, DisablingTheComponentKeepsItsRoutines) {
    tracer->StartRoutine(tracer->Forever("tick"));
    tracer->SetEnabled(false);
    world.Frames(2);
    // One tick from inside StartRoutine and one from each of the two frames. Disabling a
    // component, unlike hiding its object, leaves its routines running.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "tick"), 3);
}

// The refusal comes before the first step, so nothing is traced, and the handle that comes back
// tests false.
TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    tracer->gameObject().SetActive(false);
    RoutineHandle h = tracer->StartRoutine(tracer->Forever("tick"));
    EXPECT_FALSE(h);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(world.Logged(LogLevel::Error, "inactive"));
}

TEST_F(RoutineTest, DestroyingTheObjectStopsItsRoutinesAtTheEndOfTheFrame) {
    tracer->StartRoutine(tracer->Forever("tick"));
    world.engine.Destroy(&tracer->gameObject());
    EXPECT_EQ(world.engine.RoutineCount(), 1u);  // still there until the frame ends
    world.Frame();
    EXPECT_EQ(world.engine.RoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineStartedInsideAnotherRunsAtOnceAndCanBeAwaited) {
    tracer->StartRoutine(tracer->Outer());
    // No frame has run yet: the inner routine's first step happens within the outer one's, between
    // its first two notes.
    EXPECT_EQ(trace, (std::vector<std::string>{"outer:1", "inner:start", "outer:2"}));
    world.Frames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"outer:1", "inner:start", "outer:2", "inner:end", "outer:3"}));
}

// An awaited routine must behave exactly as its body written in place: the same steps in the same frames,
// in the same order against the other routines (the scene loader's loads rely on it to keep play the same).
TEST_F(RoutineTest, AnAwaitedRoutineRunsAsIfWrittenInPlace) {
    struct Row {
        const char* label;
        int kind;
        bool twoDeep;
    };
    const Row rows[] = {{"frame wait", 0, false},
                        {"seconds wait", 1, false},
                        {"condition wait", 2, false},
                        {"two deep, frame wait", 0, true},
                        {"two deep, condition wait", 2, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Index 0 holds the trace of the steps written in place, index 1 that of the nested form.
        std::vector<std::string> traces[2];
        for (int nested = 0; nested < 2; ++nested) {
            // Both passes share one tracer, so routines, trace and flag are reset; a leftover
            // Forever would add notes to the second trace and raise the routine count.
            tracer->StopAllRoutines();
            trace.clear();
            tracer->flag = false;
            // The two endless routines on either side act as markers. If the nested form resumed a
            // frame later, or at another place within the frame, its notes would move against
            // "before" and "after" and the traces would differ.
            tracer->StartRoutine(tracer->Forever("before"));
            tracer->StartRoutine(nested ? tracer->Nested(row.kind, row.twoDeep)
                                        : tracer->InPlace(row.kind, row.twoDeep));
            tracer->StartRoutine(tracer->Forever("after"));
            // One routine record for the whole, however deep: look-ups by handle see one routine.
            EXPECT_EQ(world.engine.RoutineCount(), 3u);
            // Three frames with the flag down keep the condition wait pending, and also cover the
            // 0.05 s wait, which falls due on the third 0.02 s frame. The five frames that follow
            // are enough for the remaining waits.
            world.Frames(3);
            tracer->flag = true;
            world.Frames(5);
            traces[nested] = trace;
        }
        EXPECT_EQ(traces[1], traces[0]);
        // Two traces that stalled at the same point would also be equal, so this checks that the
        // routine really reached its end.
        EXPECT_NE(std::find(traces[1].begin(), traces[1].end(), "outer:3"), traces[1].end());
    }
}

// The handle belongs to the outer routine, yet the pending wait sits in Part. Raising the flag
// afterwards would release that wait if it were still alive.
TEST_F(RoutineTest, StoppingTheOuterRoutineEndsTheOneItAwaits) {
    RoutineHandle h = tracer->StartRoutine(tracer->Nested(2, true));  // waits inside, two deep
    world.Frames(2);
    tracer->StopRoutine(h);
    tracer->flag = true;
    world.Frames(3);
    EXPECT_FALSE(Has("part:mid"));
    EXPECT_FALSE(Has("outer:2"));
    EXPECT_EQ(world.engine.RoutineCount(), 0u);
}

// The exception thrown in Throws comes out of the co_await in NestedThrows, which does not catch
// it, so the outer routine ends there as well and the error is logged.
TEST_F(RoutineTest, AnAwaitedRoutinesFailureEndsTheOuterOneWithTheError) {
    tracer->StartRoutine(tracer->NestedThrows());
    world.Frames(2);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "boom"));
    EXPECT_FALSE(Has("outer:never"));
    EXPECT_EQ(world.engine.RoutineCount(), 0u);
}

TEST_F(RoutineTest, StopThroughTheHandleNeverResumes) {
    RoutineHandle h = tracer->StartRoutine(tracer->WaitSeconds(0.1, "a"));
    EXPECT_TRUE(world.engine.IsRoutineRunning(h));
    tracer->StopRoutine(h);
    EXPECT_FALSE(world.engine.IsRoutineRunning(h));
    world.Seconds(1);
    EXPECT_FALSE(Has("a:end"));
    tracer->StopRoutine(h);  // a second stop of an ended routine is harmless
}

TEST_F(RoutineTest, AStaleHandleDoesNotStopTheRoutineThatReusedItsSlot) {
    RoutineHandle old = tracer->StartRoutine(tracer->WaitFrames(1, "a"));
    world.Frames(2);  // ends, slot freed
    RoutineHandle fresh = tracer->StartRoutine(tracer->Forever("b"));
    // Equal ids prove that the slot really was reused; without that the test would show nothing.
    // The id alone therefore cannot tell the two routines apart.
    EXPECT_EQ(old.id, fresh.id);
    tracer->StopRoutine(old);
    EXPECT_TRUE(world.engine.IsRoutineRunning(fresh));
}

// Stopping must not destroy the coroutine while it is still executing: "self:2" is written after
// the stop, within the same step, and the routine is gone by the time frames have run.
TEST_F(RoutineTest, ARoutineThatStopsItselfRunsToItsNextWaitThenEnds) {
    tracer->StartRoutine(tracer->StopsItself());
    EXPECT_EQ(trace, (std::vector<std::string>{"self:1", "self:2"}));
    world.Frames(2);
    EXPECT_FALSE(Has("self:never"));
    EXPECT_EQ(world.engine.RoutineCount(), 0u);
}

TEST_F(RoutineTest, AThrowingRoutineIsLoggedAndEnded) {
    tracer->StartRoutine(tracer->Throws());
    world.Frames(2);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "boom"));
    EXPECT_EQ(world.engine.RoutineCount(), 0u);
}

// The 0.01 s wait falls due on the first 0.02 s frame, together with both frame waits. All three
// resume in one frame, and the timed one keeps its place in the middle instead of being grouped by
// kind.
TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyStartedWaiting) {
    tracer->StartRoutine(tracer->WaitFrames(1, "a"));
    tracer->StartRoutine(tracer->WaitSeconds(0.01, "b"));
    tracer->StartRoutine(tracer->WaitFrames(1, "c"));
    world.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "b:start", "c:start", "a:end", "b:end", "c:end"}));
}

// A routine that starts waiting during a frame's steps waited before the routines resumed later in that
// frame wait again, so it comes before them on the next frame, with or without a timed wait falling due
// at the same time.
TEST_F(RoutineTest, AWaitBegunInAFramesStepsComesBeforeTheWaitsOfThatFramesRoutines) {
    struct Starter : Component {
        Tracer* tracer = nullptr;
        bool start = false, withTimed = false;
        void Update() override {
            // Update runs on every frame; exchange clears the request as it reads it, so the
            // routines are started once.
            if (!std::exchange(start, false)) return;
            tracer->StartRoutine(tracer->Forever("late"));
            if (withTimed) tracer->StartRoutine(tracer->WaitSeconds(0, "zero"));
        }
    };
    for (bool withTimed : {false, true}) {
        SCOPED_TRACE(withTimed ? "with a timed wait due too" : "frame waits only");
        tracer->StopAllRoutines();
        tracer->StartRoutine(tracer->Forever("early"));
        auto* starter = world.Add<Starter>();
        starter->tracer = tracer;
        starter->withTimed = withTimed;
        // This frame puts "early" into its steady rhythm before the trace is cleared, so what is
        // recorded next starts with the frame under test.
        world.Frame();
        trace.clear();
        starter->start = true;
        world.Frames(2);
        // In the first frame Update starts "late", which notes at once, and then "early" resumes.
        // On the second frame "late" comes first, because its wait began before "early" waited
        // again.
        std::vector<std::string> expected{"late", "early", "late", "early"};
        // The zero wait starts in the same Update, right after "late", and falls due on the next
        // frame, where it resumes between "late" and "early".
        if (withTimed) expected = {"late", "zero:start", "early", "late", "zero:end", "early"};
        EXPECT_EQ(trace, expected);
        world.engine.DestroyImmediate(&starter->gameObject());
    }
}

TEST_F(RoutineTest, UntilIsTestedEachFrameAndWhileIsItsMirror) {
    bool flag = false;
    struct Waiter : Component {
        std::vector<std::string>* t;
        // Takes a pointer, so the conditions see the test's later changes to the flag; a bool by
        // value would be frozen at the start.
        Routine Run(bool* f) {
            co_await Wait::Until([f] { return *f; });
            t->push_back("until");
            co_await Wait::While([f] { return *f; });
            t->push_back("while");
        }
    };
    auto* w = world.Add<Waiter>();
    w->t = &trace;
    w->StartRoutine(w->Run(&flag));
    world.Frames(5);
    EXPECT_TRUE(trace.empty());
    flag = true;
    // One frame after the change is enough, because the condition is tested again on each frame.
    world.Frame();
    EXPECT_EQ(trace, std::vector<std::string>{"until"});
    world.Frames(3);
    flag = false;
    world.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"until", "while"}));
}

TEST_F(RoutineTest, ManyWaitingRoutinesCostNothingUntilDue) {
    // The waits run from 5.000 s to 5.999 s. At 4.9 s none is due, and at 4.9 + 1.2 = 6.1 s the
    // last has passed, so the count must go from 0 to exactly 1000.
    for (int i = 0; i < 1000; ++i) tracer->StartRoutine(tracer->WaitSeconds(5 + i * 0.001, "x"));
    world.Seconds(4.9);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "x:end"), 0);
    world.Seconds(1.2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "x:end"), 1000);
}

}  // namespace
}  // namespace nb
