// The points counter's flights and count-up, on the game clock: a held game holds them.
#include "hud/points_counter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/controls.h"

namespace nb {

namespace {

float EaseIn(float t) {
    t = mathf::Clamp01(t);
    return t * t * (2 - t);  // leaves gently, arrives quick, as if pulled in
}

}  // namespace

void PointsCounter::Fields(FieldTable<PointsCounter>& f) {
    f.Add("Flights", &PointsCounter::Flights)
        .Add("Area", &PointsCounter::Area)
        .Add("RiseTime", &PointsCounter::RiseTime)
        .Add("FlyTime", &PointsCounter::FlyTime)
        .Add("TickTime", &PointsCounter::TickTime);
}

void PointsCounter::SetValue(int value) {
    value_ = value;
    // A kill's "+N" is made before its points are counted: found now, it holds them back until it lands.
    // Anything else shows at once, from this very frame (a resumed run's points are there when it opens).
    NoteKills(engine().time().time());
    if (tickStart_ < 0) {
        shown_ = static_cast<float>(value_ - pending_);
        Show(static_cast<int>(std::lround(shown_)));
    }
}

void PointsCounter::Show(int number) {
    if (number == shownText_) return;
    shownText_ = number;
    if (Text* label = gameObject().GetComponent<Text>()) label->text = std::to_string(number);
}

Vector2 PointsCounter::Target() const {
    const auto* own = gameObject().GetComponent<RectTransform>();
    if (!own || !Area) return {};
    const Rect r = own->GetWorldRect(), area = Area->GetWorldRect();
    // The digits stand at the label's right edge.
    return Vector2{r.x + r.width * 0.85f, r.y + r.height * 0.5f} - Vector2{area.x, area.y};
}

void PointsCounter::NoteKills(double now) {
    std::erase_if(seen_, [](const Ref<FloatPoints>& f) { return !f; });
    for (FloatPoints* f : engine().FindObjectsOfType<FloatPoints>()) {
        Ref<FloatPoints> ref(f);
        if (std::find(seen_.begin(), seen_.end(), ref) != seen_.end()) continue;
        seen_.push_back(ref);
        // What flies is what the player read over the kill.
        int points = 0;
        if (!f->Value) continue;
        const std::string& t = f->Value->text;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), points);
        if (ec != std::errc() || end != t.data() + t.size() || points <= 0) continue;
        Flight flight;
        flight.from = ref;
        flight.points = points;
        flight.flyAt = now + RiseTime;
        flights_.push_back(flight);
        pending_ += points;
    }
}

bool PointsCounter::Launch(Flight& f) {
    Camera* camera = Camera::Main(engine());
    if (!camera || !Area || !f.from || !f.from->Value) return false;
    if (slotBusy_.size() != Flights.size()) slotBusy_.assign(Flights.size(), false);
    int slot = -1;
    for (std::size_t i = 0; i < Flights.size() && slot < 0; ++i)
        if (Flights[i] && !slotBusy_[i]) slot = static_cast<int>(i);
    if (slot < 0) return false;
    const Vector3 v = camera->WorldToViewportPoint(f.from->Value->transform().position());
    if (v.z <= 0) return false;
    const Rect area = Area->GetWorldRect();
    f.start = {v.x * area.width, v.y * area.height};
    f.slot = slot;
    slotBusy_[static_cast<std::size_t>(slot)] = true;
    Text& label = *Flights[static_cast<std::size_t>(slot)];
    label.text = "+" + std::to_string(f.points);
    label.color.a = 1;
    label.gameObject().SetActive(true);
    // The "+N" leaves the ground for the counter: it is no longer over the kill.
    f.from->Value->gameObject().SetActive(false);
    return true;
}

void PointsCounter::LateUpdate() {
    const double now = engine().time().time();
    NoteKills(now);
    const Vector2 target = Target();
    int landed = 0;
    for (auto it = flights_.begin(); it != flights_.end();) {
        Flight& f = *it;
        if (now < f.flyAt) {
            ++it;
            continue;
        }
        if (f.slot < 0 && !Launch(f)) {
            // Nowhere to fly (no camera, no free label, the label gone): it lands as it would have.
            ++landed;
            pending_ -= f.points;
            it = flights_.erase(it);
            continue;
        }
        Text& label = *Flights[static_cast<std::size_t>(f.slot)];
        const float u = FlyTime > 0 ? static_cast<float>((now - f.flyAt) / FlyTime) : 1.0f;
        if (u >= 1) {
            label.gameObject().SetActive(false);
            slotBusy_[static_cast<std::size_t>(f.slot)] = false;
            ++landed;
            pending_ -= f.points;
            it = flights_.erase(it);
            continue;
        }
        // Up first, then across to the counter, shrinking as it goes: the rise keeps it clear of the
        // buttons under the counter.
        const float e = EaseIn(u);
        const float up = 1 - (1 - e) * (1 - e);
        const Vector2 at{f.start.x + (target.x - f.start.x) * e * e, f.start.y + (target.y - f.start.y) * up};
        if (auto* rt = label.gameObject().GetComponent<RectTransform>()) rt->anchoredPosition = at;
        const float scale = mathf::Lerp(1.25f, 0.55f, e);
        label.transform().SetLocalScale({scale, scale, 1});
        // Absorbed by the counter rather than written over its digits.
        label.color.a = 1 - mathf::Clamp01((u - 0.65f) / 0.35f);
        ++it;
    }

    const float goal = static_cast<float>(value_ - pending_);
    if (landed > 0) {
        tickFrom_ = shown_;
        tickTo_ = goal;
        tickStart_ = now;
        engine().Service<AudioManager>().FireCustomEvent("PointsPop", transform().position());
        if (auto* pop = gameObject().GetComponent<Animator>()) {
            pop->Rebind();
            pop->SetTrigger("SetPoints");
        }
    }
    if (tickStart_ >= 0 && goal == tickTo_) {
        const float u = TickTime > 0 ? static_cast<float>((now - tickStart_) / TickTime) : 1.0f;
        shown_ = mathf::Lerp(tickFrom_, tickTo_, u);
        if (u >= 1) tickStart_ = -1;
    } else {
        // Not a landing (a reset, a resume, a bonus): the counter shows it at once.
        tickStart_ = -1;
        shown_ = goal;
    }
    Show(static_cast<int>(std::lround(shown_)));
}

}  // namespace nb
