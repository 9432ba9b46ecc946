// The snapshot of the live level: what the save loop's file holds of the player, the lamp, the spawner, the
// level hub and the enemies.
#pragma once

#include <vector>

#include "platform/scene.h"
#include "progress/snapshot.h"

namespace nb {

class Player;
class Lamp;
class Spawner;
class LevelSelection;
class LevelController;
class Enemie;

// Registered as "SaveSceneManager": the file, its save loop and its reading stay with SaveSceneManager;
// this adds the capture of the level's components, which are all built below it.
class LevelSnapshot : public SaveSceneManager {
public:
    Ref<Player> _player;
    Ref<Lamp> _lamp;
    Ref<Spawner> _spawner;
    Ref<LevelSelection> _sceneLoader;
    Ref<LevelController> _levelController;

    // Every active enemy in the loaded scenes.
    std::vector<Enemie*> GetEnemiesInLevel();

    static void Fields(FieldTable<LevelSnapshot>& f);
    static void Methods(MethodTable<LevelSnapshot>& m);

protected:
    void LookUp() override;
    bool LevelLoaded() const override;
    void CaptureLevel(SaveSceneData& data) override;
};

}  // namespace nb
