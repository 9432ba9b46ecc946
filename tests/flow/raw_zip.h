// Zip archives of exactly the given entries, in order (no manifest added, names repeated if asked, any
// size): the hostile bundles a server could send.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nb::test {

struct ZipEntry {
    std::string path, bytes;
    // Bytes of zeros appended to `bytes` (written in pieces, so a test never holds them).
    int64_t zeros = 0;
};

inline std::string RawZip(const std::vector<ZipEntry>& entries) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_deflate(a);
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* user, const void* data, size_t n) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), n);
            return static_cast<la_ssize_t>(n);
        },
        nullptr);
    const std::string zeros(1 << 20, '\0');
    for (const ZipEntry& f : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, f.path.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(f.bytes.size()) + f.zeros);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, f.bytes.data(), f.bytes.size());
        for (int64_t left = f.zeros; left > 0; left -= static_cast<int64_t>(zeros.size()))
            archive_write_data(a, zeros.data(), static_cast<size_t>(std::min<int64_t>(left, zeros.size())));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// The manifest of a bundle of `kind` for content `content` listing `files`.
inline std::string Manifest(const std::string& kind, int content, const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "\"" : ", \"") + f + "\"";
    return "{\"kind\": \"" + kind + "\", \"content\": " + std::to_string(content) + ", \"files\": [" + list +
           "]}";
}

}  // namespace nb::test
