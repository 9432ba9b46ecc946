// Clip preparation: replacement files, background rendering of the built-in recipes, SDL_mixer chunks.
#include "frontend/audio/clip_cache.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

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
    worker_ = std::thread([this] { Work(); });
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

ClipCache::~ClipCache() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    Clear();
}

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
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(name);
    }
    wake_.notify_one();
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
        e.chunk = FromWav(Prepare(name));
        e.status = e.chunk ? Status::Ready : Status::Missing;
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
        e.chunk = FromWav(wav);
        e.status = e.chunk ? Status::Ready : Status::Missing;
    }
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
