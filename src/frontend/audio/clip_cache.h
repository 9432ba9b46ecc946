// The clips the player has ready as SDL_mixer chunks. A clip is a replacement file under <assets>/audio/
// (<name>.wav or <name>.ogg) when there is one, else the built-in recipe of that name, rendered on a worker
// thread (in the browser, a Web Worker) so a long music loop never stalls a frame; an effect needed before
// its turn is rendered at once.
// A rendered clip is kept on disk (in a folder named after the recipes' version and the rate) and read from
// there the next time, so a game renders each clip once, not once a start.
// Everything but the rendering and the disk runs on the caller's (main) thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Mix_Chunk;

namespace nb::fe {

class ClipCache {
public:
    enum class Status { Ready, Pending, Missing };

    // `audioDir` holds replacement files (it need not exist); `rate` is the device's sample rate; rendered
    // clips are kept under `diskCache` (empty: nowhere).
    ClipCache(std::filesystem::path audioDir, int rate, std::filesystem::path diskCache = {});
    ~ClipCache();
    ClipCache(const ClipCache&) = delete;
    ClipCache& operator=(const ClipCache&) = delete;

    // Starts preparing a clip in the background; nothing for one already known.
    void Request(const std::string& name);
    // The clip's chunk, or nullptr with the status saying why. With `now`, a pending clip is rendered on
    // this thread instead of waiting for the worker.
    Mix_Chunk* Get(const std::string& name, bool now, Status& status);
    // Turns the worker's finished renders into chunks.
    void Collect();
    // True for a music or ambience loop (by its built-in recipe's kind).
    static bool IsLoop(const std::string& name);
    // Bytes of sample memory the ready chunks hold.
    std::size_t bytes() const;
    // Why the last file replacement failed to load (empty when none did).
    const std::string& lastError() const { return lastError_; }

    // Frees every chunk. The caller halts the channels playing them first.
    void Clear();

    // Where a built-in clip rendered at this rate is kept on disk (empty without a disk cache).
    std::filesystem::path DiskFile(const std::string& name) const;
    // How many clips were rendered from their recipes so far (the rest came from files).
    int rendered() const { return rendered_.load(); }

private:
    struct Entry {
        Status status = Status::Missing;
        Mix_Chunk* chunk = nullptr;
    };
    // Makes the clip known: a replacement file loaded, or a built-in clip pending (queued for the worker
    // when `queue`), or missing.
    void Known(const std::string& name, bool queue);
    Mix_Chunk* FromWav(const std::vector<uint8_t>& wav);
    // The WAV image of a built-in clip: the one kept on disk when it is whole, else rendered (and kept).
    // Called from the worker and the main thread.
    std::vector<uint8_t> Prepare(const std::string& name);
    void Work();
    // In the browser, tells the page how long this thread spent on one clip (`fromWorker`: only its chunk
    // was made here; else it was rendered at once).
    void NoteHeld(const std::string& what, bool fromWorker, std::chrono::steady_clock::time_point start);

    std::filesystem::path audioDir_;
    int rate_;
    std::filesystem::path diskDir_;
    std::atomic<int> rendered_{0};
    std::map<std::string, Entry, std::less<>> entries_;
    std::string lastError_;

    // Shared with the worker: names to render, finished WAV images, the stop flag.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> done_;
    bool stop_ = false;
    std::thread worker_;
#ifdef __EMSCRIPTEN__
    // The page's sound worker and the names sent to it, which it answers in order.
    int webWorker_ = 0;
    std::deque<std::string> sent_;
    static void Rendered(char* data, int size, void* self);
#endif
};

}  // namespace nb::fe
