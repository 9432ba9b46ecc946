// nightbeam's entry point: reads the command line, then checks the content or plays a headless run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/runner.h"
#include "game/register.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace {

struct Options {
    nb::RunOptions run;
    bool headless = false, help = false, version = false;
    std::string scriptFile, reportFile;
    bool dataDirGiven = false;
};

const char* kUsage =
    "usage: nightbeam [options]                   load every scene and template and report what loaded\n"
    "       nightbeam --headless [options]        play without a window\n"
    "options:\n"
    "  --data-dir DIR    persistent data folder (default: a scratch folder that goes away)\n"
    "  --assets DIR      content folder (default: $NIGHTBEAM_ASSETS, else the source tree's assets/)\n"
    "  --seed N          random seed (default 1)\n"
    "  --fps N           frames per second of the fixed frame time (default 60)\n"
    "  --world N         story world to play, from 1 (default 1)\n"
    "  --level N         first level to play, from 1 (default 1); the run goes on to the world's end\n"
    "  --survival        play the survival level instead\n"
    "  --time-limit S    stop after S seconds of simulated time (default 600; 0 = none)\n"
    "  --autoplay        the bot plays\n"
    "  --script FILE     timed inputs from FILE (see README)\n"
    "  --report FILE     write the JSON report to FILE (- for standard output)\n"
    "  --quiet           no line per wave\n"
    "  --version, --help\n";

bool ParseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string v;
        auto value = [&]() {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto number = [&](double& out, double lo, double hi) {
            if (!value()) return false;
            if (!ParseNumber(v, out) || out < lo || out > hi) {
                error = std::string(a) + " needs a number in [" + std::to_string(lo) + ", " +
                        std::to_string(hi) + "], not '" + v + "'";
                return false;
            }
            return true;
        };
        double n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.run.autoplay = true;
        } else if (a == "--survival") {
            o.run.survival = true;
        } else if (a == "--quiet") {
            o.run.printWaves = false;
        } else if (a == "--data-dir") {
            if (!value()) return false;
            o.run.dataDir = v;
            o.dataDirGiven = true;
        } else if (a == "--assets") {
            if (!value()) return false;
            o.run.assetsDir = v;
        } else if (a == "--script") {
            if (!value()) return false;
            o.scriptFile = v;
        } else if (a == "--report") {
            if (!value()) return false;
            o.reportFile = v;
        } else if (a == "--seed") {
            if (!number(n, 0, 1e18)) return false;
            o.run.seed = static_cast<uint64_t>(n);
        } else if (a == "--fps") {
            if (!number(n, 1, 1000)) return false;
            o.run.fps = n;
        } else if (a == "--world") {
            if (!number(n, 1, 1000)) return false;
            o.run.world = static_cast<int>(n) - 1;
        } else if (a == "--level") {
            if (!number(n, 1, 1000)) return false;
            o.run.level = static_cast<int>(n) - 1;
        } else if (a == "--time-limit") {
            if (!number(n, 0, 1e7)) return false;
            o.run.timeLimit = n;
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    if (!o.headless && (o.run.autoplay || !o.scriptFile.empty() || !o.reportFile.empty() || o.run.survival)) {
        error = "--autoplay, --script, --report and --survival need --headless";
        return false;
    }
    if (o.run.autoplay && !o.scriptFile.empty()) {
        error = "use either --autoplay or --script";
        return false;
    }
    return true;
}

// Loads every scene and template the content holds and says what came of it.
int CheckContent(const Options& opt) {
    nb::RegisterGameComponents();
    nb::EngineConfig config;
    config.seed = opt.run.seed;
    config.assetsDir = opt.run.assetsDir;
    // Checking content writes nothing of its own; a data folder is used only when one is given.
    config.dataDir = opt.dataDirGiven ? opt.run.dataDir : std::filesystem::path();
    nb::Engine engine(config);
    engine.log().SetEcho(true);
    std::printf("nightbeam %s\n", engine.app().Version().c_str());
    std::printf("assets: %s\n", engine.config().assetsDir.string().c_str());
    std::printf("data:   %s\n", engine.files().DataDirectory().string().c_str());

    std::size_t errorsBefore = engine.log().Count(nb::LogLevel::Error, "");
    std::vector<std::string> names;
    std::error_code ec;
    auto resources = engine.config().assetsDir / "resources";
    for (std::filesystem::recursive_directory_iterator it(resources, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json")
            names.push_back(
                std::filesystem::relative(it->path(), resources).replace_extension().generic_string());
    std::sort(names.begin(), names.end());
    int templates = 0;
    for (const auto& n : names) {
        // Templates are objects with components; data assets are read by their users with their types.
        auto text = nb::Files::ReadAll(resources / (n + ".json"));
        if (text && (text->find("\"components\"") != std::string::npos) && engine.resources().LoadTemplate(n))
            ++templates;
    }
    int scenes = 0;
    std::vector<std::filesystem::path> sceneFiles;
    for (std::filesystem::directory_iterator it(engine.config().assetsDir / "scenes", ec), end;
         !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") sceneFiles.push_back(it->path());
    std::sort(sceneFiles.begin(), sceneFiles.end());
    for (const auto& f : sceneFiles) {
        std::string name = f.stem().string();
        if (!engine.LoadScene(name)) continue;
        std::size_t objects = 0;
        for (nb::GameObject* g : engine.AllObjects())
            if (g->scene() && g->scene()->name() == name) ++objects;
        std::printf("scene %-24s %zu objects\n", name.c_str(), objects);
        engine.UnloadSceneAsync(name);
        engine.Step(1.0 / 60.0);
        ++scenes;
    }
    std::printf("loaded %d scenes and %d templates of %zu resources\n", scenes, templates, names.size());
    std::size_t errors = engine.log().Count(nb::LogLevel::Error, "") - errorsBefore;
    if (errors) std::printf("%zu errors (see above)\n", errors);
    return errors ? 1 : 0;
}

int RunHeadless(Options& opt) {
    if (!opt.scriptFile.empty()) {
        std::string error;
        auto text = nb::Files::ReadAll(opt.scriptFile, &error);
        if (!text) {
            std::fprintf(stderr, "nightbeam: cannot read the script %s: %s\n", opt.scriptFile.c_str(),
                         error.c_str());
            return 2;
        }
        opt.run.scriptText = *text;
    }
    // Standard output then carries the report alone, so it can be piped into a JSON tool.
    if (opt.reportFile == "-") opt.run.printWaves = false;
    nb::HeadlessRun run(opt.run);
    std::string error;
    if (!run.Start(error)) {
        std::fprintf(stderr, "nightbeam: %s\n", error.c_str());
        for (const auto& e : run.engine().log().entries())
            if (e.level == nb::LogLevel::Error) std::fprintf(stderr, "  %s\n", e.text.c_str());
        return 2;
    }
    const std::string& result = run.Run();
    if (result == "error") std::fprintf(stderr, "nightbeam: %s\n", run.failure().c_str());
    if (!opt.reportFile.empty()) {
        std::string werr;
        if (!nb::WriteReport(opt.reportFile, run.ReportJson(), &werr)) {
            std::fprintf(stderr, "nightbeam: cannot write the report %s: %s\n", opt.reportFile.c_str(),
                         werr.c_str());
            return 2;
        }
    }
    if (result == "error") return 4;
    return result == "time limit" ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!Parse(argc, argv, opt, error)) {
        std::fprintf(stderr, "nightbeam: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (opt.version) {
        nb::Engine engine;
        std::printf("nightbeam %s\n", engine.app().Version().c_str());
        return 0;
    }
    return opt.headless ? RunHeadless(opt) : CheckContent(opt);
}
