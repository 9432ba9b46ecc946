// Clip preparation: replacement files, background rendering of the built-in recipes, SDL_mixer chunks.
#include "frontend/audio/clip_cache.h"

#include <SDL.h>
#include <SDL_mixer.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "frontend/audio/sound_bank.h"
#include "platform/files.h"

namespace nb::fe {

namespace {

// A kept WAV image is used only when its RIFF header holds and its lengths add up; anything else (a torn
// or foreign file) is rendered again.
bool WholeWav(const std::string& bytes) {
    auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    return bytes.size() >= 44 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0 &&
           u32(4) == bytes.size() - 8 && bytes.compare(36, 4, "data") == 0 && u32(40) == bytes.size() - 44;
}

}  // namespace

ClipCache::ClipCache(std::filesystem::path audioDir, int rate, std::filesystem::path diskCache)
    : audioDir_(std::move(audioDir)), rate_(rate) {
    if (!diskCache.empty())
        diskDir_ = diskCache / "sounds" /
                   ("v" + std::to_string(kBuiltInClipsVersion) + "-" + std::to_string(rate) + "hz");
#ifdef __EMSCRIPTEN__
    // Beside the page's script (served from the same folder).
    webWorker_ = emscripten_create_worker("nightbeam-synth.js");
#else
    worker_ = std::thread([this] { Work(); });
#endif
}

std::filesystem::path ClipCache::DiskFile(const std::string& name) const {
    return diskDir_.empty() ? std::filesystem::path() : diskDir_ / (name + ".wav");
}

std::vector<uint8_t> ClipCache::Prepare(const std::string& name) {
    const std::filesystem::path file = DiskFile(name);
    if (!file.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec))
            if (auto kept = Files::ReadAll(file); kept && WholeWav(*kept))
                return std::vector<uint8_t>(kept->begin(), kept->end());
    }
    std::vector<uint8_t> wav;
    if (auto clip = RenderBuiltInClip(name, rate_)) wav = EncodeWav(*clip);
    ++rendered_;
    // A cache that cannot be written (read-only, full) only means rendering again next time.
    if (!file.empty() && !wav.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (!ec)
            Files::WriteAtomic(file, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
    }
    return wav;
}

#ifdef __EMSCRIPTEN__
// A stopped worker answers nothing more, so no answer finds this cache gone.
ClipCache::~ClipCache() {
    emscripten_destroy_worker(webWorker_);
    Clear();
}

void ClipCache::Rendered(char* data, int size, void* self) {
    auto* cache = static_cast<ClipCache*>(self);
    if (cache->sent_.empty()) return;
    std::vector<uint8_t> wav;
    if (data && size > 0) wav.assign(data, data + size);
    cache->done_.emplace_back(std::move(cache->sent_.front()), std::move(wav));
    cache->sent_.pop_front();
}
#else

ClipCache::~ClipCache() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    Clear();
}
#endif

void ClipCache::Clear() {
    for (auto& [name, e] : entries_)
        if (e.chunk) Mix_FreeChunk(e.chunk);
    entries_.clear();
}

bool ClipCache::IsLoop(const std::string& name) {
    const ClipInfo* info = FindBuiltInClip(name);
    return info && info->kind == ClipKind::Loop;
}

Mix_Chunk* ClipCache::FromWav(const std::vector<uint8_t>& wav) {
    if (wav.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    // The 1 makes SDL_mixer close rw itself. The samples are decoded into the chunk, so the WAV
    // bytes need to live only for this call.
    return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
}

void ClipCache::Request(const std::string& name) {
    Known(name, true);
}

void ClipCache::Known(const std::string& name, bool queue) {
    if (entries_.count(name)) return;
    Entry& e = entries_[name];
    std::error_code ec;
    for (const char* ext : {".wav", ".ogg"}) {
        const std::filesystem::path file = audioDir_ / (name + ext);
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        e.chunk = Mix_LoadWAV(file.string().c_str());
        if (e.chunk) {
            e.status = Status::Ready;
            return;
        }
        // A damaged replacement falls back to the built-in sound rather than silence.
        lastError_ = file.string() + ": " + Mix_GetError();
    }
    if (!FindBuiltInClip(name)) {
        e.status = Status::Missing;
        return;
    }
    e.status = Status::Pending;
    if (!queue) return;
#ifdef __EMSCRIPTEN__
    // Not read back from the disk cache here: that would be done on the page's one thread, while the
    // worker renders the clip without holding it.
    std::string message = std::to_string(rate_) + " " + name;
    sent_.push_back(name);
    emscripten_call_worker(webWorker_, "nb_render_clip", message.data(), static_cast<int>(message.size()),
                           Rendered, this);
#else
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(name);
    }
    wake_.notify_one();
#endif
}

Mix_Chunk* ClipCache::Get(const std::string& name, bool now, Status& status) {
    // Wanted now, a clip met for the first time is prepared here only, not also by the worker.
    Known(name, !now);
    Entry& e = entries_[name];
    if (e.status == Status::Pending && now) {
        {
            std::lock_guard lock(mutex_);
            queue_.erase(std::remove(queue_.begin(), queue_.end(), name), queue_.end());
        }
        const auto start = std::chrono::steady_clock::now();
        e.chunk = FromWav(Prepare(name));
        e.status = e.chunk ? Status::Ready : Status::Missing;
        NoteHeld("rendering " + name, false, start);
    }
    status = e.status;
    return e.chunk;
}

void ClipCache::Collect() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(done_);
    }
    for (auto& [name, wav] : finished) {
        Entry& e = entries_[name];
        if (e.status != Status::Pending) continue;  // rendered at once meanwhile
        const auto start = std::chrono::steady_clock::now();
        e.chunk = FromWav(wav);
        e.status = e.chunk ? Status::Ready : Status::Missing;
        NoteHeld("loading " + name, true, start);
    }
}

void ClipCache::NoteHeld(const std::string& what, bool fromWorker,
                         std::chrono::steady_clock::time_point start) {
    // The frame this work falls in is late by as much: say so where it passes what a frame can hide.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
#ifdef __EMSCRIPTEN__
    if (ms > 50) std::fprintf(stderr, "sound: %s held a frame for %.0f ms\n", what.c_str(), ms);
    // clang-format off
    EM_ASM({ if (Module.onSoundHeld) Module.onSoundHeld($0, $1); }, ms, fromWorker ? 1 : 0);
    // clang-format on
#else
    (void)what;
    (void)fromWorker;
    (void)ms;
#endif
}

std::size_t ClipCache::bytes() const {
    std::size_t n = 0;
    for (const auto& [name, e] : entries_)
        if (e.chunk) n += e.chunk->alen;
    return n;
}

void ClipCache::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        const std::string name = queue_.front();
        queue_.pop_front();
        lock.unlock();
        std::vector<uint8_t> wav = Prepare(name);
        lock.lock();
        done_.emplace_back(name,
                           std::move(wav));  // empty when it could not be rendered: Collect marks it missing
    }
}

}  // namespace nb::fe
