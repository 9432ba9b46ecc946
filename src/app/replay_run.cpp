// What a replay carries of a run, and a headless run made from it.
#include "app/replay_run.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <memory>
#include <cstdint>
#include <filesystem>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/input.h"
#include "platform/notifications.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "player/input_actions.h"

namespace nb {

namespace {

// Files of the data folder a replay leaves behind: the store comes as its settings, and the analytics log is
// only ever appended to, never read.
bool CarriedFile(const std::string& name) {
    return ReplayFileNameAllowed(name) && name != "analytics.jsonl";
}

// An absent option leaves `out` as it was and succeeds, so callers set the default first. The
// whole text must be digits with an optional minus: "12x", " 12", "+12" and an empty value fail,
// as does a number too large for the type. A number out of range has already been stored in `out`
// when this returns false, so the value must not be used then.
bool ReadWhole(const Replay& r, const char* name, long long lo, long long hi, long long& out, std::string& error) {
    const std::string* v = r.Option(name);
    if (!v) return true;  // absent: the default
    const char* end = v->data() + v->size();
    auto res = std::from_chars(v->data(), end, out);
    if (res.ec != std::errc() || res.ptr != end || out < lo || out > hi) {
        error = std::string("the option ") + name + " must be a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi);
        return false;
    }
    return true;
}

// The current value goes in as the default, so an absent option keeps it; anything but 0 or 1 is
// an error.
bool ReadFlag(const Replay& r, const char* name, bool& out, std::string& error) {
    long long v = out ? 1 : 0;
    if (!ReadWhole(r, name, 0, 1, v, error)) return false;
    out = v != 0;
    return true;
}

// Doubles travel as the hex of their bits, like the frames' times: the same number back on any machine.
std::string Bits(double v) {
    // 64 bits take at most 16 hex digits, so the conversion cannot run out of room and its result
    // needs no check. 60.0 becomes "404e000000000000".
    char buffer[20];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<uint64_t>(v), 16);
    return std::string(buffer, r.ptr);
}

// Takes every bit pattern, NaN and infinity included; HeadlessRun::Start is what rejects a NaN
// limit or a frame rate outside its range.
bool ReadBits(const Replay& r, const char* name, double& out, std::string& error) {
    const std::string* v = r.Option(name);
    if (!v) return true;
    uint64_t bits = 0;
    const char* end = v->data() + v->size();
    auto res = std::from_chars(v->data(), end, bits, 16);
    if (res.ec != std::errc() || res.ptr != end) {
        error = std::string("the option ") + name + " is not a number's hex bits";
        return false;
    }
    out = std::bit_cast<double>(bits);
    return true;
}

}  // namespace

// The clock installed here keeps a reference to `replay` and appends to it during the run, so the
// object must stay alive and in place for as long as the engine may ask the time.
void BeginReplay(Replay& replay, const RunOptions& run, bool startAtLevel, Engine& engine) {
    replay = Replay{};
    replay.SetOption("seed", std::to_string(run.seed));
    replay.SetOption("fps", Bits(run.fps));
    replay.SetOption("timeLimit", Bits(run.timeLimit));
    // Taken from `startAtLevel`, not from run.boot; ReplayRunOptions turns it back into run.boot.
    replay.SetOption("boot", startAtLevel ? "0" : "1");
    replay.SetOption("world", std::to_string(run.world));
    replay.SetOption("level", std::to_string(run.level));
    replay.SetOption("survival", run.survival ? "1" : "0");
    replay.SetOption("tutorial", run.tutorial ? "1" : "0");
    replay.SetOption("autoplay", run.autoplay ? "1" : "0");
    replay.SetOption("dev", run.devTools ? "1" : "0");
    // An empty address is left out, and on playback the base options' address then stays.
    if (!run.contentUrl.empty()) replay.SetOption("contentUrl", run.contentUrl);
    if (!run.scriptText.empty()) replay.SetOption("script", run.scriptText);
    replay.SetOption("device", std::string(EnumName(engine.Service<Input>().device())));
    const Screen& screen = engine.Service<Screen>();
    replay.SetOption("screenWidth", std::to_string(screen.width()));
    replay.SetOption("screenHeight", std::to_string(screen.height()));
    replay.settings = engine.settings().All();
    // The game reads the wall clock to schedule its reminders; the replay reads back the same seconds.
    Notifications& notes = engine.Service<Notifications>();
    notes.SetClock([&replay] {
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        replay.clock.push_back(now);
        return now;
    });
    std::error_code ec;
    const std::filesystem::path dir = engine.files().DataDirectory();
    // The error_code forms keep a missing or unreadable folder from throwing: the loop just ends
    // and the replay carries the files found so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code sec;
        // When the size cannot be read, file_size returns the largest possible value, so that file
        // is skipped like one over the limit.
        if (!it->is_regular_file(sec) || !CarriedFile(name) || it->file_size(sec) > kReplayMaxFileBytes) continue;
        if (auto bytes = Files::ReadAll(it->path())) replay.files.emplace_back(name, std::move(*bytes));
    }
    // Directory order is unspecified; sorting by name gives the same folder the same replay.
    std::sort(replay.files.begin(), replay.files.end());
}

// Starts from a copy of `base` and overwrites what the replay names. The preparation and its clock
// refer to `replay` without copying it, so it must outlive the run. On false, `run` may be partly
// filled and must not be used.
bool ReplayRunOptions(const Replay& replay, const RunOptions& base, RunOptions& run, std::string& error) {
    run = base;
    // These values stand when the replay lacks the option.
    long long seed = 1, world = 0, level = 0, width = 720, height = 1280;
    bool boot = false;
    if (!ReadWhole(replay, "seed", 0, 1'000'000'000'000'000'000, seed, error) ||
        !ReadWhole(replay, "world", 0, 999, world, error) || !ReadWhole(replay, "level", 0, 999, level, error) ||
        !ReadWhole(replay, "screenWidth", 1, 16384, width, error) ||
        !ReadWhole(replay, "screenHeight", 1, 16384, height, error) || !ReadFlag(replay, "boot", boot, error) ||
        !ReadFlag(replay, "survival", run.survival, error) || !ReadFlag(replay, "tutorial", run.tutorial, error) ||
        !ReadFlag(replay, "autoplay", run.autoplay, error) || !ReadFlag(replay, "dev", run.devTools, error) ||
        !ReadBits(replay, "fps", run.fps, error) || !ReadBits(replay, "timeLimit", run.timeLimit, error))
        return false;
    run.seed = static_cast<uint64_t>(seed);
    run.world = static_cast<int>(world);
    run.level = static_cast<int>(level);
    run.boot = boot;
    if (const std::string* url = replay.Option("contentUrl")) run.contentUrl = *url;
    // Unlike the address, an absent script clears the base's one, which would otherwise play into
    // the recorded run.
    run.scriptText = replay.Option("script") ? *replay.Option("script") : std::string();
    // The window's run has no time limit of its own and prints no wave lines; its pictures are the window's.
    run.printWaves = false;
    // Does nothing but is not empty: Start hands the script a screenshot taker only when one is
    // set.
    run.screenshot = [](const std::string&) {};
    InputDevice device = InputDevice::Touch;
    if (const std::string* d = replay.Option("device")) {
        bool known = false;
        // The position in the name table is taken as the enum's value, so the names must be in the
        // enum's order, starting at 0.
        for (std::size_t i = 0; i < EnumNames<InputDevice>::names.size(); ++i)
            if (*d == EnumNames<InputDevice>::names[i]) {
                device = static_cast<InputDevice>(i);
                known = true;
            }
        if (!known) {
            error = "the option device must be touch, keys or pad";
            return false;
        }
    }
    // Copied because the preparation runs later, from Start. It goes first there, so the recorded
    // state wins over whatever it sets.
    auto prepare = base.prepare;
    run.prepare = [&replay, prepare, width, height, device](Engine& engine) {
        if (prepare) prepare(engine);
        engine.Service<Input>().SetDevice(device);
        // The prompts' words name the inputs as the recorded window named them.
        engine.Service<Input>().SetActions(GameInputActions());
        Settings& s = engine.settings();
        // Leftover keys would change the run: Start, for one, records the combat tutorial only
        // when its key is absent. Start calls this before it looks at the settings or loads the
        // boot scene.
        s.DeleteAll();
        for (const SettingEntry& e : replay.settings) {
            if (e.kind == SettingKind::Int)
                s.SetInt(e.key, e.intValue);
            else
                s.SetString(e.key, e.stringValue);
        }
        // Files of the same name are replaced; others already in the folder stay.
        const std::filesystem::path dir = engine.files().DataDirectory();
        for (const auto& [name, bytes] : replay.files) {
            std::string why;
            // A failed write is logged and playback goes on without that file.
            if (!Files::WriteAtomic(dir / name, bytes, &why))
                engine.log().Error("replay: cannot write " + name + " into the data folder: " + why);
        }
        engine.Service<Screen>().SetResolution(static_cast<int>(width), static_cast<int>(height));
        // The recorded readings in order; a replay that asks more often than its run did (it went another
        // way) keeps reading the last one.
        auto next = std::make_shared<std::size_t>(0);
        // The position is shared, so copies of this function advance together. With readings 100
        // and 105, four calls give 100, 105, 105, 105. The empty check must come first, since
        // size() - 1 would wrap around at zero.
        engine.Service<Notifications>().SetClock([&replay, next]() -> int64_t {
            if (replay.clock.empty()) return 0;
            const std::size_t i = std::min(*next, replay.clock.size() - 1);
            ++*next;
            return replay.clock[i];
        });
    };
    return true;
}

bool ReadReplayFile(const std::string& path, Replay& replay, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before reading, so that an oversized file is never loaded into memory. If the size
    // cannot be read, the code goes on and lets ReadAll give the reason.
    if (!ec && size > kReplayMaxBytes) {
        error = path + ": larger than a replay may be";
        return false;
    }
    std::string why;
    auto bytes = Files::ReadAll(path, &why);
    if (!bytes) {
        error = "cannot read the replay " + path + ": " + why;
        return false;
    }
    if (!DecodeReplay(*bytes, replay, why)) {
        error = "the replay " + path + " is damaged: " + why;
        return false;
    }
    return true;
}

}  // namespace nb
