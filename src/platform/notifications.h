// Local notifications: channels, and notifications scheduled under an id (a new one replaces the pending
// one of that id). The desktop has no facility that delivers a notification for a program that is not
// running, so its backend keeps the pending list in the stored settings (one key "Notification_<id>" per
// notification); an Android backend would hand it to the system.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace nb {

struct NotificationChannel {
    std::string id, name, description;
    int importance = 3;  // 4 = high
};

struct Notification {
    std::string channel;
    std::string title, text;
    int64_t fireTime = 0;  // seconds since 1970 (UTC)
};

class NotificationBackend {
public:
    virtual ~NotificationBackend() = default;
    virtual void CreateChannel(const NotificationChannel& channel) = 0;
    // Schedules `n` under `id`, replacing a pending one with that id.
    virtual void Send(int id, const Notification& n) = 0;
    virtual void Cancel(int id) = 0;
    // The pending notifications by id.
    virtual std::map<int, Notification> Pending() const = 0;
    virtual std::vector<NotificationChannel> Channels() const = 0;
};

// engine.Service<Notifications>().
class Notifications : public EngineService {
public:
    explicit Notifications(Engine& engine);  // the desktop backend, on the engine's stored settings
    void CreateChannel(const NotificationChannel& channel) { backend_->CreateChannel(channel); }
    void Send(int id, const Notification& n) { backend_->Send(id, n); }
    void Cancel(int id) { backend_->Cancel(id); }
    std::map<int, Notification> Pending() const { return backend_->Pending(); }
    std::vector<NotificationChannel> Channels() const { return backend_->Channels(); }
    // Seconds since 1970 now (the wall clock; replaceable so tests fix it).
    int64_t Now() const;
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    void SetBackend(std::unique_ptr<NotificationBackend> backend) { backend_ = std::move(backend); }

private:
    std::unique_ptr<NotificationBackend> backend_;
    std::function<int64_t()> clock_;
};

// Everything in memory, for tests.
class ScriptedNotifications : public NotificationBackend {
public:
    void CreateChannel(const NotificationChannel& channel) override { channels_.push_back(channel); }
    void Send(int id, const Notification& n) override {
        pending_[id] = n;
        ++sent_;
    }
    void Cancel(int id) override { pending_.erase(id); }
    std::map<int, Notification> Pending() const override { return pending_; }
    std::vector<NotificationChannel> Channels() const override { return channels_; }
    int sent() const { return sent_; }

private:
    std::map<int, Notification> pending_;
    std::vector<NotificationChannel> channels_;
    int sent_ = 0;
};

}  // namespace nb
