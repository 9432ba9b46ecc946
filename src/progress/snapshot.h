// The mid-level snapshot: its records, the file it is written to scrambled ("File.aitd"), and the save loop;
// what it captures of the live level comes from above (level/level_snapshot.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

struct SpawnedEnemie {
    std::string prefabName;
    float CurentHealth = 0;
    Vector3 Position;
    static void Fields(FieldTable<SpawnedEnemie>& f);
};

struct LampLevelData {
    float CurentCapacity = 0;
    bool ItsOff = false;
    bool BatteryReady = false;
    bool Backlight = false;  // never captured: always false in written files
    bool IsBroken = false;
    int BatteryLevel = 0, RechargeLevel = 0, PowerLevel = 0;
    static void Fields(FieldTable<LampLevelData>& f);
};

struct PlayerLevelData {
    float RadarCooldown = 0, HeadshotCooldown = 0;
    int RadarLevel = 0;
    bool Beacon = false;
    int HeadshotLevel = 0;
    int KilledEnemies = 0;
    bool SecondChance = false, SecondChanceUse = false;
    Vector3 CurentPosition;
    Quaternion CurentRotation;
    static void Fields(FieldTable<PlayerLevelData>& f);
};

struct SaveSceneData {
    int WorldID = 0, LevelID = 0, WaveID = 0, PointsInLevel = 0;
    std::vector<int> abilityItemsGenerated;
    std::vector<SpawnedEnemie> EnemiesInLevel;
    LampLevelData lampLevelData;
    PlayerLevelData playerLevelData;
    int KillEnemiesInLevel = 0, SpawnedEnemies = 0;
    int KillAllCount = 0, BacklightCount = 0, ParalyzerCount = 0, AccumulatorCount = 0;
    static void Fields(FieldTable<SaveSceneData>& f);
};

// The file and its save loop; the level's own manager (LevelSnapshot, registered under this name) fills
// in the capture of the live level.
class SaveSceneManager : public Component {
public:
    bool EnableSave = false;
    float SavePeriod = 10;
    std::string FileName = "File";
    std::string FileFormat = ".aitd";
    RoutineHandle SaveLoop;
    SaveSceneData SvData;
    SaveSceneData LdData;
    std::string path;
    static constexpr uint8_t key = 0x5B;  // the scramble constant

    // Turns the periodic save on and (re)starts the save loop, which saves at once.
    void EnableSaveGame();
    // Turns the periodic save off and stops the loop.
    void DisableSaveGame();
    // Writes one snapshot of the loaded level to `path` (nothing while no level is loaded).
    void SaveGame();
    // Reads the file at `path` into SvData and LdData; false when there is none or it is not a snapshot
    // (then LdData keeps what it had, the error is logged and the file is moved aside as "<path>.damaged").
    bool LoadGame();
    // Captures the level into SvData and returns the file's bytes.
    std::string GetData();
    // Reads a snapshot file's bytes; false (and an error in the log) when they are not a snapshot.
    bool LoadSave(const std::string& bytes);
    // Parses snapshot JSON into SvData and copies it into LdData; false (and an error) when it does not
    // parse.
    bool LoadState(const std::string& json);
    // While held, saves are put off: an EnableSaveGame only notes that the loop is wanted and SaveGame
    // writes nothing. Releasing starts the wanted loop, whose first save happens at once.
    void HoldSaves(bool hold);
    // True when the snapshot file exists.
    bool HasFile();
    // Moves the file aside as "<path>.damaged" (never deletes it), with the move logged.
    void SetFileAside();
    // The scramble: XOR each UTF-16 code unit's low byte with `key`, encode as UTF-8, reverse the bytes.
    static std::string Encode(const std::string& jsonUtf8);
    // Its inverse; false when the bytes do not decode.
    static bool Decode(const std::string& bytes, std::string& jsonUtf8);

    static void Fields(FieldTable<SaveSceneManager>& f);
    static void Methods(MethodTable<SaveSceneManager>& m);

protected:
    void Start() override;
    // The live level's parts, looked up again before each save (they come and go with the scenes).
    virtual void LookUp() = 0;
    // Whether a level is loaded to capture: between levels (menu, loading) nothing is saved.
    virtual bool LevelLoaded() const = 0;
    // Copies the loaded level's state into `data`.
    virtual void CaptureLevel(SaveSceneData& data) = 0;

private:
    Routine SaveGameProces();
    void ComputePath();
    std::string SourceName() const;  // the file named in error lines

    bool _held = false, _loopWanted = false;
};

}  // namespace nb
