// The tutorial in headless runs: starting the tutorial scene at the stored saved step, and moving its
// panels on as a player does, by tapping the highlights that show (the fighting is the bot's).
#pragma once

#include <string>

#include "platform/scene.h"

namespace nb {

class Engine;
class SceneLoader;
class GameObject;

// Starts the tutorial as the boot does for an unfinished combat tutorial (the scene loader's tutorial load):
// the saved step ("CombatTutorialProgress") picks the tutorial level, whose scene is then loaded and
// started; the terms must be accepted already. False with `error` when the content has no tutorial.
bool StartTutorial(Engine& engine, SceneLoader& loader, std::string& error);

// Taps whatever a tutorial panel asks for, after a moment of reading: the tap area once it accepts taps,
// the framed control, the warning, the repair of a broken lamp. The frame that waits for two enemies to
// be lit is left to the player's play.
class TutorialPlay {
public:
    explicit TutorialPlay(Engine& engine) : engine_(engine) {}

    // Looks at the showing highlights and taps the one on top, for the coming frame.
    void BeforeFrame();

    int taps() const { return taps_; }

private:
    Engine& engine_;
    Ref<GameObject> reading_;  // the highlight being read
    int readFrames_ = 0;
    int repairFrames_ = 0;
    int taps_ = 0;
};

}  // namespace nb
