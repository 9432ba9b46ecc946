// Callbacks with an identity (so the same one can be removed again) and lists of them that any thread may
// change.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace nb {

// A callable handle. Copies are the same delegate: they compare equal and unsubscribe each other.
template <class... Args>
class Delegate {
public:
    using Function = std::function<void(Args...)>;

    Delegate() = default;
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> && std::is_invocable_v<F&, Args...>) Delegate(F&& f)
        : fn_(std::make_shared<const Function>(std::forward<F>(f))) {}

    // Calls the function; an empty delegate does nothing.
    void operator()(Args... args) const {
        if (fn_) (*fn_)(args...);
    }
    explicit operator bool() const { return fn_ != nullptr; }
    bool operator==(const Delegate& o) const { return fn_ == o.fn_; }

private:
    std::shared_ptr<const Function> fn_;
};

// A list of delegates called in subscription order.
template <class... Args>
class Event {
public:
    using Handler = Delegate<Args...>;

    // Adds a handler; one added twice is called twice.
    void Subscribe(const Handler& handler) {
        if (!handler) return;
        std::lock_guard lock(mutex_);
        handlers_.push_back(handler);
    }
    // Removes the last occurrence of a handler; no effect when it is not subscribed.
    void Unsubscribe(const Handler& handler) {
        std::lock_guard lock(mutex_);
        auto it = std::find(handlers_.rbegin(), handlers_.rend(), handler);
        if (it != handlers_.rend()) handlers_.erase(std::next(it).base());
    }
    // Calls the handlers subscribed when the call starts, without holding the list's lock, so a handler may
    // subscribe or unsubscribe. One removed by an earlier handler of the same call is skipped: its owner may
    // be gone already.
    void Invoke(Args... args) const {
        std::vector<Handler> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = handlers_;
        }
        for (const Handler& h : snapshot) {
            if (snapshot.size() > 1 && !Contains(h)) continue;
            h(args...);
        }
    }
    // The number of subscribed handlers.
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

private:
    bool Contains(const Handler& h) const {
        std::lock_guard lock(mutex_);
        return std::find(handlers_.begin(), handlers_.end(), h) != handlers_.end();
    }

    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

}  // namespace nb
