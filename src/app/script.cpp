// Script parsing and playback for headless runs.
#include "app/script.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "platform/app.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/utf8.h"

namespace nb {

namespace {

// Stream extraction skips runs of blanks, so "wait   2  s" gives three words and a blank line
// gives none, which Parse takes as a line to skip.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// A finite decimal number ("12", "-0.5", "1e3"), whatever the locale; no hex, no inf or nan.
bool ParseNumber(const std::string& s, double& out) {
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars takes a leading minus but no plus, so the plus is stepped over here; the first
    // test keeps an empty string from being read.
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, out, std::chars_format::general);
    // Requiring the parse to reach the last character refuses "12abc", where from_chars alone
    // would accept the 12. The finite test is needed because from_chars also reads "inf" and
    // "nan".
    return ec == std::errc() && end == last && std::isfinite(out);
}

// Frames a wait may count: far past any run, still exact as a double and in a long long.
constexpr double kMaxWaitFrames = 1e12;

// The position in the name table is cast straight to the enum, so the table has to follow the
// enumerators' values. The match is exact, case included, and `key` is left untouched when no name
// fits.
bool KeyByName(std::string_view name, Key& key) {
    const auto& names = EnumNames<Key>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            key = static_cast<Key>(i);
            return true;
        }
    return false;
}

// The control shows and nothing else is over its centre: the topmost hit-testable graphic there is the
// control, inside it or one of the objects it sits in (a label on its panel), or there is none.
bool Unobstructed(UISystem& ui, const std::string& nameOrPath) {
    GameObject* control = ui.FindControl(nameOrPath);
    if (!control) return false;
    const auto centre = ui.ScreenCenter(*control);
    const Graphic* hit = centre ? ui.Raycast(*centre) : nullptr;
    if (!hit) return true;
    // Climbs from `inner` through its parents, starting with itself, and compares objects by
    // address, so an object counts as within itself.
    auto within = [](const Transform* inner, const GameObject& outer) {
        for (const Transform* t = inner; t; t = t->parent())
            if (&t->gameObject() == &outer) return true;
        return false;
    };
    // Both directions are needed: the hit may be a label under the control, or a panel that holds
    // the control. A hit in a separate branch, such as a popup laid over it, fails both and means
    // covered.
    return within(&hit->transform(), *control) || within(&control->transform(), hit->gameObject());
}

}  // namespace

bool Script::Parse(std::string_view text, Script& out, std::string& error) {
    out.commands.clear();
    int lineNo = 0;
    bool started = false;  // a non-setting command has been seen
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto w = Words(line);
        if (w.empty()) continue;
        // Every word of the script that goes into a message passes through Printable first.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        ScriptCommand c{};
        c.line = lineNo;
        const std::string& verb = w[0];
        if (verb == "set") {
            if (started) return fail("stored settings can only be set before the first input or wait");
            if (w.size() < 4) return fail("expected: set int KEY VALUE, or set string KEY VALUE");
            c.name = w[2];
            if (w[1] == "int") {
                double v = 0;
                // Checked before any cast: a double past the int range has no int to become.
                if (w.size() != 4 || !ParseNumber(w[3], v) || v != std::floor(v) || v < INT32_MIN ||
                    v > INT32_MAX)
                    return fail("expected an integer from -2147483648 to 2147483647");
                c.kind = ScriptCommand::Kind::SetInt;
                c.number = v;
            } else if (w[1] == "string") {
                c.kind = ScriptCommand::Kind::SetString;
                // The value is the rest of the line (scene names have spaces: "Old Gas Station").
                std::string_view rest = line;
                for (int i = 0; i < 3; ++i) {
                    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
                    rest.remove_prefix(std::min(rest.find_first_of(" \t"), rest.size()));
                }
                rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
                while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
                    rest.remove_suffix(1);
                c.text = std::string(rest);
            } else {
                return fail("expected int or string after set");
            }
        } else if (verb == "wait" && w.size() >= 2 && w[1] == "for") {
            if (w.size() < 3) return fail("expected: wait for CONTROL");
            // A path may hold spaces; take the rest of the line.
            std::string_view rest = line.substr(line.find("for") + 3);
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
                rest.remove_suffix(1);
            c.kind = ScriptCommand::Kind::WaitFor;
            c.name = std::string(rest);
            started = true;
        } else if (verb == "wait") {
            double v = 0;
            if (w.size() != 3) return fail("expected: wait N s, or wait N frames");
            const bool number = ParseNumber(w[1], v);
            if (w[2] == "s" || w[2] == "seconds") {
                if (!number || v < 0) return fail("expected a number of seconds, 0 or more");
                c.kind = ScriptCommand::Kind::WaitSeconds;
            } else if (w[2] == "frames" || w[2] == "frame") {
                if (!number || v < 0 || v > kMaxWaitFrames || v != std::floor(v))
                    return fail("expected a whole number of frames from 0 to 1000000000000");
                c.kind = ScriptCommand::Kind::WaitFrames;
            } else {
                return fail("expected s or frames after the wait's number");
            }
            c.number = v;
            started = true;
        } else if (verb == "press" || verb == "release" || verb == "tap") {
            if (w.size() < 2) return fail("expected a control name after " + verb);
            // A control path may hold spaces; take the rest of the line.
            std::string_view rest = line.substr(line.find(verb) + verb.size());
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
                rest.remove_suffix(1);
            c.name = std::string(rest);
            c.kind = verb == "press"     ? ScriptCommand::Kind::Press
                     : verb == "release" ? ScriptCommand::Kind::Release
                                         : ScriptCommand::Kind::Tap;
            started = true;
        } else if (verb == "type") {
            // The field's name is one word; the text is the rest of the line (it may hold spaces).
            if (w.size() < 2) return fail("expected: type FIELD TEXT");
            c.kind = ScriptCommand::Kind::Type;
            c.name = w[1];
            std::string_view rest = line;
            for (int i = 0; i < 2; ++i) {
                rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
                rest.remove_prefix(std::min(rest.find_first_of(" \t"), rest.size()));
            }
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
                rest.remove_suffix(1);
            c.text = std::string(rest);
            started = true;
        } else if (verb == "key") {
            Key k;
            if (w.size() != 3 || !KeyByName(w[2], k))
                return fail("expected: key down|up|tap KEYNAME (e.g. Space)");
            c.name = w[2];
            if (w[1] == "down")
                c.kind = ScriptCommand::Kind::KeyDown;
            else if (w[1] == "up")
                c.kind = ScriptCommand::Kind::KeyUp;
            else if (w[1] == "tap")
                c.kind = ScriptCommand::Kind::KeyTap;
            else
                return fail("expected down, up or tap after key");
            started = true;
        } else if (verb == "screenshot") {
            // The name becomes a file name: one plain word, no folders.
            if (w.size() != 2 || w[1].find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                        "0123456789_-") != std::string::npos)
                return fail("expected: screenshot NAME (letters, digits, _ and -)");
            c.kind = ScriptCommand::Kind::Screenshot;
            c.name = w[1];
            started = true;
        } else if (verb == "quit") {
            if (w.size() != 1) return fail("quit takes nothing after it");
            c.kind = ScriptCommand::Kind::Quit;
            started = true;
        } else {
            return fail("unknown command '" + utf8::Printable(verb) + "'");
        }
        out.commands.push_back(std::move(c));
    }
    return true;
}

// Runs through the leading settings and leaves next_ on the first other command, where BeforeFrame
// picks up. It has to be called before the first BeforeFrame, which would move past the settings
// without storing them.
void ScriptPlayer::ApplySettings(Engine& engine) {
    while (next_ < script_.commands.size()) {
        const ScriptCommand& c = script_.commands[next_];
        if (c.kind == ScriptCommand::Kind::SetInt)
            engine.settings().SetInt(c.name, static_cast<int>(c.number));
        else if (c.kind == ScriptCommand::Kind::SetString)
            engine.settings().SetString(c.name, c.text);
        else
            break;
        ++next_;
    }
}

void ScriptPlayer::BeforeFrame(Engine& engine) {
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    if (waitUntilTime_ >= 0) {
        if (engine.time().time() + 1e-6 < waitUntilTime_) return;
        waitUntilTime_ = -1;
    }
    auto& ui = engine.Service<UISystem>();
    if (!waitFor_.empty()) {
        // Bounded by the run's time limit, like every other wait.
        if (!Unobstructed(ui, waitFor_)) return;
        waitFor_.clear();
    }
    auto& input = engine.Service<Input>();
    while (next_ < script_.commands.size()) {
        const ScriptCommand& c = script_.commands[next_++];
        std::string where = "script line " + std::to_string(c.line) + ": ";
        switch (c.kind) {
            case ScriptCommand::Kind::SetInt:
            case ScriptCommand::Kind::SetString:
                break;  // applied before the start
            case ScriptCommand::Kind::WaitSeconds:
                waitUntilTime_ = engine.time().time() + c.number;
                return;
            case ScriptCommand::Kind::WaitFrames:
                // This frame is the first of the wait.
                waitFrames_ = static_cast<long long>(c.number) - 1;
                if (waitFrames_ >= 0) return;
                waitFrames_ = 0;
                break;
            case ScriptCommand::Kind::WaitFor:
                if (Unobstructed(ui, c.name)) break;  // there already: nothing to wait for
                waitFor_ = c.name;
                return;
            case ScriptCommand::Kind::Press:
            case ScriptCommand::Kind::Release:
            case ScriptCommand::Kind::Tap: {
                GameObject* control = ui.FindControl(c.name);
                if (!control) {
                    engine.log().Warning(where + "no control '" + utf8::Printable(c.name) + "' to press");
                    break;
                }
                bool ok = c.kind == ScriptCommand::Kind::Press     ? ui.Hold(*control)
                          : c.kind == ScriptCommand::Kind::Release ? ui.Release(*control)
                                                                   : ui.Press(*control);
                if (!ok && c.kind != ScriptCommand::Kind::Release)
                    engine.log().Warning(where + "'" + utf8::Printable(c.name) +
                                         "' is covered and did not get the press");
                break;
            }
            case ScriptCommand::Kind::Type:
                if (!ui.SetInputText(c.name, c.text))
                    engine.log().Warning(where + "no input field '" + c.name + "' to type into");
                break;
            case ScriptCommand::Kind::KeyDown:
            case ScriptCommand::Kind::KeyUp:
            case ScriptCommand::Kind::KeyTap: {
                // The parser took only known key names; the value still starts defined for GCC's -O3 flow check.
                Key k{};
                KeyByName(c.name, k);
                if (c.kind != ScriptCommand::Kind::KeyUp) input.SetKey(k, true);
                if (c.kind != ScriptCommand::Kind::KeyDown) input.SetKey(k, false);
                break;
            }
            case ScriptCommand::Kind::Screenshot:
                if (!screenshot_) {
                    engine.log().Warning(where + "no window to take the screenshot '" + c.name + "'");
                    break;
                }
                screenshot_(c.name);
                return;  // the next commands change the picture only after it is taken
            case ScriptCommand::Kind::Quit:
                engine.app().Quit();
                return;
        }
    }
}

}  // namespace nb
