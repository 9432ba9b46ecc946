// The balance report's tables: runs grouped per profile, world and level into medians and counts, written
// as text for people, CSV for spreadsheets and JSON (with every run) for plotting.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "balance/balance.h"

namespace nb {

namespace {

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value below which a share q of the sorted values lie (nearest rank).
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

std::string Killers(const std::map<std::string, int>& killers) {
    std::vector<std::pair<std::string, int>> k(killers.begin(), killers.end());
    std::sort(k.begin(), k.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string s;
    for (const auto& [kind, n] : k) s += (s.empty() ? "" : " ") + kind + " " + std::to_string(n);
    return s.empty() ? "-" : s;
}

std::string Percent(int part, int whole) {
    if (whole == 0) return "-";
    char b[16];
    std::snprintf(b, sizeof b, "%.0f%%", 100.0 * part / whole);
    return b;
}

}  // namespace

WorldSummary Summarize(const std::vector<RunRecord>& runs, const std::string& profile, int world,
                       int levelCount) {
    WorldSummary w;
    w.profile = profile;
    w.world = world;
    const bool survival = world < 0;
    w.levels.resize(static_cast<std::size_t>(survival ? 1 : std::max(0, levelCount)));
    std::vector<std::vector<double>> times(w.levels.size()), kills(w.levels.size()),
        points(w.levels.size()), battery(w.levels.size()), low(w.levels.size());
    std::vector<double> runTimes, runPoints, waves;
    for (const RunRecord& r : runs) {
        if (r.profile != profile || r.world != world) continue;
        ++w.runs;
        if (r.result == "completed") ++w.completed;
        if (r.result == "stalled") ++w.stalled;
        if (r.result == "crashed" || r.result.rfind("error", 0) == 0) ++w.crashed;
        if (survival && r.result == "time limit") ++w.capped;
        double total = 0;
        for (const LevelPlay& p : r.levels) total += p.points;
        if (r.result == "completed" || survival) {
            runTimes.push_back(r.time);
            runPoints.push_back(total);
        }
        for (const LevelPlay& p : r.levels) {
            const std::size_t i = survival ? 0 : static_cast<std::size_t>(p.level);
            if (i >= w.levels.size()) continue;
            LevelSummary& l = w.levels[i];
            ++l.played;
            if (p.won) ++l.won;
            if (!p.won && !p.killer.empty()) ++l.killers[p.killer];
            l.secondChances += p.secondChances;
            l.powerUps += p.powerUps;
            if (p.won || survival) {
                times[i].push_back(p.time);
                points[i].push_back(p.points);
                battery[i].push_back(p.battery);
                low[i].push_back(p.lowBattery);
            }
            kills[i].push_back(p.kills);
            if (survival) waves.push_back(p.level + 1);
        }
    }
    for (std::size_t i = 0; i < w.levels.size(); ++i) {
        w.levels[i].medianTime = Median(times[i]);
        w.levels[i].medianKills = Median(kills[i]);
        w.levels[i].medianPoints = Median(points[i]);
        w.levels[i].medianBattery = Median(battery[i]);
        w.levels[i].medianLowBattery = Median(low[i]);
    }
    w.medianTime = Median(runTimes);
    w.medianPoints = Median(runPoints);
    if (survival) {
        w.medianWave = Median(waves);
        w.p10Wave = Quantile(waves, 0.1);
        w.p90Wave = Quantile(waves, 0.9);
    }
    return w;
}

std::string FormatTables(const std::vector<WorldSummary>& summaries, const std::vector<BalanceProfile>& profiles,
                         const std::vector<std::string>& worldNames) {
    std::ostringstream out;
    char line[320];
    // What a profile owns in one world: points, upgrade levels, power-ups.
    auto owns = [&](const std::string& name, int world) {
        for (const BalanceProfile& p : profiles) {
            if (p.name != name || (p.world != -2 && p.world != world)) continue;
            std::string s;
            if (p.points > 0) s += std::to_string(p.points) + " points:";
            std::string levels;
            for (const auto& [key, level] : p.upgrades)
                if (level > 0) levels += " " + key + " " + std::to_string(level);
            s += levels.empty() ? " no upgrades" : levels;
            const auto& u = p.powerUps;
            if (u[0] + u[1] + u[2] + u[3] > 0)
                s += "; power-ups " + std::to_string(u[0]) + "/" + std::to_string(u[1]) + "/" +
                     std::to_string(u[2]) + "/" + std::to_string(u[3]);
            return s[0] == ' ' ? s.substr(1) : s;
        }
        return std::string("?");
    };
    std::vector<std::string> names;
    for (const WorldSummary& w : summaries)
        if (std::find(names.begin(), names.end(), w.profile) == names.end()) names.push_back(w.profile);
    for (const std::string& name : names) {
        out << "\nprofile " << name << "\n";
        for (const WorldSummary& w : summaries) {
            if (w.profile != name) continue;
            if (w.world < 0) {
                const LevelSummary& l = w.levels.front();
                std::snprintf(line, sizeof line,
                              "  survival (%s): %d runs, wave reached median %.0f (p10 %.0f, p90 %.0f), "
                              "%.0f s, %.0f kills, %.0f points, capped %d\n    lost to: %s\n",
                              owns(name, w.world).c_str(), w.runs, w.medianWave, w.p10Wave, w.p90Wave,
                              l.medianTime, l.medianKills, l.medianPoints, w.capped, Killers(l.killers).c_str());
                out << line;
                continue;
            }
            const std::string world =
                w.world < static_cast<int>(worldNames.size()) ? worldNames[static_cast<std::size_t>(w.world)] : "";
            std::snprintf(line, sizeof line, "  world %d %s (%s): won %s (%d/%d), median %.0f s, %.0f points",
                          w.world + 1, world.c_str(), owns(name, w.world).c_str(),
                          Percent(w.completed, w.runs).c_str(), w.completed, w.runs, w.medianTime, w.medianPoints);
            out << line;
            if (w.stalled || w.crashed) out << ", stalled " << w.stalled << ", crashed " << w.crashed;
            out << "\n    level  played   won   time  kills  points  battery (lowest)  rescues  power-ups  lost to\n";
            for (std::size_t i = 0; i < w.levels.size(); ++i) {
                const LevelSummary& l = w.levels[i];
                std::snprintf(line, sizeof line,
                              "    %5zu  %6d  %4s  %4.0fs  %5.0f  %6.0f  %6.0f%% (%3.0f%%)  %7d  %9d  %s\n", i + 1,
                              l.played, Percent(l.won, l.played).c_str(), l.medianTime, l.medianKills,
                              l.medianPoints, 100 * l.medianBattery, 100 * l.medianLowBattery, l.secondChances,
                              l.powerUps, Killers(l.killers).c_str());
                out << line;
            }
        }
    }
    return out.str();
}

std::string FormatCsv(const std::vector<WorldSummary>& summaries) {
    std::ostringstream out;
    out << "profile,world,level,played,won,win_rate,median_time_s,median_kills,median_points,median_battery,"
           "median_lowest_battery,"
           "rescues,power_ups,lost_to\n";
    for (const WorldSummary& w : summaries)
        for (std::size_t i = 0; i < w.levels.size(); ++i) {
            const LevelSummary& l = w.levels[i];
            out << w.profile << "," << (w.world < 0 ? std::string("survival") : std::to_string(w.world + 1)) << ","
                << (w.world < 0 ? w.medianWave : static_cast<double>(i + 1)) << "," << l.played << "," << l.won
                << "," << (l.played ? static_cast<double>(l.won) / l.played : 0) << "," << l.medianTime << ","
                << l.medianKills << "," << l.medianPoints << "," << l.medianBattery << "," << l.medianLowBattery << "," << l.secondChances
                << "," << l.powerUps << "," << Killers(l.killers) << "\n";
        }
    return out.str();
}

std::string FormatJson(const std::vector<WorldSummary>& summaries, const std::vector<BalanceProfile>& profiles,
                       const std::vector<RunRecord>& runs) {
    using Json = nlohmann::ordered_json;
    Json j;
    Json ps = Json::array();
    for (const BalanceProfile& p : profiles)
        ps.push_back({{"name", p.name},
                      {"world", p.world == -1 ? Json("survival") : p.world < 0 ? Json("every") : Json(p.world + 1)},
                      {"points", p.points},
                      {"upgrades", p.upgrades},
                      {"powerUps", p.powerUps}});
    j["profiles"] = ps;
    Json ss = Json::array();
    for (const WorldSummary& w : summaries) {
        Json levels = Json::array();
        for (const LevelSummary& l : w.levels)
            levels.push_back({{"played", l.played},
                              {"won", l.won},
                              {"medianTime", l.medianTime},
                              {"medianKills", l.medianKills},
                              {"medianPoints", l.medianPoints},
                              {"medianBattery", l.medianBattery},
                              {"medianLowestBattery", l.medianLowBattery},
                              {"rescues", l.secondChances},
                              {"powerUps", l.powerUps},
                              {"lostTo", l.killers}});
        Json s{{"profile", w.profile}, {"world", w.world < 0 ? Json("survival") : Json(w.world + 1)},
               {"runs", w.runs},       {"completed", w.completed},
               {"stalled", w.stalled}, {"crashed", w.crashed},
               {"medianTime", w.medianTime}, {"medianPoints", w.medianPoints},
               {"levels", levels}};
        if (w.world < 0) {
            s["medianWave"] = w.medianWave;
            s["p10Wave"] = w.p10Wave;
            s["p90Wave"] = w.p90Wave;
            s["capped"] = w.capped;
        }
        ss.push_back(s);
    }
    j["summaries"] = ss;
    Json rs = Json::array();
    for (const RunRecord& r : runs) {
        Json levels = Json::array();
        for (const LevelPlay& p : r.levels)
            levels.push_back({{"level", p.level},
                              {"won", p.won},
                              {"time", p.time},
                              {"kills", p.kills},
                              {"points", p.points},
                              {"battery", p.battery},
                              {"lowestBattery", p.lowBattery},
                              {"killer", p.killer},
                              {"rescues", p.secondChances},
                              {"powerUps", p.powerUps}});
        rs.push_back({{"profile", r.profile},
                      {"world", r.world < 0 ? Json("survival") : Json(r.world + 1)},
                      {"seed", r.seed},
                      {"result", r.result},
                      {"time", r.time},
                      {"levels", levels}});
    }
    j["runs"] = rs;
    return j.dump(1);
}

}  // namespace nb
