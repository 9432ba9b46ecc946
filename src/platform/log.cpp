// Log capture and echo.
#include "platform/log.h"

#include <cstdio>

namespace nb {

namespace {
// The precision in "%.*s" bounds the print, since a string_view need not end in a null character.
void Echo(LogLevel level, std::string_view text) {
    std::fprintf(stderr, "[%s] %.*s\n", Log::LevelName(level), static_cast<int>(text.size()), text.data());
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    if (echo_ && level >= echoLeast_) Echo(level, text);
    // Handled apart because the eviction below would call pop_front on an empty deque. The line
    // still counts as dropped, and the echo above has already happened.
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    if (entries_.size() >= capacity_) {
        entries_.pop_front();
        ++dropped_;
    }
    entries_.push_back({level, std::string(text), host_});
}

// Reprints only what is still captured, at the level SetEcho chose, so SetEcho has to come first.
void Log::EchoEarlier() const {
    if (!echo_) return;
    for (const LogEntry& e : entries_)
        if (e.level >= echoLeast_) Echo(e.level, e.text);
}

bool Log::Has(LogLevel level, std::string_view text) const {
    for (const auto& e : entries_)
        if (e.level == level && e.text == text) return true;
    return false;
}

// Counts lines, not occurrences; an empty fragment matches every line of the level.
std::size_t Log::Count(LogLevel level, std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (e.level == level && e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace nb
