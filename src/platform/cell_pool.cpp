// Cells of one kind and size, threaded on a free list, carved from blocks kept as long as the process runs.
#include "platform/cell_pool.h"

#include <mutex>
#include <new>
#include <vector>

namespace nb::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kStep = 16;               // cell sizes are multiples of this
constexpr std::size_t kLargest = 1024;          // bigger objects use the heap
constexpr std::size_t kBlockBytes = 64 * 1024;  // carved into cells of one size
constexpr std::size_t kSizes = kLargest / kStep;
constexpr std::size_t kKinds = static_cast<std::size_t>(PoolKind::Count);

struct Cell {
    Cell* next;
};

class Pools {
public:
    void* Take(std::size_t kind, std::size_t size) {
        const std::size_t k = (size + kStep - 1) / kStep - 1;
        std::lock_guard lock(mutex_);
        Cell*& free = free_[kind][k];
        if (!free) Grow(free, (k + 1) * kStep);
        Cell* c = free;
        free = c->next;
        return c;
    }
    void Give(std::size_t kind, void* p, std::size_t size) {
        const std::size_t k = (size + kStep - 1) / kStep - 1;
        std::lock_guard lock(mutex_);
        auto* c = static_cast<Cell*>(p);
        c->next = free_[kind][k];
        free_[kind][k] = c;
    }

private:
    void Grow(Cell*& free, std::size_t cell) {
        const std::size_t cells = kBlockBytes / cell;
        auto* block = static_cast<char*>(::operator new (cells* cell, std::align_val_t{64}));
        blocks_.push_back(block);
        // Threaded backwards, so that the block's first cell is handed out first.
        for (std::size_t i = cells; i-- > 0;) {
            auto* c = reinterpret_cast<Cell*>(block + i * cell);
            c->next = free;
            free = c;
        }
    }

    std::mutex mutex_;
    Cell* free_[kKinds][kSizes] = {};
    std::vector<char*> blocks_;  // kept: cells go back to their lists, not to the heap
};

Pools& ThePools() {
    static Pools* pools = new Pools();  // never destroyed: objects may outlive static teardown
    return *pools;
}

}  // namespace

void* PoolAllocate(PoolKind kind, std::size_t size) {
    if (!kPooled || size == 0 || size > kLargest) return ::operator new(size);
    return ThePools().Take(static_cast<std::size_t>(kind), size);
}

void PoolFree(PoolKind kind, void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kPooled || size == 0 || size > kLargest) return ::operator delete(p);
    ThePools().Give(static_cast<std::size_t>(kind), p, size);
}

}  // namespace nb::detail
