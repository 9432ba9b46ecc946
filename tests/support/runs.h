// Headless runs for the tests: the options of a quiet scripted run on a data folder, and playing a run to
// its end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/runner.h"

namespace nb::test {

// No wave lines, no time limit of its own (the script or the game ends it), the data in `data`.
inline RunOptions ScriptedRun(const std::filesystem::path& data, std::string script) {
    RunOptions o;
    o.dataDir = data;
    o.printWaves = false;
    o.timeLimit = 0;
    o.scriptText = std::move(script);
    return o;
}

// Starts and plays a run to its end; none (with the failure reported) when it does not start.
inline std::unique_ptr<HeadlessRun> Play(RunOptions o) {
    auto run = std::make_unique<HeadlessRun>(std::move(o));
    std::string why;
    if (!run->Start(why)) {
        ADD_FAILURE() << why;
        return nullptr;
    }
    run->Run();
    return run;
}

}  // namespace nb::test
