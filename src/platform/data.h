// Content as data: JSON documents read and written through per-type field tables, with errors that name
// the file and the member path. The JSON library itself stays inside data.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"

namespace nb {

class Engine;
class GameObject;
class Object;

// ---------------------------------------------------------------------------------------------------------
// Documents

// Deepest nesting of arrays and objects a document may have: real content stays far below it, and every
// reader and writer that recurses over a document stays far from the end of the stack.
inline constexpr int kMaxDataDepth = 512;

// Read-only view of one value inside a DataDocument. Cheap to copy; valid while the document lives.
class DataNode {
public:
    enum class Kind : uint8_t { Missing, Null, Bool, Integer, Float, String, Array, Object };

    DataNode() = default;
    Kind kind() const;
    bool IsMissing() const { return kind() == Kind::Missing; }
    bool IsNumber() const { return kind() == Kind::Integer || kind() == Kind::Float; }
    bool IsString() const { return kind() == Kind::String; }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsObject() const { return kind() == Kind::Object; }

    bool AsBool() const;
    // An integer (a whole float is truncated), saturated at the int64 limits.
    int64_t AsInt() const;
    // True for an integer written without a minus sign; AsUnsigned() then reads it whole, also past
    // INT64_MAX.
    bool IsUnsignedInteger() const;
    uint64_t AsUnsigned() const;
    double AsDouble() const;
    std::string_view AsString() const;

    // Elements of an array, or members of an object.
    std::size_t size() const;
    DataNode operator[](std::size_t index) const;
    // A member of an object; Missing when absent or when this is not an object.
    DataNode Member(std::string_view key) const;
    bool Has(std::string_view key) const { return !Member(key).IsMissing(); }
    // Member names of an object in file order.
    std::vector<std::string_view> Keys() const;

    // JSON text of this value (compact when indent < 0).
    std::string Dump(int indent = -1) const;
    static const char* KindName(Kind kind);

private:
    friend class DataDocument;
    friend class DataWriter;
    explicit DataNode(const void* json) : json_(json) {}
    const void* json_ = nullptr;
};

// An owned, parsed JSON value.
class DataDocument {
public:
    DataDocument();
    ~DataDocument();
    DataDocument(DataDocument&&) noexcept;
    DataDocument& operator=(DataDocument&&) noexcept;

    // Parses JSON text; nullopt with a message (line and column) when it is not well-formed, nests deeper
    // than kMaxDataDepth, or holds a number outside the double range (then the message starts with the
    // member path of the value).
    static std::optional<DataDocument> Parse(std::string_view text, std::string* error);
    DataNode root() const;

private:
    friend class DataWriter;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Builds a JSON value in place. A writer refers into a DataDocument that owns the result.
class DataWriter {
public:
    // A fresh writer on the (null) root of `doc`.
    explicit DataWriter(DataDocument& doc);

    void SetNull();
    void SetBool(bool v);
    void SetInt(int64_t v);
    // Written with the float's shortest round-trip digits, so 0.1f reads back as 0.1f and looks like "0.1".
    void SetFloat(float v);
    void SetDouble(double v);
    void SetString(std::string_view v);
    // Turns this value into an object (if it is not one) and returns a writer for the member.
    DataWriter Member(std::string_view key);
    // Turns this value into an array (if it is not one) and returns a writer for a new last element.
    DataWriter Append();
    void MakeArray();
    void MakeObject();
    // Copies a value from another document.
    void SetNode(const DataNode& node);

private:
    explicit DataWriter(void* json) : json_(json) {}
    void* json_;
};

// ---------------------------------------------------------------------------------------------------------
// Load and save contexts

// Collects errors while a file is read, with the member path at which each occurs, and the references
// to resolve once every object of a scene or template exists.
class LoadContext {
public:
    explicit LoadContext(std::string source, Engine* engine = nullptr)
        : source_(std::move(source)), engine_(engine) {}

    const std::string& source() const { return source_; }
    Engine* engine() const { return engine_; }

    // Records an error "<source>: <path>: <what>".
    void Error(std::string_view what);
    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }

    // The member path currently being read, e.g. "Worlds[0].Levels[2].Waves".
    std::string Path() const;

    // RAII step into a member or an element; the path is restored when the scope ends.
    class Scope {
    public:
        Scope(LoadContext& ctx, std::string step) : ctx_(ctx) { ctx_.path_.push_back(std::move(step)); }
        ~Scope() { ctx_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& ctx_;
    };
    Scope Member(std::string_view name) { return Scope(*this, "." + std::string(name)); }
    Scope Index(std::size_t i) { return Scope(*this, "[" + std::to_string(i) + "]"); }
    Scope Step(std::string step) { return Scope(*this, std::move(step)); }

    // The object whose component is being read: relative reference paths start here.
    GameObject* self = nullptr;
    // The root of the hierarchy being built: "@" index paths start here.
    GameObject* buildRoot = nullptr;
    // Root objects searched by absolute paths (a scene's roots, or a template's root).
    std::vector<GameObject*> roots;
    // Accept "@ext:" live handles (only when copying objects inside the running game, never from files).
    bool allowLiveHandles = false;

    // Queues a reference resolution; it runs in ResolveDeferred() with the path it was queued at.
    void Defer(std::function<void(LoadContext&)> resolve);
    // Runs every queued resolution in queue order.
    void ResolveDeferred();

private:
    std::string source_;
    Engine* engine_;
    std::vector<std::string> path_;
    std::vector<std::string> errors_;
    struct Deferred {
        std::vector<std::string> path;
        GameObject* self;
        std::function<void(LoadContext&)> fn;
    };
    std::vector<Deferred> deferred_;
};

// Context for writing records: references inside `root`'s hierarchy are written as index paths from it,
// references outside as live handles (only meaningful inside one process, for cloning).
struct SaveContext {
    const GameObject* root = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Field traits

// DataTraits<T> reads and writes one value of type T: static void Read(const DataNode&, T&, LoadContext&)
// and static void Write(const T&, DataWriter&, SaveContext&). Defined below for plain types, vectors,
// arrays, enums and records with a Fields table; scene.h and resources.h add references and assets.
template <class T, class Enable = void>
struct DataTraits;

namespace data {
void Read(const DataNode& n, bool& v, LoadContext& ctx);
void Read(const DataNode& n, int& v, LoadContext& ctx);
void Read(const DataNode& n, int64_t& v, LoadContext& ctx);
void Read(const DataNode& n, uint32_t& v, LoadContext& ctx);
void Read(const DataNode& n, float& v, LoadContext& ctx);
void Read(const DataNode& n, double& v, LoadContext& ctx);
void Read(const DataNode& n, std::string& v, LoadContext& ctx);
void Read(const DataNode& n, Vector2& v, LoadContext& ctx);
void Read(const DataNode& n, Vector3& v, LoadContext& ctx);
void Read(const DataNode& n, Quaternion& v, LoadContext& ctx);
void Read(const DataNode& n, Color& v, LoadContext& ctx);
void Read(const DataNode& n, Curve& v, LoadContext& ctx);
void Write(bool v, DataWriter& w);
void Write(int v, DataWriter& w);
void Write(int64_t v, DataWriter& w);
void Write(uint32_t v, DataWriter& w);
void Write(float v, DataWriter& w);
void Write(double v, DataWriter& w);
void Write(const std::string& v, DataWriter& w);
void Write(Vector2 v, DataWriter& w);
void Write(Vector3 v, DataWriter& w);
void Write(Quaternion v, DataWriter& w);
void Write(Color v, DataWriter& w);
void Write(const Curve& v, DataWriter& w);
// Reads an enum given as its value name (from `names`) or as an integer index.
void ReadEnum(const DataNode& n, int& v, const std::string_view* names, std::size_t count, LoadContext& ctx);
}  // namespace data

template <class T>
concept DataPrimitive = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, uint32_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
    std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> || std::is_same_v<T, Curve>;

template <class T>
struct DataTraits<T, std::enable_if_t<DataPrimitive<T>>> {
    static void Read(const DataNode& n, T& v, LoadContext& ctx) { data::Read(n, v, ctx); }
    static void Write(const T& v, DataWriter& w, SaveContext&) { data::Write(v, w); }
};

// Value names of an enumeration whose values run 0, 1, 2, …; specialise with NB_ENUM_NAMES so files may
// write "kill_enemies" instead of 1. Unspecialised enums are read and written as integers.
template <class E>
struct EnumNames {
    static constexpr std::array<std::string_view, 0> names{};
};
// Use inside namespace nb, e.g. NB_ENUM_NAMES(LevelType, "hold_out", "kill_enemies");
#define NB_ENUM_NAMES(E, ...)                                                         \
    template <>                                                                       \
    struct EnumNames<E> {                                                             \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    }

// Name of an enum value as content writes it ("" when the enum has no names or the value is out of range).
template <class E>
std::string_view EnumName(E value) {
    auto i = static_cast<std::size_t>(value);
    return i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : std::string_view{};
}

template <class E>
struct DataTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const DataNode& n, E& v, LoadContext& ctx) {
        int i = static_cast<int>(v);
        data::ReadEnum(n, i, EnumNames<E>::names.data(), EnumNames<E>::names.size(), ctx);
        v = static_cast<E>(i);
    }
    static void Write(const E& v, DataWriter& w, SaveContext&) {
        auto name = EnumName(v);
        if (!name.empty())
            w.SetString(name);
        else
            w.SetInt(static_cast<int64_t>(v));
    }
};

template <class T>
struct DataTraits<std::vector<T>> {
    static void Read(const DataNode& n, std::vector<T>& v, LoadContext& ctx) {
        if (!n.IsArray()) {
            ctx.Error(std::string("expected an array, found ") + DataNode::KindName(n.kind()));
            return;
        }
        v.clear();
        v.resize(n.size());
        for (std::size_t i = 0; i < n.size(); ++i) {
            auto s = ctx.Index(i);
            DataTraits<T>::Read(n[i], v[i], ctx);
        }
    }
    static void Write(const std::vector<T>& v, DataWriter& w, SaveContext& s) {
        w.MakeArray();
        for (const auto& e : v) {
            DataWriter item = w.Append();
            DataTraits<T>::Write(e, item, s);
        }
    }
};

template <class T, std::size_t N>
struct DataTraits<std::array<T, N>> {
    static void Read(const DataNode& n, std::array<T, N>& v, LoadContext& ctx) {
        if (!n.IsArray()) {
            ctx.Error(std::string("expected an array, found ") + DataNode::KindName(n.kind()));
            return;
        }
        if (n.size() > N)
            ctx.Error("expected at most " + std::to_string(N) + " elements, found " +
                      std::to_string(n.size()));
        for (std::size_t i = 0; i < N && i < n.size(); ++i) {
            auto s = ctx.Index(i);
            DataTraits<T>::Read(n[i], v[i], ctx);
        }
    }
    static void Write(const std::array<T, N>& v, DataWriter& w, SaveContext& s) {
        w.MakeArray();
        for (const auto& e : v) {
            DataWriter item = w.Append();
            DataTraits<T>::Write(e, item, s);
        }
    }
};

// Shared records: the file holds the record itself (or null); copies of the owner share the object.
template <class T>
struct DataTraits<std::shared_ptr<T>> {
    static void Read(const DataNode& n, std::shared_ptr<T>& v, LoadContext& ctx) {
        if (n.kind() == DataNode::Kind::Null) {
            v = nullptr;
            return;
        }
        auto value = std::make_shared<std::remove_const_t<T>>();
        DataTraits<std::remove_const_t<T>>::Read(n, *value, ctx);
        v = std::move(value);
    }
    static void Write(const std::shared_ptr<T>& v, DataWriter& w, SaveContext& s) {
        if (!v)
            w.SetNull();
        else
            DataTraits<std::remove_const_t<T>>::Write(*v, w, s);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Field tables

// Names the members of C that a file may set. A class lists them once, in `static void
// Fields(FieldTable<C>&)`:
//     f.Add("MinSeconds", &Spawner::MinSeconds).Add("UI", &Spawner::UI);
// The same table reads scene and template files, data assets, snapshots, and copies components when a
// template is instantiated.
template <class C>
class FieldTable {
public:
    struct Entry {
        std::string name;
        std::function<void(C&, const DataNode&, LoadContext&)> read;
        std::function<void(const C&, DataWriter&, SaveContext&)> write;
    };

    template <class V, class B>
    FieldTable& Add(std::string name, V B::*member) {
        static_assert(std::is_base_of_v<B, C>, "member of an unrelated class");
        entries_.push_back({std::move(name),
                            [member](C& c, const DataNode& n, LoadContext& ctx) {
                                DataTraits<V>::Read(n, static_cast<B&>(c).*member, ctx);
                            },
                            [member](const C& c, DataWriter& w, SaveContext& s) {
                                DataTraits<V>::Write(static_cast<const B&>(c).*member, w, s);
                            }});
        return *this;
    }
    // A member read and written through custom functions (derived values, legacy spellings).
    FieldTable& Custom(std::string name, std::function<void(C&, const DataNode&, LoadContext&)> read,
                       std::function<void(const C&, DataWriter&, SaveContext&)> write) {
        entries_.push_back({std::move(name), std::move(read), std::move(write)});
        return *this;
    }
    // Takes over the fields of a base class that has its own table.
    template <class B>
    FieldTable& Inherit() {
        FieldTable<B> base;
        B::Fields(base);
        for (auto& e : base.entries()) {
            auto r = e.read;
            auto wr = e.write;
            entries_.push_back(
                {e.name, [r](C& c, const DataNode& n, LoadContext& ctx) { r(static_cast<B&>(c), n, ctx); },
                 [wr](const C& c, DataWriter& w, SaveContext& s) { wr(static_cast<const B&>(c), w, s); }});
        }
        return *this;
    }

    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* Find(std::string_view name) const {
        for (const auto& e : entries_)
            if (e.name == name) return &e;
        return nullptr;
    }

    // Reads every member of `n` into `obj`. Members named in `skip` are left to the caller; any other
    // member the table does not know is an error, so a misspelt field never passes silently.
    void Read(C& obj, const DataNode& n, LoadContext& ctx,
              std::initializer_list<std::string_view> skip = {}) const {
        if (!n.IsObject()) {
            ctx.Error(std::string("expected an object, found ") + DataNode::KindName(n.kind()));
            return;
        }
        for (std::string_view key : n.Keys()) {
            bool skipped = false;
            for (auto s : skip) skipped |= (s == key);
            if (skipped) continue;
            auto scope = ctx.Member(key);
            if (const Entry* e = Find(key))
                e->read(obj, n.Member(key), ctx);
            else
                ctx.Error("unknown member");
        }
    }
    // Writes every field of `obj` as members of an object, in table order.
    void Write(const C& obj, DataWriter& w, SaveContext& s) const {
        w.MakeObject();
        for (const auto& e : entries_) {
            DataWriter m = w.Member(e.name);
            e.write(obj, m, s);
        }
    }

private:
    std::vector<Entry> entries_;
};

template <class C>
concept HasFields = requires(FieldTable<C>& f) {
    C::Fields(f);
};

// The table of C, built once on first use.
template <HasFields C>
const FieldTable<C>& FieldsOf() {
    static const FieldTable<C> table = [] {
        FieldTable<C> t;
        C::Fields(t);
        return t;
    }();
    return table;
}

// Plain records (not components) with a Fields table are read and written as JSON objects.
template <class R>
requires(HasFields<R> && !std::is_base_of_v<Object, R>) struct DataTraits<R> {
    static void Read(const DataNode& n, R& v, LoadContext& ctx) { FieldsOf<R>().Read(v, n, ctx); }
    static void Write(const R& v, DataWriter& w, SaveContext& s) { FieldsOf<R>().Write(v, w, s); }
};

// Reads a whole record from JSON text; the errors name `source`. Returns false when any error occurred
// (the record then holds whatever could be read).
template <HasFields R>
bool ReadRecord(std::string_view text, R& out, const std::string& source,
                std::vector<std::string>* errors = nullptr) {
    std::string parseError;
    auto doc = DataDocument::Parse(text, &parseError);
    if (!doc) {
        if (errors) errors->push_back(source + ": " + parseError);
        return false;
    }
    LoadContext ctx(source);
    DataTraits<R>::Read(doc->root(), out, ctx);
    if (errors) *errors = ctx.errors();
    return ctx.ok();
}

// Writes a record as JSON text (compact when indent < 0).
template <HasFields R>
std::string WriteRecord(const R& r, int indent = -1);

std::string DumpDocument(const DataDocument& doc, int indent);

template <HasFields R>
std::string WriteRecord(const R& r, int indent) {
    DataDocument doc;
    DataWriter w(doc);
    SaveContext s;
    DataTraits<R>::Write(r, w, s);
    return DumpDocument(doc, indent);
}

}  // namespace nb
