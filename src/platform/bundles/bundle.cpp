// Reading, writing and mounting content bundles; the archives are zip files handled by libarchive.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/bundles.h"
#include "platform/content_plan.h"
#include "platform/data.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/sha256.h"

namespace nb {

namespace {

// Turns zip archives into checked bundles in memory, and file maps back into archives. Both ways
// of opening compare the digest first when the check names one, then give the archive to one
// shared reader, which bounds each entry, matches the entries against the manifest and parses
// scenes and resources before a bundle is handed out. Mounting passes the bundle's bytes on to the
// engine and its resources. Writing packs everything in memory and touches the disk only as its
// last step. Failures come back as nullptr or false with the error text set.
constexpr const char* kManifest = "bundle.json";
// A manifest lists a few paths; anything bigger is not one of ours.
constexpr int64_t kMaxManifestBytes = 64 * 1024;

// Looks at the text alone and never at the disk. Any ".." is refused, even inside a name such as
// "a..b.json".
bool SafePath(const std::string& p) {
    return !p.empty() && p.front() != '/' && p.find("..") == std::string::npos &&
           p.find('\\') == std::string::npos;
}

// libarchive's text for its last error; it has none for some failures, and a null would end the game.
std::string ArchiveText(archive* a) {
    if (const char* text = archive_error_string(a); text && *text) return text;
    const int code = archive_errno(a);
    return code ? "error " + std::to_string(code) + " (no description)"
                : std::string("no description of the error");
}

// Owns the handle, so each early return of a reader frees it. The handle is null when libarchive
// cannot be loaded; the open call then fails and is reported.
struct ReadArchive {
    archive* a = archive_read_new();
    ~ReadArchive() { archive_read_free(a); }
};

struct WriteArchive {
    archive* a = archive_write_new();
    ~WriteArchive() { archive_write_free(a); }
};

// The write callback of libarchive, which expects the number of bytes taken. The string takes the
// whole block, so the answer is the full size.
la_ssize_t AppendToString(archive*, void* user, const void* data, size_t size) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A scene loads when it parses and is an object with an "objects" array (what the scene loader asks);
// a resource when it parses.
std::string LoadError(const std::string& path, const std::string& bytes) {
    // Everything else, such as models, sprites or files in these folders that are not JSON, passes
    // without being parsed.
    const bool scene = path.starts_with("scenes/"), resource = path.starts_with("resources/");
    if ((!scene && !resource) || !path.ends_with(".json")) return {};
    std::string error;
    auto doc = DataDocument::Parse(bytes, &error);
    if (!doc) return path + ": " + error;
    if (scene && (!doc->root().IsObject() || !doc->root().Member("objects").IsArray()))
        return path + ": a scene file is an object with an \"objects\" array";
    return {};
}

// Returns the null bundle itself, so a caller can set the error and leave in one statement.
std::shared_ptr<ContentBundle> Fail(std::string& error, std::string what) {
    error = "damaged bundle: " + std::move(what);
    return nullptr;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.Update(bytes);
    return digest.Hex();
}

// Any kind but "scenes" takes the asset list. A file the plan gives no size for counts as 0 bytes,
// which still lets it unpack to the 64 KiB of slack.
BundleCheck BundleCheck::ForContent(const ContentPlan& plan, const std::string& kind) {
    BundleCheck c;
    c.kind = kind;
    c.content = plan.content;
    // Makes the list present even when it stays empty: a plan without files then allows only the
    // manifest, where an unset list would allow any entry.
    c.files.emplace();
    for (const std::string& f : kind == "scenes" ? plan.sceneFiles : plan.assetFiles) {
        auto it = plan.bytes.find(f);
        (*c.files)[f] = it == plan.bytes.end() ? 0 : it->second;
    }
    return c;
}

// An unknown content number still yields a check, whose refusal makes the reader turn down every
// bundle before it looks at an entry.
BundleCheck BundleCheck::ForContent(Resources& resources, int content, const std::string& kind) {
    for (const ContentPlan& p : resources.ContentPlans())
        if (p.content == content) return ForContent(p, kind);
    BundleCheck c;
    c.kind = kind;
    c.content = content;
    c.refusal = "the content plan has no content " + std::to_string(content);
    return c;
}

namespace {

// Reads the opened archive `a` into a bundle, refusing it as soon as it breaks `check`.
std::shared_ptr<ContentBundle> ReadBundle(archive* a, std::string& error, const BundleCheck& check) {
    if (!check.refusal.empty()) return Fail(error, check.refusal);
    std::map<std::string, std::string> files;
    int64_t planned = 0;
    if (check.files)
        for (const auto& [path, bytes] : *check.files) planned += std::max<int64_t>(0, bytes);
    // Planned files of 100 and 300 bytes give 2 * 400 + 1048576 + 65536 = 1114912. The manifest's
    // bound is added because its bytes count towards the total like those of any entry.
    const int64_t maxTotal =
        check.files ? 2 * planned + BundleCheck::kTotalSlack + kMaxManifestBytes : check.maxTotalBytes;
    const std::string bundleName = check.content >= 0
                                       ? "content " + std::to_string(check.content) + "'s " +
                                             (check.kind.empty() ? "" : check.kind + " ") + "bundle"
                                       : "the bundle";
    int64_t unpacked = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF) break;
        // Anything but a clean header ends the read, so even an entry libarchive would only warn
        // about refuses the bundle.
        if (rc != ARCHIVE_OK) return Fail(error, ArchiveText(a));
        const char* name = archive_entry_pathname(entry);
        std::string path = name ? name : "";
        // Folders carry no content and are passed over before the path check; they never count as
        // unlisted files.
        if (archive_entry_filetype(entry) == AE_IFDIR) continue;
        if (!SafePath(path)) return Fail(error, "the entry '" + path + "' points outside the content folder");
        if (archive_entry_filetype(entry) != AE_IFREG)
            return Fail(error, "the entry '" + path + "' is not a file");
        // Tested before unpacking, since the second copy would otherwise replace the first in the
        // map.
        if (files.count(path)) return Fail(error, "it holds '" + path + "' twice");
        int64_t bound = check.maxEntryBytes;
        if (path == kManifest) {
            bound = kMaxManifestBytes;
        } else if (check.files) {
            auto it = check.files->find(path);
            if (it == check.files->end()) return Fail(error, "'" + path + "' is no part of " + bundleName);
            // A file planned at 1000 bytes may unpack to 2 * 1000 + 65536 = 67536; a negative plan
            // counts as 0.
            bound = 2 * std::max<int64_t>(0, it->second) + BundleCheck::kEntrySlack;
        }
        // The size an entry declares is checked before a byte of it is unpacked; the bytes that really
        // come are counted too, since the declaration may lie.
        const int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        auto tooBig = [&] {
            return Fail(
                error, "'" + path + "' unpacks to more than the " + std::to_string(bound) + " bytes allowed");
        };
        if (declared > bound)
            return Fail(error, "'" + path + "' declares " + std::to_string(declared) +
                                   " bytes, more than the " + std::to_string(bound) + " allowed");
        if (declared > 0 && unpacked + declared > maxTotal)
            return Fail(error, "it unpacks to more than the " + std::to_string(maxTotal) + " bytes allowed");
        std::string bytes;
        // Comes after both size tests, so the memory reserved never exceeds what the bounds allow,
        // whatever the entry declares.
        if (declared > 0) bytes.reserve(static_cast<std::size_t>(declared));
        char buf[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) return Fail(error, path + ": " + ArchiveText(a));
            // Tested before the append, so the string never grows past the bound. With a bound of
            // 67536 and 65536 bytes already read, a further block of 2000 fits and one of 2001 is
            // refused.
            if (static_cast<int64_t>(bytes.size()) + n > bound) return tooBig();
            unpacked += n;
            if (unpacked > maxTotal)
                return Fail(error,
                            "it unpacks to more than the " + std::to_string(maxTotal) + " bytes allowed");
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        files[path] = std::move(bytes);
    }

    auto manifest = files.find(kManifest);
    if (manifest == files.end()) return Fail(error, "no bundle.json");
    // With exceptions turned off, text that is not JSON gives a discarded value, which the next
    // test catches.
    nlohmann::json m = nlohmann::json::parse(manifest->second, nullptr, false);
    // The order matters: indexing by key is valid only once the value is known to be an object. A
    // missing key reads as null and fails its type test. The range test lets the content number be
    // narrowed to int without loss.
    if (m.is_discarded() || !m.is_object() || !m["kind"].is_string() || !m["content"].is_number_integer() ||
        !m["files"].is_array() || m["content"].get<int64_t>() < 0 || m["content"].get<int64_t>() > INT32_MAX)
        return Fail(error, "bundle.json is not a manifest");
    auto bundle = std::make_shared<ContentBundle>();
    const std::string kind = m["kind"].get<std::string>();
    const int content = static_cast<int>(m["content"].get<int64_t>());
    if (!check.kind.empty() && kind != check.kind)
        return Fail(error, "it is a bundle of " + kind + ", not of " + check.kind);
    if (check.content >= 0 && content != check.content)
        return Fail(error, "it is a bundle of content " + std::to_string(content) + ", not " +
                               std::to_string(check.content));
    // Taken out before the matching, so the manifest is not reported as an unlisted file. A
    // manifest that lists itself is refused, as its entry is then missing.
    files.erase(manifest);
    std::map<std::string, std::string> listed;
    // Moves each listed file out of the map of entries, so whatever stays behind is unlisted. An
    // archive of a.json and b.json whose manifest names only a.json leaves b.json, and the bundle
    // is refused.
    for (const auto& f : m["files"]) {
        if (!f.is_string()) return Fail(error, "bundle.json lists a file that is not a path");
        const std::string p = f.get<std::string>();
        if (listed.count(p)) return Fail(error, "bundle.json lists '" + p + "' twice");
        auto it = files.find(p);
        if (it == files.end()) return Fail(error, "'" + p + "' is listed but missing");
        listed[p] = std::move(it->second);
        files.erase(it);
    }
    if (!files.empty())
        return Fail(error, "it holds '" + files.begin()->first + "', which bundle.json does not list");
    // Files outside the plan were already refused while reading; this is the other direction, and
    // together they make the set exact.
    if (check.files)
        for (const auto& [path, bytes] : *check.files)
            if (!listed.count(path)) return Fail(error, "it lacks '" + path + "', a part of " + bundleName);
    for (const auto& [path, bytes] : listed)
        if (std::string why = LoadError(path, bytes); !why.empty()) return Fail(error, why);
    bundle->SetContent(kind, content, std::move(listed));
    return bundle;
}

// Hashes a file without holding it whole.
std::string Sha256OfFile(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return {};
    Sha256 digest;
    char buf[64 * 1024];
    // fread gives 0 both at the end of the file and on an error, so ferror must be asked before
    // the file is closed.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) digest.Update(std::string_view(buf, n));
    const bool ok = !std::ferror(f);
    std::fclose(f);
    // An empty result equals no hex digest, so a file that cannot be read fails the comparison and
    // is reported as unreadable.
    if (!ok) return {};
    return digest.Hex();
}

std::shared_ptr<ContentBundle> DigestMismatch(std::string& error, const BundleCheck& check,
                                              const std::string& got) {
    return Fail(error, "its SHA-256 is " + (got.empty() ? std::string("unreadable") : got) + ", not the " +
                           Lower(check.sha256) + " its record names");
}

}  // namespace

std::shared_ptr<ContentBundle> ContentBundle::Open(const std::filesystem::path& file, std::string& error,
                                                   const BundleCheck& check) {
    // The digest covers the archive's own bytes, not the unpacked files, and a mismatch returns
    // before libarchive is given anything.
    if (!check.sha256.empty()) {
        const std::string got = Sha256OfFile(file);
        if (got != Lower(check.sha256)) return DigestMismatch(error, check, got);
    }
    ReadArchive r;
    // The seekable reader starts from the archive's central directory at its end, so an archive cut
    // short anywhere (even after its last entry) is refused, not read as far as it goes.
    archive_read_support_format_zip_seekable(r.a);
    if (archive_read_open_filename(r.a, file.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = "not a bundle archive: " + ArchiveText(r.a);
        return nullptr;
    }
    return ReadBundle(r.a, error, check);
}

std::shared_ptr<ContentBundle> ContentBundle::OpenMemory(std::string_view bytes, std::string& error,
                                                         const BundleCheck& check) {
    if (!check.sha256.empty()) {
        const std::string got = Sha256Hex(bytes);
        if (got != Lower(check.sha256)) return DigestMismatch(error, check, got);
    }
    ReadArchive r;
    archive_read_support_format_zip_seekable(r.a);
    if (archive_read_open_memory(r.a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        error = "not a bundle archive: " + ArchiveText(r.a);
        return nullptr;
    }
    // The archive is read straight from the caller's bytes, which must stay alive until this
    // returns. The bundle holds its own unpacked copies, so they may go afterwards.
    return ReadBundle(r.a, error, check);
}

// Names come in path order and lose their folders: "scenes/Cemetery.json" gives "Cemetery".
std::vector<std::string> ContentBundle::SceneNames() const {
    std::vector<std::string> out;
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
            // Downloaded content adds scenes; it never takes the place of one the game ships with.
            if (engine.IsBuiltInScene(p.stem().string())) {
                engine.log().Error("ContentBundle: the bundle's " + path +
                                   " would replace a built-in scene; left out");
                // Skips AddFile below as well, so a scene left out cannot be found as a file
                // either.
                continue;
            }
            engine.RegisterSceneSource(p.stem().string(), bytes);
        } else if (path.starts_with("resources/")) {
            // Looked up by name like the built-in ones: "Cemetery/Gate" for resources/Cemetery/Gate.json.
            std::string name = path.substr(std::string("resources/").size());
            // Only ".json" is dropped; "resources/Gate.png" keeps its extension and is found as
            // "Gate.png".
            if (p.extension() == ".json")
                name = std::filesystem::path(name).replace_extension().generic_string();
            res.AddSource(std::move(name), bytes);
        }
        // Scenes and resources get here too, so each mounted file can also be found by its full
        // path in the bundle.
        res.AddFile(path, bytes);
    }
}

bool WriteBundle(const std::filesystem::path& file, const std::string& kind, int content,
                 const std::map<std::string, std::string>& files, std::string& error) {
    // The ordered kind of JSON keeps the keys as inserted, which helps to make the manifest's
    // bytes the same on every run.
    nlohmann::ordered_json manifest;
    manifest["kind"] = kind;
    manifest["content"] = content;
    manifest["files"] = nlohmann::json::array();
    for (const auto& [path, bytes] : files) {
        // A file named like the manifest is refused because the manifest would overwrite it in the
        // map below. The path rule is the reader's own, so nothing is packed under a path that
        // reading would turn down.
        if (!SafePath(path) || path == kManifest) {
            error = "cannot bundle '" + path + "'";
            return false;
        }
        manifest["files"].push_back(path);
    }
    // The manifest joins the files in a sorted map, so the order of entries depends on the paths
    // alone. It does not list itself, as the reader requires.
    std::map<std::string, std::string> all = files;
    all[kManifest] = manifest.dump(2) + "\n";

    // Declared before the writer so that it is destroyed after it: freeing an archive that was not
    // closed may still write to this string.
    std::string out;
    WriteArchive w;
    archive_write_set_format_zip(w.a);
    archive_write_zip_set_compression_deflate(w.a);
    archive_write_set_bytes_in_last_block(w.a, 1);  // no padding to a tape block
    if (archive_write_open(w.a, &out, nullptr, AppendToString, nullptr) != ARCHIVE_OK) {
        error = "cannot start the archive: " + ArchiveText(w.a);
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
        // The data is written only if the header was accepted, and a short count is a failure. For
        // an empty file both sides are 0, which passes.
        bool ok =
            archive_write_header(w.a, e) == ARCHIVE_OK &&
            archive_write_data(w.a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
        // Freed before the result is looked at, so the failure path does not leak it; the error
        // text belongs to the archive and can still be read.
        archive_entry_free(e);
        if (!ok) {
            error = path + ": " + ArchiveText(w.a);
            return false;
        }
    }
    // Closing writes the zip's central directory, without which the reader above refuses the
    // archive, so it must come before the string is saved.
    if (archive_write_close(w.a) != ARCHIVE_OK) {
        error = "cannot finish the archive: " + ArchiveText(w.a);
        return false;
    }
    // Every earlier failure returns before this point, so a file already at that path is left as
    // it was.
    return Files::WriteAtomic(file, out, &error);
}

}  // namespace nb
