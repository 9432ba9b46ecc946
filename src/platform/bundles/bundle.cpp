// Reading, writing and mounting content bundles; the archives are zip files handled by libarchive.
#include <archive.h>
#include <archive_entry.h>

#include <nlohmann/json.hpp>

#include "platform/bundles.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace nb {

namespace {

// Turns a bundle archive into a map from relative path to bytes, hands that map to the engine, and
// builds archives from such a map. Open unpacks the archive into files_ first and then lets the
// manifest decide which entries stay; SceneNames and Mount work on that filtered map. WriteBundle
// derives the manifest from its input map, so the list and the entries agree. Both directions put
// paths through SafePath and report failure as an error string beside a null or false result.
constexpr const char* kManifest = "bundle.json";
// A bundle is a few scenes and models; anything near this is not one of ours (or is a zip bomb).
constexpr int64_t kMaxUnpackedBytes = int64_t{1} << 30;

// Judges the text alone, without touching the disk. Two dots in a row fail wherever they stand,
// not just as a whole component, so "scenes/a..b.json" is refused as well as "../x".
bool SafePath(const std::string& p) {
    return !p.empty() && p.front() != '/' && p.find("..") == std::string::npos && p.find('\\') == std::string::npos;
}

// Frees the reader on each return from Open, the early error returns included.
struct ReadArchive {
    archive* a = archive_read_new();
    ~ReadArchive() { archive_read_free(a); }
};

struct WriteArchive {
    archive* a = archive_write_new();
    ~WriteArchive() { archive_write_free(a); }
};

// libarchive's write callback; `user` is the string passed to archive_write_open. The result tells
// libarchive how many bytes were taken, so the full size is returned to avoid a short write.
la_ssize_t AppendToString(archive*, void* user, const void* data, size_t size) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

}  // namespace

std::shared_ptr<ContentBundle> ContentBundle::Open(const std::filesystem::path& file, std::string& error) {
    ReadArchive r;
    // The seekable reader starts from the archive's central directory at its end, so an archive cut
    // short anywhere (even after its last entry) is refused, not read as far as it goes.
    archive_read_support_format_zip_seekable(r.a);
    if (archive_read_open_filename(r.a, file.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = std::string("not a bundle archive: ") + archive_error_string(r.a);
        return nullptr;
    }
    auto bundle = std::make_shared<ContentBundle>();
    int64_t unpacked = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(r.a, &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK) {
            error = std::string("damaged bundle: ") + archive_error_string(r.a);
            return nullptr;
        }
        // An entry without a readable name gets the empty path, which SafePath refuses below.
        const char* name = archive_entry_pathname(entry);
        std::string path = name ? name : "";
        if (archive_entry_filetype(entry) == AE_IFDIR) continue;
        if (!SafePath(path)) {
            error = "damaged bundle: the entry '" + path + "' points outside the content folder";
            return nullptr;
        }
        std::string bytes;
        char buf[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(r.a, buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) {
                error = "damaged bundle: " + path + ": " + archive_error_string(r.a);
                return nullptr;
            }
            // Counts across all entries, so many small files hit the limit just as one big file
            // does. The test comes before the append; a total of exactly 1073741824 bytes still
            // passes.
            unpacked += n;
            if (unpacked > kMaxUnpackedBytes) {
                error = "damaged bundle: it unpacks to more than 1 GiB";
                return nullptr;
            }
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        bundle->files_[path] = std::move(bytes);
    }

    // Looked up once all entries are read, because the manifest need not come first: WriteBundle
    // stores entries in path order, which puts "a/b.json" ahead of "bundle.json".
    auto manifest = bundle->files_.find(kManifest);
    if (manifest == bundle->files_.end()) {
        error = "damaged bundle: no bundle.json";
        return nullptr;
    }
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception.
    nlohmann::json m = nlohmann::json::parse(manifest->second, nullptr, false);
    // The object test must precede the lookups, since [] with a key throws on an array or a
    // number. On an object a missing key yields null, which then fails its type test.
    if (m.is_discarded() || !m.is_object() || !m["kind"].is_string() || !m["content"].is_number_integer() ||
        !m["files"].is_array()) {
        error = "damaged bundle: bundle.json is not a manifest";
        return nullptr;
    }
    bundle->kind_ = m["kind"].get<std::string>();
    bundle->content_ = m["content"].get<int>();
    // Entries the manifest does not list are dropped here, normally including bundle.json itself,
    // so Mount never offers them to the engine.
    std::map<std::string, std::string> listed;
    for (const auto& f : m["files"]) {
        if (!f.is_string()) {
            error = "damaged bundle: bundle.json lists a file that is not a path";
            return nullptr;
        }
        const std::string p = f.get<std::string>();
        auto it = bundle->files_.find(p);
        if (it == bundle->files_.end()) {
            error = "damaged bundle: '" + p + "' is listed but missing";
            return nullptr;
        }
        listed[p] = std::move(it->second);
    }
    bundle->files_ = std::move(listed);
    return bundle;
}

std::vector<std::string> ContentBundle::SceneNames() const {
    std::vector<std::string> out;
    // The stem loses folders as well as the extension: "scenes/Cemetery.json" gives "Cemetery",
    // and "scenes/a/B.json" gives "B".
    for (const auto& [path, bytes] : files_)
        if (path.starts_with("scenes/") && path.ends_with(".json"))
            out.push_back(std::filesystem::path(path).stem().string());
    return out;
}

void ContentBundle::Mount(Engine& engine) const {
    Resources& res = engine.resources();
    for (const auto& [path, bytes] : files_) {
        std::filesystem::path p(path);
        if (path.starts_with("scenes/") && p.extension() == ".json") {
            engine.RegisterSceneSource(p.stem().string(), bytes);
        } else if (path.starts_with("resources/")) {
            // Looked up by name like the built-in ones: "Cemetery/Gate" for resources/Cemetery/Gate.json.
            std::string name = path.substr(std::string("resources/").size());
            // Other extensions stay part of the name: "resources/Cemetery/Gate.png" is added as
            // "Cemetery/Gate.png".
            if (p.extension() == ".json") name = std::filesystem::path(name).replace_extension().generic_string();
            res.AddSource(std::move(name), bytes);
        }
        // Done for scenes and resources too, so each file can also be found by its full path.
        res.AddFile(path, bytes);
    }
}

bool WriteBundle(const std::filesystem::path& file, const std::string& kind, int content,
                 const std::map<std::string, std::string>& files, std::string& error) {
    nlohmann::ordered_json manifest;
    manifest["kind"] = kind;
    manifest["content"] = content;
    // Set even when `files` is empty; otherwise the key would be absent and Open would reject the
    // manifest.
    manifest["files"] = nlohmann::json::array();
    for (const auto& [path, bytes] : files) {
        // A caller's own "bundle.json" is refused because the generated manifest takes that key in
        // `all` below.
        if (!SafePath(path) || path == kManifest) {
            error = "cannot bundle '" + path + "'";
            return false;
        }
        manifest["files"].push_back(path);
    }
    std::map<std::string, std::string> all = files;
    all[kManifest] = manifest.dump(2) + "\n";

    // Declared before the writer so that it is destroyed after it: freeing an unclosed archive on
    // an error return may still call AppendToString on this string.
    std::string out;
    WriteArchive w;
    archive_write_set_format_zip(w.a);
    archive_write_zip_set_compression_deflate(w.a);
    archive_write_set_bytes_in_last_block(w.a, 1);  // no padding to a tape block
    if (archive_write_open(w.a, &out, nullptr, AppendToString, nullptr) != ARCHIVE_OK) {
        error = std::string("cannot start the archive: ") + archive_error_string(w.a);
        return false;
    }
    for (const auto& [path, bytes] : all) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, path.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // A fixed time, so the same content always packs into the same bytes.
        archive_entry_set_mtime(e, 315532800, 0);
        // A write that takes fewer bytes than the entry holds counts as a failure too.
        bool ok = archive_write_header(w.a, e) == ARCHIVE_OK &&
                  archive_write_data(w.a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
        archive_entry_free(e);
        if (!ok) {
            error = path + ": " + archive_error_string(w.a);
            return false;
        }
    }
    // Closing writes the zip's central directory, which Open's seekable reader starts from, so
    // `out` is not a complete archive until this succeeds.
    if (archive_write_close(w.a) != ARCHIVE_OK) {
        error = std::string("cannot finish the archive: ") + archive_error_string(w.a);
        return false;
    }
    // The archive is built in memory up to this point, so the failures above leave an existing
    // `file` untouched.
    return Files::WriteAtomic(file, out, &error);
}

}  // namespace nb
