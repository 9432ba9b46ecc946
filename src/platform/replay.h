// Replays: what a window run needs to be played again exactly — the run's choices, what was stored at its
// start, and each frame's inputs as they entered the engine with the frame's time — and its file format.
//
// A replay file is text: a first line "nightbeam-replay 1", then one record a line. Words are separated by
// one space; a string that may hold spaces or any byte is written as its byte count, a colon and the bytes
// ("5:a b c"). Times and positions are written as the hex digits of their IEEE bits, so a replay gives the
// same numbers back whatever the machine's locale.
//
//   option NAME VALUE                 a choice of the run (the runner says which)
//   setting int KEY N | setting string KEY TEXT   stored at the start
//   file NAME BYTES                   a file of the data folder at the start (the saved level)
//   clock SECONDS                     a reading of the wall clock the run made, in order (notifications)
//   frame SECONDS HELD WIDTH HEIGHT   a new frame: its time, whether the game was held, the screen's size
//   key NAME 1|0                      a key change queued for the frame (Input)
//   pointer X Y ID 1|0                a pointer press or release queued for the frame (Input)
//   press X Y ID 1|0                  a press or release handed to the interface at once (UISystem)
//   type TEXT | backspace | endtyping typing into the focused input field
//   hold 1|0                          the game held (focus lost, minimised) or resumed
//   device touch|keys|pad             the kind of device the player now uses (prompts name its controls)
//   captured NAME                     the input pressed while the game waited for one to bind
//   end FRAMES                        the last line: how many frames came before it
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/settings.h"

namespace nb {

class Engine;

struct ReplayInput {
    enum class Kind { Key, Pointer, Press, Type, Backspace, EndTyping, Hold, Device, Captured };
    Kind kind = Kind::Key;
    bool on = false;         // Key, Pointer, Press: down; Hold: held
    Key key = Key::Count;    // Key
    Vector2 point;           // Pointer, Press: screen units, origin bottom-left
    int pointerId = 0;       // Pointer, Press
    std::string text;        // Type; Captured: the input's name
    InputDevice device = InputDevice::Touch;  // Device

    friend bool operator==(const ReplayInput&, const ReplayInput&) = default;
};

struct ReplayFrame {
    double seconds = 0;  // the time the engine was stepped by (not stepped while held)
    bool held = false;
    int width = 0, height = 0;  // the Screen's size for the frame
    std::vector<ReplayInput> inputs;

    friend bool operator==(const ReplayFrame&, const ReplayFrame&) = default;
};

struct Replay {
    std::vector<std::pair<std::string, std::string>> options;  // in order; names are plain words
    std::vector<SettingEntry> settings;
    std::vector<std::pair<std::string, std::string>> files;  // name in the data folder, bytes
    std::vector<int64_t> clock;  // the wall clock's readings (seconds since 1970), in the order they were made
    std::vector<ReplayFrame> frames;

    // The value of option `name`; nullptr when there is none.
    const std::string* Option(std::string_view name) const;
    void SetOption(std::string name, std::string value);

    friend bool operator==(const Replay&, const Replay&) = default;
};

// Bounds a replay's reader holds a file to: what a window run of a few hours writes, and no more.
inline constexpr std::size_t kReplayMaxBytes = 256u << 20;
inline constexpr std::size_t kReplayMaxFileBytes = 16u << 20;  // one data-folder file, one string

std::string EncodeReplay(const Replay& replay);
// Reads a replay file's bytes; false with `error` naming the line and what is wrong with it (a damaged,
// cut or hostile file). `replay` is left empty then.
bool DecodeReplay(std::string_view bytes, Replay& replay, std::string& error);

// A data-folder file name a replay may carry: a plain name, not the settings store, not hidden.
bool ReplayFileNameAllowed(std::string_view name);

// Applies a frame's inputs in their order, then the frame's screen size, as the window did before it
// stepped the engine. The caller steps the engine by `frame.seconds` unless `frame.held`.
void ApplyReplayFrame(Engine& engine, const ReplayFrame& frame);

// Collects a window run's inputs as they enter the engine: the window calls these where it feeds the engine.
class ReplayRecorder {
public:
    explicit ReplayRecorder(Replay& replay) : replay_(replay) {}
    // A new frame; inputs that came before it (between frames) are its first.
    void BeginFrame();
    void Add(ReplayInput input);
    // The frame's step: its time, whether the game was held, the screen's size.
    void EndFrame(double seconds, bool held, int width, int height);

private:
    Replay& replay_;
    bool open_ = false;
    std::vector<ReplayInput> pending_;
};

}  // namespace nb
