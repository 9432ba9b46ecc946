// The replay file: writing, reading with every bound checked, and applying a frame's inputs to the engine.
#include "platform/replay.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstring>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace nb {

namespace {

// The line end is part of the match, so a first line of "nightbeam-replay 10" does not pass as
// version 1.
constexpr std::string_view kMagic = "nightbeam-replay 1\n";
// Far beyond what a window sets, small enough that a hostile size cannot make the layout allocate.
constexpr int kMaxScreen = 16384;
constexpr int kMaxPointerId = 1 << 20;

// Writes "a b" as "3:a b". The count is in bytes, so spaces, line ends and zero bytes inside the
// text need no escaping.
void PutString(std::string& out, std::string_view s) {
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

template <class T>
void PutHex(std::string& out, T value) {
    using U = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    // Sixteen hex digits are the most a 64-bit value needs. No leading zeros are written and
    // to_chars adds no terminator, so only the part up to r.ptr is appended: a double 1.0 becomes
    // 3ff0000000000000, and 0.0 just 0.
    char buffer[20];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<U>(value), 16);
    out.append(buffer, r.ptr);
}

// Reads the records of a replay one word at a time, naming the line of any fault.
class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader, and the words that Word hands
    // out point into them.
    explicit Reader(std::string_view bytes) : s_(bytes) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    int line() const { return line_; }
    const std::string& error() const { return error_; }
    // Keeps the first fault only, since later ones may just follow from it. It returns false so
    // that a reading method can report and leave in one statement.
    bool Fail(std::string why) {
        if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + why;
        return false;
    }

    // A plain word, up to the next space or line end.
    bool Word(std::string_view& out, const char* what) {
        if (!SkipSeparator()) return false;
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != '\n') ++pos_;
        // Every record ends with a line end, so a word that runs into the file's end was cut.
        if (pos_ >= s_.size()) return Fail("the file ends inside a record (cut short?)");
        // Only one space is skipped before a word, so two spaces in a row end up here as an empty
        // word.
        if (pos_ == start) return Fail(std::string("missing ") + what);
        out = s_.substr(start, pos_ - start);
        return true;
    }
    // A counted string: "N:" and N bytes.
    bool String(std::string& out, const char* what) {
        std::string_view count;
        if (!SkipSeparator()) return false;
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 12) ++pos_;
        // At most 12 digits are taken, so the count fits a 64-bit size without overflow; a
        // thirteenth digit stands where the colon should be and is refused below.
        count = s_.substr(start, pos_ - start);
        if (count.empty() || pos_ >= s_.size() || s_[pos_] != ':')
            return Fail(std::string(what) + " is not a counted string (N:bytes)");
        ++pos_;
        std::size_t n = 0;
        std::from_chars(count.data(), count.data() + count.size(), n);
        if (n > kReplayMaxFileBytes) return Fail(std::string(what) + " is longer than a replay allows");
        // Compares with the bytes that remain instead of adding n to the position, which could
        // wrap. Without this test substr would quietly return a shorter string.
        if (n > s_.size() - pos_) return Fail(std::string(what) + " is cut short (the file ends inside it)");
        out.assign(s_.substr(pos_, n));
        // Lines inside the string still count, so later faults name the right line.
        for (char c : out) line_ += c == '\n';
        pos_ += n;
        return true;
    }
    bool Int(long long& out, long long lo, long long hi, const char* what) {
        std::string_view w;
        if (!Word(w, what)) return false;
        long long v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        // The whole word must be used up: "12x" parses as 12 but stops at the x and is refused. A
        // number too large for long long is reported through r.ec. On failure `out` keeps its old
        // value.
        if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < lo || v > hi)
            return Fail(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not '" + Printable(w) + "'");
        out = v;
        return true;
    }
    bool Flag(bool& out, const char* what) {
        long long v = 0;
        if (!Int(v, 0, 1, what)) return false;
        out = v != 0;
        return true;
    }
    template <class T>
    bool Hex(T& out, const char* what) {
        using U = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
        std::string_view w;
        if (!Word(w, what)) return false;
        U bits = 0;
        // The reverse of PutHex. The word is parsed into an integer of the value's own size, so a
        // float given more than eight significant digits is out of range and refused.
        auto r = std::from_chars(w.data(), w.data() + w.size(), bits, 16);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size())
            return Fail(std::string(what) + " is not a number's hex bits: '" + Printable(w) + "'");
        out = std::bit_cast<T>(bits);
        // Any bit pattern can be written in hex, including infinity (7ff0000000000000 as a double)
        // and NaN. Refusing them here lets callers compare the value with plain bounds.
        if (!std::isfinite(out)) return Fail(std::string(what) + " is not a finite number");
        return true;
    }
    // The line's end: nothing more may follow on it.
    bool EndLine() {
        // The line number moves on only after the line end is read, so a fault found while
        // checking a record's values is reported before the count passes to the next line.
        if (pos_ >= s_.size()) return Fail("the file ends without a line end (cut short?)");
        if (s_[pos_] != '\n') return Fail("unexpected text after the record: '" + Printable(Rest()) + "'");
        ++pos_;
        ++line_;
        return true;
    }

    static std::string Printable(std::string_view w) {
        std::string out;
        for (char c : w.substr(0, 40)) {
            auto b = static_cast<unsigned char>(c);
            out += b < 0x20 || b >= 0x7F ? '?' : c;
        }
        if (w.size() > 40) out += "...";
        return out;
    }

    std::size_t pos_ = 0;

private:
    // Steps over a single space and refuses a line end, so that a record with too few words cannot
    // borrow one from the next line.
    bool SkipSeparator() {
        if (pos_ < s_.size() && s_[pos_] == ' ') {
            ++pos_;
            return true;
        }
        if (pos_ >= s_.size()) return Fail("the file ends inside a record (cut short?)");
        if (s_[pos_] == '\n') return Fail("the record ends too early");
        return true;  // the first word of a line has no separator before it
    }
    // Looks ahead without moving the position; used for the message about text left on a line.
    std::string_view Rest() const {
        std::size_t end = s_.find('\n', pos_);
        return s_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    }

    std::string_view s_;
    int line_ = 2;  // the first line is the magic, read before
    std::string error_;
};

// Option names stand in the file without a byte count, so a space or line end in one would split
// its record. The ASCII ranges give the same answer in every locale.
bool PlainWord(std::string_view w) {
    if (w.empty() || w.size() > 64) return false;
    for (char c : w)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// The caller has already read `kind` and reads the line end afterwards; this takes only the words
// between them. Fields that the kind does not use keep their ReplayInput defaults.
bool ReadInput(Reader& r, std::string_view kind, ReplayInput& in) {
    using K = ReplayInput::Kind;
    if (kind == "key") {
        in.kind = K::Key;
        std::string_view name;
        if (!r.Word(name, "the key")) return false;
        std::optional<Key> key = KeyFromName(name);
        if (!key) return r.Fail("no key is named '" + Reader::Printable(name) + "'");
        in.key = *key;
        return r.Flag(in.on, "the key's state");
    }
    if (kind == "pointer" || kind == "press") {
        // Both records have the same words; the kind decides whether ApplyReplayFrame hands them
        // to Input or to the UISystem.
        in.kind = kind == "pointer" ? K::Pointer : K::Press;
        long long id = 0;
        if (!r.Hex(in.point.x, "x") || !r.Hex(in.point.y, "y") || !r.Int(id, 0, kMaxPointerId, "the pointer"))
            return false;
        in.pointerId = static_cast<int>(id);
        return r.Flag(in.on, "the pointer's state");
    }
    if (kind == "type") {
        in.kind = K::Type;
        return r.String(in.text, "the typed text");
    }
    if (kind == "backspace") {
        in.kind = K::Backspace;
        return true;
    }
    if (kind == "endtyping") {
        in.kind = K::EndTyping;
        return true;
    }
    if (kind == "captured") {
        in.kind = K::Captured;
        return r.String(in.text, "the captured input");
    }
    if (kind == "device") {
        in.kind = K::Device;
        std::string_view name;
        if (!r.Word(name, "the device")) return false;
        for (std::size_t i = 0; i < EnumNames<InputDevice>::names.size(); ++i)
            if (name == EnumNames<InputDevice>::names[i]) {
                // The index of the name is taken as the enum's value, so the names must be listed
                // in the enum's order, with values counting up from 0.
                in.device = static_cast<InputDevice>(i);
                return true;
            }
        return r.Fail("a device is touch, keys or pad, not '" + Reader::Printable(name) + "'");
    }
    if (kind == "hold") {
        in.kind = K::Hold;
        return r.Flag(in.on, "the hold");
    }
    return r.Fail("unknown record '" + Reader::Printable(kind) + "'");
}

}  // namespace

// The pointer leads into `options`, so it holds only until that vector is changed.
const std::string* Replay::Option(std::string_view name) const {
    for (const auto& [n, v] : options)
        if (n == name) return &v;
    return nullptr;
}

// An existing option is overwritten in place and keeps its position. When a replay file names an
// option twice, the last value therefore wins.
void Replay::SetOption(std::string name, std::string value) {
    for (auto& [n, v] : options)
        if (n == name) {
            v = std::move(value);
            return;
        }
    options.emplace_back(std::move(name), std::move(value));
}

bool ReplayFileNameAllowed(std::string_view name) {
    // No slash or backslash is among the characters allowed below, so a name cannot lead into
    // another folder, and the test for a leading dot also stops "." and "..".
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    // A prefix test, so names such as "settings.db-wal" are refused along with the store itself.
    if (name.rfind("settings.db", 0) == 0) return false;  // the store comes as settings, never as its file
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    return true;
}

// The order matters: DecodeReplay refuses options, settings, files and clock readings once a frame
// has been read. Option and file names are written bare and unchecked, so they must already
// satisfy PlainWord and ReplayFileNameAllowed for the result to be read back.
std::string EncodeReplay(const Replay& replay) {
    std::string out(kMagic);
    for (const auto& [name, value] : replay.options) {
        out += "option " + name + ' ';
        PutString(out, value);
        out += '\n';
    }
    for (const SettingEntry& s : replay.settings) {
        out += s.kind == SettingKind::Int ? "setting int " : "setting string ";
        PutString(out, s.key);
        out += ' ';
        if (s.kind == SettingKind::Int)
            out += std::to_string(s.intValue);
        else
            PutString(out, s.stringValue);
        out += '\n';
    }
    for (const auto& [name, bytes] : replay.files) {
        out += "file " + name + ' ';
        PutString(out, bytes);
        out += '\n';
    }
    for (int64_t t : replay.clock) out += "clock " + std::to_string(t) + '\n';
    for (const ReplayFrame& f : replay.frames) {
        // A step of 0.5 s, not held, on a 720x1280 screen gives "frame 3fe0000000000000 0 720
        // 1280". The frame's inputs follow on lines of their own and belong to it until the next
        // frame record.
        out += "frame ";
        PutHex(out, f.seconds);
        out += f.held ? " 1 " : " 0 ";
        out += std::to_string(f.width) + ' ' + std::to_string(f.height) + '\n';
        for (const ReplayInput& in : f.inputs) {
            using K = ReplayInput::Kind;
            // A new kind of input needs a case here, a branch in ReadInput and a case in
            // ApplyReplayFrame; the words and their order must match between the first two.
            switch (in.kind) {
                case K::Key:
                    out += "key ";
                    out += EnumName(in.key);
                    out += in.on ? " 1" : " 0";
                    break;
                case K::Pointer:
                case K::Press:
                    out += in.kind == K::Pointer ? "pointer " : "press ";
                    PutHex(out, in.point.x);
                    out += ' ';
                    PutHex(out, in.point.y);
                    out += ' ' + std::to_string(in.pointerId) + (in.on ? " 1" : " 0");
                    break;
                case K::Type:
                    out += "type ";
                    PutString(out, in.text);
                    break;
                case K::Backspace:
                    out += "backspace";
                    break;
                case K::EndTyping:
                    out += "endtyping";
                    break;
                case K::Hold:
                    out += in.on ? "hold 1" : "hold 0";
                    break;
                case K::Device:
                    out += "device ";
                    out += EnumName(in.device);
                    break;
                case K::Captured:
                    out += "captured ";
                    PutString(out, in.text);
                    break;
            }
            out += '\n';
        }
    }
    out += "end " + std::to_string(replay.frames.size()) + '\n';
    return out;
}

// Reads all or nothing: each pass of the loop takes a record's first word, the values that word
// calls for and the line end, and the first fault empties `replay` again. `error` is written only
// on failure.
bool DecodeReplay(std::string_view bytes, Replay& replay, std::string& error) {
    replay = Replay{};
    auto fail = [&](std::string why) {
        replay = Replay{};
        error = std::move(why);
        return false;
    };
    if (bytes.size() > kReplayMaxBytes) return fail("larger than a replay may be");
    // On input shorter than the magic, substr returns what there is, so the comparison simply
    // fails.
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        if (bytes.rfind("nightbeam-replay ", 0) == 0) return fail("line 1: a replay of another version");
        return fail("line 1: not a nightbeam replay");
    }
    Reader r(bytes.substr(kMagic.size()));
    bool ended = false;
    while (!r.AtEnd()) {
        if (ended) return fail("line " + std::to_string(r.line()) + ": text after the end record");
        std::string_view kind;
        if (!r.Word(kind, "a record")) return fail(r.error());
        if (kind == "option") {
            // A frame already read marks the opening part of the file as over; the setting, file
            // and clock branches use the same test.
            if (!replay.frames.empty()) return fail("line " + std::to_string(r.line()) + ": an option after the frames");
            std::string_view name;
            std::string value;
            if (!r.Word(name, "the option's name") || !r.String(value, "the option's value")) return fail(r.error());
            if (!PlainWord(name)) return fail("line " + std::to_string(r.line()) + ": an option's name must be a plain word");
            replay.SetOption(std::string(name), std::move(value));
        } else if (kind == "setting") {
            if (!replay.frames.empty()) return fail("line " + std::to_string(r.line()) + ": a setting after the frames");
            std::string_view type;
            SettingEntry s;
            if (!r.Word(type, "the setting's type") || !r.String(s.key, "the setting's key")) return fail(r.error());
            if (s.key.empty()) return fail("line " + std::to_string(r.line()) + ": a setting without a key");
            if (type == "int") {
                long long v = 0;
                // These bounds make the cast to int below lossless.
                if (!r.Int(v, INT32_MIN, INT32_MAX, "the setting's value")) return fail(r.error());
                s.kind = SettingKind::Int;
                s.intValue = static_cast<int>(v);
            } else if (type == "string") {
                s.kind = SettingKind::String;
                if (!r.String(s.stringValue, "the setting's value")) return fail(r.error());
            } else {
                return fail("line " + std::to_string(r.line()) + ": a setting is int or string, not '" +
                            Reader::Printable(type) + "'");
            }
            replay.settings.push_back(std::move(s));
        } else if (kind == "file") {
            if (!replay.frames.empty()) return fail("line " + std::to_string(r.line()) + ": a file after the frames");
            std::string_view name;
            std::string data;
            if (!r.Word(name, "the file's name")) return fail(r.error());
            // The name is checked before the file's bytes are read, so a refused name costs no
            // copy of them.
            if (!ReplayFileNameAllowed(name))
                return fail("line " + std::to_string(r.line()) + ": '" + Reader::Printable(name) +
                            "' is not a data-folder file a replay may write");
            if (!r.String(data, "the file's bytes")) return fail(r.error());
            replay.files.emplace_back(std::string(name), std::move(data));
        } else if (kind == "clock") {
            // The readings come after the frames in time, but a replay needs them all before it starts.
            if (!replay.frames.empty()) return fail("line " + std::to_string(r.line()) + ": a clock reading after the frames");
            long long t = 0;
            if (!r.Int(t, 0, INT64_MAX / 2, "the clock reading")) return fail(r.error());
            replay.clock.push_back(t);
        } else if (kind == "frame") {
            ReplayFrame f;
            long long w = 0, h = 0;
            if (!r.Hex(f.seconds, "the frame's time") || !r.Flag(f.held, "the frame's hold") ||
                !r.Int(w, 1, kMaxScreen, "the screen's width") || !r.Int(h, 1, kMaxScreen, "the screen's height"))
                return fail(r.error());
            // Hex has already refused NaN, which would slip through both of these comparisons.
            if (f.seconds < 0 || f.seconds > 1)
                return fail("line " + std::to_string(r.line()) + ": a frame's time must be from 0 to 1 s");
            f.width = static_cast<int>(w);
            f.height = static_cast<int>(h);
            replay.frames.push_back(std::move(f));
        } else if (kind == "end") {
            long long n = 0;
            if (!r.Int(n, 0, INT64_MAX, "the frame count")) return fail(r.error());
            // Int has refused negative counts, so the cast keeps the value.
            if (static_cast<std::size_t>(n) != replay.frames.size())
                return fail("line " + std::to_string(r.line()) + ": the end record counts " + std::to_string(n) +
                            " frames, the file holds " + std::to_string(replay.frames.size()) + " (damaged?)");
            ended = true;
        } else {
            // Any other word is taken as an input of the latest frame, so there must be one.
            // Before the first frame even an unknown word gets this message and not the one from
            // ReadInput.
            if (replay.frames.empty())
                return fail("line " + std::to_string(r.line()) + ": '" + Reader::Printable(kind) +
                            "' before the first frame");
            ReplayInput in;
            if (!ReadInput(r, kind, in)) return fail(r.error());
            replay.frames.back().inputs.push_back(std::move(in));
        }
        // Shared by all the branches, so each must stop right after its last value. The end record
        // needs its line end too.
        if (!r.EndLine()) return fail(r.error());
    }
    // A file cut exactly between two lines passes every check on its records; only the lack of an
    // end record gives it away.
    if (!ended) return fail("the file ends before its end record (cut short?)");
    return true;
}

void ApplyReplayFrame(Engine& engine, const ReplayFrame& frame) {
    Input& input = engine.Service<Input>();
    UISystem& ui = engine.Service<UISystem>();
    using K = ReplayInput::Kind;
    for (const ReplayInput& in : frame.inputs) {
        // Looked up again for each input, because an earlier one may have moved the focus: a press
        // that focuses a field and the text typed after it can share a frame. Typing with no
        // usable field in focus is dropped.
        InputField* field = ui.FocusedInputField();
        const bool typing = field && field->isActiveAndEnabled() && field->interactable;
        switch (in.kind) {
            case K::Key:
                input.SetKey(in.key, in.on);
                break;
            case K::Pointer:
                if (in.on)
                    input.PointerDown(in.point, in.pointerId);
                else
                    input.PointerUp(in.point, in.pointerId);
                break;
            case K::Press:
                if (in.on)
                    ui.PointerDown(in.point, in.pointerId);
                else
                    ui.PointerUp(in.point, in.pointerId);
                break;
            case K::Type:
                if (typing) field->Append(in.text);
                break;
            case K::Backspace:
                if (typing) field->Backspace();
                break;
            case K::EndTyping:
                if (typing) field->DeactivateInputField();
                break;
            case K::Hold:
                engine.SetApplicationPaused(in.on);
                break;
            case K::Device:
                input.SetDevice(in.device);
                break;
            case K::Captured:
                // A captured name counts only while the game waits for one; otherwise it is
                // dropped.
                if (input.capturing()) input.Captured(in.text);
                break;
        }
    }
    // The size changes after the inputs: when a frame turns a 720x1280 screen to 1280x720, its
    // presses are still handled at 720x1280.
    Screen& screen = engine.Service<Screen>();
    if (screen.width() != frame.width || screen.height() != frame.height)
        screen.SetResolution(frame.width, frame.height);
    // As in the window: every screen canvas follows the Screen, also the ones loaded since the last frame.
    for (Canvas* c : engine.FindObjectsOfType<Canvas>())
        if (c->isScreenSpace() && c->isRootCanvas()) c->ResetScreenSize();
}

void ReplayRecorder::BeginFrame() {
    replay_.frames.emplace_back();
    // The exchange hands over the waiting inputs and leaves the list empty, so none is recorded
    // twice. The frame's time and size keep their defaults until EndFrame.
    replay_.frames.back().inputs = std::exchange(pending_, {});
    open_ = true;
}

void ReplayRecorder::Add(ReplayInput input) {
    // An input that arrives after EndFrame waits and becomes one of the next frame's first. If no
    // further frame begins, it never reaches the replay.
    if (open_)
        replay_.frames.back().inputs.push_back(std::move(input));
    else
        pending_.push_back(std::move(input));
}

void ReplayRecorder::EndFrame(double seconds, bool held, int width, int height) {
    // Without an open frame there may be nothing for back() to return, or the last frame is
    // already finished and must not be overwritten.
    if (!open_) return;
    ReplayFrame& f = replay_.frames.back();
    f.seconds = seconds;
    f.held = held;
    f.width = width;
    f.height = height;
    open_ = false;
}

}  // namespace nb
