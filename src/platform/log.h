// The developer log: information, warning and error lines of plain text, kept in order for tests and reports.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace nb {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
    // Written by the host around the game (a window's GL, sound device, controllers, pictures), not by what
    // was played: a run's report leaves these out, so a window run and its replay report the same.
    bool host = false;
};

class Log {
public:
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // The captured lines, oldest first. At most capacity() are kept; older ones are dropped and counted.
    const std::deque<LogEntry>& entries() const { return entries_; }
    std::size_t dropped() const { return dropped_; }
    std::size_t capacity() const { return capacity_; }
    void SetCapacity(std::size_t n) { capacity_ = n; }
    void Clear() {
        entries_.clear();
        dropped_ = 0;
    }

    // True when a captured line of `level` equals `text` exactly.
    bool Has(LogLevel level, std::string_view text) const;
    // Number of captured lines of `level` that contain `fragment`.
    std::size_t Count(LogLevel level, std::string_view fragment) const;

    // Also print the lines of `least` and above to stderr (the executable turns this on; tests leave it
    // off).
    void SetEcho(bool echo, LogLevel least = LogLevel::Info) {
        echo_ = echo;
        echoLeast_ = least;
    }
    // Prints the captured lines the echo would have printed had it been on from the start: the ones
    // logged before it was turned on (the settings store is opened with the engine, before anything
    // else can turn it on).
    void EchoEarlier() const;

    static const char* LevelName(LogLevel level);

    // Lines written while a HostLines scope is open are the host's (LogEntry::host).
    class HostLines {
    public:
        explicit HostLines(Log& log) : log_(log), was_(log.host_) { log.host_ = true; }
        ~HostLines() { log_.host_ = was_; }
        HostLines(const HostLines&) = delete;
        HostLines& operator=(const HostLines&) = delete;

    private:
        Log& log_;
        bool was_;
    };

private:
    std::deque<LogEntry> entries_;
    std::size_t capacity_ = 200000;
    std::size_t dropped_ = 0;
    bool echo_ = false;
    LogLevel echoLeast_ = LogLevel::Info;
    bool host_ = false;
};

}  // namespace nb
