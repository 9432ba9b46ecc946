// The level hub that the story's LevelController and the tutorial's LevelControllerTutorial share: the level
// points, the hand-over of the selected level's waves, the run's points, the power-ups and the menu
// camera's zoom. The variants override what differs (music, the kill-all's kills, how a power-up is told).
#pragma once

#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "player/player_level.h"
#include "progress/level_data.h"

namespace nb {

class Spawner;
class LevelHud;
class Player;
class Lamp;
class Camera;
class Enemie;
class LevelSelection;

// Not registered itself: each variant registers its own name, so a look-up of LevelController (the
// story's) never finds the tutorial's hub.
class LevelHub : public PlayerLevel {
public:
    Ref<GameObject> Points;  // editor-set: its children are the level points
    int LevelId = 0;
    Ref<Spawner> spawner;  // editor-set
    Ref<LevelHud> UI;      // editor-set
    Ref<Player> player;
    Ref<Lamp> lamp;
    Ref<Camera> TextureCamera;  // editor-set: the menu's preview camera
    Ref<Camera> MainCamera;     // editor-set: the play camera
    Ref<LevelSelection> _sceneLoader;
    // Level-design aids: the world and wave whose spawn rings are drawn, and the layers that block points.
    int EditWorldID = 0;
    int WaveEdit = 0;
    LayerMask mask;

    // The run's points in this level.
    int PointsInLevel() const { return pointsInLevel_; }
    void AddPoints(int points) override;

    // LevelPoints = the children of Points, in child order.
    void FindLevelPoints();
    // Takes the selected level's id, appends its waves to the spawner's, starts the music.
    void Initialize();
    // Replaces the spawner's waves with the selected level's, sets the HUD goal, sends the player on.
    void SetNextLevel();
    void UseKillAll() override;
    void UseBacklight() override;
    void UseParalyzer() override;
    void UseAccumulator() override;
    // Brings the menu's preview camera to the play camera, one step a frame. With `landing` (the share of
    // the menu's zoom done, 0..1) the camera's own path is blended onto the play camera's pose and field of
    // view by that share, so it sees exactly what the level's first frame shows when the zoom ends.
    Routine SetZoom(std::function<float()> landing = {});

    // The fields both variants read from scene files, in the order they list them.
    static void Fields(FieldTable<LevelHub>& f);

protected:
    void Awake() override;
    // Fills only what is still missing, so a hub created before the player or the boot scene's loader
    // finds them when it is first used.
    void LookUp();
    // True when the scene loader holds a selected level (logs once when not).
    bool HasSelection();

    // --- what the variants do differently
    // The music of the level being started.
    virtual void StartMusic() = 0;
    // One enemy of the kill-all power-up.
    virtual void KillForPowerUp(Enemie& enemy) = 0;
    // A power-up was used ("Power_use_0" … "Power_use_3").
    virtual void ReportPowerUp(const char* event);

    SetupErrors errors_;

private:
    // A member, not a free coroutine: clang 14's fuzzing build cannot compile a free one ("Cannot represent
    // a difference across sections").
    Routine UseBacklightPower();

    int pointsInLevel_ = 0;
};

}  // namespace nb
