// Scenes and object building: scene files, templates, instantiation, additive loads and unloads.
#include <algorithm>

#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace nb {

namespace {

// An error here leaves the layer as it was. A name the engine doesn't know gives a negative index
// and is reported; a number must be of kind Integer and within 0..31.
void ReadLayer(Engine& e, const DataNode& n, GameObject& g, LoadContext& ctx) {
    if (n.IsString()) {
        int i = e.LayerIndex(n.AsString());
        if (i < 0)
            ctx.Error("unknown layer '" + std::string(n.AsString()) + "'");
        else
            g.SetLayer(i);
    } else if (n.kind() == DataNode::Kind::Integer && n.AsInt() >= 0 && n.AsInt() < 32) {
        g.SetLayer(static_cast<int>(n.AsInt()));
    } else {
        ctx.Error(std::string("expected a layer name or 0..31, found ") + DataNode::KindName(n.kind()));
    }
}

// The scale comes either as one number for all three axes or as a vector.
void ReadScale(const DataNode& n, Transform& t, LoadContext& ctx) {
    if (n.IsNumber()) {
        float uniform = 0;
        // The error count before and after the read tells whether it worked. Without this check a
        // failed read could pass on the initial 0 and flatten the object.
        const std::size_t errors = ctx.errors().size();
        data::Read(n, uniform, ctx);
        if (ctx.errors().size() == errors) t.SetLocalScale(uniform);
        return;
    }
    // Starts from the present scale, so what the read doesn't set keeps its value.
    Vector3 s = t.localScale();
    data::Read(n, s, ctx);
    t.SetLocalScale(s);
}

// Copies fields by writing src into a document in memory and reading that back into dst, so just
// what the type's write and read handle is carried over. A type that lacks either function leaves
// dst as it was created.
void CopyComponentFields(const Component& src, Component& dst, LoadContext& ctx, const SaveContext& save) {
    const ComponentType* t = src.type();
    if (!t || !t->write || !t->read) return;
    DataDocument doc;
    DataWriter w(doc);
    // Each component gets its own copy of the context, so nothing done to it while writing one
    // reaches the next.
    SaveContext s = save;
    t->write(src, w, s);
    t->read(dst, doc.root(), ctx);
}

// Levels of the hierarchy under (and including) `root`, counted without recursion.
int HierarchyHeight(const GameObject& root) {
    // Each stack entry carries its own level, starting at 1 for the root: an object alone gives 1,
    // one with a child and a grandchild gives 3.
    int height = 0;
    std::vector<std::pair<const Transform*, int>> stack{{&root.transform(), 1}};
    while (!stack.empty()) {
        auto [t, level] = stack.back();
        stack.pop_back();
        height = std::max(height, level);
        for (int i = 0; i < t->childCount(); ++i) stack.emplace_back(t->GetChild(i), level + 1);
    }
    return height;
}

// Object descriptions being built at this moment on this thread, templates inside templates included:
// what bounds the stack, whatever the nesting of files.
thread_local int buildNesting = 0;

// Ties the count to a scope, so that each early return in BuildObject also gives its level back. A
// copy would count down once more than it counted up, hence no copying.
struct NestingScope {
    NestingScope() { ++buildNesting; }
    ~NestingScope() { --buildNesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

constexpr const char* kTooDeep = "objects nested deeper than ";

}  // namespace

// Forwards to the engine's own building functions, so that BuildObject, a free function, can
// create, clone and attach.
struct EngineBuildAccess {
    static GameObject* NewObject(Engine& e, std::string name, GameObject* parent, Scene* scene, bool t) {
        return e.NewObject(std::move(name), parent, scene, t);
    }
    static GameObject* Clone(Engine& e, const GameObject& o, GameObject* parent, Scene* scene, bool t) {
        return e.CloneHierarchy(o, parent, scene, t);
    }
    static Component* Attach(Engine& e, GameObject& g, std::unique_ptr<Component> c, const ComponentType* t) {
        return e.AttachComponent(g, std::move(c), t);
    }
};

// Builds one object (and its children) from its description at `depth` in its hierarchy (a root is 1), or
// applies the description to `existing` (a child that came with a template). The objects are not live yet.
static GameObject* BuildObject(Engine& e, const DataNode& n, GameObject* parent, Scene* scene,
                               bool asTemplate, LoadContext& ctx, int depth, GameObject* existing = nullptr) {
    NestingScope nesting;
    // Two limits are needed because depth restarts at 1 for a template's root, while buildNesting
    // goes on counting. If an object at depth 3 causes a template to be built, that template's
    // root has depth 1 but nesting 4.
    if (depth > kMaxObjectDepth || buildNesting > kMaxObjectDepth) {
        ctx.Error(kTooDeep + std::to_string(kMaxObjectDepth) + " levels" +
                  (depth > kMaxObjectDepth ? "" : " (counting templates inside templates)"));
        return nullptr;
    }
    if (!n.IsObject()) {
        ctx.Error(std::string("expected an object description, found ") + DataNode::KindName(n.kind()));
        return nullptr;
    }
    static const std::string_view known[] = {"name",     "tag",   "layer",      "active",   "position",
                                             "rotation", "scale", "components", "children", "template"};
    // Unknown members are reported, but the object is still built from the others.
    for (std::string_view key : n.Keys())
        if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
            auto s = ctx.Member(key);
            ctx.Error("unknown member");
        }

    // A missing name and one that isn't a string both give "GameObject"; the second case is
    // reported further down, where the name is set.
    std::string name = n.Member("name").IsString() ? std::string(n.Member("name").AsString()) : "GameObject";
    GameObject* g = existing;
    bool fromTemplate = false;
    // An object passed in as existing is never replaced by a clone. The loop over children keeps
    // to this too: it doesn't match a description that has its own template to an inherited child.
    if (DataNode tpl = n.Member("template"); !g && !tpl.IsMissing()) {
        auto s = ctx.Member("template");
        GameObject* proto = tpl.IsString() ? e.resources().LoadTemplate(tpl.AsString()) : nullptr;
        if (!proto) {
            // After this error g is still null, so a plain object is made below and the rest of
            // the description is applied to it.
            ctx.Error(tpl.IsString() ? "no template '" + std::string(tpl.AsString()) + "'"
                                     : "expected a template path");
        } else if (const int height = HierarchyHeight(*proto); depth + height - 1 > kMaxObjectDepth) {
            // The template's root sits at depth itself, hence the minus 1: a template 3 levels
            // tall placed at depth 5 reaches level 5 + 3 - 1 = 7. This is checked before cloning,
            // so nothing has to be undone.
            ctx.Error(kTooDeep + std::to_string(kMaxObjectDepth) + " levels (the template is " +
                      std::to_string(height) + " levels tall)");
            return nullptr;
        } else {
            g = EngineBuildAccess::Clone(e, *proto, parent, scene, asTemplate);
            fromTemplate = g != nullptr;
        }
    }
    // Reached with g null when there is no template or when it couldn't be loaded.
    if (!g) g = EngineBuildAccess::NewObject(e, name, parent, scene, asTemplate);
    // Applied just when the member is present, so a template instance without a name of its own
    // keeps the template's.
    if (n.Has("name")) {
        auto s = ctx.Member("name");
        if (!n.Member("name").IsString()) ctx.Error("expected a string");
        g->SetName(name);
    }
    if (DataNode t = n.Member("tag"); !t.IsMissing()) {
        auto s = ctx.Member("tag");
        std::string tag;
        data::Read(t, tag, ctx);
        g->SetTag(tag);
    }
    if (DataNode l = n.Member("layer"); !l.IsMissing()) {
        auto s = ctx.Member("layer");
        ReadLayer(e, l, *g, ctx);
    }
    if (DataNode a = n.Member("active"); !a.IsMissing()) {
        auto s = ctx.Member("active");
        bool active = true;
        data::Read(a, active, ctx);
        g->SetActive(active);  // not live yet: only the flag changes
    }
    Transform& tr = g->transform();
    if (DataNode p = n.Member("position"); !p.IsMissing()) {
        auto s = ctx.Member("position");
        // Begins with the current value, which in a template instance is the template's, so
        // whatever the read leaves alone stays. Rotation is handled the same way.
        Vector3 v = tr.localPosition();
        data::Read(p, v, ctx);
        tr.SetLocalPosition(v);
    }
    if (DataNode r = n.Member("rotation"); !r.IsMissing()) {
        auto s = ctx.Member("rotation");
        Quaternion q = tr.localRotation();
        data::Read(r, q, ctx);
        tr.SetLocalRotation(q);
    }
    if (DataNode sc = n.Member("scale"); !sc.IsMissing()) {
        auto s = ctx.Member("scale");
        ReadScale(sc, tr, ctx);
    }
    if (DataNode comps = n.Member("components"); !comps.IsMissing()) {
        auto s = ctx.Member("components");
        if (!comps.IsArray()) ctx.Error("expected an array");
        for (std::size_t i = 0; i < comps.size(); ++i) {
            DataNode cn = comps[i];
            std::string typeName =
                cn.Member("type").IsString() ? std::string(cn.Member("type").AsString()) : "";
            // Names the entry in error messages by index and type, such as "[1](?)" for a second
            // entry without a usable type.
            auto si = ctx.Step("[" + std::to_string(i) + "](" + (typeName.empty() ? "?" : typeName) + ")");
            // A bad entry is skipped with an error, here and in the checks below, so the remaining
            // components are still built.
            if (!cn.IsObject() || typeName.empty()) {
                ctx.Error("a component needs a \"type\"");
                continue;
            }
            const ComponentType* type = ComponentRegistry::Global().Find(typeName);
            if (!type) {
                ctx.Error("unknown component type '" + typeName + "'");
                continue;
            }
            Component* c = g->GetComponent(typeName);  // a template instance overrides its own component
            if (!c) {
                // A type without a create function can still have its fields set if the object
                // already has such a component, but it can't be added from a file.
                if (!type->create) {
                    ctx.Error("component type '" + typeName + "' cannot be created from a file");
                    continue;
                }
                c = EngineBuildAccess::Attach(e, *g, type->create(), type);
            }
            // Without this member the component keeps its state, which for an inherited one is the
            // template's.
            if (DataNode en = cn.Member("enabled"); !en.IsMissing()) {
                auto se = ctx.Member("enabled");
                bool enabled = true;
                data::Read(en, enabled, ctx);
                c->SetEnabled(enabled);
            }
            // Set before each read because the context is shared by the whole hierarchy and self
            // must name the object whose component is being read.
            ctx.self = g;
            if (type->read)
                type->read(*c, cn, ctx);
            else if (cn.size() > 1)
                ctx.Error("component type '" + typeName + "' has no fields");
        }
    }
    if (DataNode ch = n.Member("children"); !ch.IsMissing()) {
        auto s = ctx.Member("children");
        if (!ch.IsArray()) ctx.Error("expected an array");
        // In a template instance (or inside one) a child named like one the template brought overrides that
        // child instead of adding another: "children": [{"name": "Buy", "components": [...]}]. Each inherited
        // child is overridden at most once, in order, so a second description of the name adds a new one.
        std::vector<GameObject*> inherited;
        // Collected before the loop, so children added by it are not taken for inherited ones. For
        // a plain new object the list stays empty and each description adds a child.
        if (fromTemplate || existing)
            for (int i = 0; i < g->transform().childCount(); ++i)
                inherited.push_back(&g->transform().GetChild(i)->gameObject());
        for (std::size_t i = 0; i < ch.size(); ++i) {
            auto si = ctx.Index(i);
            GameObject* over = nullptr;
            DataNode cn = ch[i];
            // A child with its own "template" is always a new object, even if its name matches an
            // inherited one.
            if (cn.IsObject() && cn.Member("name").IsString() && cn.Member("template").IsMissing()) {
                auto it = std::find_if(inherited.begin(), inherited.end(), [&](GameObject* c) {
                    return c->name() == cn.Member("name").AsString();
                });
                if (it != inherited.end()) {
                    over = *it;
                    // Taking the match out of the list is what limits it to one override. If the
                    // template has two children named "A" and three descriptions use that name,
                    // the first two override them in order and the third adds a child.
                    inherited.erase(it);
                }
            }
            // The scene is null because just roots are listed in a scene; a child belongs through
            // its parent. The result is ignored: a child that fails has put its error in ctx, and
            // its siblings are still built.
            BuildObject(e, cn, g, nullptr, asTemplate, ctx, depth + 1, over);
        }
    }
    return g;
}

// Works in two passes: first all objects and their empty components are made, then the fields are
// copied, so each object of the copy exists before any field is read. The result is not activated;
// that is left to the caller.
GameObject* Engine::CloneHierarchy(const GameObject& original, GameObject* parent, Scene* scene,
                                   bool asTemplate) {
    // Original and copied component, side by side, for the second pass. The pointers stay good
    // when the owning unique_ptr moves into the object's list, as the component itself doesn't
    // move.
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject&, GameObject*, Scene*)> copy = [&](const GameObject& src,
                                                                                  GameObject* p, Scene* sc) {
        GameObject* g = NewObject(src.name(), p, sc, asTemplate);
        g->tag_ = src.tag_;
        g->layer_ = src.layer_;
        g->activeSelf_ = src.activeSelf_;
        g->transform_->SetLocalPosition(src.transform_->localPosition());
        g->transform_->SetLocalRotation(src.transform_->localRotation());
        g->transform_->SetLocalScale(src.transform_->localScale());
        for (const auto& c : src.components_) {
            // NewObject has already given g a transform, and its values were copied just above.
            if (dynamic_cast<const Transform*>(c.get())) continue;
            const ComponentType* t = c->type();
            // Such a component is logged and left out; the rest of the object is still copied.
            if (!t || !t->create) {
                log_.Error("Instantiate: component of '" + src.name() +
                           "' has no registered type and is not copied");
                continue;
            }
            auto made = t->create();
            made->enabled_ = c->enabled_;
            // The owner must be set before the second pass, which asks each new component for its
            // object.
            made->SetOwner(*g);
            made->type_ = t;
            // Must come before the move below, which leaves made empty.
            pairs.emplace_back(c.get(), made.get());
            g->components_.push_back(std::move(made));
        }
        // Children are copied in order and with no scene; only the top object is given one.
        for (const GameObject* ch : src.children_) copy(*ch, g, nullptr);
        return g;
    };
    GameObject* root = copy(original, parent, scene);

    LoadContext ctx("copy of '" + original.name() + "'", this);
    ctx.allowLiveHandles = true;
    ctx.buildRoot = root;
    // Here the copy's root is the one entry, where BuildScene gives all roots of the scene.
    ctx.roots = {root};
    SaveContext save{&original};
    for (auto& [src, dst] : pairs) {
        ctx.self = &dst->gameObject();
        CopyComponentFields(*src, *dst, ctx, save);
    }
    // Has to wait until all components are read, since one may refer to another that comes later.
    ctx.ResolveDeferred();
    // Errors are logged but don't cancel the copy, which is returned with whatever could be read.
    for (const auto& err : ctx.errors()) log_.Error(err);
    return root;
}

// The copy goes under parent or, without one, becomes a root of the active scene. It returns
// nullptr just for a null original, after logging it.
GameObject* Engine::Instantiate(const GameObject* original, Transform* parent) {
    if (!original) {
        log_.Error("Instantiate: the object to copy is none");
        return nullptr;
    }
    GameObject* p = parent ? &parent->gameObject() : nullptr;
    GameObject* g = CloneHierarchy(*original, p, p ? nullptr : activeScene_, false);
    // Under a parent that isn't live yet the copy stays not live as well.
    if (!p || p->live_) Activate(*g);
    return g;
}

GameObject* Engine::Instantiate(const GameObject* original, Transform* parent, Vector3 position,
                                Quaternion rotation) {
    if (!original) {
        log_.Error("Instantiate: the object to copy is none");
        return nullptr;
    }
    GameObject* p = parent ? &parent->gameObject() : nullptr;
    GameObject* g = CloneHierarchy(*original, p, p ? nullptr : activeScene_, false);
    // Placed after the copy has its parent and before Activate, so that code run by the activation
    // already finds the object at its final position and rotation.
    g->transform().SetPosition(position);
    g->transform().SetRotation(rotation);
    if (!p || p->live_) Activate(*g);
    return g;
}

// Returns false just when the text can't be parsed or lacks the right outer shape, and then no
// object has been built. Errors inside single objects are logged and the result is still true. The
// objects are not live; the caller activates the roots. The error pointer may be null.
bool Engine::BuildScene(Scene& scene, const std::string& source, std::string_view text, std::string* error) {
    auto fail = [&](const std::string& what) {
        log_.Error(what);
        if (error) *error = what;
        return false;
    };
    std::string parseError;
    auto doc = DataDocument::Parse(text, &parseError);
    if (!doc) return fail(source + ": " + parseError);
    DataNode root = doc->root();
    DataNode objects = root.Member("objects");
    if (!root.IsObject() || !objects.IsArray())
        return fail(source + ": a scene file is an object with an \"objects\" array");
    LoadContext ctx(source, this);
    // A "name" is accepted but not used: the scene keeps the name it was loaded under.
    for (std::string_view key : root.Keys())
        if (key != "objects" && key != "name") {
            auto s = ctx.Member(key);
            ctx.Error("unknown member");
        }
    {
        auto s = ctx.Member("objects");
        for (std::size_t i = 0; i < objects.size(); ++i) {
            auto si = ctx.Index(i);
            // A root that can't be built is skipped, with its error kept in ctx, and the next one
            // is tried.
            BuildObject(*this, objects[i], nullptr, &scene, false, ctx, 1);
        }
    }
    // Taken only after the loop, when the scene's list holds all the new roots.
    ctx.roots = scene.roots_;
    ctx.ResolveDeferred();
    for (const auto& err : ctx.errors()) log_.Error(err);
    return true;
}

// Builds outside any scene, with the objects marked as templates. Errors are handed to the caller
// instead of the log, and a non-null result may come with some: it means a root exists, not that
// all of its description was accepted.
GameObject* Resources::BuildTemplate(const std::string& source, std::string_view text,
                                     std::vector<std::string>& errors) {
    std::string parseError;
    auto doc = DataDocument::Parse(text, &parseError);
    if (!doc) {
        errors.push_back(source + ": " + parseError);
        return nullptr;
    }
    LoadContext ctx(source, &engine_);
    GameObject* root = BuildObject(engine_, doc->root(), nullptr, nullptr, true, ctx, 1);
    if (!root) {
        errors = ctx.errors();
        return nullptr;
    }
    ctx.buildRoot = root;
    ctx.roots = {root};
    ctx.ResolveDeferred();
    errors = ctx.errors();
    return root;
}

// ---------------------------------------------------------------------------------------------------------
// Scene registry and loading

void Engine::RegisterScene(std::string name, std::filesystem::path file) {
    // A known name has its record changed in place, because a waiting load holds a pointer to it.
    // A load that hasn't read its text yet will therefore read the new source.
    if (SceneSource* s = FindSceneSource(name)) {
        s->file = std::move(file);
        s->text.clear();
        return;
    }
    // Records are held by unique_ptr so that their addresses survive growth of the vector.
    sceneSources_.push_back(std::make_unique<SceneSource>(SceneSource{std::move(name), std::move(file), {}}));
}

void Engine::RegisterSceneSource(std::string name, std::string json) {
    if (SceneSource* s = FindSceneSource(name)) {
        // The file must be emptied, as ReadSceneText prefers a file to the text whenever one is
        // set.
        s->file.clear();
        s->text = std::move(json);
        return;
    }
    sceneSources_.push_back(std::make_unique<SceneSource>(SceneSource{std::move(name), {}, std::move(json)}));
}

// True for a registered scene that comes from a file; one given as text, or an unknown name,
// yields false.
bool Engine::IsBuiltInScene(std::string_view name) {
    const SceneSource* s = FindSceneSource(name);
    return s && !s->file.empty();
}

Engine::SceneSource* Engine::FindSceneSource(std::string_view name) {
    for (auto& s : sceneSources_)
        if (s->name == name) return s.get();
    return nullptr;
}

// Also finds scenes that are still loading, which LoadSceneAsync relies on to refuse the same name
// twice.
Scene* Engine::GetSceneByName(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

// Leaves out scenes still loading and persistent ones.
std::vector<Scene*> Engine::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (s->loaded_ && !s->persistent_) out.push_back(s.get());
    return out;
}

bool Engine::SetActiveScene(std::string_view name) {
    Scene* s = GetSceneByName(name);
    // On failure the active scene stays as it was.
    if (!s || !s->loaded_ || s->persistent_) {
        log_.Error("SetActiveScene: scene '" + std::string(name) + "' is not loaded");
        return false;
    }
    activeScene_ = s;
    return true;
}

// Fills out from the file if there is one, otherwise from the text. On failure it sets error,
// leaves out alone and logs nothing; that is up to the caller.
static bool ReadSceneText(Engine& e, const std::string& name, const std::filesystem::path& file,
                          const std::string& text, std::string& out, std::string& error) {
    if (file.empty()) {
        out = text;
        return true;
    }
    std::string err;
    auto content = Files::ReadAll(file, &err);
    if (!content) {
        error = "scene '" + name + "': cannot read " + file.string() + ": " + err;
        return false;
    }
    out = std::move(*content);
    (void)e;
    return true;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    SceneSource* src = FindSceneSource(name);
    std::string error;
    if (!src)
        error = "scene '" + std::string(name) + "' cannot be loaded: no such scene";
    else if (GetSceneByName(name))
        error = "scene '" + std::string(name) + "' is already loaded";
    // A refused request still returns an operation, already done and failed, and queues nothing.
    if (!error.empty()) {
        log_.Error(error);
        op->failed_ = op->done_ = true;
        op->error_ = error;
        return op;
    }
    auto load = std::make_unique<PendingLoad>();
    load->op = op;
    load->source = src;
    // The scene is created at once, though empty and not loaded, so its name is taken from this
    // moment: a second request before the load finishes is refused.
    load->scene = NewScene(std::string(name));
    pendingLoads_.push_back(std::move(load));
    return op;
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    Scene* s = GetSceneByName(name);
    // A scene still loading is refused too, because loaded_ is set only at its activation.
    if (!s || !s->loaded_ || s->persistent_) {
        std::string error = "scene '" + std::string(name) + "' cannot be unloaded: it is not loaded";
        log_.Error(error);
        op->failed_ = op->done_ = true;
        op->error_ = error;
        return op;
    }
    auto load = std::make_unique<PendingLoad>();
    load->op = op;
    load->scene = s;
    load->unload = true;
    pendingLoads_.push_back(std::move(load));
    return op;
}

// Does in one call what ProcessSceneOperations spreads over several. It uses LoadSceneAsync for
// the checks and the new scene, then takes the queued entry back off the list.
bool Engine::LoadScene(std::string_view name) {
    auto op = LoadSceneAsync(name);
    if (op->failed()) return false;
    // The entry just queued is the last one, since a refused request has already returned above.
    PendingLoad* load = pendingLoads_.back().get();
    std::string text, error;
    bool ok = ReadSceneText(*this, load->scene->name_, load->source->file, load->source->text, text, error) &&
              BuildScene(*load->scene,
                         load->source->file.empty() ? "scene '" + load->scene->name_ + "'"
                                                    : load->source->file.string(),
                         text);
    // Just a failed read sets error; BuildScene logs its own failures, so nothing is logged twice.
    if (!error.empty()) log_.Error(error);
    // Kept apart because pop_back destroys the load. The entry is removed before activation, whose
    // code may queue operations of its own.
    Scene* scene = load->scene;
    pendingLoads_.pop_back();
    if (!ok) {
        // Drops the half-made scene, which also frees its name for another try.
        UnloadNow(*scene);
        return false;
    }
    // Set before activation, so code run by it already finds the scene loaded. The roots are
    // copied because that code may change the scene's list during the loop.
    scene->loaded_ = true;
    auto roots = scene->roots_;
    for (GameObject* g : roots) Activate(*g);
    return true;
}

// Frees the scene itself as well, so the reference and any pointer to it are dead afterwards.
void Engine::UnloadNow(Scene& scene) {
    // All roots in one batch: one destroy per root would scan every frame list once per root. A farewell
    // step may still add an object to this scene; it goes in the next pass.
    for (int pass = 0; pass < 8 && !scene.roots_.empty(); ++pass)
        DestroyNow(std::vector<GameObject*>(scene.roots_));
    if (!scene.roots_.empty())
        log_.Error("scene '" + scene.name_ + "': objects kept being created while it unloaded; " +
                   std::to_string(scene.roots_.size()) + " are left in no scene");
    // Objects left over must not keep a pointer to the scene that is about to be freed.
    for (GameObject* g : scene.roots_) g->scene_ = nullptr;
    bool wasActive = activeScene_ == &scene;
    std::erase_if(scenes_, [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
    // The first loaded scene that isn't persistent takes over, in list order. If there is none, an
    // empty "Untitled" scene is made, so there is still an active scene for new root objects.
    if (wasActive) {
        activeScene_ = nullptr;
        for (auto& s : scenes_)
            if (s->loaded_ && !s->persistent_) {
                activeScene_ = s.get();
                break;
            }
        if (!activeScene_) {
            activeScene_ = NewScene("Untitled");
            activeScene_->loaded_ = true;
        }
    }
}

// Moves each load on by one stage per call: the first reads the text, the second builds the
// objects, the third activates them if allowed. A load thus needs at least three calls, while an
// unload is finished in one.
void Engine::ProcessSceneOperations() {
    if (pendingLoads_.empty()) return;
    // Operations started during this pass wait for the next frame.
    std::size_t count = pendingLoads_.size();
    // Finished entries are gathered and erased after the loop, since erasing at once would shift
    // the indices.
    std::vector<PendingLoad*> finished;
    for (std::size_t i = 0; i < count; ++i) {
        // The pointer stays valid even if code run during this pass queues more operations and the
        // vector grows, because the entries are held by unique_ptr.
        PendingLoad* p = pendingLoads_[i].get();
        AsyncOperation& op = *p->op;
        if (p->unload) {
            UnloadNow(*p->scene);
            op.progress_ = 1;
            op.done_ = true;
            finished.push_back(p);
            continue;
        }
        std::string source =
            p->source->file.empty() ? "scene '" + p->scene->name_ + "'" : p->source->file.string();
        if (p->stage == 0) {
            std::string error;
            if (!ReadSceneText(*this, p->scene->name_, p->source->file, p->source->text, p->text, error)) {
                log_.Error(error);
                op.failed_ = op.done_ = true;
                op.error_ = error;
                // The scene made by LoadSceneAsync is dropped, so the name can be requested again.
                UnloadNow(*p->scene);
                finished.push_back(p);
                continue;
            }
            op.progress_ = 0.45f;
            p->stage = 1;
        } else if (p->stage == 1) {
            std::string error;
            // Not logged here, unlike a failed read above, as BuildScene has already done it.
            if (!BuildScene(*p->scene, source, p->text, &error)) {
                op.failed_ = op.done_ = true;
                op.error_ = error;
                UnloadNow(*p->scene);
                finished.push_back(p);
                continue;
            }
            // The text is no longer needed, and the load may stay at this stage for as long as
            // allowSceneActivation is false.
            p->text.clear();
            op.progress_ = 0.9f;
            p->stage = 2;
        } else if (op.allowSceneActivation) {
            // Same order as in LoadScene: marked loaded first, then a copy of the roots is
            // activated. The operation counts as done only after that.
            p->scene->loaded_ = true;
            auto roots = p->scene->roots_;
            for (GameObject* g : roots) Activate(*g);
            op.progress_ = 1;
            op.done_ = true;
            finished.push_back(p);
        }
    }
    // Compares by pointer, so operations queued during the pass stay in the list.
    std::erase_if(pendingLoads_, [&](const std::unique_ptr<PendingLoad>& p) {
        return std::find(finished.begin(), finished.end(), p.get()) != finished.end();
    });
}

}  // namespace nb
