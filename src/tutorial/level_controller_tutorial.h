// The tutorial scene's variant of the level hub: the same level points, hand-over of waves and power-ups,
// with the tutorial's music, a kill-all that feeds the combo, power-ups written to the log, and a drawing
// of each point's spawn ring for level design.
#pragma once

#include "level/level_data.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class Spawner;
class GameUI;
class Player;
class Lamp;
class Camera;
class SceneLoader;

class LevelControllerTutorial : public Component {
public:
    Ref<GameObject> Points;  // editor-set: its children are the level points
    std::vector<Ref<GameObject>> LevelPoints;
    LevelType levelType = LevelType::hold_out;
    int LevelId = 0;
    int PointsInLevel = 0;
    bool IsCompleted = false;
    int CurrentPoint = 0;
    Ref<Spawner> spawner;  // editor-set
    Ref<GameUI> UI;        // editor-set
    Ref<Player> player;
    Ref<Lamp> lamp;
    Ref<Camera> TextureCamera;  // editor-set
    Ref<Camera> MainCamera;     // editor-set
    Ref<SceneLoader> _sceneLoader;
    // Level-design aids: the world and wave whose spawn rings are drawn, and the layers that block points.
    int EditWorldID = 0;
    int WaveEdit = 0;
    LayerMask mask;

    // LevelPoints = the children of Points, in child order.
    void FindLevelPoints();
    // Takes the selected level's id, appends its waves to the spawner's, starts the tutorial's music.
    void Initialize();
    // Replaces the spawner's waves with the selected level's, sets the HUD goal, sends the player on.
    void SetNextLevel();
    // The four power-ups: kill every enemy (each kill feeds the combo), light all near enemies 3 s,
    // paralyze all, refill; each is reported and logged as "Power_use_0" … "Power_use_3".
    void UseKillAll();
    void UseBacklight();
    void UseParalyzer();
    void UseAccumulator();
    // Brings the menu's preview camera to the play camera, one step a frame.
    Routine SetZoom();
    // Draws, for level point j, the spawn ring of wave WaveEdit of level j of world EditWorldID (radius 0
    // when that level has fewer waves), one mark every 1.5 units, leaving out points blocked by `mask`.
    void DrawGizmos();

    static void Fields(FieldTable<LevelControllerTutorial>& f);
    static void Methods(MethodTable<LevelControllerTutorial>& m);

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    Routine UseBacklightPower();
    void LookUp();
    bool HasSelection();
    void Report(const char* event);

    SetupErrors errors_;
};

}  // namespace nb
