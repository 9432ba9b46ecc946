// The HUD's points counter: each kill's "+N" rises over the fallen zombie, flies up to the counter and lands
// with a pop, and only then does the counter tick up to include it. Any other change shows at once.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace nb {

class Text;
class RectTransform;
class FloatPoints;

// On the counter's label (its Text, and the Animator that pops it): the label's one writer, for GameUI.
class PointsCounter : public Component {
public:
    // --- editor-set
    std::vector<Ref<Text>> Flights;  // the labels that fly, used in turn; a kill with none free lands at once
    Ref<RectTransform> Area;         // the screen-wide rectangle they fly across
    float RiseTime = 0.3f;           // seconds the "+N" stands over the kill before it flies
    float FlyTime = 0.5f;            // seconds of the flight
    float TickTime = 0.35f;          // seconds the counter takes to count up to a landed kill

    // The run's points as they are now (a kill, a reset, a resume): what the label shows once every kill's
    // "+N" in flight has landed.
    void SetValue(int value);
    int value() const { return value_; }
    // The number the label shows now.
    int shown() const { return shownText_; }
    // Kills whose "+N" has not landed yet.
    int inFlight() const { return static_cast<int>(flights_.size()); }

    static void Fields(FieldTable<PointsCounter>& f);

protected:
    void LateUpdate() override;

private:
    struct Flight {
        Ref<FloatPoints> from;
        int points = 0;
        double flyAt = 0;  // game time the flight starts
        int slot = -1;     // the label flying it; -1 before it flies
        Vector2 start;     // in Area's rectangle, pixels from its lower-left corner
    };
    void NoteKills(double now);
    bool Launch(Flight& f);
    Vector2 Target() const;
    void Show(int number);

    std::vector<Flight> flights_;
    std::vector<Ref<FloatPoints>> seen_;
    std::vector<bool> slotBusy_;
    int value_ = 0;
    int pending_ = 0;  // points of the kills still in flight
    float shown_ = 0;
    int shownText_ = -1;
    float tickFrom_ = 0, tickTo_ = 0;
    double tickStart_ = -1;
};

}  // namespace nb
