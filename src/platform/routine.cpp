// The routine scheduler: starting, waiting, resuming and stopping coroutines in the frame loop.
#include <algorithm>
#include <utility>

#include "platform/cell_pool.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"

namespace nb {

namespace {
// Waits that fall due within this much of the clock count as due: frame times are floats summed in
// doubles, and a 1 s wait at 50 frames per second must end on the 50th frame, not the 51st.
constexpr double kDueEpsilon = 1e-5;
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    return detail::PoolAllocate(detail::PoolKind::RoutineFrame, size);
}
void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    detail::PoolFree(detail::PoolKind::RoutineFrame, p, size);
}

Engine::RoutineRecord* Engine::Record(uint32_t id) {
    if (id == 0 || id > routines_.size()) return nullptr;
    return &routines_[id - 1];
}
const Engine::RoutineRecord* Engine::Record(uint32_t id) const {
    if (id == 0 || id > routines_.size()) return nullptr;
    return &routines_[id - 1];
}

// The common end of a step, a wait of one frame, is filed here without looking at the routine's record;
// anything else goes to SettleRoutine.
// Inlined into the frame loop, where it runs once per routine and frame.
[[gnu::always_inline]] inline void Engine::ResumeRoutine(uint32_t id, Routine::Handle h) {
    waitingSeq_[id - 1] = 0;  // running
    Routine::promise_type& promise = h.promise();
    promise.pending = Routine::Pending::None;
    // The step goes on where the routine stopped: inside the innermost routine it awaits, if any.
    (promise.inner ? promise.inner : h).resume();
    if (promise.pending == Routine::Pending::Frame && !promise.stop && !promise.error && !h.done())
        [[likely]] {
        const uint64_t seq = ++waitSequence_;
        waitingSeq_[id - 1] = seq;
        frameWaiters_.push_back({seq, h, id});
        return;
    }
    SettleRoutine(id);
}

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    if (owner.destroyed_ || !owner.gameObject_->live_ || !owner.gameObject_->activeInHierarchy_) {
        log_.Error("Coroutine couldn't be started because the game object '" + owner.name() +
                   "' is inactive!");
        return {};
    }
    Routine::Handle h = routine.Release();
    if (!h) return {};
    uint32_t id;
    if (!freeRoutineIds_.empty()) {
        id = freeRoutineIds_.back();
        freeRoutineIds_.pop_back();
    } else {
        routines_.emplace_back();
        waitingSeq_.push_back(0);
        conditions_.emplace_back();
        id = static_cast<uint32_t>(routines_.size());
    }
    RoutineRecord& r = routines_[id - 1];
    r.h = h;
    r.owner = &owner;
    r.alive = true;
    r.stopRequested = false;
    h.promise().engine = this;
    h.promise().id = id;
    owner.routines_.push_back(id);
    ++liveRoutines_;
    RoutineHandle handle{id, r.generation};
    ResumeRoutine(id, h);
    return handle;
}

void Engine::SettleRoutine(uint32_t id) {
    RoutineRecord& r = routines_[id - 1];
    Routine::promise_type& promise = r.h.promise();
    if (promise.error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log_.Error("A routine of '" + r.owner->name() + "' failed: " + what);
        FreeRoutine(id);
        return;
    }
    if (r.h.done() || r.stopRequested) {
        FreeRoutine(id);
        return;
    }
    // File the wait the step ended on, in the order routines come to their waits.
    uint64_t& waiting = waitingSeq_[id - 1];
    switch (promise.pending) {
        case Routine::Pending::None:
            // A condition wait is filed by its awaiter; any other suspension waits for nothing the engine
            // knows, and only a stop ends it.
            if (!waiting) waiting = ++waitSequence_;
            break;
        case Routine::Pending::Frame:
            waiting = ++waitSequence_;
            frameWaiters_.push_back({waiting, r.h, id});
            break;
        case Routine::Pending::Seconds:
        case Routine::Pending::RealSeconds: {
            const bool realtime = promise.pending == Routine::Pending::RealSeconds;
            waiting = ++waitSequence_;
            const double due = (realtime ? time_.unscaledTime() : time_.time()) + promise.seconds;
            auto& heap = realtime ? realtimeWaits_ : timedWaits_;
            heap.push_back({due, waiting, id});
            std::push_heap(heap.begin(), heap.end());
            break;
        }
    }
}

void Engine::FreeRoutine(uint32_t id) {
    RoutineRecord* r = Record(id);
    if (!r || !r->alive) return;
    r->alive = false;
    r->h.destroy();
    r->h = nullptr;
    waitingSeq_[id - 1] = 0;
    conditions_[id - 1] = nullptr;
    ++r->generation;
    std::erase(r->owner->routines_, id);
    r->owner = nullptr;
    freeRoutineIds_.push_back(id);
    --liveRoutines_;
}

void Engine::StopRoutine(RoutineHandle handle) {
    RoutineRecord* r = Record(handle.id);
    if (!r || !r->alive || r->generation != handle.generation) return;
    if (waitingSeq_[handle.id - 1] == 0) {
        // It is on the stack; it goes when it reaches its next wait.
        r->stopRequested = true;
        r->h.promise().stop = true;
    } else {
        FreeRoutine(handle.id);
    }
}

void Engine::StopAllRoutines(Component& owner) {
    auto ids = owner.routines_;
    for (uint32_t id : ids) {
        RoutineRecord* r = Record(id);
        if (r && r->alive) StopRoutine({id, r->generation});
    }
}

bool Engine::IsRoutineRunning(RoutineHandle handle) const {
    const RoutineRecord* r = Record(handle.id);
    return r && r->alive && r->generation == handle.generation && !r->stopRequested;
}

namespace detail {

void WaitCondition(Routine::Handle inner, std::function<bool()> done) {
    // The wait is the started routine's (its record, its place in the order), whichever inner one made it.
    Routine::Handle h = Routine::Handle::from_promise(*inner.promise().root);
    Engine* e = h.promise().engine;
    uint32_t id = h.promise().id;
    const uint64_t seq = ++e->waitSequence_;
    e->waitingSeq_[id - 1] = seq;
    e->conditions_[id - 1] = std::move(done);
    e->conditionWaiters_.push_back({seq, h, id});
}

}  // namespace detail

void Wait::Done::await_suspend(Routine::Handle h) {
    auto o = op;
    detail::WaitCondition(h, [o] { return !o || o->isDone(); });
}

void Wait::End::await_suspend(Routine::Handle h) {
    Engine* e = h.promise().root->engine;
    RoutineHandle other = routine;
    detail::WaitCondition(h, [e, other] { return !e->IsRoutineRunning(other); });
}

bool Engine::ConditionHolds(const Candidate& c) {
    bool ok = false;
    try {
        ok = conditions_[c.id - 1]();  // may start routines: records are looked up again afterwards
    } catch (const std::exception& e) {
        log_.Error("A wait condition of '" + routines_[c.id - 1].owner->name() + "' failed: " + e.what());
        FreeRoutine(c.id);
        return false;
    }
    if (!ok) {
        conditionWaiters_.push_back(c);
        return false;
    }
    conditions_[c.id - 1] = nullptr;
    return waitingSeq_[c.id - 1] == c.seq;  // unless the condition stopped its own routine
}

void Engine::RunRoutines() {
    // A list entry is the routine's current wait while the routine still waits on that sequence number.
    // Waits with a number above frameStartSequence_ began during this frame and are left for the next.
    auto current = [this](const Candidate& c) { return waitingSeq_[c.id - 1] == c.seq; };
    auto earlier = [this](uint64_t seq) { return seq <= frameStartSequence_; };

    // Timed waits whose time has come.
    timedDue_.clear();
    auto drain = [&](std::vector<TimedWait>& heap, double now) {
        laterScratch_.clear();
        while (!heap.empty() && heap.front().due <= now + kDueEpsilon) {
            std::pop_heap(heap.begin(), heap.end());
            const TimedWait w = heap.back();
            heap.pop_back();
            if (waitingSeq_[w.id - 1] != w.seq) continue;  // stopped or re-waited
            if (earlier(w.seq))
                timedDue_.push_back({w.seq, routines_[w.id - 1].h, w.id});
            else
                laterScratch_.push_back(w);  // began waiting this very frame: put back
        }
        for (const TimedWait& w : laterScratch_) {
            heap.push_back(w);
            std::push_heap(heap.begin(), heap.end());
        }
    };
    drain(timedWaits_, time_.time_);
    drain(realtimeWaits_, time_.unscaledTime_);

    // Conditions to test, in the order they were filed.
    conditionDue_.clear();
    scratch_.swap(conditionWaiters_);
    conditionWaiters_.clear();
    for (const Candidate& c : scratch_) {
        if (!current(c)) continue;
        (earlier(c.seq) ? conditionDue_ : conditionWaiters_).push_back(c);
    }
    scratch_.clear();

    // Frame waits begun before this frame are due. The list is in waiting order, so they are its front,
    // and the rest (begun this frame) stay on it, ahead of every wait made from here on. Entries gone stale
    // are passed over when their turn comes.
    {
        frameDue_.swap(frameWaiters_);
        auto begunThisFrame = std::partition_point(frameDue_.begin(), frameDue_.end(),
                                                   [&](const Candidate& c) { return earlier(c.seq); });
        frameWaiters_.assign(begunThisFrame, frameDue_.end());
        frameDue_.erase(begunThisFrame, frameDue_.end());
    }
    if (timedDue_.empty() && conditionDue_.empty()) {
        // Only frame waits: their list is the order. Each is checked again as its turn comes, since a
        // routine resumed earlier may have stopped or replaced it.
        for (const Candidate& c : frameDue_)
            if (current(c)) ResumeRoutine(c.id, c.h);
        return;
    }

    // The three lists merged by the order routines started waiting. The heap gave the timed ones by time,
    // and a condition that failed went back behind waits made after it: those two are sorted first.
    auto bySeq = [](const Candidate& a, const Candidate& b) { return a.seq < b.seq; };
    std::sort(timedDue_.begin(), timedDue_.end(), bySeq);
    if (!std::is_sorted(conditionDue_.begin(), conditionDue_.end(), bySeq))
        std::sort(conditionDue_.begin(), conditionDue_.end(), bySeq);
    std::size_t f = 0, t = 0, k = 0;
    for (;;) {
        const Candidate* next = nullptr;
        std::size_t* from = nullptr;
        if (f < frameDue_.size()) next = &frameDue_[f], from = &f;
        if (t < timedDue_.size() && (!next || timedDue_[t].seq < next->seq)) next = &timedDue_[t], from = &t;
        if (k < conditionDue_.size() && (!next || conditionDue_[k].seq < next->seq))
            next = &conditionDue_[k], from = &k;
        if (!next) break;
        const Candidate c = *next;
        const bool condition = from == &k;
        ++*from;
        if (!current(c)) continue;
        if (condition && !ConditionHolds(c)) continue;
        ResumeRoutine(c.id, c.h);
    }
}

}  // namespace nb
