// A tutorial level for the tutorial tests: the level fixture's boot objects, player, lamp, HUD, level
// controller and spawner, plus a screen canvas with the lamp and rotation controls, the result panel, and
// a combat lesson with eleven empty panels, its arrows, bar and warning panel.
#pragma once

#include <string>
#include <vector>

#include "platform/render.h"
#include "player/controls.h"
#include "support/level_fixture.h"
#include "tutorial/highlights.h"
#include "tutorial/lessons.h"
#include "tutorial/tutorial_combat.h"

namespace nb::test {

class TutorialFixture : public LevelFixture {
public:
    GameObject* canvas = nullptr;
    GameObject* content = nullptr;
    LampButton* lampButton = nullptr;
    GameObject* rotateLeft = nullptr;
    GameObject* resultPanel = nullptr;
    GameObject* lessonObject = nullptr;
    TutorialCombat* lesson = nullptr;
    std::vector<GameObject*> panels;
    GameObject* arrows = nullptr;
    Image* timeFill = nullptr;
    GameObject* beCareful = nullptr;
    UpgradesManager* upgrades = nullptr;

    // The tutorial's level content (three levels of one wave each) and the first capacity upgrade at 250.
    void SetUp() override {
        LevelFixture::SetUp();
        levelsJson = R"({
            "Worlds": [ { "WorldId": 0, "SceneName": "neighborhood", "Levels": [ { "LevelId": 0 } ] },
                        { "WorldId": 1, "SceneName": "forest", "Levels": [ { "LevelId": 0 } ] } ],
            "TutorialWorld": { "WorldId": 0, "SceneName": "Tutorial",
                               "Levels": [ { "LevelId": 0 }, { "LevelId": 1, "LevelPoint": 1 },
                                           { "LevelId": 2, "LevelPoint": 2 } ] },
            "SurvivalLevel": { "LevelId": -1 } })";
        engine.resources().AddSource("UpgradesData", R"({ "CapacityValues": [ { "value": 20, "points": 250 },
            { "value": 20, "points": 600 } ] })");
    }

    // A rectangle under `parent` anchored at `anchor` (a share of the parent), `size` pixels large.
    GameObject* Box(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 size,
                     Vector2 offset = {}) {
        GameObject* g = world.Object(name, &parent->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->sizeDelta = size;
        rt->anchoredPosition = offset;
        return g;
    }
    GameObject* Stretched(const std::string& name, GameObject* parent) {
        GameObject* g = Box(name, parent, {0, 0}, {0, 0});
        auto* rt = g->GetComponent<RectTransform>();
        rt->anchorMax = {1, 1};
        return g;
    }
    // A control that takes presses: a rectangle with an image and a button.
    Button* Control(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 size) {
        GameObject* g = Box(name, parent, anchor, size);
        g->AddComponent<Image>();
        return g->AddComponent<Button>();
    }

    // Builds the level with the combat tutorial unfinished and saved at `progress`, and the lesson (with
    // its two scripted enemies when `scripted`).
    void BuildTutorial(int progress = 0, bool scripted = false) {
        engine.settings().SetInt("CombatTutorialProgress", progress);
        Build(false);
        CharacterManager::CombatTutorial = progress;
        upgrades = engine.FindObjectOfType<UpgradesManager>();
        loader->SelectedWorld = &loader->Levels()->TutorialWorld;
        loader->SelectedLevel = std::make_shared<LevelData>(
            loader->Levels()->TutorialWorld.Levels[SceneLoader::TutorialLevelFor(progress)]);

        canvas = world.Object("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        content = Stretched("Content", canvas);
        lampButton = Control("LampButton", content, {0.5f, 0}, {190, 190})->gameObject().AddComponent<LampButton>();
        lampButton->UI = ui;
        GameObject* left = &Control("RotateLeft", content, {0, 0}, {210, 210})->gameObject();
        left->AddComponent<RotationButton>()->UI = ui;
        rotateLeft = left;
        resultPanel = Stretched("CompletedWorldPanel", content);
        resultPanel->SetActive(false);
        ui->CompletedWorldPanel = resultPanel;
        ui->PointsLevel = Label(resultPanel, "PointsLevel");

        lessonObject = Stretched("Tutorial", canvas);
        lessonObject->SetActive(false);  // the lesson's fields are set before its first frame
        lesson = lessonObject->AddComponent<TutorialCombat>();
        for (int i = 0; i <= 10; ++i) {
            GameObject* p = Stretched("Panel" + std::to_string(i), lessonObject);
            p->SetActive(false);
            panels.push_back(p);
            lesson->steps.emplace_back(p);
        }
        arrows = Stretched("Arrows", lessonObject);
        arrows->SetActive(false);
        timeFill = Stretched("TimeFill", panels[5])->AddComponent<Image>();
        timeFill->SetFillAmount(0);
        beCareful = Stretched("BeCareful", lessonObject);
        beCareful->SetActive(false);
        lesson->spawner = spawner;
        lesson->lamp = lamp;
        lesson->player = player;
        lesson->levelController = controller;
        lesson->ResultPanel = resultPanel;
        lesson->Arrows = arrows;
        lesson->TimeFill = timeFill;
        lesson->lampButton = lampButton;
        lesson->UI = ui;
        lesson->BeCareful = beCareful;
        if (scripted) AddScriptedEnemies();
        lessonObject->SetActive(true);
        world.Frame();
    }

    // Two scripted enemies that stand where they are, linked to the lesson.
    void AddScriptedEnemies(Vector3 a = {-2, 0, 4}, Vector3 b = {2, 0, 4}) {
        lesson->Enemy1 = MakeEnemy(a);
        lesson->Enemy2 = MakeEnemy(b);
    }

    // Enters `step` as a highlight would, then runs one frame.
    void Enter(int step, bool save = false) {
        lesson->SetTutorialStep(step, false, save);
        world.Frame();
    }

    bool Paused() const { return engine.time().timeScale() == 0; }
    bool Shown(int panel) const { return panels[panel]->activeSelf(); }
    std::vector<int> ShownPanels() const {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(panels.size()); ++i)
            if (panels[i]->activeSelf()) out.push_back(i);
        return out;
    }
    // Counts a kill for the wave as a dying enemy does.
    void Kills(int n) { spawner->SpawnKill += n; }
};

}  // namespace nb::test
