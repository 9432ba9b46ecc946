// libarchive's functions that the bundles use, reached through a library opened on the first bundle read or
// written: a run that never touches a bundle does not load libarchive and its compression libraries.
#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "platform/shared_library.h"

namespace {

// Defines libarchive's C functions under their own names, so code that includes the usual headers
// calls these forwarders. Each looks up its namesake on its first call, keeps the pointer in a
// function-local static and passes its arguments on unchanged. All lookups share one library
// object, created by whichever call comes first. A failed lookup is kept as well, so that function
// goes on giving its failure value for the rest of the run.
nb::SharedLibrary& Library() {
    static nb::SharedLibrary library(NB_LIBARCHIVE_SONAME);
    return library;
}

// The callers take Fn from the header's declaration through decltype, which keeps pointer type and
// signature in step. The cast itself checks nothing, so the name passed must be that of the same
// function.
template <class Fn>
Fn Resolve(const char* name) {
    return reinterpret_cast<Fn>(Library().Symbol(name));
}

}  // namespace

// Each forwards to the library's own; without the library, constructors give nullptr and the rest fail, so
// the callers' usual error paths report it (archive_error_string then says what is missing).
#define NB_FORWARD(name, failed, ...)                                  \
    static const auto fn = Resolve<decltype(&::name)>(#name);         \
    if (!fn) return failed;                                            \
    return fn(__VA_ARGS__)
// A void function has no value to report failure with, so without its symbol the call does
// nothing.
#define NB_FORWARD_VOID(name, ...)                                     \
    static const auto fn = Resolve<decltype(&::name)>(#name);         \
    if (fn) fn(__VA_ARGS__)

extern "C" {

struct archive* archive_read_new(void) { NB_FORWARD(archive_read_new, nullptr); }
// Reports success even without the library: archive_read_new then gave nullptr, so there is
// nothing to release.
int archive_read_free(struct archive* a) { NB_FORWARD(archive_read_free, ARCHIVE_OK, a); }
int archive_read_support_format_zip_seekable(struct archive* a) {
    NB_FORWARD(archive_read_support_format_zip_seekable, ARCHIVE_FATAL, a);
}
int archive_read_open_filename(struct archive* a, const char* file, size_t block) {
    NB_FORWARD(archive_read_open_filename, ARCHIVE_FATAL, a, file, block);
}
int archive_read_next_header(struct archive* a, struct archive_entry** entry) {
    NB_FORWARD(archive_read_next_header, ARCHIVE_FATAL, a, entry);
}
// ARCHIVE_FATAL is negative, so a read loop takes it for an error; a 0 here would look like the
// normal end of the entry's data.
la_ssize_t archive_read_data(struct archive* a, void* buffer, size_t size) {
    NB_FORWARD(archive_read_data, ARCHIVE_FATAL, a, buffer, size);
}
int archive_read_open_memory(struct archive* a, const void* buffer, size_t size) {
    NB_FORWARD(archive_read_open_memory, ARCHIVE_FATAL, a, buffer, size);
}
// Without the library there is no error number to give.
int archive_errno(struct archive* a) { NB_FORWARD(archive_errno, 0, a); }

struct archive* archive_write_new(void) { NB_FORWARD(archive_write_new, nullptr); }
int archive_write_free(struct archive* a) { NB_FORWARD(archive_write_free, ARCHIVE_OK, a); }
int archive_write_set_bytes_in_last_block(struct archive* a, int bytes) {
    NB_FORWARD(archive_write_set_bytes_in_last_block, ARCHIVE_FATAL, a, bytes);
}
int archive_write_set_format_zip(struct archive* a) { NB_FORWARD(archive_write_set_format_zip, ARCHIVE_FATAL, a); }
int archive_write_zip_set_compression_deflate(struct archive* a) {
    NB_FORWARD(archive_write_zip_set_compression_deflate, ARCHIVE_FATAL, a);
}
int archive_write_open(struct archive* a, void* user, archive_open_callback* open, archive_write_callback* write,
                       archive_close_callback* close) {
    NB_FORWARD(archive_write_open, ARCHIVE_FATAL, a, user, open, write, close);
}
int archive_write_header(struct archive* a, struct archive_entry* entry) {
    NB_FORWARD(archive_write_header, ARCHIVE_FATAL, a, entry);
}
la_ssize_t archive_write_data(struct archive* a, const void* data, size_t size) {
    NB_FORWARD(archive_write_data, ARCHIVE_FATAL, a, data, size);
}
int archive_write_close(struct archive* a) { NB_FORWARD(archive_write_close, ARCHIVE_FATAL, a); }

// Written out without the macro because the fallback is a text and not a constant. The string is
// thread_local so that the returned pointer outlives the call; it holds until the next such call
// on the same thread, and other threads do not disturb it.
const char* archive_error_string(struct archive* a) {
    static const auto fn = Resolve<decltype(&::archive_error_string)>("archive_error_string");
    if (fn) return fn(a);
    thread_local std::string why;
    why = Library().error();
    return why.c_str();
}

struct archive_entry* archive_entry_new(void) { NB_FORWARD(archive_entry_new, nullptr); }
void archive_entry_free(struct archive_entry* e) { NB_FORWARD_VOID(archive_entry_free, e); }
// The fallback 0 equals neither AE_IFREG nor AE_IFDIR, so an entry is taken for neither a file nor
// a folder.
__LA_MODE_T archive_entry_filetype(struct archive_entry* e) { NB_FORWARD(archive_entry_filetype, 0, e); }
const char* archive_entry_pathname(struct archive_entry* e) { NB_FORWARD(archive_entry_pathname, nullptr, e); }
void archive_entry_set_filetype(struct archive_entry* e, unsigned int type) {
    NB_FORWARD_VOID(archive_entry_set_filetype, e, type);
}
void archive_entry_set_mtime(struct archive_entry* e, time_t seconds, long nanoseconds) {
    NB_FORWARD_VOID(archive_entry_set_mtime, e, seconds, nanoseconds);
}
void archive_entry_set_pathname(struct archive_entry* e, const char* path) {
    NB_FORWARD_VOID(archive_entry_set_pathname, e, path);
}
void archive_entry_set_perm(struct archive_entry* e, __LA_MODE_T perm) { NB_FORWARD_VOID(archive_entry_set_perm, e, perm); }
void archive_entry_set_size(struct archive_entry* e, la_int64_t size) { NB_FORWARD_VOID(archive_entry_set_size, e, size); }
la_int64_t archive_entry_size(struct archive_entry* e) { NB_FORWARD(archive_entry_size, 0, e); }
// The fallback 0 means that no size is declared, which keeps a caller from reading the 0 of
// archive_entry_size as the size of an empty file.
int archive_entry_size_is_set(struct archive_entry* e) { NB_FORWARD(archive_entry_size_is_set, 0, e); }

}  // extern "C"
