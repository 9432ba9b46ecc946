// An allocation counter to preload into a run (`./dev profile allocs`): every malloc, calloc, realloc and
// aligned allocation is counted under its call stack, and at exit each distinct stack is written to the
// file named by $NB_ALLOC_OUT as "count bytes module+offset ..." (innermost frame first), for
// tools/alloc_report.py to name and sort. It allocates nothing itself: its table is mapped memory.
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

constexpr int kDepth = 40;
constexpr std::size_t kSlots = std::size_t(1) << 18;  // distinct stacks; a run has a few thousand

struct Entry {
    uint64_t hash;
    uint64_t count, bytes;
    int depth;
    void* pcs[kDepth];
};

Entry* g_table = nullptr;
bool g_ready = false;
thread_local bool t_inside = false;  // backtrace itself may allocate: those are not counted

uint64_t Hash(void* const* pcs, int n) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) {
        h ^= reinterpret_cast<uintptr_t>(pcs[i]);
        h *= 1099511628211ull;
    }
    return h | 1;  // 0 marks a free slot
}

void Count(std::size_t bytes) {
    if (!g_ready || t_inside) return;
    t_inside = true;
    void* pcs[kDepth + 2];
    int n = backtrace(pcs, kDepth + 2);
    // Leave out this function and the allocation function that called it.
    void** frames = pcs + 2;
    n = n > 2 ? n - 2 : 0;
    uint64_t h = Hash(frames, n);
    for (std::size_t i = h & (kSlots - 1), probes = 0; probes < kSlots;
         i = (i + 1) & (kSlots - 1), ++probes) {
        Entry& e = g_table[i];
        if (e.hash == 0) {
            e.hash = h;
            e.depth = n;
            std::memcpy(e.pcs, frames, sizeof(void*) * static_cast<std::size_t>(n));
        } else if (e.hash != h || e.depth != n || std::memcmp(e.pcs, frames, sizeof(void*) * n) != 0) {
            continue;
        }
        ++e.count;
        e.bytes += bytes;
        break;
    }
    t_inside = false;
}

void Dump() {
    const char* path = std::getenv("NB_ALLOC_OUT");
    if (!g_ready || !path) return;
    g_ready = false;
    t_inside = true;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    for (std::size_t i = 0; i < kSlots; ++i) {
        const Entry& e = g_table[i];
        if (!e.hash) continue;
        std::fprintf(f, "%llu %llu", static_cast<unsigned long long>(e.count),
                     static_cast<unsigned long long>(e.bytes));
        for (int k = 0; k < e.depth; ++k) {
            Dl_info info{};
            if (dladdr(e.pcs[k], &info) && info.dli_fname)
                std::fprintf(f, " %s+0x%llx", info.dli_fname,
                             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(e.pcs[k]) -
                                                             reinterpret_cast<uintptr_t>(info.dli_fbase)));
            else
                std::fprintf(f, " ?+0x%llx",
                             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(e.pcs[k])));
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
}

__attribute__((constructor)) void Init() {
    void* p =
        mmap(nullptr, sizeof(Entry) * kSlots, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    g_table = static_cast<Entry*>(p);
    // The first backtrace loads the unwinder, which allocates: get that over with before counting.
    t_inside = true;
    void* warm[4];
    backtrace(warm, 4);
    t_inside = false;
    g_ready = true;
    std::atexit(Dump);
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
    Count(n);
    return __libc_malloc(n);
}

void* calloc(size_t k, size_t n) {
    Count(k * n);
    return __libc_calloc(k, n);
}

void* realloc(void* p, size_t n) {
    Count(n);
    return __libc_realloc(p, n);
}

void* aligned_alloc(size_t alignment, size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}

void* memalign(size_t alignment, size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n) {
    Count(n);
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}

}  // extern "C"
