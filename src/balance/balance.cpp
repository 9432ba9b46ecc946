// The balance command: its options, the upgrade profiles, the worker processes that play the runs on every
// core, the progress bar, and the tables and files at the end.
#include "balance/balance.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "game/register.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/options/number_option.h"
#include "platform/resources.h"
#include "progress/level_data.h"
#include "progress/upgrades.h"

namespace nb {

namespace {

using Json = nlohmann::json;

// --- runs as lines between the workers and the parent

std::string ToLine(const RunRecord& r) {
    // Each play becomes a positional array rather than an object, so the order of these ten values
    // has to match the indexes 0 to 9 that FromLine reads.
    Json levels = Json::array();
    for (const LevelPlay& p : r.levels)
        levels.push_back({p.level, p.won, p.time, p.kills, p.points, p.battery, p.killer, p.secondChances,
                          p.powerUps, p.lowBattery});
    // dump() without an indent writes no raw line break, and one inside a string is escaped. The
    // newline that a worker adds after the record therefore marks its end.
    return Json{{"p", r.profile}, {"w", r.world}, {"s", r.seed}, {"r", r.result}, {"t", r.time}, {"l", levels}}
        .dump();
}

// Reads back what ToLine wrote. Plays are appended to r.levels, so the caller passes a record
// whose list is empty. On false the record may be half filled, and RunInWorkers' caller in
// RunBalance replaces it as a whole.
bool FromLine(const std::string& line, RunRecord& r) {
    // With exceptions switched off here, text that is not JSON gives a discarded value instead of
    // a throw.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    // at() throws for a missing key or index and get() for a wrong type. Both derive from
    // Json::exception, so a record of another shape ends in false.
    try {
        r.profile = j.at("p").get<std::string>();
        r.world = j.at("w").get<int>();
        r.seed = j.at("s").get<uint64_t>();
        r.result = j.at("r").get<std::string>();
        r.time = j.at("t").get<double>();
        for (const Json& l : j.at("l")) {
            LevelPlay p;
            p.level = l.at(0).get<int>();
            p.won = l.at(1).get<bool>();
            p.time = l.at(2).get<double>();
            p.kills = l.at(3).get<int>();
            p.points = l.at(4).get<int>();
            p.battery = l.at(5).get<float>();
            p.killer = l.at(6).get<std::string>();
            p.secondChances = l.at(7).get<int>();
            p.powerUps = l.at(8).get<int>();
            p.lowBattery = l.at(9).get<float>();
            r.levels.push_back(p);
        }
    } catch (const Json::exception&) {
        return false;
    }
    return true;
}

// --- progress on the terminal

class Progress {
public:
    // A total of 0 switches the display off, which also keeps Step from dividing by zero.
    // Descriptor 2 is stderr, where the bar is drawn, so redirecting stdout does not change its
    // style.
    Progress(int total, bool shown) : total_(total), shown_(shown && total > 0), tty_(isatty(2) != 0) {}
    // Takes the number of runs finished so far, not an increment. A terminal gets one line redrawn
    // in place; a log gets a new line each time another tenth is reached.
    void Step(int done) {
        if (!shown_) return;
        const double elapsed = Seconds();
        const int tenth = done * 10 / total_;
        if (tty_) {
            // At most about five redraws a second, but the final step is let through so that the
            // bar ends full.
            if (done < total_ && elapsed - lastDraw_ < 0.2) return;
        } else if (tenth == lastTenth_ && done < total_) {
            // With 200 runs, steps 20 to 39 share tenth 1, so only step 20 prints a line.
            return;
        }
        lastDraw_ = elapsed;
        lastTenth_ = tenth;
        constexpr int kWidth = 30;
        const int filled = done * kWidth / total_;
        // Assumes the remaining runs take as long on average as the finished ones: 20 of 100 done
        // in 60 s gives 60 * 80 / 20 = 240 s left.
        const double left = done > 0 ? elapsed * (total_ - done) / done : 0;
        // The precision arguments cut both literals to length: 25 of 100 runs shows 7 hashes and
        // 23 dots. kWidth must not exceed the length of either literal, since a precision can
        // shorten a string but not extend it.
        std::fprintf(stderr, "%s[%.*s%.*s] %d/%d runs, %.0f s, about %.0f s left%s", tty_ ? "\r" : "", filled,
                     "##############################", kWidth - filled, "..............................", done,
                     total_, elapsed, left, tty_ ? "  " : "\n");
        // The redrawn line has no line break of its own, so the last step adds one before other
        // output follows.
        if (tty_ && done == total_) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    int total_;
    bool shown_, tty_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    // Below any elapsed time by more than the redraw interval, so the first step is drawn at once.
    // lastTenth_ starts at -1 for the same reason.
    double lastDraw_ = -1;
    int lastTenth_ = -1;
};

// --- worker processes

bool WriteAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // A pipe may accept only part of the data, so the loop goes on from where the last write
        // stopped.
        ssize_t w = write(fd, p, n);
        // A signal that arrives before anything was transferred is no failure; the same call is
        // simply made again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Fills the whole buffer or returns false. The end of the stream counts as false too, which is how
// a worker notices that the parent has closed its task pipe.
bool ReadAll(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Plays tasks [0, count) with `play` in `jobs` forked workers, each handed one task at a time, and calls
// `done(task, line)` in this process as results come in (an empty line: the worker died on it). The game
// keeps process-wide state, so runs share no process; forking happens before any run, with no threads.
void RunInWorkers(int count, int jobs, const std::function<std::string(int)>& play,
                  const std::function<void(int, const std::string&)>& done) {
    // Forking gains nothing for one job or one task, so the runs are played in this process, in
    // task order.
    if (jobs <= 1 || count <= 1) {
        for (int t = 0; t < count; ++t) done(t, play(t));
        return;
    }
    // The parent's view of one child: `tasks` is the write end of its task pipe, `results` the
    // read end of its answers, both -1 once closed. `task` is the one it is playing, or -1 for
    // none, and `buffer` holds the part of an answer that has no newline yet.
    struct Worker {
        pid_t pid = -1;
        int tasks = -1, results = -1;
        int task = -1;
        std::string buffer;
    };
    std::vector<Worker> workers;
    // Pending output would otherwise be copied into every child, and a child that flushed its copy
    // would print it a second time.
    std::fflush(nullptr);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    // Set before the forks, so the children inherit it as well: a write to a closed pipe then
    // fails with an error on both sides. The previous handling is restored on each way out below.
    sigaction(SIGPIPE, &ignore, &previous);
    for (int i = 0; i < std::min(jobs, count); ++i) {
        int down[2], up[2];
        // Failing to get a pipe or a process only stops the adding of workers. Those already
        // started share out all the tasks.
        if (pipe(down) != 0) break;
        if (pipe(up) != 0) {
            close(down[0]);
            close(down[1]);
            break;
        }
        pid_t pid = fork();
        if (pid < 0) {
            for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
            break;
        }
        // The child keeps only the read end of its task pipe and the write end of its result pipe.
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            // fork also copied the parent's ends of the earlier workers' pipes. Left open here,
            // they would keep an earlier worker from seeing the end of its task pipe when the
            // parent closes it.
            for (const Worker& w : workers) {
                close(w.tasks);
                close(w.results);
            }
            int32_t task;
            // Tasks arrive as raw int32_t values, and a negative one means there is no more work.
            // A closed pipe ends the loop as well.
            while (ReadAll(down[0], &task, sizeof task) && task >= 0) {
                std::string line = play(task) + "\n";
                if (!WriteAll(up[1], line.data(), line.size())) break;
            }
            // Leaves without running exit handlers or flushing the stdio buffers, which are copies
            // of the parent's.
            _exit(0);
        }
        // The parent must give up its copy of the child's write end: as long as it stayed open,
        // the death of the worker would never show as the end of the result stream.
        close(down[0]);
        close(up[1]);
        workers.push_back({pid, down[1], up[0], -1, {}});
    }
    if (workers.empty()) {  // no processes to be had: play here
        sigaction(SIGPIPE, &previous, nullptr);
        for (int t = 0; t < count; ++t) done(t, play(t));
        return;
    }
    int next = 0;
    // A worker that died after its last answer cannot take the next task: that task is lost with it
    // (reported as such), and the worker is closed. Writing to it must not end this process, so a broken
    // pipe is an error return here, not a signal.
    auto hand = [&](Worker& w) {
        // Once the tasks run out, -1 goes out instead and tells the worker to stop. Its pipe then
        // reaches its end and the poll loop closes it, with no task to report as lost.
        int32_t task = next < count ? next++ : -1;
        w.task = task;
        if (WriteAll(w.tasks, &task, sizeof task)) return;
        if (task >= 0) done(task, "");
        w.task = -1;
        close(w.tasks);
        close(w.results);
        w.tasks = w.results = -1;
    };
    // Gives each worker its first task. From here on the vector no longer grows, so the pointers
    // kept in `owners` stay valid.
    for (Worker& w : workers) hand(w);
    for (;;) {
        // Rebuilt on every round, since workers close along the way. fds[i] and owners[i] belong
        // together.
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& w : workers)
            if (w.results >= 0) {
                fds.push_back({w.results, POLLIN, 0});
                owners.push_back(&w);
            }
        if (fds.empty()) break;
        // Blocks without a time limit until some worker answers or ends.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up is handled like data: read then returns what is still in the pipe, and 0
            // once it is empty.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *owners[i];
            char chunk[4096];
            // One read may hold part of an answer, as a record can be longer than the chunk. The
            // text collects in the buffer until its newline arrives.
            ssize_t n = read(w.results, chunk, sizeof chunk);
            if (n > 0) {
                w.buffer.append(chunk, static_cast<std::size_t>(n));
                std::size_t eol;
                // hand() closes the worker if it cannot take another task, hence the check of
                // `results` on each turn.
                while (w.results >= 0 && (eol = w.buffer.find('\n')) != std::string::npos) {
                    std::string line = w.buffer.substr(0, eol);
                    w.buffer.erase(0, eol + 1);
                    if (w.task >= 0) done(w.task, line);
                    hand(w);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The worker is gone: what it held is lost, the others go on.
            if (w.task >= 0) done(w.task, "");
            close(w.results);
            close(w.tasks);
            w.results = w.tasks = -1;
        }
        // Nothing will play tasks no worker is left to take.
        const bool anyAlive = std::any_of(workers.begin(), workers.end(), [](const Worker& w) {
            return w.results >= 0;
        });
        // Without this, tasks not yet handed out would have no result at all; here each is
        // reported with an empty line, like one lost with its worker.
        if (!anyAlive)
            while (next < count) done(next++, "");
    }
    for (Worker& w : workers) {
        // A worker still waiting for a task sees its pipe end and leaves, so that the waitpid
        // below can return.
        if (w.tasks >= 0) close(w.tasks);
        int status = 0;
        // Collects the ended child, which would otherwise remain as a zombie process.
        waitpid(w.pid, &status, 0);
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

// --- profiles

std::vector<std::string> Split(std::string_view s) {
    // An empty item between commas is kept, but one after a final comma is not: "a,,b" gives "a",
    // "" and "b", while "a," gives just "a". Empty text gives an empty list.
    std::vector<std::string> out;
    while (!s.empty()) {
        std::size_t c = s.find(',');
        out.emplace_back(s.substr(0, c));
        if (c == std::string_view::npos) break;
        s.remove_prefix(c + 1);
    }
    return out;
}

// The three lists run in parallel, indexed by the world's place in the level content, counted from
// 0.
struct Content {
    std::vector<std::string> worldNames;
    std::vector<int> levelCounts;
    std::vector<std::array<int, 4>> rewards;  // the power-ups each world's completion grants
    std::shared_ptr<const UpgradesData> upgrades;
};

// Uses a short-lived engine just to read the content. The names, counts and rewards are copied
// out, and the shared pointer keeps the upgrades alive after the engine has gone.
bool LoadContent(const BalanceOptions& o, Content& c, std::string& error) {
    RegisterGameComponents();
    EngineConfig config;
    config.assetsDir = o.assetsDir;
    Engine e(config);
    if (o.prepare) o.prepare(e);
    auto levels = e.resources().Load<GameLevels>("LevelsEditor");
    c.upgrades = e.resources().Load<UpgradesData>("UpgradesData");
    if (!levels || !c.upgrades) {
        error = "the level content or the upgrades data could not be loaded";
        return false;
    }
    for (const WorldData& w : levels->Worlds) {
        c.worldNames.push_back(w.SceneName);
        c.levelCounts.push_back(static_cast<int>(w.Levels.size()));
        std::array<int, 4> r{};
        if (w.randomReward) {
            // A random reward, counted as the draws shared out in type order: its expected worth.
            for (int k = 0; k < w.powerCount; ++k) ++r[static_cast<std::size_t>(k % 4)];
        } else {
            for (std::size_t k = 0; k < 4 && k < w.powers.size(); ++k) r[k] = w.powers[k];
        }
        c.rewards.push_back(r);
    }
    return true;
}

// Takes a copy, so sorting leaves the caller's list alone. An even number of values gives the
// upper of the middle two: 10 and 20 give 20.
double MedianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The points a player takes from a level: the median of the plays won there (of every play when none was
// won), under the "none" profile.
std::vector<std::vector<int>> LevelPoints(const std::vector<RunRecord>& runs, const Content& c) {
    // Indexed by world, then by level. A level that no "none" run reached gets 0, the median of an
    // empty list.
    std::vector<std::vector<int>> points;
    for (std::size_t w = 0; w < c.levelCounts.size(); ++w) {
        std::vector<int> perLevel;
        for (int l = 0; l < c.levelCounts[w]; ++l) {
            std::vector<double> won, all;
            for (const RunRecord& r : runs)
                if (r.profile == "none" && r.world == static_cast<int>(w))
                    for (const LevelPlay& p : r.levels)
                        if (p.level == l) (p.won ? won : all).push_back(p.points);
            perLevel.push_back(static_cast<int>(MedianOf(won.empty() ? all : won)));
        }
        points.push_back(perLevel);
    }
    return points;
}

}  // namespace

// Spends the budget greedily: each turn buys the cheapest next level among the six kinds that
// still fits, until none does. With steps of 10 and 30 for Power, 20 for Capacity and nothing else
// on offer, a budget of 45 buys the 10 and the 20; the 30 no longer fits into the remaining 15.
// `spent` may be null.
std::map<std::string, int> BuyUpgrades(const UpgradesData& data, int budget, int* spent) {
    struct Kind {
        const char* key;
        const std::vector<UpgradeValues>* values;
        int level = 0;
    };
    std::vector<Kind> kinds{{"Power", &data.PowerValues},         {"Capacity", &data.CapacityValues},
                            {"Charging", &data.ChargingValues},   {"Discharge", &data.DischargeValues},
                            {"RotationSpeed", &data.RotationSpeedValues}, {"BeamWidth", &data.WidthValues}};
    int left = budget;
    for (;;) {
        Kind* cheapest = nullptr;
        for (Kind& k : kinds) {
            if (k.level >= static_cast<int>(k.values->size())) continue;
            // `level` counts the steps already bought, so it is also the index of the next one to
            // pay for. The check above keeps it inside the list.
            const int price = (*k.values)[static_cast<std::size_t>(k.level)].points;
            // The strict comparison gives equal prices to the kind listed first, which keeps the
            // choice the same from run to run.
            if (price <= left && (!cheapest || price < (*cheapest->values)[static_cast<std::size_t>(cheapest->level)].points))
                cheapest = &k;
        }
        if (!cheapest) break;
        left -= (*cheapest->values)[static_cast<std::size_t>(cheapest->level)].points;
        ++cheapest->level;
    }
    // Kinds with nothing bought are listed too, at level 0.
    std::map<std::string, int> bought;
    for (const Kind& k : kinds) bought[k.key] = k.level;
    if (spent) *spent = budget - left;
    return bought;
}

// Plays everything in two passes, because the "earned" profiles can be priced only from the
// results of the "none" runs. If the content cannot be loaded, it returns with both lists as they
// were passed in.
void RunBalance(const BalanceOptions& o, std::vector<BalanceProfile>& profiles, std::vector<RunRecord>& runs) {
    Content c;
    std::string error;
    if (!LoadContent(o, c, error)) {
        std::fprintf(stderr, "nightbeam balance: %s\n", error.c_str());
        return;
    }
    std::vector<int> worlds = o.worlds;
    if (worlds.empty())
        for (int w = 0; w < static_cast<int>(c.levelCounts.size()); ++w) worlds.push_back(w);
    // Worlds the content does not have are dropped without a message.
    std::erase_if(worlds, [&](int w) { return w < 0 || w >= static_cast<int>(c.levelCounts.size()); });
    std::vector<int> modes = worlds;
    // Mode -1 stands for survival; the other modes are world indexes.
    if (o.survival) modes.push_back(-1);

    const bool wantEarned = std::find(o.profiles.begin(), o.profiles.end(), "earned") != o.profiles.end();
    const bool wantNone = std::find(o.profiles.begin(), o.profiles.end(), "none") != o.profiles.end();
    std::vector<std::string> passOne, passTwo;
    // "none" is played even when only "earned" was asked for. Its runs are taken out again at the
    // end.
    if (wantNone || wantEarned) passOne.push_back("none");
    for (const std::string& p : o.profiles)
        if (p != "none") passTwo.push_back(p);

    // The "earned" points of a world come from the "none" runs of every world before it, asked for or not.
    std::vector<int> firstModes = modes;
    // Asking for world index 2 alone adds worlds 0 and 1. Survival draws on all worlds, so it adds
    // every one still missing.
    if (wantEarned) {
        int last = o.survival ? static_cast<int>(c.levelCounts.size()) - 1 : -1;
        for (int w : worlds) last = std::max(last, w);
        for (int w = 0; w <= last; ++w)
            if (std::find(firstModes.begin(), firstModes.end(), w) == firstModes.end()) firstModes.push_back(w);
    }
    // With two worlds, survival, all three profiles and 100 seeds: 100 * (3 * 1 + 3 * 2) = 900
    // runs.
    const int total = o.seeds * static_cast<int>(firstModes.size() * passOne.size() + modes.size() * passTwo.size());
    Progress progress(total, o.progress);
    int finished = 0;
    // hardware_concurrency() may return 0 when the number is unknown, hence the minimum of one.
    const int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    auto play = [&](const std::vector<BalanceProfile>& pass) {
        // Tasks in a fixed order: profile, then mode, then seed.
        const int count = static_cast<int>(pass.size()) * o.seeds;
        // Each task has its own slot, so the order of the records does not depend on which worker
        // finishes first.
        std::vector<RunRecord> results(static_cast<std::size_t>(count));
        // Works out from the number alone what a task plays: with 100 seeds from 1 on, task 250 is
        // entry 2 of the pass with seed 51. Workers and parent both use it, so only the number has
        // to cross the pipe.
        auto task = [&](int t, int& mode, uint64_t& seed) -> const BalanceProfile& {
            const BalanceProfile& p = pass[static_cast<std::size_t>(t / o.seeds)];
            mode = p.world;
            seed = o.firstSeed + static_cast<uint64_t>(t % o.seeds);
            return p;
        };
        RunInWorkers(
            count, jobs,
            [&](int t) {
                int mode;
                uint64_t seed;
                const BalanceProfile& profile = task(t, mode, seed);
                return ToLine(PlayBalanceRun(o, profile, mode, seed));
            },
            [&](int t, const std::string& line) {
                RunRecord& r = results[static_cast<std::size_t>(t)];
                // A run lost with its worker, or one with an unreadable record, still counts: it
                // is entered as "crashed" under its own profile, mode and seed, with no levels.
                if (line.empty() || !FromLine(line, r)) {
                    int mode;
                    uint64_t seed;
                    r = RunRecord{task(t, mode, seed).name, mode, seed, "crashed", 0, {}};
                }
                progress.Step(++finished);
            });
        runs.insert(runs.end(), results.begin(), results.end());
    };

    // One profile entry per mode, so the "earned" one can differ from world to world.
    auto profileFor = [&](const std::string& name, int mode, const std::vector<std::vector<int>>* points) {
        BalanceProfile p;
        p.name = name;
        p.world = mode;
        // The number of worlds completed before this mode begins. Survival counts them all.
        const int until = mode < 0 ? static_cast<int>(c.levelCounts.size()) : mode;
        if (name == "all") {
            // The budget of 1 << 30, about a thousand million points, stands for no limit.
            p.upgrades = BuyUpgrades(*c.upgrades, 1 << 30);
        } else if (name == "earned" && points) {
            // What the levels before this world's last pay, one pass through them; and the power-ups the
            // worlds before this one grant.
            int budget = 0;
            // Worlds before this one pay for all their levels, this one for all but its last,
            // later ones for nothing. With points of 100, 200 and then 50, 60, 70, world 1 gets
            // 300 + 110 = 410; survival gets every level of every world.
            for (int w = 0; w < static_cast<int>(points->size()); ++w) {
                const auto& perLevel = (*points)[static_cast<std::size_t>(w)];
                const int levels = w < until ? static_cast<int>(perLevel.size())
                                   : w == until ? static_cast<int>(perLevel.size()) - 1
                                                : 0;
                for (int l = 0; l < levels; ++l) budget += perLevel[static_cast<std::size_t>(l)];
            }
            p.points = budget;
            p.upgrades = BuyUpgrades(*c.upgrades, budget);
        } else if (name != "none") {
            std::fprintf(stderr, "nightbeam balance: unknown profile '%s' played as none\n", name.c_str());
        }
        // World 0 starts without granted power-ups, and survival starts with the rewards of all
        // worlds added up.
        if (name != "none")
            for (int w = 0; w < until && w < static_cast<int>(c.rewards.size()); ++w)
                for (std::size_t k = 0; k < 4; ++k) p.powerUps[k] += c.rewards[static_cast<std::size_t>(w)][k];
        return p;
    };

    std::vector<BalanceProfile> first, second;
    for (const std::string& name : passOne)
        for (int m : firstModes) first.push_back(profileFor(name, m, nullptr));
    // Has to be complete before LevelPoints reads `runs`, and the second pass is built from those
    // points.
    play(first);
    const auto points = LevelPoints(runs, c);
    for (const std::string& name : passTwo)
        for (int m : modes) second.push_back(profileFor(name, m, &points));
    play(second);
    auto asked = [&](int mode) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); };
    // Runs played only to price "earned" are removed, so that the tables hold just what was asked
    // for. The profiles below are filtered by the same rule.
    std::erase_if(runs, [&](const RunRecord& r) { return r.profile == "none" && (!wantNone || !asked(r.world)); });
    profiles.clear();
    for (const auto& p : first)
        if (wantNone && asked(p.world)) profiles.push_back(p);
    profiles.insert(profiles.end(), second.begin(), second.end());
}

// Expects argv to hold only the options, as parsing starts at index 0. Returns 0 on success or
// after the help, and 2 for a bad option, when there are no runs, or when a file could not be
// written.
int BalanceMain(int argc, char** argv, const std::filesystem::path& assetsDir,
                const std::filesystem::path& contentDir) {
    BalanceOptions o;
    o.assetsDir = assetsDir;
    o.contentDir = contentDir;
    const char* usage =
        "usage: nightbeam balance [options]   (or nightbeam --headless --balance [options])\n"
        "  --seeds N          runs per world and profile (default 100)\n"
        "  --first-seed N     the first seed (default 1)\n"
        "  --jobs N           worker processes (default: one per core)\n"
        "  --profiles LIST    of none, earned, all (default: all three)\n"
        "  --worlds LIST      story worlds from 1, e.g. 1,2 (default: every world)\n"
        "  --no-survival      leave survival out\n"
        "  --survival-limit S seconds of game time a survival run may last (default 1800)\n"
        "  --fps N            frames per second (default 60)\n"
        "  --csv FILE, --json FILE   also write the tables (and, in JSON, every run)\n"
        "  --assets DIR       content folder\n"
        "  --quiet            no progress bar\n";
    for (int i = 0; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string why;  // what was wrong with a value, naming the option
        // Takes the next argument as the option's value and moves the loop's own index past it, so
        // that it is not read as an option.
        auto value = [&]() -> const char* {
            if (i + 1 < argc) return argv[++i];
            why = std::string(a) + " needs a value";
            return nullptr;
        };
        auto number = [&](double lo, double hi, double& out) {
            const char* v = value();
            return v && options::ReadNumber(a, v, lo, hi, out, why);
        };
        auto whole = [&](int64_t lo, int64_t hi, int64_t& out) {
            const char* v = value();
            return v && options::ReadWhole(a, v, lo, hi, out, why);
        };
        double n = 0;
        int64_t k = 0;
        bool ok = true;
        if (a == "--seeds") {
            ok = whole(1, 1'000'000, k);
            // A value that was refused may leave `k` at 0, but the check of `ok` below returns
            // before any run uses it.
            o.seeds = static_cast<int>(k);
        } else if (a == "--first-seed") {
            ok = whole(0, 1'000'000'000'000'000, k);
            o.firstSeed = static_cast<uint64_t>(k);
        } else if (a == "--jobs") {
            ok = whole(1, 1024, k);
            o.jobs = static_cast<int>(k);
        } else if (a == "--survival-limit") {
            ok = number(1, 1e7, n);
            o.survivalLimit = n;
        } else if (a == "--fps") {
            ok = number(1, 1000, n);
            o.fps = n;
        } else if (a == "--profiles") {
            const char* v = value();
            ok = v != nullptr;
            if (ok) o.profiles = Split(v);
            // One unknown name refuses the whole option. `why` stays empty in that case, so the
            // general "bad option" message is printed.
            for (const std::string& p : o.profiles) ok = ok && (p == "none" || p == "earned" || p == "all");
        } else if (a == "--worlds") {
            const char* v = value();
            ok = v != nullptr;
            o.worlds.clear();
            std::vector<std::string> items = ok ? Split(v) : std::vector<std::string>();
            // An empty list would mean every world; it is a missing number like any other.
            if (ok && items.empty()) items.emplace_back();
            if (ok)
                for (const std::string& w : items) {
                    ok = ok && options::ReadWhole(a, w, 1, 1000, k, why);
                    // Worlds count from 1 on the command line and from 0 inside.
                    o.worlds.push_back(static_cast<int>(k) - 1);
                }
        } else if (a == "--no-survival") {
            o.survival = false;
        } else if (a == "--csv" || a == "--json" || a == "--assets") {
            const char* v = value();
            ok = v != nullptr;
            // The nested choice picks the path to assign; the three options differ in nothing
            // else.
            if (ok) (a == "--csv" ? o.csvFile : a == "--json" ? o.jsonFile : o.assetsDir) = v;
        } else if (a == "--quiet") {
            o.progress = false;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else {
            ok = false;
        }
        if (!ok) {
            if (why.empty()) why = "bad option '" + std::string(a) + "'";
            std::fprintf(stderr, "nightbeam balance: %s\n%s", why.c_str(), usage);
            return 2;
        }
    }

    std::vector<BalanceProfile> profiles;
    std::vector<RunRecord> runs;
    RunBalance(o, profiles, runs);
    if (runs.empty()) return 2;
    // RunBalance keeps its content to itself, so it is loaded again here for the world names and
    // level counts.
    Content c;
    std::string error;
    LoadContent(o, c, error);
    std::vector<WorldSummary> summaries;
    for (const BalanceProfile& p : profiles) {
        // Survival has no list of levels and is summarized as one.
        const int levels = p.world >= 0 && p.world < static_cast<int>(c.levelCounts.size())
                               ? c.levelCounts[static_cast<std::size_t>(p.world)]
                               : 1;
        summaries.push_back(Summarize(runs, p.name, p.world, levels));
    }
    std::fputs(FormatTables(summaries, profiles, c.worldNames).c_str(), stdout);
    int status = 0;
    // An empty path means the file was not asked for. A failed write sets the exit code but does
    // not stop the other file from being written.
    auto write = [&](const std::filesystem::path& file, const std::string& text) {
        if (file.empty()) return;
        std::string why;
        if (!Files::WriteAtomic(file, text, &why)) {
            std::fprintf(stderr, "nightbeam balance: cannot write %s: %s\n", file.string().c_str(), why.c_str());
            status = 2;
        }
    };
    write(o.csvFile, FormatCsv(summaries));
    write(o.jsonFile, FormatJson(summaries, profiles, runs));
    return status;
}

}  // namespace nb
