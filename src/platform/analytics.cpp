// Analytics events in memory and as JSON lines.
#include "platform/analytics.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include "platform/log.h"

namespace nb {

void Analytics::ReportEvent(std::string_view name) {
    const double time = clock_ ? clock_() : 0.0;
    events_.push_back({time, std::string(name)});
    if (!out_) return;
    // Ordered, so each line reads time first, as the report shows it.
    nlohmann::ordered_json line = {{"time", time}, {"name", events_.back().name}};
    // Bytes that are not UTF-8 become U+FFFD instead of throwing: an odd event name must not stop the game.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), out_.get()) != text.size() || std::fflush(out_.get()) != 0) {
        if (log_ != nullptr)
            log_->Error("Analytics: cannot write \"" + outPath_.string() + "\": " + std::strerror(errno) +
                        "; events stay in memory only");
        out_.reset();
    }
}

void Analytics::SetOutputFile(std::filesystem::path file, Log* log) {
    out_.reset();
    outPath_ = std::move(file);
    log_ = log;
    if (outPath_.empty()) return;
    out_.reset(std::fopen(outPath_.c_str(), "ab"));
    if (!out_ && log_ != nullptr)
        log_->Error("Analytics: cannot open \"" + outPath_.string() + "\": " + std::strerror(errno) +
                    "; events stay in memory only");
}

}  // namespace nb
