// The routine scheduler: starting, waiting, resuming and stopping coroutines in the frame loop.
#include <algorithm>

#include "platform/engine.h"
#include "platform/engine_internal.h"

namespace nb {

namespace {
// Waits that fall due within this much of the clock count as due: frame times are floats summed in
// doubles, and a 1 s wait at 50 frames per second must end on the 50th frame, not the 51st.
constexpr double kDueEpsilon = 1e-5;
}  // namespace

Engine::RoutineRecord* Engine::Record(uint32_t id) {
    if (id == 0 || id > routines_.size()) return nullptr;
    return routines_[id - 1].get();
}
const Engine::RoutineRecord* Engine::Record(uint32_t id) const {
    if (id == 0 || id > routines_.size()) return nullptr;
    return routines_[id - 1].get();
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
        routines_.push_back(std::make_unique<RoutineRecord>());
        id = static_cast<uint32_t>(routines_.size());
    }
    RoutineRecord* r = Record(id);
    r->h = h;
    r->owner = &owner;
    r->alive = true;
    r->stopRequested = false;
    r->state = RoutineRecord::State::Running;
    r->kind = RoutineRecord::WaitKind::None;
    r->condition = nullptr;
    h.promise().engine = this;
    h.promise().id = id;
    owner.routines_.push_back(id);
    ++liveRoutines_;
    RoutineHandle handle{id, r->generation};
    ResumeRoutine(id);
    return handle;
}

void Engine::ResumeRoutine(uint32_t id) {
    RoutineRecord* r = Record(id);
    r->state = RoutineRecord::State::Running;
    r->kind = RoutineRecord::WaitKind::None;
    runningStack_.push_back(id);
    r->h.resume();
    runningStack_.pop_back();
    r = Record(id);  // records are stable, but be explicit that the step may have started others
    if (auto err = r->h.promise().error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log_.Error("A routine of '" + r->owner->name() + "' failed: " + what);
        FreeRoutine(id);
        return;
    }
    if (r->h.done() || r->stopRequested) {
        FreeRoutine(id);
        return;
    }
    r->state = RoutineRecord::State::Waiting;
}

void Engine::FreeRoutine(uint32_t id) {
    RoutineRecord* r = Record(id);
    if (!r || !r->alive) return;
    r->alive = false;
    r->h.destroy();
    r->h = nullptr;
    r->condition = nullptr;
    ++r->generation;
    std::erase(r->owner->routines_, id);
    r->owner = nullptr;
    freeRoutineIds_.push_back(id);
    --liveRoutines_;
}

void Engine::StopRoutine(RoutineHandle handle) {
    RoutineRecord* r = Record(handle.id);
    if (!r || !r->alive || r->generation != handle.generation) return;
    if (r->state == RoutineRecord::State::Running)
        r->stopRequested = true;  // it is on the stack; it goes when it reaches its next wait
    else
        FreeRoutine(handle.id);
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

void Engine::Suspend(uint32_t id) {
    RoutineRecord* r = Record(id);
    r->seq = ++waitSequence_;
    r->yieldFrame = time_.frameCount_;
}

namespace detail {

void WaitSeconds(Routine::Handle h, double seconds, bool realtime) {
    Engine* e = h.promise().engine;
    uint32_t id = h.promise().id;
    e->Suspend(id);
    auto* r = e->Record(id);
    r->kind = realtime ? Engine::RoutineRecord::WaitKind::Realtime : Engine::RoutineRecord::WaitKind::Timed;
    r->due = (realtime ? e->time().unscaledTime() : e->time().time()) + seconds;
    auto& heap = realtime ? e->realtimeWaits_ : e->timedWaits_;
    heap.push_back({r->due, r->seq, id, r->generation});
    std::push_heap(heap.begin(), heap.end());
}

void WaitFrame(Routine::Handle h) {
    Engine* e = h.promise().engine;
    uint32_t id = h.promise().id;
    e->Suspend(id);
    e->Record(id)->kind = Engine::RoutineRecord::WaitKind::Frame;
    e->frameWaiters_.push_back(id);
}

void WaitCondition(Routine::Handle h, std::function<bool()> done) {
    Engine* e = h.promise().engine;
    uint32_t id = h.promise().id;
    e->Suspend(id);
    auto* r = e->Record(id);
    r->kind = Engine::RoutineRecord::WaitKind::Condition;
    r->condition = std::move(done);
    e->conditionWaiters_.push_back(id);
}

}  // namespace detail

void Wait::Done::await_suspend(Routine::Handle h) {
    auto o = op;
    detail::WaitCondition(h, [o] { return !o || o->isDone(); });
}

void Wait::End::await_suspend(Routine::Handle h) {
    Engine* e = h.promise().engine;
    RoutineHandle other = routine;
    detail::WaitCondition(h, [e, other] { return !e->IsRoutineRunning(other); });
}

void Engine::RunRoutines() {
    const uint64_t frame = time_.frameCount_;
    // Member scratch lists keep their capacity from frame to frame: no allocation in a steady frame.
    std::vector<Candidate>& due = due_;
    due.clear();

    auto waiting = [&](uint32_t id, RoutineRecord::WaitKind kind) -> RoutineRecord* {
        RoutineRecord* r = Record(id);
        if (!r || !r->alive || r->state != RoutineRecord::State::Waiting || r->kind != kind) return nullptr;
        return r;
    };

    // Frame waits: all of them, except those that started waiting during this frame.
    {
        std::vector<uint32_t>& list = scratch_;
        list.clear();
        list.swap(frameWaiters_);
        for (uint32_t id : list) {
            RoutineRecord* r = waiting(id, RoutineRecord::WaitKind::Frame);
            if (!r) continue;
            if (r->yieldFrame < frame)
                due.push_back({r->seq, id, r->generation});
            else
                frameWaiters_.push_back(id);
        }
    }
    // Timed waits whose time has come.
    auto drain = [&](std::vector<TimedWait>& heap, double now, RoutineRecord::WaitKind kind) {
        std::vector<TimedWait> later;
        while (!heap.empty() && heap.front().due <= now + kDueEpsilon) {
            std::pop_heap(heap.begin(), heap.end());
            TimedWait w = heap.back();
            heap.pop_back();
            RoutineRecord* r = waiting(w.id, kind);
            if (!r || r->generation != w.generation || r->seq != w.seq) continue;  // stopped or re-waited
            if (r->yieldFrame < frame)
                due.push_back({r->seq, w.id, r->generation});
            else
                later.push_back(w);
        }
        for (auto& w : later) {
            heap.push_back(w);
            std::push_heap(heap.begin(), heap.end());
        }
    };
    drain(timedWaits_, time_.time_, RoutineRecord::WaitKind::Timed);
    drain(realtimeWaits_, time_.unscaledTime_, RoutineRecord::WaitKind::Realtime);
    // Conditions are tested in turn, when the routine's place in the order comes.
    {
        std::vector<uint32_t>& list = scratch_;
        list.clear();
        list.swap(conditionWaiters_);
        for (uint32_t id : list) {
            RoutineRecord* r = waiting(id, RoutineRecord::WaitKind::Condition);
            if (!r) continue;
            if (r->yieldFrame < frame)
                due.push_back({r->seq, id, r->generation});
            else
                conditionWaiters_.push_back(id);
        }
    }

    // Each list above is mostly in waiting order already; sort only when the mix is not.
    auto bySeq = [](const Candidate& a, const Candidate& b) { return a.seq < b.seq; };
    if (!std::is_sorted(due.begin(), due.end(), bySeq)) std::sort(due.begin(), due.end(), bySeq);
    for (const Candidate& c : due) {
        RoutineRecord* r = Record(c.id);
        if (!r || !r->alive || r->generation != c.generation || r->seq != c.seq ||
            r->state != RoutineRecord::State::Waiting)
            continue;
        if (r->kind == RoutineRecord::WaitKind::Condition) {
            bool ok = false;
            try {
                ok = r->condition();
            } catch (const std::exception& e) {
                log_.Error("A wait condition of '" + r->owner->name() + "' failed: " + e.what());
                FreeRoutine(c.id);
                continue;
            }
            if (!ok) {
                conditionWaiters_.push_back(c.id);
                continue;
            }
            r->condition = nullptr;
        }
        ResumeRoutine(c.id);
    }
}

}  // namespace nb
