// nightbeam's entry point: reads the command line, builds the engine over the game's content and runs it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace {

struct Options {
    std::string dataDir, assetsDir;
    uint64_t seed = 0;
    bool help = false, version = false;
};

const char* kUsage =
    "usage: nightbeam [options]\n"
    "  --data-dir DIR   persistent data folder (default: $NIGHTBEAM_DATA_DIR, else "
    "$XDG_DATA_HOME/nightbeam)\n"
    "  --assets DIR     content folder (default: $NIGHTBEAM_ASSETS, else the source tree's assets/)\n"
    "  --seed N         random seed (default 0)\n"
    "  --version        print the version\n"
    "  --help           this text\n";

bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.seed = std::strtoull(v.c_str(), &end, 10);
            if (!end || *end) {
                error = "--seed needs a number, not '" + v + "'";
                return false;
            }
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    return true;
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
    nb::EngineConfig config;
    config.seed = opt.seed;
    config.assetsDir = opt.assetsDir;
    config.dataDir =
        opt.dataDir.empty() ? nb::Files::DefaultDataDirectory() : std::filesystem::path(opt.dataDir);
    nb::Engine engine(config);
    if (opt.version) {
        std::printf("nightbeam %s\n", engine.app().Version().c_str());
        return 0;
    }
    engine.log().SetEcho(true);

    std::printf("nightbeam %s\n", engine.app().Version().c_str());
    std::printf("assets: %s\n", engine.config().assetsDir.string().c_str());
    std::printf("data:   %s\n", engine.files().DataDirectory().string().c_str());

    // Load every scene and template the content holds and say what came of it.
    std::size_t errorsBefore = engine.log().Count(nb::LogLevel::Error, "");
    std::vector<std::string> templates;
    for (const auto& folder : {"", "Enemies", "Level"})
        for (auto& name : engine.resources().List(folder)) templates.push_back(name);
    int scenes = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(engine.config().assetsDir / "scenes", ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        std::string name = it->path().stem().string();
        if (engine.LoadScene(name)) {
            std::size_t objects = 0;
            for (nb::GameObject* g : engine.AllObjects())
                if (g->scene() && g->scene()->name() == name) ++objects;
            std::printf("scene %-24s %zu objects\n", name.c_str(), objects);
            engine.UnloadSceneAsync(name);
            engine.Step(1.0 / 60.0);
            ++scenes;
        }
    }
    std::printf("loaded %d scenes, %zu resources\n", scenes, templates.size());
    std::size_t errors = engine.log().Count(nb::LogLevel::Error, "") - errorsBefore;
    if (errors) std::printf("%zu errors (see above)\n", errors);
    return errors ? 1 : 0;
}
