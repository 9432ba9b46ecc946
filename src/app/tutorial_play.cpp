// The tutorial in headless runs: the tutorial scene's start at a saved step, and a player's taps on the
// tutorial panels.
#include "app/tutorial_play.h"

#include "flow/scene_loader.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "progress/character.h"
#include "tutorial/highlights.h"

namespace nb {

namespace {

// Frames a player looks at a panel before tapping it.
constexpr int kReadFrames = 45;

// The highlight a player would use: a framed control before a tap area, and only one that is on top
// where it would be touched.
int Preference(TutorialHighlight& h, UISystem& ui) {
    GameObject& g = h.gameObject();
    auto centre = ui.ScreenCenter(g);
    if (!centre) return -1;
    Graphic* top = ui.Raycast(*centre);
    bool onTop = false;
    for (const GameObject* o = top ? &top->gameObject() : nullptr; o && !onTop;) {
        onTop = o == &g;
        Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    if (!onTop) return -1;
    if (dynamic_cast<TutorialButton*>(&h)) return 2;
    if (auto* tap = dynamic_cast<TutorialEmpty*>(&h); tap && (tap->BeCareful || (tap->PressReady && !tap->NoOff)))
        return 1;
    return -1;
}

}  // namespace

bool StartTutorial(Engine& engine, SceneLoader& loader, std::string& error) {
    const GameLevels* levels = loader.Levels();
    if (!levels || levels->TutorialWorld.Levels.size() < 3) {
        error = "the level content has no tutorial world of three levels";
        return false;
    }
    // As the boot's choice between resume, story and tutorial reads them.
    Settings& s = engine.settings();
    CharacterManager::CombatTutorialCompleted = s.GetInt("CombatTutorial") != 0;
    CharacterManager::CombatTutorial = s.GetInt("CombatTutorialProgress");
    loader._firstStart = true;  // a run that starts in the tutorial skips the logo, as a level run does
    loader.StartRoutine(loader.LoadTutorialScene());
    return true;
}

void TutorialPlay::BeforeFrame() {
    UISystem& ui = engine_.Service<UISystem>();
    TutorialHighlight* best = nullptr;
    int bestScore = -1;
    for (TutorialHighlight* h : engine_.FindObjectsOfType<TutorialHighlight>()) {
        // The broken-lamp lesson waits, paused, for the repair it frames: about eight taps a second.
        if (auto* repair = dynamic_cast<TutorialRectBroken*>(h); repair && repair->TargetButton) {
            if (++repairFrames_ >= 7 && ui.Press(repair->TargetButton->gameObject())) {
                ++taps_;
                repairFrames_ = 0;
            }
            continue;
        }
        const int score = Preference(*h, ui);
        if (score > bestScore) {
            best = h;
            bestScore = score;
        }
    }
    if (!best) {
        reading_ = nullptr;
        return;
    }
    if (reading_.get() != &best->gameObject()) {
        reading_ = &best->gameObject();
        readFrames_ = 0;
    }
    if (++readFrames_ < kReadFrames) return;
    if (ui.Press(best->gameObject())) ++taps_;
    readFrames_ = 0;
}

}  // namespace nb
