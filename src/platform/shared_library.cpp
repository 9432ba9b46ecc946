// Opens a system library on first use and looks its functions up.
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace nb {

void* SharedLibrary::Symbol(const char* name) {
    std::call_once(opened_, [this] {
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            std::lock_guard lock(mutex_);
            error_ = std::string("cannot load ") + soname_ + ": " + (why ? why : "unknown error");
            // The services' own errors are generic (no transfer, no archive); this line says what is missing.
            std::fprintf(stderr, "nightbeam: %s\n", error_.c_str());
        }
    });
    if (!handle_) return nullptr;
    void* fn = dlsym(handle_, name);
    if (!fn) {
        std::lock_guard lock(mutex_);
        error_ = std::string(soname_) + " has no " + name;
    }
    return fn;
}

std::string SharedLibrary::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace nb
