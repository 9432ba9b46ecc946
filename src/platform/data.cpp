// JSON documents, writers and the plain-type readers behind data.h (nlohmann::ordered_json keeps file order).
#include "platform/data.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/number_text.h"
#include "platform/utf8.h"

namespace nb {

using Json = nlohmann::ordered_json;

// Nodes and writers hold the JSON value as an untyped pointer, and these two helpers are where it
// gets its type back. Neither checks for null, so the readers test json_ first.
static const Json& J(const void* p) {
    return *static_cast<const Json*>(p);
}
static Json& JW(void* p) {
    return *static_cast<Json*>(p);
}

// ---------------------------------------------------------------------------------------------------------
// DataNode

DataNode::Kind DataNode::kind() const {
    // Missing means there is no value at all, while Null is a null written in the document;
    // readers can tell an absent member from an explicit null.
    if (!json_) return Kind::Missing;
    const Json& j = J(json_);
    switch (j.type()) {
        case Json::value_t::null:
            return Kind::Null;
        case Json::value_t::boolean:
            return Kind::Bool;
        // Both integer forms are one kind to callers. IsUnsignedInteger tells them apart where the
        // range matters.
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

// No conversion: a number or string reads as false, not as its truth value.
bool DataNode::AsBool() const {
    return json_ && J(json_).is_boolean() && J(json_).get<bool>();
}
int64_t DataNode::AsInt() const {
    if (!json_) return 0;
    const Json& j = J(json_);
    // Saturated, never wrapped: 18446744073709551615 must not read as -1.
    if (j.is_number_unsigned())
        return j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : j.get<int64_t>();
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // The bounds are powers of two because INT64_MAX has no exact double. 2^63 itself is
        // already too large, whereas -2^63 still fits, hence >= above and < below.
        if (d >= 0x1p63) return INT64_MAX;
        if (d < -0x1p63) return INT64_MIN;
        return static_cast<int64_t>(d);
    }
    return 0;
}
// The parser stores integers without a minus sign as unsigned, while SetInt stores signed ones. So
// this tells how the value is stored, not merely whether it is positive.
bool DataNode::IsUnsignedInteger() const {
    return json_ && J(json_).is_number_unsigned();
}
uint64_t DataNode::AsUnsigned() const {
    return IsUnsignedInteger() ? J(json_).get<uint64_t>() : 0;
}
// Integers convert too, but beyond 2^53 they may be rounded to the nearest double.
double DataNode::AsDouble() const {
    return json_ && J(json_).is_number() ? J(json_).get<double>() : 0.0;
}
// The view points into the document's own string, so it must not be used after that value changes
// or the document is gone.
std::string_view DataNode::AsString() const {
    if (!json_ || !J(json_).is_string()) return {};
    return J(json_).get_ref<const std::string&>();
}
// Counts elements or members; a string gives 0, not its length.
std::size_t DataNode::size() const {
    if (!json_) return 0;
    const Json& j = J(json_);
    return (j.is_array() || j.is_object()) ? j.size() : 0;
}
// An index past the end or a value that is not an array gives a missing node, so look-ups can be
// chained and tested once at the end.
DataNode DataNode::operator[](std::size_t i) const {
    if (!json_ || !J(json_).is_array() || i >= J(json_).size()) return DataNode();
    return DataNode(&J(json_)[i]);
}
// Like the index operator, gives a missing node instead of failing. Ordered objects are searched
// from the front, so the cost grows with the number of members.
DataNode DataNode::Member(std::string_view key) const {
    if (!json_ || !J(json_).is_object()) return DataNode();
    const Json& j = J(json_);
    auto it = j.find(key);
    if (it == j.end()) return DataNode();
    return DataNode(&*it);
}
// In file order. The views point at the keys inside the document and share its lifetime.
std::vector<std::string_view> DataNode::Keys() const {
    std::vector<std::string_view> keys;
    if (!json_ || !J(json_).is_object()) return keys;
    for (auto it = J(json_).begin(); it != J(json_).end(); ++it) keys.push_back(it.key());
    return keys;
}
std::string DataNode::Dump(int indent) const {
    // Strings set by the game may hold bytes that are not UTF-8 (a stored setting, a file name); they are
    // written with U+FFFD instead of failing the whole document.
    return json_ ? J(json_).dump(indent, ' ', false, Json::error_handler_t::replace) : std::string();
}

// Worded with articles to fit after "found" in the messages of Expect.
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
    // Lives on the heap behind impl_, so moving the document does not move the root value, and
    // nodes and writers made earlier keep pointing at it.
    Json json;
};

// A new document holds null until a writer or Parse fills it.
DataDocument::DataDocument() : impl_(std::make_unique<Impl>()) {}
DataDocument::~DataDocument() = default;
// Moving takes the Impl away from the source, which must not be read again until it is assigned a
// new document.
DataDocument::DataDocument(DataDocument&&) noexcept = default;
DataDocument& DataDocument::operator=(DataDocument&&) noexcept = default;

namespace {

// Builds the document through the library's own DOM builder while keeping track of where it is, so that a
// refused value (too deep, a number past the double range) is reported with its member path, and so that
// nesting stays bounded before anything recursive (copies, dumps, our readers) walks the document.
class BoundedDomBuilder {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    // With exceptions off, the library's builder returns false on an error instead of throwing.
    // The text is only viewed, to work out line numbers, so it must outlive this object.
    BoundedDomBuilder(Json& root, std::string_view text)
        : dom_(root, /*allow_exceptions=*/false), text_(text) {}

    // Each scalar is first counted in the enclosing array, then handed on to the library. A false
    // result from either stops the parser.
    bool null() { return Value() && dom_.null(); }
    bool boolean(bool v) { return Value() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return Value() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return Value() && dom_.number_float(v, s);
    }
    bool string(Json::string_t& v) { return Value() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return Value() && dom_.binary(v); }
    // The depth check comes first, so a container that is too deep never reaches the document.
    bool start_object(std::size_t n) { return Open(false) && dom_.start_object(n); }
    bool key(Json::string_t& k) {
        // Keys only occur inside an object, so there is a frame to write to. The name is copied
        // before the library's builder gets the string.
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        // Brings frames_ back to the enclosing container. Pushes and pops must stay paired, or
        // later paths and the depth limit would be off.
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return Open(true) && dom_.start_array(n); }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        if (e.id == 406)  // a number the double type cannot hold
            error_ = Path(true) + ": number out of range: '" + utf8::Printable(token, 40) + "' (" +
                     Where(position >= token.size() ? position - token.size() : 0) + ")";
        else
            error_ = std::string("not well-formed JSON: ") + e.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    // One open array or object. The stack of frames is both the path for messages and the nesting
    // depth.
    struct Frame {
        bool array = false;
        std::size_t index = 0, next = 0;  // arrays: the element last started, and the one after it
        std::string key;                  // objects: the member last named
    };

    // Marks the start of a value inside the enclosing array.
    bool Value() {
        // For the first element index becomes 0 and next 1, for the second 1 and 2. Objects need
        // no counting, since key() names their members.
        if (!frames_.empty() && frames_.back().array) frames_.back().index = frames_.back().next++;
        return true;
    }
    bool Open(bool array) {
        // The container is itself an element of the enclosing array, so it is counted before its
        // own frame is pushed. That is also why the error below uses Path(false): the index
        // already names it.
        Value();
        // Exactly kMaxDataDepth containers may be open at once; the next one is refused.
        if (frames_.size() >= static_cast<std::size_t>(kMaxDataDepth)) {
            error_ = Path(false) + ": nested deeper than " + std::to_string(kMaxDataDepth) + " levels";
            return false;
        }
        frames_.push_back({array, 0, 0, {}});
        return true;
    }
    // The member path as LoadContext writes it ("Steps[1].Length"); `pending` names the value being read
    // in the innermost frame rather than the last one finished. Long paths keep their first steps.
    std::string Path(bool pending) const {
        std::string p;
        constexpr std::size_t kShownSteps = 12;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            if (i == kShownSteps) {
                p += "…";
                break;
            }
            // Array steps join without a dot and members with one, except at the start: "Steps", 1
            // and "Length" become "Steps[1].Length". Printable limits each key to 60, so a huge
            // key cannot flood the message.
            const Frame& f = frames_[i];
            const bool innermost = i + 1 == frames_.size();
            if (f.array)
                p += "[" + std::to_string(innermost && pending ? f.next : f.index) + "]";
            else
                p += (p.empty() ? "" : ".") + utf8::Printable(f.key, 60);
        }
        return p.empty() ? "(root)" : p;
    }
    // "line L, column C" (both from 1) of the byte at `offset`.
    std::string Where(std::size_t offset) const {
        // The search for the line start begins one byte before the offset, so a line break counts
        // as the end of its own line. In "a\nb" offset 2 finds the break at 1 and gives column 1.
        // Columns count bytes, not characters.
        const std::size_t at = std::min(offset, text_.size());
        const std::size_t lineStart = at == 0 ? std::string_view::npos : text_.rfind('\n', at - 1);
        const std::size_t column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
        return "line " + std::to_string(utf8::LineOf(text_, at)) + ", column " + std::to_string(column);
    }

    Dom dom_;
    std::string_view text_;
    std::vector<Frame> frames_;
    std::string error_;
};

}  // namespace

// Comments in the text are accepted, but anything after the root value is an error. The result is
// empty on failure, and the half-built document is dropped; `error` may be null and is left alone
// on success.
std::optional<DataDocument> DataDocument::Parse(std::string_view text, std::string* error) {
    DataDocument doc;
    BoundedDomBuilder builder(doc.impl_->json, text);
    bool ok = false;
    std::string message;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                             /*strict=*/true, /*ignore_comments=*/true);
        message = builder.error();
    } catch (const Json::exception& e) {
        // Nothing else of the library should throw here; whatever does is still an error, not an end.
        message = std::string("not readable as JSON: ") + e.what();
    }
    if (ok) return doc;
    // The fallback covers a stop for which the builder recorded no reason.
    if (error) *error = message.empty() ? "not well-formed JSON" : message;
    return std::nullopt;
}

// The node points into this document and is valid only as long as its value lives.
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
// Stored as a signed integer even when positive, unlike what the parser stores; ReadInteger has a
// separate branch for this.
void DataWriter::SetInt(int64_t v) {
    JW(json_) = v;
}
// Goes through text: the shortest digits that identify the float are parsed again as a double, and
// that double is stored.
void DataWriter::SetFloat(float v) {
    if (!std::isfinite(v)) {  // JSON has no infinities; keep the file readable
        JW(json_) = nullptr;
        return;
    }
    // The float's shortest digits, so that 0.1f is written as 0.1 and not 0.10000000149011612.
    double d = 0;
    number_text::ParseFinite(number_text::ShortestText(v), d);
    JW(json_) = d;
}
void DataWriter::SetDouble(double v) {
    if (!std::isfinite(v)) {
        JW(json_) = nullptr;
        return;
    }
    JW(json_) = v;
}
// The bytes are stored as given; any that are not UTF-8 are replaced only when the document is
// dumped.
void DataWriter::SetString(std::string_view v) {
    JW(json_) = std::string(v);
}
// An existing array keeps its elements, so this can be called before each Append. Any other value
// is replaced.
void DataWriter::MakeArray() {
    if (!JW(json_).is_array()) JW(json_) = Json::array();
}
void DataWriter::MakeObject() {
    if (!JW(json_).is_object()) JW(json_) = Json::object();
}
// Turns the value into an object if it is not one, then finds the member or adds it as null.
// Adding members can move the earlier ones in memory, so finish with one returned writer before
// asking for a new member.
DataWriter DataWriter::Member(std::string_view key) {
    MakeObject();
    return DataWriter(&JW(json_)[std::string(key)]);
}
// Adds a null and returns a writer for it. The next Append on the same array can move the
// elements, so the returned writer must not be used after that.
DataWriter DataWriter::Append() {
    MakeArray();
    JW(json_).push_back(nullptr);
    return DataWriter(&JW(json_).back());
}
// A deep copy, independent of the source document; a missing node is written as null.
void DataWriter::SetNode(const DataNode& node) {
    JW(json_) = node.json_ ? J(node.json_) : Json();
}

// ---------------------------------------------------------------------------------------------------------
// LoadContext

void LoadContext::Error(std::string_view what) {
    // Errors are collected and do not stop the loading, so one pass can report several. Each reads
    // "source: path: message", with "(root)" for an empty path.
    std::string p = Path();
    errors_.push_back(source_ + ": " + (p.empty() ? std::string("(root)") : p) + ": " + std::string(what));
}

// The steps bring their own punctuation, so joining is enough: ".Steps", "[1]", ".Length" gives
// "Steps[1].Length" once the leading dot is gone.
std::string LoadContext::Path() const {
    std::string p;
    for (const auto& step : path_) p += step;
    if (!p.empty() && p[0] == '.') p.erase(0, 1);
    return p;
}

// Keeps the current path and self with the callback, so that an error found later still names the
// place where the value was read.
void LoadContext::Defer(std::function<void(LoadContext&)> resolve) {
    deferred_.push_back({path_, self, std::move(resolve)});
}

void LoadContext::ResolveDeferred() {
    // The list is taken out before the callbacks run. One that calls Defer then adds to the fresh
    // list, not to the one being walked, and its entry waits for the next call.
    auto pending = std::move(deferred_);
    deferred_.clear();
    auto savedPath = path_;
    auto* savedSelf = self;
    for (auto& d : pending) {
        // Each callback sees the path and self of its own Defer call; the caller's values are put
        // back after the loop.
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

// As with the other plain readers, a value of the wrong kind is reported and v keeps what it had,
// so defaults survive a bad file.
void Read(const DataNode& n, bool& v, LoadContext& ctx) {
    if (n.kind() == DataNode::Kind::Bool)
        v = n.AsBool();
    else
        Expect(ctx, "a boolean", n);
}

// Accepts any integer that fits I, and floats without a fraction. Everything else is an error that
// leaves v unchanged.
template <class I>
static void ReadInteger(const DataNode& n, I& v, LoadContext& ctx) {
    constexpr auto lo = std::numeric_limits<I>::min();
    constexpr auto hi = std::numeric_limits<I>::max();
    if (n.IsUnsignedInteger()) {
        // Read as unsigned first: a value past INT64_MAX would wrap if taken as signed.
        const uint64_t u = n.AsUnsigned();
        // For an int, 2147483647 passes and 2147483648 is refused, not wrapped to a negative
        // number.
        if (u > static_cast<uint64_t>(hi)) {
            ctx.Error("integer out of range: " + std::to_string(u));
            return;
        }
        v = static_cast<I>(u);
    } else if (n.kind() == DataNode::Kind::Integer) {
        // Negative from a file; either sign from a tree a copy wrote (it keeps every integer signed).
        const int64_t x = n.AsInt();
        // A negative value needs a signed target, so -1 never turns into 4294967295 in a uint32_t.
        // Others are compared as unsigned, which avoids mixing signs.
        const bool fits = x < 0 ? std::is_signed_v<I> && x >= static_cast<int64_t>(lo)
                                : static_cast<uint64_t>(x) <= static_cast<uint64_t>(hi);
        if (!fits) {
            ctx.Error("integer out of range: " + std::to_string(x));
            return;
        }
        v = static_cast<I>(x);
    } else if (n.kind() == DataNode::Kind::Float && std::floor(n.AsDouble()) == n.AsDouble()) {
        // For an int the upper bound is 2147483648.0, so 2147483647.0 still fits. For int64_t the
        // maximum already rounds to 2^63 as a double, and adding 1 leaves it there, which is the
        // right bound.
        const double d = n.AsDouble();  // 3.0 written by a tool is still an integer
        // hi + 1 is a power of two and exact as a double, unlike hi itself for 64-bit types.
        if (d < static_cast<double>(lo) || d >= static_cast<double>(hi) + 1.0) {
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

// A double narrowed to a float field; false (with an error) when it lies past the float range, where
// the conversion would give infinity.
static bool ToFloat(const DataNode& n, float& out, LoadContext& ctx) {
    // The check comes before the conversion, and `out` is written only if it passes.
    const double d = n.AsDouble();
    if (std::fabs(d) > static_cast<double>(FLT_MAX)) {
        ctx.Error("number out of range for a float: " + n.Dump());
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

void Read(const DataNode& n, float& v, LoadContext& ctx) {
    if (n.IsNumber())
        ToFloat(n, v, ctx);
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
    // Null is accepted as an empty string, while a missing node is an error.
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
    // An array must have exactly N numbers, whereas an object may leave members out. On failure
    // `out` may be partly overwritten, so callers pass a local copy and use it only when the
    // result is true.
    if (n.IsArray()) {
        if (n.size() != N) {
            ctx.Error(std::string("expected ") + what + " as " + std::to_string(N) + " numbers, found " +
                      std::to_string(n.size()));
            return false;
        }
        for (std::size_t i = 0; i < N; ++i) {
            // Held while the element is read, so an error inside names its index.
            auto s = ctx.Index(i);
            if (!n[i].IsNumber()) {
                Expect(ctx, "a number", n[i]);
                return false;
            }
            if (!ToFloat(n[i], out[i], ctx)) return false;
        }
        return true;
    }
    if (n.IsObject()) {
        for (std::string_view key : n.Keys()) {
            bool known = false;
            // An unknown member is reported, which catches misspelled names, but it does not stop
            // the known ones from being read.
            for (auto* name : names) known |= (key == name);
            if (!known) {
                auto s = ctx.Member(key);
                ctx.Error("unknown member");
            }
        }
        for (std::size_t i = 0; i < N; ++i) {
            DataNode m = n.Member(names[i]);
            if (m.IsMissing()) continue;  // absent components keep their value
            auto s = ctx.Member(names[i]);
            if (!m.IsNumber()) {
                Expect(ctx, "a number", m);
                return false;
            }
            if (!ToFloat(m, out[i], ctx)) return false;
        }
        return true;
    }
    Expect(ctx, what, n);
    return false;
}

void Read(const DataNode& n, Vector2& v, LoadContext& ctx) {
    // Starts from the present value, so {"y": 2} on (1, 5) gives (1, 2).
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
    // Seeded with the current rotation for members left out. The result is normalized, so the four
    // numbers need not have length 1: [0, 0, 0, 2] becomes (0, 0, 0, 1).
    float f[4] = {v.x, v.y, v.z, v.w};
    static const char* const names[4] = {"x", "y", "z", "w"};
    if (ReadNumbers(n, f, names, ctx, "a rotation")) v = Quaternion{f[0], f[1], f[2], f[3]}.Normalized();
}
void Read(const DataNode& n, Color& v, LoadContext& ctx) {
    if (n.IsArray() && n.size() == 3) {
        // Three numbers mean an opaque colour: alpha becomes 1 whatever it was. An object without
        // "a" takes the path below instead and keeps the current alpha.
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
    // Built aside and moved into v only after the last key passed, so a bad key does not leave
    // half a curve.
    Curve c;
    for (std::size_t i = 0; i < n.size(); ++i) {
        auto s = ctx.Index(i);
        Vector2 k;
        // A key may also be an object with "time" and "value"; a member left out is 0.
        float f[2] = {0, 0};
        static const char* const names[2] = {"time", "value"};
        if (!ReadNumbers(n[i], f, names, ctx, "a [time, value] key")) return;
        k = {f[0], f[1]};
        // Equal times are allowed, only a step back is refused: times 0, 1, 0.5 fail at index 2.
        if (!c.keys.empty() && k.x < c.keys.back().x) {
            ctx.Error("keys must be in time order");
            return;
        }
        c.keys.push_back(k);
    }
    v = std::move(c);
}

// The value of a name is its index in `names`, so the order of the names must match the
// enumeration. A count of 0 means there are no names: strings are refused and any 32-bit integer
// is taken.
void ReadEnum(const DataNode& n, int& v, const std::string_view* names, std::size_t count, LoadContext& ctx) {
    if (n.IsString()) {
        // The comparison is exact, including upper and lower case.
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
        // AsInt saturates, so an integer too large for int64_t still lands outside the range below
        // instead of wrapping into it.
        int64_t x = n.AsInt();
        // The end is exclusive: three names allow 0 to 2. It is computed in 64 bits because
        // INT32_MAX + 1 would overflow an int.
        const int64_t end = count ? static_cast<int64_t>(count) : int64_t{INT32_MAX} + 1;
        if (x < (count ? 0 : int64_t{INT32_MIN}) || x >= end) {
            ctx.Error("enumeration value out of range: " + n.Dump());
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
    // Widened to int64_t, which holds every uint32_t value.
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
// Vectors, rotations and colours are written as objects with the member names their Read functions
// look for, so the output can be read back.
void Write(Vector2 v, DataWriter& w) {
    w.Member("x").SetFloat(v.x);
    w.Member("y").SetFloat(v.y);
}
void Write(Vector3 v, DataWriter& w) {
    w.Member("x").SetFloat(v.x);
    w.Member("y").SetFloat(v.y);
    w.Member("z").SetFloat(v.z);
}
// Written as the four components, not as Euler angles, so reading back involves no angle
// conversion.
void Write(Quaternion v, DataWriter& w) {
    w.Member("x").SetFloat(v.x);
    w.Member("y").SetFloat(v.y);
    w.Member("z").SetFloat(v.z);
    w.Member("w").SetFloat(v.w);
}
void Write(const Curve& v, DataWriter& w) {
    // Makes an empty curve an empty list; without it the value would stay null, which the reader
    // refuses.
    w.MakeArray();
    for (Vector2 k : v.keys) {
        // Each key's writer is finished before the next Append on w, which could move the elements
        // it points to.
        DataWriter e = w.Append();
        e.Append().SetFloat(k.x);
        e.Append().SetFloat(k.y);
    }
}
void Write(Color v, DataWriter& w) {
    w.Member("r").SetFloat(v.r);
    w.Member("g").SetFloat(v.g);
    w.Member("b").SetFloat(v.b);
    // Alpha is written even when it is 1, so reading the object back does not depend on the colour
    // it is read into.
    w.Member("a").SetFloat(v.a);
}

}  // namespace data
}  // namespace nb
