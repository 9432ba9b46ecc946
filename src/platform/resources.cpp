// Resource lookup by name: templates, data assets, text resources and the project's settings file.
#include "platform/resources.h"

#include <algorithm>

#include "platform/content_plan.h"
#include "platform/engine.h"
#include "platform/files.h"

namespace nb {

// Nothing is read here. Until LoadProjectSettings fills bundledDeclared_, look-ups treat a
// bundle's declared files on disk as ordinary ones.
Resources::Resources(Engine& engine, std::filesystem::path assetsDir)
    : engine_(engine), assetsDir_(std::move(assetsDir)) {}

// Tries the name as given, then with each extension in order, checking memory before disk for each
// candidate. `file` receives a label for error messages, not a path to open.
std::optional<std::string> Resources::ReadSource(const std::string& name,
                                                 std::initializer_list<const char*> extensions,
                                                 std::string* file) {
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        // Names come from content; never let one climb out of the resources folder.
        if (file) *file = name;
        return std::nullopt;
    }
    if (auto it = sources_.find(name); it != sources_.end()) {
        if (file) *file = "resource '" + name + "'";
        return it->second;
    }
    std::vector<std::string> candidates{name};
    for (const char* ext : extensions) candidates.push_back(name + ext);
    for (const auto& c : candidates) {
        if (auto it = sources_.find(c); it != sources_.end()) {
            if (file) *file = "resource '" + c + "'";
            return it->second;
        }
        std::filesystem::path p = assetsDir_ / "resources" / c;
        std::error_code ec;
        // Tested after the in-memory look-up, so a declared file is still found once it has been
        // added as a source; only the copy on disk is passed over.
        if (bundledDeclared_.count("resources/" + c)) continue;  // only its bundle provides it
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        // The first file that exists ends the search: if it cannot be read, the empty result is
        // returned and later extensions are not tried.
        auto text = Files::ReadAll(p);
        if (file) *file = std::filesystem::relative(p, assetsDir_, ec).string();
        if (ec && file) *file = p.string();
        return text;
    }
    return std::nullopt;
}

// Results are cached under the name as asked, failures included, so a broken template is neither
// rebuilt nor logged again until AddSource replaces that name.
GameObject* Resources::LoadTemplate(std::string_view path) {
    if (auto it = templates_.find(path); it != templates_.end()) {
        if (GameObject* g = it->second.get()) return g;
    }
    if (missingTemplates_.count(path)) return nullptr;
    std::string key(path), file;
    auto text = ReadSource(key, {".json"}, &file);
    if (!text) {
        engine_.log().Error("Resources: no template '" + key + "' (looked in " +
                            (assetsDir_ / "resources").string() + ")");
        missingTemplates_[key] = true;
        return nullptr;
    }
    // Reading a Prefab field calls back into LoadTemplate while the outer template is still being
    // built. If A names B and B names A, the second request for A finds its key already in
    // loading_ and gets nullptr instead of recursing forever.
    if (!loading_.insert(key).second) {
        engine_.log().Error("Resources: template '" + key + "' contains itself");
        return nullptr;
    }
    std::vector<std::string> errors;
    GameObject* root = BuildTemplate(file, *text, errors);
    // Must happen whether or not the build succeeded; a key left behind would make a later build
    // of this name look like a cycle.
    loading_.erase(key);
    ReportErrors(errors);
    if (!root) {
        missingTemplates_[key] = true;
        return nullptr;
    }
    templates_[key] = root;
    return root;
}

// Not cached: each call searches again, and each failed call logs again.
std::optional<std::string> Resources::LoadText(std::string_view name) {
    std::string file;
    auto text = ReadSource(std::string(name), {".xml", ".txt"}, &file);
    if (!text) engine_.log().Error("Resources: no text resource '" + std::string(name) + "'");
    return text;
}

void Resources::AddSource(std::string name, std::string text) {
    // The cached results, including remembered failures, must go or the new text would not be
    // seen. This comes before the insertion because that moves from `name`. Assets already handed
    // out stay alive through their holders' shared pointers.
    templates_.erase(name);
    missingTemplates_.erase(name);
    assets_.erase(name);
    sources_[std::move(name)] = std::move(text);
}

std::optional<std::string> Resources::ReadFile(std::string_view relativePath) {
    std::string rel(relativePath);
    if (rel.empty() || rel.find("..") != std::string::npos || rel.front() == '/') return std::nullopt;
    // Mounted files come before the bundle test, which would otherwise refuse the very files a
    // mounted bundle supplies.
    if (auto it = files_.find(rel); it != files_.end()) return it->second;
    // For an undeclared path outside scenes/, this may run the full content planning on first use.
    if (IsBundled(rel)) return std::nullopt;
    std::error_code ec;
    std::filesystem::path p = assetsDir_ / rel;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    return Files::ReadAll(p);
}

// Only ReadFile looks in files_; resources found by name need AddSource. Adding the same path
// again replaces the bytes.
void Resources::AddFile(std::string relativePath, std::string bytes) {
    files_[std::move(relativePath)] = std::move(bytes);
}

bool Resources::IsBundled(std::string_view relativePath) {
    if (bundledDeclared_.count(relativePath)) return true;
    // The plan adds only media that bundled scenes use, never a scene: a scene is bundled when declared,
    // which spares a headless run reading every scene to learn that its level is built in.
    if (relativePath.starts_with("scenes/")) return false;
    ContentPlans();
    return bundledAll_.count(relativePath) > 0;
}

// The planned flag is set before the work starts, so errors are logged once and planning is not
// repeated even if it yields nothing.
const std::vector<ContentPlan>& Resources::ContentPlans() {
    if (!planned_) {
        // Working out which media only the bundled scenes use reads every scene: done once, when first
        // asked (the front end and the downloader ask; the game's own look-ups need only the declared
        // files).
        planned_ = true;
        std::vector<std::string> errors;
        plans_ = PlanContent(assetsDir_, &errors);
        for (const ContentPlan& p : plans_) {
            bundledAll_.insert(p.sceneFiles.begin(), p.sceneFiles.end());
            bundledAll_.insert(p.assetFiles.begin(), p.assetFiles.end());
        }
        ReportErrors(errors);
    }
    return plans_;
}

std::vector<std::string> Resources::List(std::string_view folder) const {
    std::vector<std::string> out;
    // The slash keeps "Enemies" from matching "EnemiesOld/x". An empty folder gives an empty
    // prefix, which matches every in-memory name.
    std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
    for (const auto& [name, text] : sources_)
        if (name.starts_with(prefix)) out.push_back(name);
    std::error_code ec;
    std::filesystem::path dir = assetsDir_ / "resources" / std::string(folder);
    // A missing folder sets `ec`, so the loop is skipped and only in-memory names remain.
    // Subfolders are not entered.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        if (bundledDeclared_.count("resources/" + prefix + it->path().filename().string())) continue;
        // Files lose their extension, so Walker.json in "Enemies" is listed as "Enemies/Walker",
        // while in-memory names appear exactly as they were added. The search below keeps a name
        // found both ways from appearing twice.
        std::string n = prefix + it->path().stem().string();
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void Resources::LoadProjectSettings() {
    std::error_code ec;
    std::filesystem::path scenes = assetsDir_ / "scenes";
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(scenes, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // Directory order is unspecified; sorting makes scenes register in the same order on every
    // machine.
    std::sort(files.begin(), files.end());
    // Scenes of the downloadable content are registered when their bundle is mounted, never from here.
    std::vector<std::string> errors;
    // The declared set has to be complete before the registration loop below tests against it.
    for (const ContentPlan& p : ReadDeclaredContent(assetsDir_, &errors)) {
        bundledDeclared_.insert(p.sceneFiles.begin(), p.sceneFiles.end());
        bundledDeclared_.insert(p.assetFiles.begin(), p.assetFiles.end());
    }
    ReportErrors(errors);
    for (const auto& f : files)
        if (!bundledDeclared_.count("scenes/" + f.filename().string())) engine_.RegisterScene(f.stem().string(), f);

    std::filesystem::path project = assetsDir_ / "project.json";
    // The settings file is optional, and the scenes are already registered by this point.
    if (!std::filesystem::is_regular_file(project, ec)) return;
    std::string err;
    auto text = Files::ReadAll(project, &err);
    if (!text) {
        engine_.log().Error("project.json: " + err);
        return;
    }
    auto doc = DataDocument::Parse(*text, &err);
    if (!doc) {
        engine_.log().Error("project.json: " + err);
        return;
    }
    LoadContext ctx("project.json", &engine_);
    DataNode layers = doc->root().Member("layers");
    if (layers.IsObject()) {
        auto s = ctx.Member("layers");
        for (std::string_view key : layers.Keys()) {
            auto sk = ctx.Member(key);
            int index = std::atoi(std::string(key).c_str());
            DataNode v = layers.Member(key);
            // An entry "8": "Enemy" names layer 8, while "32" or a value that is not a string is
            // reported and the remaining entries are still read.
            if (index < 0 || index > 31 || !v.IsString())
                ctx.Error("expected a layer index 0..31 with a name");
            else
                engine_.SetLayerName(index, std::string(v.AsString()));
        }
    }
    for (const auto& e : ctx.errors()) engine_.log().Error(e);
}

// Load stores a null entry after this call, so a missing asset is logged once rather than at every
// request.
void Resources::ReportMissing(const std::string& name) {
    engine_.log().Error("Resources: no asset '" + name + "' (looked in " +
                        (assetsDir_ / "resources").string() + ")");
}

// The first type requested for a name fixes its cache entry, even when that load failed; another
// type then gets nullptr until AddSource clears the name.
void Resources::ReportTypeMismatch(const std::string& name) {
    engine_.log().Error("Resources: asset '" + name + "' was loaded earlier as another type");
}

void Resources::ReportErrors(const std::vector<std::string>& errors) {
    for (const auto& e : errors) engine_.log().Error(e);
}

namespace detail {
// Lets the Asset reader, a template in the header, reach the resources where Engine is only
// forward-declared. Gives nullptr when the context has no engine.
Resources* ResourcesOf(LoadContext& ctx) {
    return ctx.engine() ? &ctx.engine()->resources() : nullptr;
}
}  // namespace detail

void DataTraits<Prefab>::Read(const DataNode& n, Prefab& v, LoadContext& ctx) {
    // Null and "" both mean no template and clear the field; Write emits null for an empty path,
    // so an unset field survives a round trip. The error paths below leave `v` as it was.
    if (n.kind() == DataNode::Kind::Null || (n.IsString() && n.AsString().empty())) {
        v = Prefab();
        return;
    }
    if (!n.IsString()) {
        ctx.Error(std::string("expected a template path, found ") + DataNode::KindName(n.kind()));
        return;
    }
    Resources* res = detail::ResourcesOf(ctx);
    GameObject* g = res ? res->LoadTemplate(n.AsString()) : nullptr;
    // LoadTemplate logs its own failure at most once, whereas this error is recorded in the
    // context for each field that names the template.
    if (!g) {
        ctx.Error("no template '" + std::string(n.AsString()) + "'");
        return;
    }
    // The path is kept beside the object because Write saves only the path.
    v.Set(std::string(n.AsString()), g);
}

}  // namespace nb
