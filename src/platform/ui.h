// On-screen interface: canvases, rectangle layout, labels, images, masks, buttons and pointer routing.
//
// Nothing here draws. Every control is plain data on its scene object (rectangles, sprites by name,
// colours, texts) that a front end reads and draws; UISystem turns pointer presses into handler calls.
//
// Screen coordinates are pixels with the origin at the bottom-left corner and y pointing up. A screen-space
// canvas covers the whole screen, so canvas coordinates and screen coordinates are the same.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace nb {

class Canvas;
class Graphic;
class Button;

// An axis-aligned rectangle: (x, y) is its lower-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    Vector2 size() const { return {width, height}; }
    // Lower and left edges inside, upper and right edges outside, so two touching rects never share a point.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// Where text sits inside its rectangle (or around a text mesh's origin).
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
NB_ENUM_NAMES(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
              "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");

// ---------------------------------------------------------------------------------------------------------
// Canvases and rectangles

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
NB_ENUM_NAMES(RenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace");

// The root of a UI tree. A screen-space canvas spans the screen; a world-space one is a flat panel placed
// by its Transform, sized by its own RectTransform. Canvases draw in ascending sortingOrder (ties in the
// order they became active), so a higher order is on top and takes presses first.
class Canvas : public Component {
public:
    ~Canvas() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;

    // Size in pixels that a screen-space canvas lays out against: the Screen's, unless set here.
    Vector2 screenSize() const;
    // Pins this canvas to a size of its own (render textures, tests); non-positive sizes are refused.
    void SetScreenSize(Vector2 size);
    // Follows the Screen again.
    void ResetScreenSize() { screenSize_.reset(); }
    bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
    // True unless another Canvas sits above this one in the hierarchy.
    bool isRootCanvas() const;

    static void Fields(FieldTable<Canvas>& f);

protected:
    void Awake() override;

private:
    std::optional<Vector2> screenSize_;
};

// The rectangle of a UI element, beside its Transform, laid out against its parent's rectangle the way the
// editor does it: the anchors pick a sub-rectangle of the parent (fractions, 0..1), sizeDelta is how much
// larger than that sub-rectangle the element is, and anchoredPosition places the pivot relative to the
// anchors' reference point. A screen-space root canvas' rectangle is the whole screen. The Transform's
// local x/y scale scales an element (and its children) about its pivot; its position and rotation are
// not used.
class RectTransform : public Component {
public:
    ~RectTransform() override;

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};

    // Lower-left corner relative to the lower-left anchor.
    Vector2 offsetMin() const {
        return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
    }
    // Upper-right corner relative to the upper-right anchor.
    Vector2 offsetMax() const {
        return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
                anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
    }
    // Moves the lower-left corner, keeping the upper-right one where it is.
    void SetOffsetMin(Vector2 value);
    // Moves the upper-right corner, keeping the lower-left one where it is.
    void SetOffsetMax(Vector2 value);

    enum class Axis { Horizontal, Vertical };
    // Resizes along one axis (keeping the anchors and the pivot's place) so the computed size is `size`.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The computed size in pixels, resolved against the parents up to the canvas.
    Vector2 size() const;
    // The rectangle relative to the pivot: x = -pivot.x × width, y = -pivot.y × height.
    Rect rect() const;
    // The rectangle in screen pixels, with the scales of this element and its parents applied (for a
    // world-space canvas: in the canvas' own plane units).
    Rect GetWorldRect() const;
    // The root canvas this element belongs to; nullptr when it has none.
    Canvas* canvas() const;

    static void Fields(FieldTable<RectTransform>& f);
};

// Empty space inside a rectangle's edges, in pixels.
struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;

    static void Fields(FieldTable<RectOffset>& f);
};

// Arranges the RectTransforms of its active children in a grid of equal cells, filled row by row from the
// upper-left corner. Children are anchored to the parent's upper-left corner and sized to cellSize.
class GridLayoutGroup : public Component {
public:
    ~GridLayoutGroup() override;

    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    RectOffset padding;
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  // columns or rows, for the fixed constraints; at least 1
    // Where the block of cells sits when it is smaller than the rectangle.
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the active children now. UISystem also does it before every hit test and at every frame's end,
    // when anything it depends on changed.
    void SetLayout();

    static void Fields(FieldTable<GridLayoutGroup>& f);

protected:
    void OnEnable() override;

private:
    friend class UISystem;
    // Lays out again only if the tree, the fields, the own size or a child's values differ from the last
    // layout's; the same inputs would only write the same values again.
    void RefreshIfChanged();
    struct Placed {
        RectTransform* child;
        Vector2 anchorMin, anchorMax, sizeDelta, anchoredPosition, pivot;
    };
    bool SameAsPlaced() const;

    bool reportedNoRect_ = false;
    std::vector<RectTransform*> children_;  // scratch of SetLayout
    std::vector<Placed> placed_;            // what the last layout wrote
    uint64_t placedTree_ = 0;               // tree version then (0: none yet)
    RectOffset placedPadding_;
    Vector2 placedCellSize_, placedSpacing_, placedSize_;
    Constraint placedConstraint_ = Constraint::Flexible;
    int placedCount_ = 0;
    TextAnchor placedAlignment_ = TextAnchor::UpperLeft;
};
NB_ENUM_NAMES(GridLayoutGroup::Constraint, "Flexible", "FixedColumnCount", "FixedRowCount");

// ---------------------------------------------------------------------------------------------------------
// Graphics

// Something drawn in a rectangle. With raycastTarget it also takes the presses that land on it.
class Graphic : public Component {
public:
    ~Graphic() override;

    Color color = Color::White();
    bool raycastTarget = true;
};

// A UI text label drawn inside the object's RectTransform.
class Text : public Graphic {
public:
    Text() { color = Color(0.196f, 0.196f, 0.196f); }
    ~Text() override;

    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;

    static void Fields(FieldTable<Text>& f);
};

// A text label placed in the world at the object's transform.
class TextMesh : public Component {
public:
    ~TextMesh() override;

    std::string text;
    int fontSize = 0;  // 0 = the font's own size
    float characterSize = 1;
    Color color = Color::White();
    TextAnchor anchor = TextAnchor::UpperLeft;

    static void Fields(FieldTable<TextMesh>& f);
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
NB_ENUM_NAMES(ImageType, "Simple", "Sliced", "Tiled", "Filled");
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
NB_ENUM_NAMES(FillMethod, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360");

// A sprite (by name; empty draws a plain rectangle of `color`) in the object's rectangle. A Filled image
// shows the fraction fillAmount of it, growing from fillOrigin along fillMethod.
class Image : public Graphic {
public:
    ~Image() override;

    std::string sprite;
    ImageType imageType = ImageType::Simple;  // ("type" names the component in files)
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;  // which edge or corner the fill starts at, as the fill method numbers them

    float fillAmount() const { return fillAmount_; }
    // Sets the shown fraction, clamped to [0, 1] (NaN counts as 0).
    void SetFillAmount(float amount);

    static void Fields(FieldTable<Image>& f);

private:
    float fillAmount_ = 1;
};

// Cuts the shape of a mask sprite out of the graphics beneath it in the hierarchy: they show only where
// the sprite is opaque, or, inverted, only where it is transparent.
//
// Where the sprite lies: over the object's own rectangle; or, with `follow`, on the followed object's local
// x–z plane between followMin and followMax (x, z), seen through the main camera, so a mask can track
// something in the world (the lamp's beam). Beyond the sprite's edges its border pixels carry on.
// With `source`, the mask shows that image's sprite instead of its own, and the image itself is not drawn.
class SoftMask : public Component {
public:
    ~SoftMask() override;

    std::string sprite;
    bool invertMask = false;
    Ref<GameObject> follow;
    Vector2 followMin{-0.5f, 0}, followMax{0.5f, 1};
    Ref<Image> source;

    // The sprite the mask shows: the source image's when there is one, else its own.
    const std::string& shownSprite() const { return source ? source->sprite : sprite; }

    static void Fields(FieldTable<SoftMask>& f);
};

// Fades everything drawn at or beneath its object: UI graphics, text meshes and models multiply their alpha
// by the product of the groups above them. Animation alpha tracks drive it.
// (Everything here is inline, so the animation service can drive it without linking the UI library.)
class CanvasGroup : public Component {
public:
    float alpha = 1;  // 0..1

    static void Fields(FieldTable<CanvasGroup>& f) { f.Add("alpha", &CanvasGroup::alpha); }
};

// ---------------------------------------------------------------------------------------------------------
// Pointer events

// One pointer event. Positions are screen pixels (origin bottom-left, y up).
struct PointerEventData {
    Vector2 position;       // where the pointer is now
    Vector2 pressPosition;  // where it went down
    int pointerId = 0;
    Ref<GameObject> target;  // the topmost graphic's object under the pointer (none when nothing was hit)
};

// Components implement these to receive presses on their object or on its children.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Buttons

// The calls a button makes when it is clicked: bindings named in the scene file, then listeners added by
// code, each in the order added.
class ClickEvent {
public:
    // A scene binding "ObjectPath#Type.Method": the first component of that registered type on the object,
    // and one of the type's named methods; "ObjectPath#Type.Method(argument)" calls a method of one
    // parameter with that argument ("ShopWindow.BuyPowerUp(2)", "SettingsWindow.OnLanguage(de)").
    struct Binding {
        Ref<Component> target;
        std::string type;
        std::string method;
        std::optional<std::string> argument;
    };

    // Adds a listener called on every click after the bindings.
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    // Removes the listeners added by code; the scene's bindings stay.
    void RemoveAllListeners() { listeners_.clear(); }
    // Adds a binding to a component's named method (with an argument: a method of one parameter); false
    // (and an error logged) when the component's type has no such method or the argument does not convert.
    bool AddBinding(Component& target, std::string_view method,
                    std::optional<std::string> argument = std::nullopt);
    // Calls every binding and listener. A binding whose target is gone is skipped with a warning.
    void Invoke(Engine& engine, std::string_view owner) const;

    const std::vector<Binding>& bindings() const { return bindings_; }
    std::size_t listenerCount() const { return listeners_.size(); }

private:
    friend struct ClickEventAccess;
    std::vector<Binding> bindings_;
    std::vector<std::function<void()>> listeners_;
};

// A control that calls onClick when it is pressed and released with the pointer over it. It needs a
// graphic (usually an Image) on its object or a child to be hit. A button that is not interactable (or is
// disabled) is not hit at all, nor are the graphics inside it, so a press falls through to what lies
// beneath.
class Button : public Component, public IPointerClickHandler {
public:
    ~Button() override;

    bool interactable = true;
    ClickEvent onClick;

    void OnPointerClick(const PointerEventData& eventData) override;

    static void Fields(FieldTable<Button>& f);
};

// Lets bindings show and hide an object: "Menu/Shop#ObjectSwitch.Show" on a button opens a window. A binding
// reaches its component whatever its object's state, so a hidden window can be shown this way.
class ObjectSwitch : public Component {
public:
    ~ObjectSwitch() override;

    // Shows / hides this component's object; Toggle does whichever it is not.
    void Show();
    void Hide();
    void Toggle();

    static void Methods(MethodTable<ObjectSwitch>& m);
};

// Calls its bindings each time its object is shown (also when it is first loaded showing): a panel that
// starts something as it appears. In files "onShow": ["HUD#GameUI.StartRateMe"].
class ShowEvent : public Component {
public:
    ~ShowEvent() override;

    ClickEvent onShow;

    static void Fields(FieldTable<ShowEvent>& f);

protected:
    void OnEnable() override;
};

// ---------------------------------------------------------------------------------------------------------
// Text input

// A one-line text box. The front end draws `text()` in textComponent (the placeholder shows while it is
// empty) and, while the field has the focus, feeds it typed text with Append and Backspace; scripts and tests
// set the text with SetText. Every change of the text calls onValueChanged. A press on the field gives it the
// focus; a press anywhere else takes it away.
class InputField : public Component, public IPointerClickHandler {
public:
    ~InputField() override;

    Ref<Text> textComponent;      // shows the text
    Ref<GameObject> placeholder;  // shown while the text is empty
    int characterLimit = 0;       // most characters (code points) kept; 0 = no limit
    bool interactable = true;     // false: no focus and no typing (SetText still works)
    // Called after every change of the text; in files "onValueChanged": ["Path#Type.Method"].
    ClickEvent onValueChanged;

    const std::string& text() const { return text_; }
    // Replaces the text, cut to characterLimit; calls onValueChanged when the text changed.
    void SetText(std::string_view text);
    // Typing: appends UTF-8 text (cut to characterLimit; control characters dropped) / removes the last
    // character. Each calls onValueChanged when the text changed; nothing happens unless interactable.
    void Append(std::string_view utf8);
    void Backspace();

    bool isFocused() const;
    // Takes / gives up the focus (the front end sends typed text to the focused field).
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(const PointerEventData& eventData) override;

    static void Fields(FieldTable<InputField>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show();  // the text into textComponent, the placeholder while empty
    std::string text_;
};

// ---------------------------------------------------------------------------------------------------------
// Pointer routing

// Hit-tests pointer presses against the screen-space canvases and calls the handlers, as
// engine.Service<UISystem>(). Calls arrive through Input (queued; the frame loop hands them over right after
// the next frame start) or directly through PointerDown/PointerUp (delivered at once). Nothing here depends on the time scale, so
// controls work while the game is paused.
class UISystem : public EngineService {
public:
    explicit UISystem(Engine& engine);

    // A pointer went down. The topmost hit graphic decides the target; the first object from it up
    // through its ancestors that has an enabled IPointerDownHandler gets OnPointerDown (every such
    // component on that object). Returns true when a graphic was hit, i.e. the UI took the press.
    bool PointerDown(Vector2 screenPoint, int pointerId = 0);
    // The pointer went up. OnPointerUp goes to the handler found from the object pressed at PointerDown
    // (wherever the pointer now is); OnPointerClick goes to the click handler of the pressed object when
    // the pointer is released over that same handler. Returns true when the pointer was down.
    bool PointerUp(Vector2 screenPoint, int pointerId = 0);
    // The topmost hit-testable graphic at a screen point; nullptr when there is none.
    Graphic* Raycast(Vector2 screenPoint);

    // Canvases in drawing order (screen-space and world-space), active and enabled root canvases only.
    std::vector<Canvas*> SortedCanvases();
    // The active, enabled graphics of a canvas in drawing order: parents before children, earlier siblings
    // before later ones.
    static std::vector<Graphic*> GraphicsOf(Canvas& canvas);
    // Lays out every active grid, outer grids before the grids inside them.
    void RefreshLayout();

    // --- scripted presses (headless runs, tests): the same down/up/click path at the control's centre.
    // An active object with a RectTransform on a screen-space canvas, by name, or by path from a root
    // ("HUD/Content/Pause"); the topmost one when several share the name. nullptr when there is none.
    GameObject* FindControl(std::string_view nameOrPath);
    // The active Button on such an object, or nullptr.
    Button* FindButton(std::string_view nameOrPath);
    // The centre of an object's rectangle in screen pixels; nullopt without a RectTransform.
    std::optional<Vector2> ScreenCenter(const GameObject& control);
    // Down and up at the control's centre. True when the control (or a child of it) was the topmost thing
    // there; when something covers it, that takes the press instead and this returns false.
    bool Press(GameObject& control, int pointerId = 0);
    // Down only, for holds (rotation buttons); release with Release. Same return as Press.
    bool Hold(GameObject& control, int pointerId = 0);
    // Up at the control's centre.
    bool Release(GameObject& control, int pointerId = 0);
    // Press by name; false (and a warning logged) when no such control exists or it is covered.
    bool Press(std::string_view nameOrPath, int pointerId = 0);
    // Sets the text of the showing, interactable InputField by that name, as typing it would; false (and a
    // warning logged) when there is none.
    bool SetInputText(std::string_view nameOrPath, std::string_view text);

    // --- what the player reads: the labels drawn now (for reports and pictures of a run).
    struct ShownLabel {
        std::string path;  // the object's path from its root ("HUD/Content/WaveTitle/WaveNumber")
        std::string text;
    };
    // Every label a frame would draw now: the UI texts of the active canvases in drawing order, then the
    // texts placed in the world; only those with text, not faded out (by their colour or a canvas group).
    std::vector<ShownLabel> ShownLabels();

    // The input field that has the focus (typed text goes there); nullptr when none.
    InputField* FocusedInputField() const { return focused_.get(); }
    // Gives the focus to a field, or takes it away with nullptr.
    void SetFocusedInputField(InputField* field) { focused_ = field; }

    // Hands the pointer events Input closed at this frame's start to PointerDown / PointerUp, in order.
    void AfterFrameStart() override;
    void FrameEnd() override;

private:
    struct PressState {
        int pointerId = 0;
        Vector2 pressPosition;
        Ref<GameObject> hit;          // the graphic's object the press landed on
        Ref<GameObject> clickTarget;  // the object whose click handler will get the click
    };
    // What the hit tests and control look-ups read of one root canvas' tree, kept while the tree's
    // version (GameObject::treeVersion) holds.
    struct CanvasTree {
        uint64_t builtAt = 0;
        std::vector<Graphic*> graphics;  // GraphicsOf, in drawing order
        // By name: the last active object of that name with a RectTransform, in drawing order.
        std::unordered_map<std::string_view, GameObject*> controls;
    };
    bool OwnsHit(const GameObject& control, Graphic* hit) const;
    // The control's centre for a scripted press; a warning naming `verb` when it has no rectangle.
    std::optional<Vector2> PressPoint(const GameObject& control, const char* verb);
    // SortedCanvases in a list of the system's own, rebuilt when the engine's hierarchy version moved
    // and sorted again on each call (the orders are plain fields).
    const std::vector<Canvas*>& Canvases();
    CanvasTree& TreeOf(Canvas& canvas);

    Engine& engine_;
    std::vector<PressState> presses_;
    uint64_t canvasesAt_ = 0, gridsAt_ = 0;
    std::vector<Canvas*> rootCanvases_, sorted_;
    std::unordered_map<const Canvas*, CanvasTree> trees_;
    std::vector<GridLayoutGroup*> grids_;  // active grids, outer ones first
    Ref<InputField> focused_;
};

// Registers every component type of the UI, and those of rendering and audio that interface content names
// (RegisterRenderComponents, RegisterAudioComponents), so files can name them. Linking any of these
// components registers them too; calling this again is harmless.
void RegisterUIComponents();

}  // namespace nb
