// Scripts of timed inputs for headless runs: press and release controls and keys, tap, wait, and stored
// settings to set before the start. One command per line; "#" starts a comment.
//
//     set int CombatTutorial 1          # before the start only: stored settings
//     set string CurentSelectedWorld neighborhood
//     wait 2 s                          # seconds of game time (stands still while paused)
//     wait 30 frames                    # frames, whatever the time scale
//     wait for PlayButton               # until that control (name or path) shows, uncovered
//     press RotateRight                 # hold a control down (by object name or path)
//     release RotateRight
//     tap TapToContinue                 # press and release at once
//     type ResetInput RESET             # set an input field's text, as typing it would
//     key down Space                    # hold a key (names: Space, LeftArrow, RightArrow, S, …)
//     key up Space
//     key tap Space                     # down and up before the next frame
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nb {

class Engine;

struct ScriptCommand {
    enum class Kind {
        SetInt,
        SetString,
        WaitSeconds,
        WaitFrames,
        WaitFor,
        Press,
        Release,
        Tap,
        Type,
        KeyDown,
        KeyUp,
        KeyTap
    };
    Kind kind;
    std::string name;   // control, key or settings key
    std::string text;   // string value, typed text
    double number = 0;  // int value, seconds or frames
    int line = 0;
};

struct Script {
    std::vector<ScriptCommand> commands;

    // Parses script text; false with `error` naming the line when a command is malformed.
    static bool Parse(std::string_view text, Script& out, std::string& error);
};

// Plays a script frame by frame. Setting commands run in ApplySettings before the game starts.
class ScriptPlayer {
public:
    explicit ScriptPlayer(Script script) : script_(std::move(script)) {}

    void ApplySettings(Engine& engine);
    // Runs the commands due before the next frame; logs a warning for a control that cannot be pressed.
    void BeforeFrame(Engine& engine);
    bool Finished() const { return next_ >= script_.commands.size(); }
    // A wait (of frames or seconds) has not run out yet.
    bool Waiting() const { return waitFrames_ > 0 || waitUntilTime_ >= 0 || !waitFor_.empty(); }

private:
    Script script_;
    std::size_t next_ = 0;
    double waitUntilTime_ = -1;
    long long waitFrames_ = 0;
    std::string waitFor_;  // a UI object's name or path to wait for; empty: none
};

}  // namespace nb
