// A system library opened on first use instead of at start: the web and bundle services reach libcurl and
// libarchive through it, so a run that downloads nothing never loads them (nor the dozens they pull in).
#pragma once

#include <mutex>
#include <string>

namespace nb {

class SharedLibrary {
public:
    // `soname` as the dynamic loader looks it up ("libcurl.so.4").
    explicit SharedLibrary(const char* soname) : soname_(soname) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The library's function `name`, opening the library the first time; nullptr when the library or the
    // function is missing (error() then says why). Safe from any thread.
    void* Symbol(const char* name);
    // Why the library or a function could not be had; empty while all went well.
    std::string error() const;

private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    mutable std::mutex mutex_;
    std::string error_;
};

}  // namespace nb
