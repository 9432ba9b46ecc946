// Replays of window runs on the runner's side: which choices of a run a replay carries, what it takes from
// the data folder at the start, and reading those back into a headless run.
#pragma once

#include <string>

#include "app/runner.h"
#include "platform/replay.h"

namespace nb {

// The replay's header for a window run about to start with `run` (`startAtLevel`: a world, level or survival
// was chosen, so no boot sequence): the run's choices, then what `engine` has stored and the data folder's
// files the game reads at its start (the saved level). Called once the engine exists, before any content loads.
void BeginReplay(Replay& replay, const RunOptions& run, bool startAtLevel, Engine& engine);

// The options of a headless run that plays `replay` again: its choices, and a preparation that gives the
// fresh engine the recorded store, data files and screen size. Data and content folders of `base` stay.
// False with `error` when the replay's choices cannot be read (a damaged or foreign file).
bool ReplayRunOptions(const Replay& replay, const RunOptions& base, RunOptions& run, std::string& error);

// Reads and checks a replay file; false with `error` naming the file and what is wrong with it.
bool ReadReplayFile(const std::string& path, Replay& replay, std::string& error);

}  // namespace nb
