// Content built into the game, found by resource name: object templates ("Enemies/" + name), data assets
// ("LevelsEditor") and text resources (the worksheet). Files live under assets/resources/; scenes under
// assets/scenes/. Loaded once per engine and shared.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/content_plan.h"
#include "platform/data.h"
#include "platform/scene.h"

namespace nb {

class Engine;

class Resources {
public:
    Resources(Engine& engine, std::filesystem::path assetsDir);

    const std::filesystem::path& assetsDir() const { return assetsDir_; }

    // The template at `path` (assets/resources/<path>.json), built on first use. Its objects never run;
    // Engine::Instantiate copies them. nullptr, with the error logged once, when it is missing or broken.
    GameObject* LoadTemplate(std::string_view path);

    // The data asset `name` (assets/resources/<name>.json) read as a T, built on first use and shared.
    // A malformed member is logged (file and member path) and keeps its default; a missing or
    // unparsable file gives nullptr.
    template <HasFields T>
    std::shared_ptr<const T> Load(std::string_view name) {
        std::string key(name);
        auto it = assets_.find(key);
        if (it != assets_.end()) {
            if (it->second.type != std::type_index(typeid(T))) {
                ReportTypeMismatch(key);
                return nullptr;
            }
            return std::static_pointer_cast<const T>(it->second.value);
        }
        std::string file;
        auto text = ReadSource(key, {".json"}, &file);
        if (!text) {
            ReportMissing(key);
            assets_[key] = {std::type_index(typeid(T)), nullptr};
            return nullptr;
        }
        auto value = std::make_shared<T>();
        std::vector<std::string> errors;
        bool parsed = ReadRecordWith(*text, *value, file, errors);
        ReportErrors(errors);
        std::shared_ptr<const T> result = parsed ? std::shared_ptr<const T>(value) : nullptr;
        assets_[key] = {std::type_index(typeid(T)), result};
        return result;
    }

    // The text of a text resource: `name` as given, else with ".xml" or ".txt" appended.
    std::optional<std::string> LoadText(std::string_view name);

    // Adds an in-memory resource that takes precedence over files (tests, generated content, bundles).
    void AddSource(std::string name, std::string text);

    // Any content file by its path below the content folder ("models/crypt.obj"): a mounted bundle's
    // copy first, else the file itself unless it belongs to a downloadable content bundle (those are
    // reachable only once their bundle is mounted). nullopt when there is none.
    std::optional<std::string> ReadFile(std::string_view relativePath);
    // Adds a file that ReadFile finds (a mounted bundle's models, sprites, sounds).
    void AddFile(std::string relativePath, std::string bytes);
    // True when the built-in look-up leaves this content file to a bundle ("scenes/Cemetery.json").
    bool IsBundled(std::string_view relativePath);
    // The downloadable contents and the files (with their sizes) each one's bundles hold; worked out
    // once, when first asked.
    const std::vector<ContentPlan>& ContentPlans();

    // Reads assets/project.json (layer names) and registers every scene under assets/scenes/.
    void LoadProjectSettings();

    // Resource names under `folder` ("Enemies"), for tools and tests.
    std::vector<std::string> List(std::string_view folder) const;

private:
    friend class Engine;
    template <HasFields T>
    bool ReadRecordWith(const std::string& text, T& out, const std::string& source,
                        std::vector<std::string>& errors) {
        std::string parseError;
        auto doc = DataDocument::Parse(text, &parseError);
        if (!doc) {
            errors.push_back(source + ": " + parseError);
            return false;
        }
        LoadContext ctx(source, &engine_);
        DataTraits<T>::Read(doc->root(), out, ctx);
        ctx.ResolveDeferred();
        errors = ctx.errors();
        return true;
    }
    std::optional<std::string> ReadSource(const std::string& name,
                                          std::initializer_list<const char*> extensions, std::string* file);
    GameObject* BuildTemplate(const std::string& source, std::string_view text,
                              std::vector<std::string>& errors);
    void ReportMissing(const std::string& name);
    void ReportTypeMismatch(const std::string& name);
    void ReportErrors(const std::vector<std::string>& errors);

    struct AssetEntry {
        std::type_index type{typeid(void)};
        std::shared_ptr<const void> value;
    };
    Engine& engine_;
    std::filesystem::path assetsDir_;
    std::map<std::string, std::string, std::less<>> sources_;
    std::map<std::string, Ref<GameObject>, std::less<>> templates_;
    std::map<std::string, bool, std::less<>> missingTemplates_;
    std::set<std::string, std::less<>> loading_;
    std::map<std::string, AssetEntry, std::less<>> assets_;
    std::map<std::string, std::string, std::less<>> files_;  // mounted bundle files
    std::set<std::string, std::less<>> bundledDeclared_;    // declared in bundles.json (read at start)
    std::set<std::string, std::less<>> bundledAll_;         // with the files only bundles use (on demand)
    std::vector<ContentPlan> plans_;
    bool planned_ = false;
};

// A field that names an object template by resource path ("Enemies/Walker"); reads as the template.
class Prefab {
public:
    Prefab() = default;
    GameObject* get() const { return object_.get(); }
    GameObject* operator->() const { return object_.get(); }
    explicit operator bool() const { return object_.get() != nullptr; }
    const std::string& path() const { return path_; }
    void Set(std::string path, GameObject* object) {
        path_ = std::move(path);
        object_ = object;
    }

private:
    std::string path_;
    Ref<GameObject> object_;
};

template <>
struct DataTraits<Prefab> {
    static void Read(const DataNode& n, Prefab& v, LoadContext& ctx);
    static void Write(const Prefab& v, DataWriter& w, SaveContext&) {
        if (v.path().empty())
            w.SetNull();
        else
            w.SetString(v.path());
    }
};

// A field that holds a shared data asset: a resource name, or the record written inline.
template <class T>
class Asset {
public:
    Asset() = default;
    const T* get() const { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    const T& operator*() const { return *value_; }
    explicit operator bool() const { return value_ != nullptr; }
    const std::string& name() const { return name_; }
    // The record itself, for holders that must keep it alive.
    const std::shared_ptr<const T>& shared() const { return value_; }
    void Set(std::string name, std::shared_ptr<const T> value) {
        name_ = std::move(name);
        value_ = std::move(value);
    }

private:
    std::string name_;  // empty for an inline record
    std::shared_ptr<const T> value_;
};

namespace detail {
Resources* ResourcesOf(LoadContext& ctx);
}

template <class T>
struct DataTraits<Asset<T>> {
    static void Read(const DataNode& n, Asset<T>& v, LoadContext& ctx) {
        if (n.kind() == DataNode::Kind::Null) {
            v = Asset<T>();
            return;
        }
        if (n.IsObject()) {
            auto value = std::make_shared<T>();
            DataTraits<T>::Read(n, *value, ctx);
            v.Set("", value);
            return;
        }
        if (!n.IsString()) {
            ctx.Error(std::string("expected an asset name or an inline record, found ") +
                      DataNode::KindName(n.kind()));
            return;
        }
        Resources* res = detail::ResourcesOf(ctx);
        if (!res) {
            ctx.Error("assets cannot be loaded here");
            return;
        }
        auto value = res->Load<T>(n.AsString());
        if (!value) {
            ctx.Error("no asset '" + std::string(n.AsString()) + "'");
            return;
        }
        v.Set(std::string(n.AsString()), value);
    }
    static void Write(const Asset<T>& v, DataWriter& w, SaveContext& s) {
        if (!v)
            w.SetNull();
        else if (!v.name().empty())
            w.SetString(v.name());
        else
            DataTraits<T>::Write(*v, w, s);
    }
};

}  // namespace nb
