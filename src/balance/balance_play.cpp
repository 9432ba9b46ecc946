// One balance run: the bot plays a world (or survival) under a profile, and an observer notes each level as
// it goes: when it starts and ends, kills, points, the battery at its end and at its lowest, and what ended
// it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/runner.h"
#include "balance/balance.h"
#include "flow/scene_loader.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "player/lamp.h"
#include "player/player.h"

namespace nb {

namespace {

constexpr double kWorldLimit = 4000;  // seconds: far beyond any world's length, against a runaway run

// Watches a run frame by frame. It may read anything: it is the report, not the player.
class Observer {
public:
    Observer(HeadlessRun& run, bool survival) : run_(run), survival_(survival) {}

    void AfterFrame() {
        Engine& e = run_.engine();
        GameUI* ui = run_.ui();
        LevelController* lc = run_.levelController();
        if (!ui || !lc) return;
        const auto& events = e.analytics().events();
        for (; eventsSeen_ < events.size(); ++eventsSeen_) {
            const std::string& name = events[eventsSeen_].name;
            int level = 0, world = 0;
            if (!survival_ && std::sscanf(name.c_str(), "Loc_start_%d_%d", &level, &world) == 2) Open(level - 1);
            if (name.rfind("Power_use_", 0) == 0 && open_) ++current_.powerUps;
        }
        if (survival_ && !open_ && run_.spawner()) Open(0);
        if (!open_) return;

        for (Enemie* enemy : e.FindObjectsOfType<Enemie>()) {
            if (enemy->_death && std::find(dying_.begin(), dying_.end(), Ref<Enemie>(enemy)) == dying_.end()) {
                dying_.emplace_back(enemy);
                ++current_.kills;
            }
            if (enemy->AttackUnderWay()) attacker_ = enemy->PrefabName;
        }
        std::erase_if(dying_, [](const Ref<Enemie>& r) { return !r; });
        if (Player* p = run_.player()) {
            if (p->SecondChanceUse && !rescued_) ++current_.secondChances;
            rescued_ = p->SecondChanceUse;
        }
        if (Spawner* s = run_.spawner(); s && survival_) current_.level = s->CurentWave;
        if (Lamp* l = run_.lamp(); l && l->MaxCapacity > 0 && !ui->Completed)
            current_.lowBattery = std::min(current_.lowBattery, std::clamp(l->Capacity / l->MaxCapacity, 0.0f, 1.0f));
        if (ui->Completed && !completedSeen_ && !survival_) Close(true, "");
        completedSeen_ = ui->Completed;
    }

    // The run is over: a level still open was lost (or cut short).
    void Finish(const std::string& result) {
        if (!open_) return;
        if (result == "defeat")
            Close(false, attacker_.empty() ? "?" : attacker_);
        else if (result != "completed")
            Close(false, "(" + result + ")");
    }

    std::vector<LevelPlay> levels;

private:
    void Open(int level) {
        if (open_) Close(false, "(left)");
        open_ = true;
        current_ = LevelPlay{};
        current_.level = level;
        startTime_ = run_.engine().time().time();
        startPoints_ = run_.levelController() ? run_.levelController()->PointsInLevel() : 0;
        attacker_.clear();
    }
    void Close(bool won, std::string killer) {
        current_.won = won;
        current_.killer = std::move(killer);
        current_.time = run_.engine().time().time() - startTime_;
        if (LevelController* lc = run_.levelController()) current_.points = lc->PointsInLevel() - startPoints_;
        if (Lamp* l = run_.lamp(); l && l->MaxCapacity > 0)
            current_.battery = std::clamp(l->Capacity / l->MaxCapacity, 0.0f, 1.0f);
        levels.push_back(current_);
        open_ = false;
    }

    HeadlessRun& run_;
    bool survival_;
    std::size_t eventsSeen_ = 0;
    bool open_ = false, completedSeen_ = false, rescued_ = false;
    LevelPlay current_;
    double startTime_ = 0;
    int startPoints_ = 0;
    std::string attacker_;
    std::vector<Ref<Enemie>> dying_;
};

}  // namespace

RunRecord PlayBalanceRun(const BalanceOptions& options, const BalanceProfile& profile, int world,
                         uint64_t seed) {
    RunRecord record;
    record.profile = profile.name;
    record.world = world;
    record.seed = seed;

    statics::ResetAll();  // a worker plays many runs; each starts from a fresh process state
    RunOptions o;
    o.assetsDir = options.assetsDir;
    o.contentDir = options.contentDir;
    o.seed = seed;
    o.fps = options.fps;
    o.autoplay = true;
    o.printWaves = false;
    o.survival = world < 0;
    o.world = std::max(0, world);
    o.timeLimit = world < 0 ? options.survivalLimit : kWorldLimit;
    o.prepare = [&profile, &options](Engine& e) {
        if (options.prepare) options.prepare(e);
        Settings& s = e.settings();
        for (const auto& [key, level] : profile.upgrades) s.SetInt(key, level);
        static const char* kStock[] = {"KillAllCount", "BacklightCount", "ParalyzerCount", "AccumulatorCount"};
        for (int i = 0; i < 4; ++i) s.SetInt(kStock[i], profile.powerUps[static_cast<std::size_t>(i)]);
    };
    HeadlessRun run(o);
    std::string error;
    if (!run.Start(error)) {
        record.result = "error: " + error;
        return record;
    }
    Observer observer(run, world < 0);
    while (run.Step()) observer.AfterFrame();
    observer.AfterFrame();
    observer.Finish(run.result());
    record.result = run.result();
    record.time = run.engine().time().time();
    record.levels = std::move(observer.levels);
    return record;
}

}  // namespace nb
