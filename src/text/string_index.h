// The worksheet's tables: ids to records in one flat array of slots, found by open addressing, so a lookup
// is a hash, a probe or two and one comparison, and a load inserts without allocating nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace nb {

class StringInfo;

class StringIndex {
public:
    explicit StringIndex(std::pmr::memory_resource* arena) : slots_(arena) {}

    // Room for `count` ids without growing.
    void reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        if (capacity > slots_.size()) Rehash(capacity);
    }
    std::size_t size() const { return size_; }

    // The record of `id`, or nullptr.
    const StringInfo* find(std::string_view id) const {
        if (slots_.empty()) return nullptr;
        const uint64_t h = Hash(id);
        for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (!s.value) return nullptr;
            if (s.hash == h && s.size == id.size() && std::memcmp(s.data, id.data(), id.size()) == 0)
                return s.value;
        }
    }
    const StringInfo* at(std::string_view id) const {
        if (const StringInfo* info = find(id)) return info;
        throw std::out_of_range("StringIndex: no id");
    }
    // Adds `id` (whose characters must outlive the index) unless present. Returns the slot's record
    // (the one added, or the one already there) and whether it was added; the caller may replace it.
    std::pair<const StringInfo**, bool> try_emplace(std::string_view id, const StringInfo* info) {
        if ((size_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const uint64_t h = Hash(id);
        for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (!s.value) {
                s = {h, id.data(), id.size(), info};
                ++size_;
                return {&s.value, true};
            }
            if (s.hash == h && s.size == id.size() && std::memcmp(s.data, id.data(), id.size()) == 0)
                return {&s.value, false};
        }
    }

    // A fast hash of short ids, eight bytes at a time.
    static uint64_t Hash(std::string_view s) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ (s.size() * 0xC2B2AE3D27D4EB4Full);
        const char* p = s.data();
        std::size_t n = s.size();
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            h = (h ^ v) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        uint64_t tail = 0;
        for (std::size_t k = 0; k < n; ++k)
            tail |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * k);
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 29);
    }

private:
    struct Slot {
        uint64_t hash = 0;
        const char* data = nullptr;
        std::size_t size = 0;
        const StringInfo* value = nullptr;  // nullptr: a free slot
    };
    void Rehash(std::size_t capacity) {
        std::pmr::vector<Slot> old(std::move(slots_));
        slots_ = std::pmr::vector<Slot>(capacity, old.get_allocator());
        for (const Slot& s : old) {
            if (!s.value) continue;
            std::size_t i = s.hash & (capacity - 1);
            while (slots_[i].value) i = (i + 1) & (capacity - 1);
            slots_[i] = s;
        }
    }

    std::pmr::vector<Slot> slots_;
    std::size_t size_ = 0;
};

}  // namespace nb
