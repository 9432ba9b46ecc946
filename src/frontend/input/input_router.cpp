// Pointer, key and game-controller routing.
#include "frontend/input/input_router.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/replay.h"
#include "platform/ui.h"

namespace nb::fe {

namespace {

// Pointer ids: the mouse is 0, fingers count from 1, taps made for bound keys use their own.
constexpr int kFirstFingerPointer = 1;
// Far above the finger ids, which take the lowest free number, so a tap made for a key does not
// collide with a real finger.
constexpr int kActionPointer = 1000;
// A stick counts as pushed past half way, and as let go again below a third (so it does not flicker).
constexpr int kAxisPress = 16384, kAxisRelease = 11000;

}  // namespace

InputRouter::InputRouter(Engine& engine, std::vector<Action> actions)
    : engine_(engine), bindings_(std::move(actions)) {
    bindings_.Load(engine.settings(), engine.log());
    // The prompts name the inputs as bound here.
    engine.Service<Input>().SetActions(bindings_.actions());
    holds_.assign(bindings_.actions().size(), 0);
    // A window starts out with the mouse and keys; a phone's browser with its touch screen. The first input
    // of another kind switches the prompts' words at once.
#ifdef __EMSCRIPTEN__
    const bool touch = SDL_GetNumTouchDevices() > 0;
#else
    const bool touch = false;
#endif
    engine.Service<Input>().SetDevice(touch ? InputDevice::Touch : InputDevice::MouseKeys);
}

InputRouter::~InputRouter() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void InputRouter::SetViewport(int windowW, int windowH, float layoutW, float layoutH) {
    // ToScreen divides by these.
    windowW_ = std::max(windowW, 1);
    windowH_ = std::max(windowH, 1);
    layoutW_ = layoutW;
    layoutH_ = layoutH;
}

// Window coordinates run downwards from the top left, the layout's upwards from the bottom left,
// so y is flipped. In a 360x640 window with a 720x1280 layout, (90, 160) becomes (180, 960).
Vector2 InputRouter::ToScreen(float x, float y) const {
    return {x / static_cast<float>(windowW_) * layoutW_, (1 - y / static_cast<float>(windowH_)) * layoutH_};
}

// Maps SDL's finger ids to small pointer ids. With fingers 1 and 2 down, lifting the first frees 1
// for the next finger. A release passes create = false and gets -1 for a finger not on record,
// such as one ReleaseAll has already lifted.
int InputRouter::PointerFor(long long finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    int id = kFirstFingerPointer;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
        ++id;
    fingers_[finger] = id;
    return id;
}

void InputRouter::QueuePointer(Vector2 p, int id, bool down) {
    Input& input = engine_.Service<Input>();
    if (recorder_) recorder_->Add({ReplayInput::Kind::Pointer, down, Key::Count, p, id, {}});
    if (down)
        input.PointerDown(p, id);
    else
        input.PointerUp(p, id);
}

bool InputRouter::PressControl(GameObject& control) {
    UISystem& ui = engine_.Service<UISystem>();
    // A replay presses where the control was, as the interface's own Press does.
    if (recorder_)
        if (auto centre = ui.ScreenCenter(control)) {
            recorder_->Add({ReplayInput::Kind::Press, true, Key::Count, *centre, kActionPointer, {}});
            recorder_->Add({ReplayInput::Kind::Press, false, Key::Count, *centre, kActionPointer, {}});
        }
    return ui.Press(control, kActionPointer);
}

void InputRouter::Record(ReplayInput::Kind kind, std::string text) {
    if (recorder_) recorder_->Add({kind, false, Key::Count, {}, 0, std::move(text)});
}

void InputRouter::UseDevice(InputDevice device) {
    Input& input = engine_.Service<Input>();
    if (input.device() == device) return;
    if (recorder_) recorder_->Add({ReplayInput::Kind::Device, false, Key::Count, {}, 0, {}, device});
    input.SetDevice(device);
}

bool InputRouter::Uncovered(GameObject& control) {
    UISystem& ui = engine_.Service<UISystem>();
    auto centre = ui.ScreenCenter(control);
    if (!centre) return false;
    // Only a control the player could tap: one that is the topmost thing at its centre.
    Graphic* hit = ui.Raycast(*centre);
    // The topmost graphic may be a child, such as a button's label, so the control is looked for
    // among its ancestors. With no hit the loop does not run and the control counts as covered.
    for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &control) return true;
    return false;
}

bool InputRouter::TapControls(const Action& a) {
    UISystem& ui = engine_.Service<UISystem>();
    for (const std::string& name : a.controls) {
        GameObject* control = ui.FindControl(name);
        if (control && Uncovered(*control)) return PressControl(*control);
    }
    return false;
}

// Collects the controls the focus may stand on. Each one has passed Uncovered, so it has a screen
// centre, and Navigate relies on that when it dereferences ScreenCenter.
std::vector<GameObject*> InputRouter::Focusables() {
    std::vector<GameObject*> out;
    UISystem& ui = engine_.Service<UISystem>();
    for (Canvas* canvas : ui.SortedCanvases()) {
        if (!canvas->isScreenSpace()) continue;
        for (Graphic* g : UISystem::GraphicsOf(*canvas)) {
            if (!g->raycastTarget) continue;
            // The graphic's own object or the nearest one above it that takes a press.
            GameObject* control = nullptr;
            for (Transform* t = &g->transform(); t && !control; t = t->parent())
                for (const auto& c : t->gameObject().components()) {
                    if (!c->isActiveAndEnabled()) continue;
                    auto* b = dynamic_cast<Button*>(c.get());
                    // A button counts by its interactable flag alone. The !b test keeps a disabled
                    // one from getting in through the handler interfaces.
                    if ((b && b->interactable) || (!b && (dynamic_cast<IPointerClickHandler*>(c.get()) ||
                                                          dynamic_cast<IPointerDownHandler*>(c.get())))) {
                        control = &t->gameObject();
                        break;
                    }
                }
            // Several graphics of one button, its background and its label for instance, lead to
            // the same control, which is listed once.
            if (control && std::find(out.begin(), out.end(), control) == out.end() && Uncovered(*control))
                out.push_back(control);
        }
    }
    return out;
}

std::optional<Rect> InputRouter::FocusRect() {
    GameObject* f = focus_.get();
    // The focus is hidden here but not forgotten, so it shows again if the control is uncovered
    // later.
    if (!f || !f->activeInHierarchy() || !Uncovered(*f)) return std::nullopt;
    auto* rt = f->GetComponent<RectTransform>();
    if (!rt) return std::nullopt;
    return rt->GetWorldRect();
}

// True means the press is used up. False lets Press offer it to later actions, which is how the
// Left key reaches RotateLeft while the game runs.
bool InputRouter::Navigate(Vector2 dir) {
    // Left and right turn the player while the game runs.
    if (dir.x != 0 && engine_.time().timeScale() != 0) return false;
    std::vector<GameObject*> all = Focusables();
    if (all.empty()) return false;
    UISystem& ui = engine_.Service<UISystem>();
    GameObject* current = focus_.get();
    // Also the case where the focused control has since disappeared or been covered.
    if (!current || std::find(all.begin(), all.end(), current) == all.end()) {
        // The first move shows the focus on the control nearest the middle of the screen.
        Vector2 middle = engine_.Service<Screen>().size() * 0.5f;
        float best = 1e30f;
        for (GameObject* g : all) {
            Vector2 d = *ui.ScreenCenter(*g) - middle;
            float dist = d.x * d.x + d.y * d.y;
            if (dist < best) best = dist, focus_ = g;
        }
        return true;
    }
    Vector2 from = *ui.ScreenCenter(*current);
    GameObject* next = nullptr;
    float best = 1e30f;
    for (GameObject* g : all) {
        if (g == current) continue;
        Vector2 d = *ui.ScreenCenter(*g) - from;
        float along = d.x * dir.x + d.y * dir.y;
        // Skips controls behind the current one or level with it.
        if (along <= 1) continue;
        // Distance sideways from the direction of travel, counted double in the score. Going up, a
        // control at offset (0, 100) scores 100 and one at (40, 60) scores 60 + 2 * 40 = 140, so
        // the farther one straight ahead wins.
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        float score = along + 2 * across;  // straight ahead before off to the side
        if (score < best) best = score, next = g;
    }
    if (next) focus_ = next;
    return true;  // the press is the focus's even when it cannot move further
}

bool InputRouter::Submit() {
    GameObject* f = focus_.get();
    if (!f || !f->activeInHierarchy() || !Uncovered(*f)) {
        focus_.Reset();
        // A panel with one button (the terms, an error) takes Enter without a focus to move first.
        std::vector<GameObject*> all = Focusables();
        if (all.size() != 1) return false;
        f = all.front();
    }
    PressControl(*f);
    return true;
}

bool InputRouter::TapAction(std::string_view actionName) {
    for (const Action& a : bindings_.actions())
        if (a.name == actionName && a.kind == ActionKind::TapControl) return TapControls(a);
    return false;
}

void InputRouter::SetHeld(std::size_t action, bool down) {
    const Action& a = bindings_.actions()[action];
    int& n = holds_[action];
    int before = n;
    n = std::max(0, n + (down ? 1 : -1));
    if ((before == 0) == (n == 0)) return;
    if (recorder_) recorder_->Add({ReplayInput::Kind::Key, n > 0, a.key, {}, 0, {}});
    engine_.Service<Input>().SetKey(a.key, n > 0);
}

void InputRouter::Press(const InputId& id) {
    for (const auto& d : down_)
        if (d.first == id) return;  // already held (key repeat, a stick still past half way)
    // The game waits for an input to bind: the press names it and does nothing else (its release finds
    // nothing held).
    if (Input& input = engine_.Service<Input>(); input.capturing()) {
        const std::string name = InputName(id);
        if (name.empty()) return;
        if (recorder_) recorder_->Add({ReplayInput::Kind::Captured, false, Key::Count, {}, 0, name});
        input.Captured(name);
        return;
    }
    std::vector<std::size_t> taken;
    for (std::size_t i : bindings_.ActionsOf(id)) {
        const Action& a = bindings_.actions()[i];
        if (a.kind == ActionKind::Submit) {
            if (Submit()) break;
            continue;
        }
        if (a.kind == ActionKind::Navigate) {
            if (Navigate(a.direction)) break;
            continue;
        }
        if (a.kind == ActionKind::TapControl) {
            if (TapControls(a)) {
                if (a.dropsFocus) focus_.Reset();
                break;  // used up by the control
            }
            continue;
        }
        SetHeld(i, true);
        taken.push_back(i);
    }
    down_.emplace_back(id, std::move(taken));
}

void InputRouter::Release(const InputId& id) {
    auto it = std::find_if(down_.begin(), down_.end(), [&](const auto& d) { return d.first == id; });
    // Normal for an input pressed while the game was held, or already let go by ReleaseAll.
    if (it == down_.end()) return;
    for (std::size_t i : it->second) SetHeld(i, false);
    down_.erase(it);
}

void InputRouter::ReleaseAll() {
    while (!down_.empty()) Release(down_.back().first);
    if (mouseDown_) QueuePointer({-1, -1}, 0, false);
    mouseDown_ = false;
    for (auto& [f, p] : fingers_) QueuePointer({-1, -1}, p, false);
    fingers_.clear();
    axes_.clear();
}

InputField* InputRouter::TypingField() {
    InputField* field = engine_.Service<UISystem>().FocusedInputField();
    return field && field->isActiveAndEnabled() && field->interactable ? field : nullptr;
}

bool InputRouter::TypeKey(int key) {
    InputField* field = TypingField();
    if (!field) return false;
    switch (key) {
        case SDLK_BACKSPACE:
            Record(ReplayInput::Kind::Backspace);
            field->Backspace();
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Typing is done; the next Enter presses a control again.
            Record(ReplayInput::Kind::EndTyping);
            field->DeactivateInputField();
            return true;
        case SDLK_ESCAPE:
            // Typing ends and Escape goes on to close the window, as it would without a field.
            Record(ReplayInput::Kind::EndTyping);
            field->DeactivateInputField();
            return false;
        default:
            // Letters, digits and Space arrive as text; as keys they would turn the player, move the focus
            // or switch the lamp under the field.
            return key >= SDLK_SPACE && key < SDLK_DELETE;
    }
}

void InputRouter::ReloadBindingsIfChanged() {
    const uint64_t version = engine_.Service<Input>().bindingsVersion();
    if (version == bindingsVersion_) return;
    bindingsVersion_ = version;
    // Nothing held stays held under its old meaning.
    ReleaseAll();
    Log::HostLines host(engine_.log());  // a name SDL does not know is the machine's to report
    bindings_.Load(engine_.settings(), engine_.log());
    holds_.assign(bindings_.actions().size(), 0);
}

void InputRouter::SyncTextInput() {
    ReloadBindingsIfChanged();
    // On a phone or tablet this brings up the on-screen keyboard while a field takes typing.
    bool typing = TypingField() != nullptr;
    if (typing != static_cast<bool>(SDL_IsTextInputActive())) {
        if (typing)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

bool InputRouter::Handle(const SDL_Event& e) {
    // Prompts name the controls of the device used last: a touch, the mouse or keys, a controller.
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID) UseDevice(InputDevice::MouseKeys);
            break;
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
            UseDevice(InputDevice::MouseKeys);
            break;
        case SDL_FINGERDOWN:
            UseDevice(InputDevice::Touch);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            UseDevice(InputDevice::Controller);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (std::abs(static_cast<int>(e.caxis.value)) >= kAxisPress) UseDevice(InputDevice::Controller);
            break;
        default:
            break;
    }
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return true;
            Vector2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouseDown_) return true;  // a release without its press (it began outside the window)
            mouseDown_ = down;
            focus_.Reset();  // a pointer user has no use for the keyboard's focus
            QueuePointer(p, 0, down);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            Vector2 p{e.tfinger.x * layoutW_, (1 - e.tfinger.y) * layoutH_};
            bool down = e.type == SDL_FINGERDOWN;
            int id = PointerFor(static_cast<long long>(e.tfinger.fingerId), down);
            if (id < 0) return true;
            if (down) {
                focus_.Reset();
                QueuePointer(p, id, true);
            } else {
                QueuePointer(p, id, false);
                fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
            }
            return true;
        }
        case SDL_TEXTINPUT:
            if (InputField* field = TypingField()) {
                Record(ReplayInput::Kind::Type, e.text.text);
                field->Append(e.text.text);
            }
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.type == SDL_KEYDOWN && TypeKey(e.key.keysym.sym)) return true;
            InputId id{InputId::Kind::Key, static_cast<int>(e.key.keysym.sym), 0};
            if (e.type == SDL_KEYDOWN)
                Press(id);
            else
                Release(id);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (pads_.count(instance))
                    SDL_GameControllerClose(pad);
                else
                    pads_[instance] = pad;
                Log::HostLines host(engine_.log());
                engine_.log().Info(std::string("game controller connected: ") + SDL_GameControllerName(pad));
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
                // A pad pulled out mid-turn must not keep the player turning.
                for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) Release({InputId::Kind::PadButton, b, 0});
                for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
                    Release({InputId::Kind::PadAxis, a, -1});
                    Release({InputId::Kind::PadAxis, a, 1});
                }
                Log::HostLines host(engine_.log());
                engine_.log().Info("game controller disconnected");
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            InputId id{InputId::Kind::PadButton, e.cbutton.button, 0};
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                Press(id);
            else
                Release(id);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            int& state = axes_[{e.caxis.which, e.caxis.axis}];
            int v = e.caxis.value;
            int now = v <= -kAxisPress ? -1 : v >= kAxisPress ? 1 : (std::abs(v) < kAxisRelease ? 0 : state);
            if (now == state) return true;
            if (state != 0) Release({InputId::Kind::PadAxis, e.caxis.axis, state});
            if (now != 0) Press({InputId::Kind::PadAxis, e.caxis.axis, now});
            state = now;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace nb::fe
