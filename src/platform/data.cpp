// JSON documents, writers and the plain-type readers behind data.h (nlohmann::ordered_json keeps file order).
#include "platform/data.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace nb {

using Json = nlohmann::ordered_json;

static const Json& J(const void* p) {
    return *static_cast<const Json*>(p);
}
static Json& JW(void* p) {
    return *static_cast<Json*>(p);
}

// ---------------------------------------------------------------------------------------------------------
// DataNode

DataNode::Kind DataNode::kind() const {
    if (!json_) return Kind::Missing;
    const Json& j = J(json_);
    switch (j.type()) {
        case Json::value_t::null:
            return Kind::Null;
        case Json::value_t::boolean:
            return Kind::Bool;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return Kind::Integer;
        case Json::value_t::number_float:
            return Kind::Float;
        case Json::value_t::string:
            return Kind::String;
        case Json::value_t::array:
            return Kind::Array;
        case Json::value_t::object:
            return Kind::Object;
        default:
            return Kind::Null;
    }
}

bool DataNode::AsBool() const {
    return json_ && J(json_).is_boolean() && J(json_).get<bool>();
}
int64_t DataNode::AsInt() const {
    if (!json_) return 0;
    const Json& j = J(json_);
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number_float()) return static_cast<int64_t>(j.get<double>());
    return 0;
}
double DataNode::AsDouble() const {
    return json_ && J(json_).is_number() ? J(json_).get<double>() : 0.0;
}
std::string_view DataNode::AsString() const {
    if (!json_ || !J(json_).is_string()) return {};
    return J(json_).get_ref<const std::string&>();
}
std::size_t DataNode::size() const {
    if (!json_) return 0;
    const Json& j = J(json_);
    return (j.is_array() || j.is_object()) ? j.size() : 0;
}
DataNode DataNode::operator[](std::size_t i) const {
    if (!json_ || !J(json_).is_array() || i >= J(json_).size()) return DataNode();
    return DataNode(&J(json_)[i]);
}
DataNode DataNode::Member(std::string_view key) const {
    if (!json_ || !J(json_).is_object()) return DataNode();
    const Json& j = J(json_);
    auto it = j.find(key);
    if (it == j.end()) return DataNode();
    return DataNode(&*it);
}
std::vector<std::string_view> DataNode::Keys() const {
    std::vector<std::string_view> keys;
    if (!json_ || !J(json_).is_object()) return keys;
    for (auto it = J(json_).begin(); it != J(json_).end(); ++it) keys.push_back(it.key());
    return keys;
}
std::string DataNode::Dump(int indent) const {
    return json_ ? J(json_).dump(indent) : std::string();
}

const char* DataNode::KindName(Kind k) {
    switch (k) {
        case Kind::Missing:
            return "nothing";
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "a boolean";
        case Kind::Integer:
            return "an integer";
        case Kind::Float:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------------------
// DataDocument

struct DataDocument::Impl {
    Json json;
};

DataDocument::DataDocument() : impl_(std::make_unique<Impl>()) {}
DataDocument::~DataDocument() = default;
DataDocument::DataDocument(DataDocument&&) noexcept = default;
DataDocument& DataDocument::operator=(DataDocument&&) noexcept = default;

std::optional<DataDocument> DataDocument::Parse(std::string_view text, std::string* error) {
    DataDocument doc;
    try {
        doc.impl_->json = Json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        if (error) *error = std::string("not well-formed JSON: ") + e.what();
        return std::nullopt;
    }
    return doc;
}

DataNode DataDocument::root() const {
    return DataNode(&impl_->json);
}

std::string DumpDocument(const DataDocument& doc, int indent) {
    return doc.root().Dump(indent);
}

// ---------------------------------------------------------------------------------------------------------
// DataWriter

DataWriter::DataWriter(DataDocument& doc) : json_(&doc.impl_->json) {}

void DataWriter::SetNull() {
    JW(json_) = nullptr;
}
void DataWriter::SetBool(bool v) {
    JW(json_) = v;
}
void DataWriter::SetInt(int64_t v) {
    JW(json_) = v;
}
void DataWriter::SetFloat(float v) {
    if (!std::isfinite(v)) {  // JSON has no infinities; keep the file readable
        JW(json_) = nullptr;
        return;
    }
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    JW(json_) = d;
}
void DataWriter::SetDouble(double v) {
    if (!std::isfinite(v)) {
        JW(json_) = nullptr;
        return;
    }
    JW(json_) = v;
}
void DataWriter::SetString(std::string_view v) {
    JW(json_) = std::string(v);
}
void DataWriter::MakeArray() {
    if (!JW(json_).is_array()) JW(json_) = Json::array();
}
void DataWriter::MakeObject() {
    if (!JW(json_).is_object()) JW(json_) = Json::object();
}
DataWriter DataWriter::Member(std::string_view key) {
    MakeObject();
    return DataWriter(&JW(json_)[std::string(key)]);
}
DataWriter DataWriter::Append() {
    MakeArray();
    JW(json_).push_back(nullptr);
    return DataWriter(&JW(json_).back());
}
void DataWriter::SetNode(const DataNode& node) {
    JW(json_) = node.json_ ? J(node.json_) : Json();
}

// ---------------------------------------------------------------------------------------------------------
// LoadContext

void LoadContext::Error(std::string_view what) {
    std::string p = Path();
    errors_.push_back(source_ + ": " + (p.empty() ? std::string("(root)") : p) + ": " + std::string(what));
}

std::string LoadContext::Path() const {
    std::string p;
    for (const auto& step : path_) p += step;
    if (!p.empty() && p[0] == '.') p.erase(0, 1);
    return p;
}

void LoadContext::Defer(std::function<void(LoadContext&)> resolve) {
    deferred_.push_back({path_, self, std::move(resolve)});
}

void LoadContext::ResolveDeferred() {
    auto pending = std::move(deferred_);
    deferred_.clear();
    auto savedPath = path_;
    auto* savedSelf = self;
    for (auto& d : pending) {
        path_ = d.path;
        self = d.self;
        d.fn(*this);
    }
    path_ = savedPath;
    self = savedSelf;
}

// ---------------------------------------------------------------------------------------------------------
// Plain types

namespace data {

static void Expect(LoadContext& ctx, const char* what, const DataNode& n) {
    ctx.Error(std::string("expected ") + what + ", found " + DataNode::KindName(n.kind()));
}

void Read(const DataNode& n, bool& v, LoadContext& ctx) {
    if (n.kind() == DataNode::Kind::Bool)
        v = n.AsBool();
    else
        Expect(ctx, "a boolean", n);
}

template <class I>
static void ReadInteger(const DataNode& n, I& v, LoadContext& ctx) {
    if (n.kind() == DataNode::Kind::Integer) {
        int64_t x = n.AsInt();
        if (x < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
            x > static_cast<int64_t>(std::numeric_limits<I>::max())) {
            ctx.Error("integer out of range: " + std::to_string(x));
            return;
        }
        v = static_cast<I>(x);
    } else if (n.kind() == DataNode::Kind::Float && std::floor(n.AsDouble()) == n.AsDouble()) {
        double d = n.AsDouble();  // 3.0 written by a tool is still an integer
        if (d < static_cast<double>(std::numeric_limits<I>::min()) ||
            d > static_cast<double>(std::numeric_limits<I>::max())) {
            ctx.Error("integer out of range: " + n.Dump());
            return;
        }
        v = static_cast<I>(d);
    } else {
        Expect(ctx, "an integer", n);
    }
}
void Read(const DataNode& n, int& v, LoadContext& ctx) {
    ReadInteger(n, v, ctx);
}
void Read(const DataNode& n, int64_t& v, LoadContext& ctx) {
    ReadInteger(n, v, ctx);
}
void Read(const DataNode& n, uint32_t& v, LoadContext& ctx) {
    ReadInteger(n, v, ctx);
}

void Read(const DataNode& n, float& v, LoadContext& ctx) {
    if (n.IsNumber())
        v = static_cast<float>(n.AsDouble());
    else
        Expect(ctx, "a number", n);
}
void Read(const DataNode& n, double& v, LoadContext& ctx) {
    if (n.IsNumber())
        v = n.AsDouble();
    else
        Expect(ctx, "a number", n);
}
void Read(const DataNode& n, std::string& v, LoadContext& ctx) {
    if (n.IsString())
        v = std::string(n.AsString());
    else if (n.kind() == DataNode::Kind::Null)
        v.clear();
    else
        Expect(ctx, "a string", n);
}

// Reads N numbers given as an array [a, b, …] or as an object with the named members.
template <std::size_t N>
static bool ReadNumbers(const DataNode& n, float (&out)[N], const char* const (&names)[N], LoadContext& ctx,
                        const char* what) {
    if (n.IsArray()) {
        if (n.size() != N) {
            ctx.Error(std::string("expected ") + what + " as " + std::to_string(N) + " numbers, found " +
                      std::to_string(n.size()));
            return false;
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (!n[i].IsNumber()) {
                auto s = ctx.Index(i);
                Expect(ctx, "a number", n[i]);
                return false;
            }
            out[i] = static_cast<float>(n[i].AsDouble());
        }
        return true;
    }
    if (n.IsObject()) {
        for (std::string_view key : n.Keys()) {
            bool known = false;
            for (auto* name : names) known |= (key == name);
            if (!known) {
                auto s = ctx.Member(key);
                ctx.Error("unknown member");
            }
        }
        for (std::size_t i = 0; i < N; ++i) {
            DataNode m = n.Member(names[i]);
            if (m.IsMissing()) continue;  // absent components keep their value
            if (!m.IsNumber()) {
                auto s = ctx.Member(names[i]);
                Expect(ctx, "a number", m);
                return false;
            }
            out[i] = static_cast<float>(m.AsDouble());
        }
        return true;
    }
    Expect(ctx, what, n);
    return false;
}

void Read(const DataNode& n, Vector2& v, LoadContext& ctx) {
    float f[2] = {v.x, v.y};
    static const char* const names[2] = {"x", "y"};
    if (ReadNumbers(n, f, names, ctx, "a 2-vector")) v = {f[0], f[1]};
}
void Read(const DataNode& n, Vector3& v, LoadContext& ctx) {
    float f[3] = {v.x, v.y, v.z};
    static const char* const names[3] = {"x", "y", "z"};
    if (ReadNumbers(n, f, names, ctx, "a 3-vector")) v = {f[0], f[1], f[2]};
}
void Read(const DataNode& n, Quaternion& v, LoadContext& ctx) {
    // Three numbers are Euler angles in degrees; four (or x, y, z, w members) are the quaternion itself.
    if (n.IsArray() && n.size() == 3) {
        Vector3 e;
        Read(n, e, ctx);
        v = Quaternion::Euler(e);
        return;
    }
    float f[4] = {v.x, v.y, v.z, v.w};
    static const char* const names[4] = {"x", "y", "z", "w"};
    if (ReadNumbers(n, f, names, ctx, "a rotation")) v = Quaternion{f[0], f[1], f[2], f[3]}.Normalized();
}
void Read(const DataNode& n, Color& v, LoadContext& ctx) {
    if (n.IsArray() && n.size() == 3) {
        float f[3] = {v.r, v.g, v.b};
        static const char* const names[3] = {"r", "g", "b"};
        if (ReadNumbers(n, f, names, ctx, "a colour")) v = {f[0], f[1], f[2], 1};
        return;
    }
    float f[4] = {v.r, v.g, v.b, v.a};
    static const char* const names[4] = {"r", "g", "b", "a"};
    if (ReadNumbers(n, f, names, ctx, "a colour")) v = {f[0], f[1], f[2], f[3]};
}

// A curve is written as a list of [time, value] keys, in time order.
void Read(const DataNode& n, Curve& v, LoadContext& ctx) {
    if (!n.IsArray()) {
        Expect(ctx, "a list of [time, value] keys", n);
        return;
    }
    Curve c;
    for (std::size_t i = 0; i < n.size(); ++i) {
        auto s = ctx.Index(i);
        Vector2 k;
        float f[2] = {0, 0};
        static const char* const names[2] = {"time", "value"};
        if (!ReadNumbers(n[i], f, names, ctx, "a [time, value] key")) return;
        k = {f[0], f[1]};
        if (!c.keys.empty() && k.x < c.keys.back().x) {
            ctx.Error("keys must be in time order");
            return;
        }
        c.keys.push_back(k);
    }
    v = std::move(c);
}

void ReadEnum(const DataNode& n, int& v, const std::string_view* names, std::size_t count, LoadContext& ctx) {
    if (n.IsString()) {
        for (std::size_t i = 0; i < count; ++i)
            if (names[i] == n.AsString()) {
                v = static_cast<int>(i);
                return;
            }
        std::string known;
        for (std::size_t i = 0; i < count; ++i) known += (i ? ", " : "") + std::string(names[i]);
        ctx.Error("unknown value '" + std::string(n.AsString()) + "'" +
                  (count ? " (expected one of " + known + ")" : " (this enumeration takes integers)"));
        return;
    }
    if (n.kind() == DataNode::Kind::Integer) {
        int64_t x = n.AsInt();
        if (count && (x < 0 || x >= static_cast<int64_t>(count))) {
            ctx.Error("enumeration value out of range: " + std::to_string(x));
            return;
        }
        v = static_cast<int>(x);
        return;
    }
    Expect(ctx, "an enumeration value", n);
}

void Write(bool v, DataWriter& w) {
    w.SetBool(v);
}
void Write(int v, DataWriter& w) {
    w.SetInt(v);
}
void Write(int64_t v, DataWriter& w) {
    w.SetInt(v);
}
void Write(uint32_t v, DataWriter& w) {
    w.SetInt(v);
}
void Write(float v, DataWriter& w) {
    w.SetFloat(v);
}
void Write(double v, DataWriter& w) {
    w.SetDouble(v);
}
void Write(const std::string& v, DataWriter& w) {
    w.SetString(v);
}
void Write(Vector2 v, DataWriter& w) {
    w.Member("x").SetFloat(v.x);
    w.Member("y").SetFloat(v.y);
}
void Write(Vector3 v, DataWriter& w) {
    w.Member("x").SetFloat(v.x);
    w.Member("y").SetFloat(v.y);
    w.Member("z").SetFloat(v.z);
}
void Write(Quaternion v, DataWriter& w) {
    w.Member("x").SetFloat(v.x);
    w.Member("y").SetFloat(v.y);
    w.Member("z").SetFloat(v.z);
    w.Member("w").SetFloat(v.w);
}
void Write(const Curve& v, DataWriter& w) {
    w.MakeArray();
    for (Vector2 k : v.keys) {
        DataWriter e = w.Append();
        e.Append().SetFloat(k.x);
        e.Append().SetFloat(k.y);
    }
}
void Write(Color v, DataWriter& w) {
    w.Member("r").SetFloat(v.r);
    w.Member("g").SetFloat(v.g);
    w.Member("b").SetFloat(v.b);
    w.Member("a").SetFloat(v.a);
}

}  // namespace data
}  // namespace nb
