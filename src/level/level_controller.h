// The per-scene level hub: level points, the hand-over of waves, the power-up effects, the menu zoom.
#pragma once

#include <memory>
#include <vector>

#include "level/level_data.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class Spawner;
class LevelHud;
class Player;
class Lamp;
class Camera;
class SceneLoader;

class LevelController : public Component {
public:
    Ref<GameObject> Points;  // editor-set: its children are the level points
    std::vector<Ref<GameObject>> LevelPoints;
    LevelType levelType = LevelType::hold_out;
    int LevelId = 0;
    bool IsCompleted = false;
    int CurrentPoint = 0;
    Ref<Spawner> spawner;  // editor-set
    Ref<LevelHud> UI;      // editor-set
    Ref<Player> player;
    Ref<Lamp> lamp;
    Ref<Camera> TextureCamera;  // editor-set: the menu's preview camera
    Ref<Camera> MainCamera;     // editor-set: the play camera
    Ref<SceneLoader> _sceneLoader;
    // Level-design aids (drawn by developer tools only).
    int EditWorldID = 0;
    int WaveEdit = 0;
    LayerMask mask;
    LayerMask maskWeight;
    float pointLength = 1.5f;

    // The run's points in this level.
    int PointsInLevel() const { return pointsInLevel_; }
    // The one way the run's points change (kills, combo bonuses, the tutorial's reward, a resumed run),
    // saturating at the ends of int.
    void AddPoints(int points);

    // LevelPoints = the children of Points, in child order.
    void FindLevelPoints();
    // Takes the selected level's id, appends its waves to the spawner's, starts the world's music.
    void Initialize();
    // Replaces the spawner's waves with the selected level's, sets the HUD goal, sends the player on.
    void SetNextLevel();
    // The four power-ups: kill every enemy (no combo), light all near enemies 3 s, paralyze all, refill.
    void UseKillAll();
    void UseBacklight();
    void UseParalyzer();
    void UseAccumulator();
    // Brings the menu's preview camera to the play camera, one step a frame.
    Routine SetZoom();

    static void Fields(FieldTable<LevelController>& f);
    static void Methods(MethodTable<LevelController>& m);

protected:
    void Awake() override;

private:
    Routine UseBacklightPower();
    void LookUp();
    // True when the scene loader holds a selected level (logs once when not).
    bool HasSelection();

    int pointsInLevel_ = 0;
    SetupErrors errors_;
};

}  // namespace nb
