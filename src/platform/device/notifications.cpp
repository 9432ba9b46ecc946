// Local notifications: the desktop backend keeps the pending ones in the stored settings.
#include "platform/notifications.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/settings.h"

namespace nb {

namespace {

// Keeps pending notifications as entries in the engine's settings: Send() writes one JSON string
// per id under a prefixed key, Cancel() deletes that key, and Pending() rebuilds the map by
// scanning all settings. Channels are held only in the backend's memory.
constexpr std::string_view kPrefix = "Notification_";

class DesktopNotifications : public NotificationBackend {
public:
    explicit DesktopNotifications(Engine& engine) : engine_(engine) {}

    void CreateChannel(const NotificationChannel& channel) override {
        // A channel with a known id is replaced where it stands, so ids in the list stay unique.
        for (auto& c : channels_)
            if (c.id == channel.id) {
                c = channel;
                return;
            }
        channels_.push_back(channel);
    }
    void Send(int id, const Notification& n) override {
        nlohmann::ordered_json j{{"channel", n.channel}, {"title", n.title}, {"text", n.text},
                                 {"fireTime", n.fireTime}};
        // The key comes from the id alone, so sending id 7 again overwrites "Notification_7".
        engine_.settings().SetString(Key(id), j.dump());
    }
    void Cancel(int id) override { engine_.settings().DeleteKey(Key(id)); }
    std::map<int, Notification> Pending() const override {
        std::map<int, Notification> out;
        for (const SettingEntry& e : engine_.settings().All()) {
            if (!e.key.starts_with(kPrefix) || e.kind != SettingKind::String) continue;
            // The id is the number after the 13 characters of the prefix: "Notification_7" gives
            // 7.
            const int id = std::atoi(e.key.c_str() + kPrefix.size());
            // The false argument turns exceptions off: malformed text gives a discarded value,
            // which the next line tests.
            nlohmann::json j = nlohmann::json::parse(e.stringValue, nullptr, false);
            if (j.is_discarded() || !j.is_object()) continue;  // not ours to judge: left as it is
            Notification n;
            n.channel = j.value("channel", "");
            n.title = j.value("title", "");
            n.text = j.value("text", "");
            n.fireTime = j.value("fireTime", int64_t{0});
            out[id] = std::move(n);
        }
        return out;
    }
    std::vector<NotificationChannel> Channels() const override { return channels_; }

private:
    static std::string Key(int id) { return std::string(kPrefix) + std::to_string(id); }
    Engine& engine_;
    std::vector<NotificationChannel> channels_;
};

}  // namespace

Notifications::Notifications(Engine& engine) : backend_(std::make_unique<DesktopNotifications>(engine)) {}

int64_t Notifications::Now() const {
    // A clock that has been set replaces the system time, which is otherwise given in whole
    // seconds since the epoch.
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace nb
