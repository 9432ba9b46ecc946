// nightbeam's entry point: reads the command line, then plays in a window, plays a headless run or checks the
// content. Built a second time with NB_HEADLESS_ONLY as nightbeam-headless: the same runs without the window's
// libraries, so a headless run starts in milliseconds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_paths.h"
#include "app/replay_run.h"
#include "app/runner.h"
#ifndef NB_HEADLESS_ONLY
#include "app/window_main.h"
#include "frontend/render/quality.h"
#endif
#include "balance/balance.h"
#include "game/register.h"
#include "platform/app.h"
#include "platform/bundles.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/options/number_option.h"
#include "platform/resources.h"

namespace {

// What the command line asked for. Parse fills it, and main and the functions below read it. The
// "given" flags record that an option was typed at all, because its value cannot show that:
// --world 1 stores the same 0 as the documented default.
struct Options {
    nb::RunOptions run;
#ifdef NB_HEADLESS_ONLY
    // Headless from the start here, and Parse never sets it back to false, so this build accepts
    // --replay without --headless and main always ends in CheckContent, RunHeadless or an earlier
    // return.
    bool headless = true, help = false, version = false, check = false;
#else
    nb::WindowRunOptions window;
    bool headless = false, help = false, version = false, check = false;
#endif
    std::string scriptFile, reportFile, replayFile;
    // Without this, CheckContent runs with an empty data folder and a window run clears its copy
    // of the path to use the player's own.
    bool dataDirGiven = false;
    // Makes --boot refuse a typed --world or --level, and makes a window run start at the level.
    bool worldOrLevelGiven = false;
    bool choiceGiven = false;  // a choice a replay carries itself (start, seed, bot, script, frame rate)
};

// The options by what they are for, one line each; the balance report's own options are its --help.
#ifdef NB_HEADLESS_ONLY
const char* kUsage =
    "usage: nightbeam-headless [options]      play without a window (as nightbeam --headless)\n"
    "       nightbeam-headless --replay FILE  play a run recorded in the window again\n"
    "       nightbeam balance [options]       the balance report (nightbeam balance --help)\n"
#else
const char* kUsage =
    "usage: nightbeam [options]               play in a window (headless when there is no display)\n"
    "       nightbeam --headless [options]    play without a window\n"
    "       nightbeam --headless --replay FILE  play a run recorded with --record again\n"
    "       nightbeam balance [options]       the balance report (nightbeam balance --help)\n"
    "\n"
    "window:\n"
    "  --windowed            in a window (the default)\n"
    "  --fullscreen          desktop fullscreen (F11 or Alt+Enter toggles it)\n"
    "  --size WxH            the window's size (default: portrait 9:16 fitting the display)\n"
    "  --fps-cap N           frames per second when vsync is unavailable (default 60; 0 = no cap)\n"
    "  --verbose             every log line on standard error (default: warnings and errors)\n"
    "  --quality Q           the 3D picture's size: low, medium, high or auto (default: Graphics.Quality)\n"
    "  --record FILE         write what is needed to play this run again (seed, options, inputs)\n"
#endif
    "\n"
    "headless (the run's choices below apply in a window too):\n"
    "  --headless            play without a window\n"
    "  --world N             story world, from 1 (default 1)\n"
    "  --level N             first level, from 1 (default 1); the run goes on to the world's end\n"
    "  --survival            the survival level\n"
    "  --tutorial            the tutorial from its saved step\n"
    "  --boot                the game's own start: permission, logo, terms, content, then menu or level\n"
    "  --autoplay            the bot plays\n"
    "  --script FILE         timed inputs from FILE (see the README)\n"
    "  --replay FILE         play a run recorded with --record again (its seed, options and inputs)\n"
    "  --report FILE         the JSON report into FILE (- for standard output)\n"
    "  --seed N              random seed (default 1)\n"
    "  --fps N               frames per second of the fixed frame time (default 60)\n"
    "  --time-limit S        stop after S simulated seconds (default: none in a world, else 600; 0 = none)\n"
    "  --quiet               no line per wave\n"
    "  --data-dir DIR        progress folder (default: the player's own in a window, else a scratch one)\n"
    "  --cache-dir DIR       downloaded content (default: DATA-DIR/cache)\n"
    "  --content-url URL     the content server's base address (default: the build's own bundles)\n"
    "  --assets DIR          content folder (default: $NIGHTBEAM_ASSETS, else the installed or built one)\n"
    "\n"
    "balance:\n"
    "  balance [options]     the bot plays every world and survival over many seeds (balance --help)\n"
    "\n"
    "developer:\n"
    "  --dev                 the developer tools (cheat panels, level list, tutorial replay)\n"
    "  --check               load every scene and template and report what loaded\n"
#ifndef NB_HEADLESS_ONLY
    "  --frames N            close the window after N frames, printing when the first was drawn\n"
    "  --screenshot-at N     with --frames: press F12 before frame N\n"
    "  --screenshot-every N  press F12 before every Nth frame\n"
#endif
    "  --version             the version\n"
    "  --help                this list\n";

// Reads the arguments from left to right into o. On failure it returns false with the reason in
// error, and o may then be half filled, so the caller must not use it. Conflicts between options
// are checked after the loop, so the order they were typed in does not matter; a repeated value
// option keeps its last value. --help does not stop the reading: a wrong option after it is still
// an error.
bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string v;
        // Takes the next argument into v and moves i past it, so the loop does not read it as an
        // option. It takes whatever stands there: in "--report --quiet" the report's file name is
        // "--quiet". The error is set only when no argument is left.
        auto value = [&]() {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        // The value is fetched first and converted only if there was one, so a missing value keeps
        // its own message. Callers return false at once when this fails.
        auto number = [&](double& out, double lo, double hi) {
            return value() && nb::options::ReadNumber(a, v, lo, hi, out, error);
        };
        auto whole = [&](int64_t& out, int64_t lo, int64_t hi) {
            return value() && nb::options::ReadWhole(a, v, lo, hi, out, error);
        };
        double n = 0;
        int64_t k = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--check") {
            o.check = true;
#ifndef NB_HEADLESS_ONLY
        } else if (a == "--verbose") {
            o.window.verbose = true;
        } else if (a == "--windowed") {
            // Shares one flag with --fullscreen, so whichever of the two comes last wins.
            o.window.window.window.fullscreen = false;
        } else if (a == "--fullscreen") {
            o.window.window.window.fullscreen = true;
        } else if (a == "--size") {
            if (!value()) return false;
            const std::string_view size = v;
            // The first x, small or capital, splits the value: in "720x1280" it is at index 3,
            // giving "720" and "1280".
            const std::size_t x = size.find_first_of("xX");
            int64_t w = 0, h = 0;
            // The reader's own reason is dropped, since it would speak of one half only; the
            // message below shows the whole value as typed.
            std::string why;
            if (x == std::string_view::npos || !nb::options::ReadWhole(a, size.substr(0, x), 64, 16384, w, why) ||
                !nb::options::ReadWhole(a, size.substr(x + 1), 64, 16384, h, why)) {
                error = "--size needs WIDTHxHEIGHT between 64 and 16384, not '" + v + "'";
                return false;
            }
            // The limit of 16384 on both halves keeps these casts to int exact.
            o.window.window.window.width = static_cast<int>(w);
            o.window.window.window.height = static_cast<int>(h);
        } else if (a == "--quality") {
            if (!value()) return false;
            // "auto" is tested apart and kept as a word in the options; other names have to be
            // known to QualityNamed.
            if (v != "auto" && !nb::fe::QualityNamed(v)) {
                error = "--quality needs low, medium, high or auto, not '" + v + "'";
                return false;
            }
            o.window.window.quality = v;
        } else if (a == "--fps-cap") {
            if (!number(n, 0, 1000)) return false;
            o.window.window.fpsCap = n;
        } else if (a == "--frames") {
            if (!whole(k, 1, 1'000'000'000)) return false;
            o.window.quitAfterFrames = k;
        } else if (a == "--screenshot-at") {
            if (!whole(k, 1, 1'000'000'000)) return false;
            o.window.screenshotAtFrame = k;
        } else if (a == "--screenshot-every") {
            if (!whole(k, 1, 1'000'000'000)) return false;
            o.window.screenshotEvery = k;
        } else if (a == "--record") {
            if (!value()) return false;
            o.window.recordFile = v;
#endif
        } else if (a == "--replay") {
            if (!value()) return false;
            o.replayFile = v;
        } else if (a == "--autoplay") {
            // Set by each option whose choice a replay carries itself; the check after the loop
            // refuses --replay together with such an option.
            o.choiceGiven = true;
            o.run.autoplay = true;
        } else if (a == "--survival") {
            o.choiceGiven = true;
            o.run.survival = true;
        } else if (a == "--tutorial") {
            o.choiceGiven = true;
            o.run.tutorial = true;
        } else if (a == "--boot") {
            o.choiceGiven = true;
            o.run.boot = true;
        } else if (a == "--content-url") {
            if (!value()) return false;
            o.run.contentUrl = v;
        } else if (a == "--cache-dir") {
            if (!value()) return false;
            o.run.cacheDir = v;
        } else if (a == "--quiet") {
            o.run.printWaves = false;
        } else if (a == "--dev") {
            o.run.devTools = true;
        } else if (a == "--data-dir") {
            if (!value()) return false;
            o.run.dataDir = v;
            o.dataDirGiven = true;
        } else if (a == "--assets") {
            if (!value()) return false;
            o.run.assetsDir = v;
        } else if (a == "--script") {
            o.choiceGiven = true;
            if (!value()) return false;
            o.scriptFile = v;
        } else if (a == "--report") {
            if (!value()) return false;
            o.reportFile = v;
        } else if (a == "--seed") {
            o.choiceGiven = true;
            // The limit of 10^18 fits a signed 64-bit number, and a seed is not negative, so the
            // cast to unsigned keeps its value.
            if (!whole(k, 0, 1'000'000'000'000'000'000)) return false;
            o.run.seed = static_cast<uint64_t>(k);
        } else if (a == "--fps") {
            o.choiceGiven = true;
            if (!number(n, 1, 1000)) return false;
            o.run.fps = n;
        } else if (a == "--world") {
            o.choiceGiven = true;
            if (!whole(k, 1, 1000)) return false;
            // Worlds and levels count from 1 on the command line and from 0 in the run: --world 3
            // is stored as 2. The lower limit of 1 keeps the index from going negative.
            o.run.world = static_cast<int>(k) - 1;
            o.worldOrLevelGiven = true;
        } else if (a == "--level") {
            o.choiceGiven = true;
            if (!whole(k, 1, 1000)) return false;
            o.run.level = static_cast<int>(k) - 1;
            o.worldOrLevelGiven = true;
        } else if (a == "--time-limit") {
            o.choiceGiven = true;
            if (!number(n, 0, 1e7)) return false;
            o.run.timeLimit = n;
        } else {
            // Plain words end here too. "balance" is a command only as the first argument, so
            // "nightbeam --dev balance" is refused as an unknown option.
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    if (!o.replayFile.empty()) {
        if (!o.headless) {
            error = "--replay plays without a window: add --headless";
            return false;
        }
        // Options that do not set the flag stay allowed beside --replay, among them --report,
        // --quiet, --assets, --data-dir and --dev.
        if (o.choiceGiven) {
            error = "a replay carries its own start, seed, frame rate, bot and script: give --replay without them";
            return false;
        }
    }
#ifndef NB_HEADLESS_ONLY
    // Catches only a typed --headless. A run that turns headless because there is no display is
    // not known yet, so main checks for --record again at that point.
    if (o.headless && !o.window.recordFile.empty()) {
        error = "--record is for window runs (a headless run is played again from its seed and script)";
        return false;
    }
#endif
    if (o.run.tutorial && (o.run.survival || o.run.boot)) {
        error = "use --tutorial alone, not with --survival or --boot";
        return false;
    }
    // This needs the typed flag, not the numbers: --boot --world 1 is refused although it asks for
    // the default world.
    if (o.run.boot && (o.run.survival || o.worldOrLevelGiven)) {
        error = "--boot chooses the start itself (no --world, --level or --survival)";
        return false;
    }
    // At boot the script taps the flow's controls (terms, play) and the bot plays the levels.
    if (o.run.autoplay && !o.scriptFile.empty() && !o.run.boot) {
        error = "use either --autoplay or --script (both only with --boot)";
        return false;
    }
    return true;
}

// Loads every scene and template the content holds and says what came of it.
int CheckContent(const Options& opt) {
    // Comes before the engine is made and before any scene or template with the game's components
    // is loaded.
    nb::RegisterGameComponents();
    nb::EngineConfig config;
    config.seed = opt.run.seed;
    config.assetsDir = opt.run.assetsDir;
    // Checking content writes nothing of its own; a data folder is used only when one is given.
    config.dataDir = opt.dataDirGiven ? opt.run.dataDir : std::filesystem::path();
    nb::Engine engine(config);
    // Turned on before anything is loaded, because the closing line sends the reader to the errors
    // "above".
    engine.log().SetEcho(true);
    std::printf("nightbeam %s\n", engine.app().Version().c_str());
    std::printf("assets: %s\n", engine.config().assetsDir.string().c_str());
    std::printf("data:   %s\n", engine.files().DataDirectory().string().c_str());

    // The baseline for the result: errors logged while the engine was being made do not count.
    // With 2 before and 5 at the end, the check reports 3.
    std::size_t errorsBefore = engine.log().Count(nb::LogLevel::Error, "");
    // The downloadable content's scenes are checked from the packed bundles, the way the game gets them.
    std::error_code bec;
    // The error_code forms of the constructor and of increment do not throw on a folder that
    // cannot be read. With a missing or empty content path the loop does not run and the check
    // goes on without bundles.
    for (std::filesystem::directory_iterator it(opt.run.contentDir, bec), end; !bec && it != end;
         it.increment(bec)) {
        if (it->path().extension() != ".bundle") continue;
        std::string why;
        if (auto bundle = nb::ContentBundle::Open(it->path(), why)) {
            bundle->Mount(engine);
            std::printf("bundle %s: %zu files\n", it->path().filename().c_str(), bundle->files().size());
        } else {
            // Logged as an error rather than only printed, so that a bundle that does not open
            // counts towards the exit code.
            engine.log().Error(it->path().string() + ": " + why);
        }
    }
    std::vector<std::string> names;
    std::error_code ec;
    auto resources = engine.config().assetsDir / "resources";
    // Collects resource names as LoadTemplate takes them: relative to the resources folder, with
    // forward slashes and no extension, so resources/a/b.json becomes "a/b".
    for (std::filesystem::recursive_directory_iterator it(resources, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json")
            names.push_back(
                std::filesystem::relative(it->path(), resources).replace_extension().generic_string());
    // Directory order is unspecified; sorting makes the load order, and with it the output, the
    // same from run to run.
    std::sort(names.begin(), names.end());
    int templates = 0;
    for (const auto& n : names) {
        // Templates are objects with components; data assets are read by their users with their types.
        auto text = nb::Files::ReadAll(resources / (n + ".json"));
        // A plain text search for the key picks the templates before anything is loaded. The order
        // of the tests matters: text is empty when the file could not be read and must be tested
        // before it is searched. Files left out still count in the total of resources printed at
        // the end.
        if (text && (text->find("\"components\"") != std::string::npos) && engine.resources().LoadTemplate(n))
            ++templates;
    }
    int scenes = 0;
    std::vector<std::filesystem::path> sceneFiles;
    // Constructing the iterator sets ec afresh, so an error that ended the walk over the resources
    // does not stop this one.
    for (std::filesystem::directory_iterator it(engine.config().assetsDir / "scenes", ec), end;
         !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") sceneFiles.push_back(it->path());
    std::sort(sceneFiles.begin(), sceneFiles.end());
    for (const auto& f : sceneFiles) {
        std::string name = f.stem().string();
        // A scene that does not load is neither listed nor counted, so the total below can be
        // smaller than the number of scene files.
        if (!engine.LoadScene(name)) continue;
        std::size_t objects = 0;
        // The engine may hold objects of other scenes or of no scene, hence the null test and the
        // comparison by name.
        for (nb::GameObject* g : engine.AllObjects())
            if (g->scene() && g->scene()->name() == name) ++objects;
        std::printf("scene %-24s %zu objects\n", name.c_str(), objects);
        engine.UnloadSceneAsync(name);
        // Gives the engine a frame after the unload was asked for, before the next scene is
        // loaded. Errors logged in that frame count like the others.
        engine.Step(1.0 / 60.0);
        ++scenes;
    }
    std::printf("loaded %d scenes and %d templates of %zu resources\n", scenes, templates, names.size());
    std::size_t errors = engine.log().Count(nb::LogLevel::Error, "") - errorsBefore;
    if (errors) std::printf("%zu errors (see above)\n", errors);
    return errors ? 1 : 0;
}

// Reads --script's file into the run's options; false with the reason printed.
bool ReadScript(Options& opt) {
    // No script is a success and leaves the run's options alone, so callers need not ask first.
    if (opt.scriptFile.empty()) return true;
    std::string error;
    auto text = nb::Files::ReadAll(opt.scriptFile, &error);
    if (!text) {
        std::fprintf(stderr, "nightbeam: cannot read the script %s: %s\n", opt.scriptFile.c_str(), error.c_str());
        return false;
    }
    // The text is only stored here; it has to be in place before the options are copied for a
    // window run or handed to a HeadlessRun.
    opt.run.scriptText = *text;
    return true;
}

// An installed game reads its data from its own prefix, a build-tree run from the build; --assets and
// $NIGHTBEAM_ASSETS still choose the content folder.
void ChooseDataPaths(nb::RunOptions& run) {
    const nb::DataPaths found = nb::DefaultDataPaths();
    // Set before the early return below, so --assets and the environment variable move the assets
    // folder but not the packed bundles.
    run.contentDir = found.content;
    if (!run.assetsDir.empty()) return;
    const char* env = std::getenv("NIGHTBEAM_ASSETS");
    // The order of choice is --assets, then the variable, then the folder found. A variable set to
    // nothing counts as not set; without that test it would give an empty path.
    run.assetsDir = env && *env ? std::filesystem::path(env) : found.assets;
}

// False, with the reason printed, when the content folder is not there (an installed game missing its data).
bool DataPresent(const nb::RunOptions& run) {
    // With an error_code, a path that cannot be examined reads as missing instead of throwing.
    // Only the assets folder is looked at, not the bundles.
    std::error_code ec;
    if (std::filesystem::is_directory(run.assetsDir, ec)) return true;
    std::fprintf(stderr, "nightbeam: the game's data is missing: no folder %s (reinstall, or give --assets DIR)\n",
                 run.assetsDir.c_str());
    return false;
}

// The errors a run logged before it could start, under the line that says it did not.
void PrintStartErrors(nb::HeadlessRun& run) {
    for (const auto& e : run.engine().log().entries())
        if (e.level == nb::LogLevel::Error) std::fprintf(stderr, "  %s\n", e.text.c_str());
}

// Writes the run's report where --report asked (nowhere without it); false, with the reason printed, when it
// cannot be written.
bool WriteRunReport(const Options& opt, const nb::HeadlessRun& run) {
    if (opt.reportFile.empty()) return true;
    std::string werr;
    if (nb::WriteReport(opt.reportFile, run.ReportJson(), &werr)) return true;
    std::fprintf(stderr, "nightbeam: cannot write the report %s: %s\n", opt.reportFile.c_str(), werr.c_str());
    return false;
}

// Plays a recorded window run again and writes its report.
int RunReplay(Options& opt) {
    // Exit codes: 2 when the replay cannot be read, is damaged or cannot start, or when the report
    // cannot be written; 4 when the run ended in a load error; otherwise 0.
    nb::Replay replay;
    std::string error;
    if (!nb::ReadReplayFile(opt.replayFile, replay, error)) {
        std::fprintf(stderr, "nightbeam: %s\n", error.c_str());
        return 2;
    }
    // The run is made from these merged options: opt.run is the base handed to ReplayRunOptions
    // together with the replay.
    nb::RunOptions options;
    if (!nb::ReplayRunOptions(replay, opt.run, options, error)) {
        std::fprintf(stderr, "nightbeam: the replay %s is damaged: %s\n", opt.replayFile.c_str(), error.c_str());
        return 2;
    }
    nb::HeadlessRun run(options);
    if (!run.Start(error)) {
        std::fprintf(stderr, "nightbeam: the replay %s cannot start: %s\n", opt.replayFile.c_str(), error.c_str());
        PrintStartErrors(run);
        return 2;
    }
    const std::string& result = run.PlayFrames(replay.frames);
    // Written before the result is turned into an exit code, so a run that ended in a load error
    // still leaves its report. A failed write returns 2 whatever the result was.
    if (!WriteRunReport(opt, run)) return 2;
    // With the report on standard output the summary would spoil the JSON, so it is left out;
    // --quiet drops it as well.
    if (opt.reportFile != "-" && opt.run.printWaves)
        std::printf("replay: %zu frames, result: %s\n", replay.frames.size(), result.empty() ? "none" : result.c_str());
    return result == "load error" ? 4 : 0;
}

// Plays a run without a window, from --headless or because there is no display. Exit codes: 0 for
// a finished run, 2 when the script, the start or the report fails, 3 when the run hit its time
// limit or stalled, 4 for a load error. A replay branches off first, with RunReplay's own codes.
int RunHeadless(Options& opt) {
    if (!opt.replayFile.empty()) return RunReplay(opt);
    // printWaves is settled after this and before the HeadlessRun is made, since the run receives
    // its options when it is constructed.
    if (!ReadScript(opt)) return 2;
    // Standard output then carries the report alone, so it can be piped into a JSON tool.
    if (opt.reportFile == "-") opt.run.printWaves = false;
    nb::HeadlessRun run(opt.run);
    std::string error;
    if (!run.Start(error)) {
        std::fprintf(stderr, "nightbeam: %s\n", error.c_str());
        PrintStartErrors(run);
        return 2;
    }
    const std::string& result = run.Run();
    if (!WriteRunReport(opt, run)) return 2;
    if (result == "load error") return 4;
    return result == "time limit" || result == "stalled" ? 3 : 0;
}

}  // namespace

// Tries the modes in a fixed order: balance, help, version, content check, headless, window. The
// first that applies returns, so --check wins over --headless.
int main(int argc, char** argv) {
    // The balance report has options of its own: `nightbeam balance ...` or `--headless --balance ...`.
    for (int i = 1; i < argc; ++i) {
        // Looked for before Parse, which would refuse the report's own options as unknown.
        // "--balance" counts at any position, "balance" only as the first argument.
        std::string_view a = argv[i];
        if ((a == "balance" && i == 1) || a == "--balance") {
            std::vector<char*> rest;
            // Passes on the arguments without the program's name, the balance word and --headless.
            // "balance X" and "--headless --balance X" therefore both hand over just X. The
            // pointers still refer to argv, which lasts as long as main.
            for (int k = 1; k < argc; ++k)
                if (k != i && std::string_view(argv[k]) != "--headless") rest.push_back(argv[k]);
            // Serves only to carry the two folders. Parse has not run here, so an --assets on the
            // command line plays no part in this choice; it stays among the arguments passed on.
            nb::RunOptions paths;
            ChooseDataPaths(paths);
            return nb::BalanceMain(static_cast<int>(rest.size()), rest.data(), paths.assetsDir, paths.contentDir);
        }
    }
    Options opt;
    std::string error;
    if (!Parse(argc, argv, opt, error)) {
        // The usage goes to standard error with the reason here, but to standard output when
        // --help asked for it.
        std::fprintf(stderr, "nightbeam: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Needed before --version as well, because the engine that tells the version is given the
    // assets folder. --help has returned by now and does not depend on the data.
    ChooseDataPaths(opt.run);
    if (opt.version) {
        nb::EngineConfig config;
        config.assetsDir = opt.run.assetsDir;
        nb::Engine engine(config);
        std::printf("nightbeam %s\n", engine.app().Version().c_str());
        return 0;
    }
    // Stands after --version, which is thus not refused for a missing folder, and before
    // everything that loads content.
    if (!DataPresent(opt.run)) return 2;
    if (opt.check) return CheckContent(opt);
    if (opt.headless) return RunHeadless(opt);
#ifndef NB_HEADLESS_ONLY
    std::string why;
    if (!nb::DisplayAvailable(why)) {
        // Falling back to a headless run would leave the file asked for unwritten, so --record
        // ends the program here instead.
        if (!opt.window.recordFile.empty()) {
            std::fprintf(stderr, "nightbeam: no display (%s): nothing to record a window run in\n", why.c_str());
            return 2;
        }
        std::printf("nightbeam: no display (%s): playing headless, the bot plays world 1\n", why.c_str());
        // Without a window there is nobody to steer, so the bot is switched on; the other choices
        // from the command line stay as they are.
        opt.run.autoplay = true;
        return RunHeadless(opt);
    }
    // Must come before the copy in the next line, or the window run would get no script text.
    // RunHeadless reads the script itself, which is why this is not done earlier for both.
    if (!ReadScript(opt)) return 2;
    opt.window.run = opt.run;
    opt.window.reportFile = opt.reportFile;
    // Also true for a typed --world 1 --level 1, whose numbers equal the defaults. --boot is
    // absent because it chooses its own start.
    opt.window.startAtLevel = opt.worldOrLevelGiven || opt.run.survival || opt.run.tutorial;
    // Clears the copy only, after it was made; opt.run keeps the default folder that headless runs
    // use.
    if (!opt.dataDirGiven) opt.window.run.dataDir.clear();  // the player's own data folder
    if (int code = nb::RunWindow(opt.window, why); code != 0) {
        std::fprintf(stderr, "nightbeam: %s\n", why.c_str());
        return code;
    }
#endif
    // Reached only after a window run that returned 0.
    return 0;
}
