// Timed routines: C++20 coroutines owned by a component and resumed by the engine's frame loop.
//
//     Routine Spawner::SpawnEnemies() {
//         co_await Wait::Seconds(1);        // game time: stands still while the time scale is 0
//         for (;;) { ...; co_await Wait::Frame(); }   // one frame: goes on while paused
//     }
//     _spawn = StartRoutine(SpawnEnemies());            // the first step runs inside this call
//
// A routine may also run another as a part of itself: `co_await LoadScene(name);` runs LoadScene's steps
// as its own (its waits are this routine's waits, in the same order) and goes on in the very step in which
// it ends, exactly as if its body were written in place. Stopping the outer routine ends both.
//
// A routine ends when its body returns, when it is stopped through its handle or StopAllRoutines(),
// or when its object is hidden or destroyed. A stopped routine never resumes; its frame is freed at once
// (or, if it is the routine that is running right now, as soon as it reaches its next wait).
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace nb {

class Engine;
class AsyncOperation;

// Identifies a started routine; reads as not running once the routine has ended.
struct RoutineHandle {
    uint32_t id = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// The return type of every timed routine. Move-only; a Routine that is never started is freed unrun.
class [[nodiscard]] Routine {
public:
    // What a routine waits for, left in its promise by the awaiter; the engine files the wait as soon as
    // the step that reached it returns (condition waits are filed at once).
    enum class Pending : uint8_t { None, Frame, Seconds, RealSeconds };

    struct promise_type {
        Engine* engine = nullptr;
        uint32_t id = 0;
        Pending pending = Pending::None;
        bool stop = false;   // stopped while running: it ends at its next wait
        double seconds = 0;  // of a pending Seconds or RealSeconds wait
        std::exception_ptr error;
        // A routine run inside another (co_await): the started routine at the bottom holds the engine's
        // record (engine, id, pending, stop) and the innermost routine running now; each inner one knows
        // the routine to go back to.
        promise_type* root = this;
        std::coroutine_handle<promise_type> inner;   // on the root: the innermost running, none for itself
        std::coroutine_handle<promise_type> parent;  // on an inner routine: the one that awaits it

        // An inner routine that ends hands straight back to the one awaiting it, in the same step.
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
#ifdef __EMSCRIPTEN__
            // The browser build's compiler makes the hand-over below a WebAssembly tail call, which needs a
            // feature older browsers lack (and its code for it is unreliable): there the routine resumes the
            // one awaiting it as a plain call, one stack frame deeper until the step's next wait.
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (std::coroutine_handle<promise_type> next = Next(h)) next.resume();
            }
#else
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (std::coroutine_handle<promise_type> next = Next(h)) return next;
                return std::noop_coroutine();
            }
#endif
            void await_resume() const noexcept {}
            // The routine to go on with once `h` ends (none for a started routine), made the running one.
            static std::coroutine_handle<promise_type> Next(std::coroutine_handle<promise_type> h) noexcept {
                promise_type& p = h.promise();
                if (!p.parent) return nullptr;
                p.root->inner = p.parent.promise().root == &p.parent.promise() ? nullptr : p.parent;
                return p.parent;
            }
        };

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // Frames come from cells of their own (a routine's frame is resumed every frame it waits one).
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // Hands the coroutine frame to the engine.
    Handle Release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

    // Runs this routine inside the awaiting one, starting at once; see the top of this file.
    struct Inner {
        Handle child;
        explicit Inner(Handle h) : child(h) {}
        Inner(const Inner&) = delete;
        Inner& operator=(const Inner&) = delete;
        // An outer routine stopped while this one waits destroys it with its own frame.
        ~Inner() {
            if (child) child.destroy();
        }
        bool await_ready() const noexcept { return !child; }
#ifdef __EMSCRIPTEN__
        // A plain call in the browser build, as in FinalAwaiter; nothing of this awaiter is touched after it,
        // since the outer routine may have gone on (and ended) by the time it returns.
        void await_suspend(Handle outer) noexcept { Enter(outer).resume(); }
#else
        Handle await_suspend(Handle outer) noexcept { return Enter(outer); }
#endif
        Handle Enter(Handle outer) noexcept {
            promise_type& c = child.promise();
            promise_type& root = *outer.promise().root;
            c.root = &root;
            c.parent = outer;
            c.engine = root.engine;
            c.id = root.id;
            root.inner = child;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    Inner operator co_await() && { return Inner(Release()); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

namespace detail {
// Registration of a condition wait with the scheduler of the engine that runs the routine.
void WaitCondition(Routine::Handle h, std::function<bool()> done);
}  // namespace detail

// The awaitables a routine may co_await.
namespace Wait {

// Waits `seconds` of game time: resumes on the first frame at which the game clock has advanced that much.
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().root->pending = Routine::Pending::Seconds;
        h.promise().root->seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Waits `seconds` of real time, whatever the time scale.
struct RealSeconds {
    double seconds;
    explicit RealSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().root->pending = Routine::Pending::RealSeconds;
        h.promise().root->seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Waits one frame; goes on while the game is paused.
struct Frame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().root->pending = Routine::Pending::Frame;
    }
    void await_resume() const noexcept {}
};

// Waits until `done()` holds; tested once per frame, from the next frame on.
struct Until {
    std::function<bool()> done;
    explicit Until(std::function<bool()> d) : done(std::move(d)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::WaitCondition(h, std::move(done)); }
    void await_resume() const noexcept {}
};

// Waits while `busy()` holds; tested once per frame, from the next frame on.
struct While {
    std::function<bool()> busy;
    explicit While(std::function<bool()> b) : busy(std::move(b)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        auto b = std::move(busy);
        detail::WaitCondition(h, [b] { return !b(); });
    }
    void await_resume() const noexcept {}
};

// Waits until an asynchronous operation (a scene load or unload) is done.
struct Done {
    std::shared_ptr<AsyncOperation> op;
    explicit Done(std::shared_ptr<AsyncOperation> o) : op(std::move(o)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Waits until another routine has ended (finished or stopped).
struct End {
    RoutineHandle routine;
    explicit End(RoutineHandle r) : routine(r) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

}  // namespace Wait
}  // namespace nb
