// The analytics client: named events stamped with the game's unscaled time, kept in memory for the
// headless report and optionally appended to a JSON-lines file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nb {

class Log;

struct AnalyticsEvent {
    double time;  // seconds of unscaled game time when reported
    std::string name;
};

class Analytics {
public:
    // Records `name` at the clock's current time, and appends it to the output file when one is set.
    void ReportEvent(std::string_view name);

    // Every event reported so far, oldest first.
    const std::vector<AnalyticsEvent>& events() const { return events_; }

    // The time source for new events; the engine passes its unscaled game time so runs replay exactly.
    // Without one, events are stamped 0.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

    // From now on also appends each event as one line {"time": <seconds>, "name": "<name>"} to `file`,
    // flushed per event. A file that cannot be opened or written logs one error to `log` (when given) and
    // events stay in memory only. An empty path stops writing.
    void SetOutputFile(std::filesystem::path file, Log* log);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    std::vector<AnalyticsEvent> events_;
    std::function<double()> clock_;
    std::unique_ptr<std::FILE, FileCloser> out_;
    std::filesystem::path outPath_;
    Log* log_ = nullptr;
};

}  // namespace nb
