// File fields of the UI components, and their registration under the names content uses (with the
// rendering and audio components, which interface content names too). The destructors live here on purpose: any program that makes one of these components links this
// file, and with it the registration below, so scene files can name the types without a set-up call.
#include <cmath>
#include <string>

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/ui/ui_internal.h"

namespace nb {

// Gives UI components the tables that tie names in content to their members. Plain members are
// added by pointer. Where a value needs a check, a setter or a special form, a Custom entry pairs
// a read function, which takes a DataNode and reports bad values to the LoadContext, with a write
// function that sends the current state to a DataWriter. RegisterUIComponents then enters the
// types in the global registry, and the initialiser at the end of the file runs it during static
// initialisation.
Canvas::~Canvas() = default;
RectTransform::~RectTransform() = default;
GridLayoutGroup::~GridLayoutGroup() = default;
Graphic::~Graphic() = default;
Text::~Text() = default;
TextMesh::~TextMesh() = default;
Image::~Image() = default;
SoftMask::~SoftMask() = default;
Button::~Button() = default;
InputField::~InputField() = default;
ObjectSwitch::~ObjectSwitch() = default;
ShowEvent::~ShowEvent() = default;

namespace {

// A member that is only ever set from files (a convenience spelling of other fields): written as null.
void WriteNothing(DataWriter& w) {
    w.SetNull();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// UI

void Canvas::Fields(FieldTable<Canvas>& f) {
    f.Add("renderMode", &Canvas::renderMode)
        .Add("sortingOrder", &Canvas::sortingOrder)
        .Custom(
            "screenSize",
            [](Canvas& c, const DataNode& n, LoadContext& ctx) {
                // Null clears the override, after which screenSize() follows the Screen service
                // again.
                if (n.kind() == DataNode::Kind::Null) {
                    c.screenSize_.reset();
                    return;
                }
                Vector2 v;
                data::Read(n, v, ctx);
                // Both comparisons must hold, so 1920 by 0 is reported, and so is a NaN. A
                // rejected size leaves the earlier override, or its absence, as it was.
                if (v.x > 0 && v.y > 0)
                    c.screenSize_ = v;
                else
                    ctx.Error("a screen size must be positive in both directions");
            },
            [](const Canvas& c, DataWriter& w, SaveContext&) {
                // An unset override is saved as null, not as the size screenSize() would return;
                // otherwise saving would fix the canvas to the screen of that moment.
                if (c.screenSize_)
                    data::Write(*c.screenSize_, w);
                else
                    w.SetNull();
            });
}

// The offset setters divide their change between sizeDelta and anchoredPosition by the pivot held
// at that time. A pivot that follows an offset in the file therefore does not redo that division.
void RectTransform::Fields(FieldTable<RectTransform>& f) {
    // offsetMin and offsetMax are another way to write anchoredPosition and sizeDelta; they apply in file
    // order, after whatever came before them.
    f.Add("anchorMin", &RectTransform::anchorMin)
        .Add("anchorMax", &RectTransform::anchorMax)
        .Add("anchoredPosition", &RectTransform::anchoredPosition)
        .Add("sizeDelta", &RectTransform::sizeDelta)
        .Add("pivot", &RectTransform::pivot)
        .Custom(
            "offsetMin",
            [](RectTransform& r, const DataNode& n, LoadContext& ctx) {
                // WriteNothing saves this entry as null, so null has to leave the rectangle alone
                // for a saved file to load back unchanged.
                if (n.kind() == DataNode::Kind::Null) return;
                // Starting from the current offset means that a value Read leaves untouched gives
                // a difference of zero in the setter, and nothing moves.
                Vector2 v = r.offsetMin();
                data::Read(n, v, ctx);
                // Moves the lower-left corner and keeps the upper-right one. With pivot.x 0.5, an
                // x value 10 above the current one takes 10 off sizeDelta.x and adds 5 to
                // anchoredPosition.x, so the right edge stays put.
                r.SetOffsetMin(v);
            },
            [](const RectTransform&, DataWriter& w, SaveContext&) { WriteNothing(w); })
        .Custom(
            "offsetMax",
            [](RectTransform& r, const DataNode& n, LoadContext& ctx) {
                if (n.kind() == DataNode::Kind::Null) return;
                Vector2 v = r.offsetMax();
                data::Read(n, v, ctx);
                // The mirror case, keeping the lower-left corner: with pivot.x 0.25, an increase
                // of 10 adds 10 to sizeDelta.x and 2.5 to anchoredPosition.x.
                r.SetOffsetMax(v);
            },
            [](const RectTransform&, DataWriter& w, SaveContext&) { WriteNothing(w); });
}

void RectOffset::Fields(FieldTable<RectOffset>& f) {
    f.Add("left", &RectOffset::left)
        .Add("right", &RectOffset::right)
        .Add("top", &RectOffset::top)
        .Add("bottom", &RectOffset::bottom);
}

// Loading only has to set these members: RefreshIfChanged compares them with the values last laid
// out and runs SetLayout when one differs.
void GridLayoutGroup::Fields(FieldTable<GridLayoutGroup>& f) {
    f.Add("padding", &GridLayoutGroup::padding)
        .Add("cellSize", &GridLayoutGroup::cellSize)
        .Add("spacing", &GridLayoutGroup::spacing)
        .Add("constraint", &GridLayoutGroup::constraint)
        .Custom(
            "constraintCount",
            [](GridLayoutGroup& g, const DataNode& n, LoadContext& ctx) {
                int v = g.constraintCount;
                data::Read(n, v, ctx);
                // SetLayout divides by this count: 7 children in 3 fixed columns give (7 + 3 - 1)
                // / 3 = 3 rows. A value below 1 is reported and the previous count kept.
                if (v < 1)
                    ctx.Error("constraintCount must be at least 1, got " + std::to_string(v));
                else
                    g.constraintCount = v;
            },
            [](const GridLayoutGroup& g, DataWriter& w, SaveContext&) { data::Write(g.constraintCount, w); })
        .Add("childAlignment", &GridLayoutGroup::childAlignment);
}

// color and raycastTarget belong to Graphic but are listed here and again for Image, so a new
// Graphic field that content should set needs an entry in both tables.
void Text::Fields(FieldTable<Text>& f) {
    f.Add("text", &Text::text)
        .Add("fontSize", &Text::fontSize)
        .Add("color", &Graphic::color)
        .Add("alignment", &Text::alignment)
        .Add("raycastTarget", &Graphic::raycastTarget);
}

void TextMesh::Fields(FieldTable<TextMesh>& f) {
    f.Add("text", &TextMesh::text)
        .Add("fontSize", &TextMesh::fontSize)
        .Add("characterSize", &TextMesh::characterSize)
        .Add("color", &TextMesh::color)
        .Add("anchor", &TextMesh::anchor);
}

void Image::Fields(FieldTable<Image>& f) {
    f.Add("sprite", &Image::sprite)
        .Add("color", &Graphic::color)
        .Add("imageType", &Image::imageType)
        .Add("fillMethod", &Image::fillMethod)
        .Add("fillOrigin", &Image::fillOrigin)
        .Custom(
            "fillAmount",
            [](Image& i, const DataNode& n, LoadContext& ctx) {
                float v = i.fillAmount();
                data::Read(n, v, ctx);
                // The negated form also catches NaN, which fails both comparisons; testing v < 0
                // || v > 1 would let it through.
                if (!(v >= 0 && v <= 1))
                    ctx.Error("fillAmount must be within [0, 1], got " + std::to_string(v));
                i.SetFillAmount(v);
            },
            [](const Image& i, DataWriter& w, SaveContext&) { data::Write(i.fillAmount(), w); })
        .Add("raycastTarget", &Graphic::raycastTarget);
}

void SoftMask::Fields(FieldTable<SoftMask>& f) {
    f.Add("sprite", &SoftMask::sprite)
        .Add("invertMask", &SoftMask::invertMask)
        .Add("follow", &SoftMask::follow)
        .Add("followMin", &SoftMask::followMin)
        .Add("followMax", &SoftMask::followMax)
        .Add("source", &SoftMask::source);
}


void Button::Fields(FieldTable<Button>& f) {
    f.Add("interactable", &Button::interactable)
        .Custom(
            "onClick",
            [](Button& b, const DataNode& n, LoadContext& ctx) { ClickEventAccess::Read(b.onClick, n, ctx); },
            [](const Button& b, DataWriter& w, SaveContext& s) { ClickEventAccess::Write(b.onClick, w, s); });
}

// The strings are separate from the C++ identifiers, so renaming a method leaves its entry name as
// it was.
void ObjectSwitch::Methods(MethodTable<ObjectSwitch>& m) {
    m.Add("Show", &ObjectSwitch::Show).Add("Hide", &ObjectSwitch::Hide).Add("Toggle", &ObjectSwitch::Toggle);
}

void ShowEvent::Fields(FieldTable<ShowEvent>& f) {
    f.Custom(
        "onShow",
        [](ShowEvent& e, const DataNode& n, LoadContext& ctx) { ClickEventAccess::Read(e.onShow, n, ctx); },
        [](const ShowEvent& e, DataWriter& w, SaveContext& s) { ClickEventAccess::Write(e.onShow, w, s); });
}

void InputField::Fields(FieldTable<InputField>& f) {
    f.Add("textComponent", &InputField::textComponent)
        .Add("placeholder", &InputField::placeholder)
        .Add("characterLimit", &InputField::characterLimit)
        .Add("interactable", &InputField::interactable)
        .Custom(
            "text",
            [](InputField& i, const DataNode& n, LoadContext& ctx) {
                std::string t;
                data::Read(n, t, ctx);
                // Assigned straight to the member, so this step neither invokes onValueChanged nor
                // applies characterLimit, whichever entries were read before it.
                i.text_ = std::move(t);
            },
            [](const InputField& i, DataWriter& w, SaveContext&) { data::Write(i.text_, w); })
        .Custom(
            "onValueChanged",
            [](InputField& i, const DataNode& n, LoadContext& ctx) {
                ClickEventAccess::Read(i.onValueChanged, n, ctx);
            },
            [](const InputField& i, DataWriter& w, SaveContext& s) {
                ClickEventAccess::Write(i.onValueChanged, w, s);
            });
}

// ---------------------------------------------------------------------------------------------------------

void RegisterUIComponents() {
    // Nothing here records that registration has run, so a further call repeats every Register
    // call below.
    auto& r = ComponentRegistry::Global();
    r.Register<Canvas>("Canvas");
    r.Register<RectTransform>("RectTransform");
    r.Register<GridLayoutGroup>("GridLayoutGroup");
    r.Register<Text>("Text");
    r.Register<TextMesh>("TextMesh");
    r.Register<Image>("Image");
    r.Register<SoftMask>("SoftMask");
    r.Register<CanvasGroup>("CanvasGroup");
    r.Register<Button>("Button");
    r.Register<InputField>("InputField");
    r.Register<ObjectSwitch>("ObjectSwitch");
    r.Register<ShowEvent>("ShowEvent");
    // Interface content names cameras, lights, models and playlists beside its own types.
    RegisterRenderComponents();
    RegisterAudioComponents();
}

namespace {
// The comma expression runs the registration for its effect and yields true, because a void call
// cannot initialise a bool. Its order relative to dynamic initialisers in other source files is
// not fixed, so those must not count on the names being registered yet.
[[maybe_unused]] const bool kRegistered = (RegisterUIComponents(), true);
}

}  // namespace nb
