// Rectangle layout: canvases, RectTransform resolution against the parents, and the grid layout.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/render.h"
#include "platform/ui.h"

namespace nb {

namespace {

// An element's rectangle as laid out (before scales), and the map from that layout plane to the screen:
// screen = layout × scale + offset, per axis. Scales only ever multiply, so one map per element is enough.
struct Frame {
    Rect rect;
    Vector2 scale{1, 1};
    Vector2 offset;
};

Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

Frame ScreenFrame(Engine& engine) {
    Vector2 s = engine.Service<Screen>().size();
    return {Rect{0, 0, s.x, s.y}};
}

Frame CanvasFrame(const Canvas& canvas, const RectTransform* rt) {
    if (canvas.isScreenSpace()) {
        Vector2 s = canvas.screenSize();
        return {Rect{0, 0, s.x, s.y}};
    }
    // A world-space canvas is a panel of its own size in its plane, with the pivot at the transform.
    if (!rt) return {};
    Vector2 s = rt->sizeDelta;
    return {Rect{-rt->pivot.x * s.x, -rt->pivot.y * s.y, s.x, s.y}};
}

Frame ResolveFrame(const RectTransform& rt);

// The frame that `object`'s rectangle is laid out in: the nearest ancestor with a rectangle (or a root
// canvas), else the screen.
Frame ParentFrame(const GameObject& object) {
    for (Transform* p = object.transform().parent(); p; p = p->parent()) {
        GameObject& g = p->gameObject();
        if (auto* prt = g.GetComponent<RectTransform>()) return ResolveFrame(*prt);
        if (auto* c = g.GetComponent<Canvas>(); c && c->isRootCanvas()) return CanvasFrame(*c, nullptr);
    }
    return ScreenFrame(object.engine());
}

Frame ResolveFrame(const RectTransform& rt) {
    const GameObject& g = rt.gameObject();
    if (auto* c = g.GetComponent<Canvas>(); c && c->isRootCanvas()) return CanvasFrame(*c, &rt);

    Frame parent = ParentFrame(g);
    Vector2 p0 = parent.rect.min(), ps = parent.rect.size();
    Vector2 a0 = p0 + Mul(rt.anchorMin, ps);
    Vector2 a1 = p0 + Mul(rt.anchorMax, ps);
    Vector2 size = (a1 - a0) + rt.sizeDelta;
    Vector2 pivotPos = a0 + Mul(a1 - a0, rt.pivot) + rt.anchoredPosition;
    Rect r{pivotPos.x - size.x * rt.pivot.x, pivotPos.y - size.y * rt.pivot.y, size.x, size.y};

    // The element's own scale works about its pivot, then the parent's map applies.
    Vector3 ls = g.transform().localScale();
    Vector2 s{ls.x, ls.y};
    Frame f;
    f.rect = r;
    f.scale = Mul(parent.scale, s);
    f.offset = Mul(parent.scale, pivotPos - Mul(pivotPos, s)) + parent.offset;
    return f;
}

Rect ToScreen(const Frame& f) {
    Vector2 a = Mul(f.rect.min(), f.scale) + f.offset;
    Vector2 b = Mul(f.rect.max(), f.scale) + f.offset;
    // A negative scale mirrors the rectangle; keep the corners ordered.
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Canvas

Vector2 Canvas::screenSize() const {
    if (screenSize_) return *screenSize_;
    return engine().Service<Screen>().size();
}

void Canvas::SetScreenSize(Vector2 size) {
    if (!(size.x > 0 && size.y > 0)) {
        engine().log().Error("Canvas '" + name() + "': screen size must be positive, got (" +
                             std::to_string(size.x) + ", " + std::to_string(size.y) + ")");
        return;
    }
    screenSize_ = size;
}

bool Canvas::isRootCanvas() const {
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Awake() {
    // Makes sure the layout runs at every frame's end once there is anything to lay out.
    engine().Service<UISystem>();
}

// ---------------------------------------------------------------------------------------------------------
// RectTransform

void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 offset = value - offsetMin();
    sizeDelta = sizeDelta - offset;
    anchoredPosition = anchoredPosition + Mul(offset, Vector2{1 - pivot.x, 1 - pivot.y});
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 offset = value - offsetMax();
    sizeDelta = sizeDelta + offset;
    anchoredPosition = anchoredPosition + Mul(offset, pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float newSize) {
    Vector2 parent = ParentFrame(gameObject()).rect.size();
    if (axis == Axis::Horizontal)
        sizeDelta.x = newSize - parent.x * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = newSize - parent.y * (anchorMax.y - anchorMin.y);
}

Vector2 RectTransform::size() const {
    return ResolveFrame(*this).rect.size();
}

Rect RectTransform::rect() const {
    Vector2 s = size();
    return Rect{-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::GetWorldRect() const {
    return ToScreen(ResolveFrame(*this));
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

// ---------------------------------------------------------------------------------------------------------
// GridLayoutGroup

void GridLayoutGroup::OnEnable() {
    engine().Service<UISystem>();
}

void GridLayoutGroup::SetLayout() {
    auto* own = GetComponent<RectTransform>();
    if (!own) {
        if (!reportedNoRect_)
            engine().log().Error("GridLayoutGroup on '" + name() + "' needs a RectTransform on its object");
        reportedNoRect_ = true;
        return;
    }
    std::vector<RectTransform*>& children = children_;
    children.clear();
    for (int i = 0; i < transform().childCount(); ++i) {
        GameObject& c = transform().GetChild(i)->gameObject();
        if (!c.activeInHierarchy()) continue;
        if (auto* rt = c.GetComponent<RectTransform>()) children.push_back(rt);
    }
    const int n = static_cast<int>(children.size());
    Vector2 size = n ? own->size() : Vector2{};
    // What this layout is made from and what it writes, so that an unchanged one is not made again.
    placedTree_ = gameObject().treeVersion();
    placedPadding_ = padding;
    placedCellSize_ = cellSize;
    placedSpacing_ = spacing;
    placedConstraint_ = constraint;
    placedCount_ = constraintCount;
    placedAlignment_ = childAlignment;
    placedSize_ = size;
    placed_.clear();
    if (n == 0) return;

    int count = std::max(1, constraintCount);
    int cellsX = 1, cellsY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = count;
        cellsY = (n + cellsX - 1) / cellsX;
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = count;
        cellsX = (n + cellsY - 1) / cellsY;
    } else {
        // As many cells as fit; the small slack keeps an exact fit from losing a column to rounding.
        auto fit = [](float space, float cell, float gap) {
            if (cell + gap <= 0) return INT_MAX;
            return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
        };
        cellsX = fit(size.x - padding.left - padding.right, cellSize.x, spacing.x);
        cellsY = fit(size.y - padding.top - padding.bottom, cellSize.y, spacing.y);
    }
    const int perRow = cellsX;
    const int usedX = std::clamp(cellsX, 1, n);
    const int usedY = std::clamp(cellsY, 1, std::max(1, (n + perRow - 1) / perRow));
    Vector2 required{usedX * cellSize.x + (usedX - 1) * spacing.x,
                     usedY * cellSize.y + (usedY - 1) * spacing.y};

    int a = static_cast<int>(childAlignment);
    float alignX = (a % 3) * 0.5f;  // left, centre, right
    float alignY = (a / 3) * 0.5f;  // upper, middle, lower
    float startX = padding.left + (size.x - padding.left - padding.right - required.x) * alignX;
    float startY = padding.top + (size.y - padding.top - padding.bottom - required.y) * alignY;

    for (int i = 0; i < n; ++i) {
        RectTransform* c = children[static_cast<std::size_t>(i)];
        int col = i % perRow, row = i / perRow;
        float left = startX + (cellSize.x + spacing.x) * col;
        float top = startY + (cellSize.y + spacing.y) * row;
        // Anchored to the upper-left corner, measured down from it (y points up).
        c->anchorMin = c->anchorMax = Vector2{0, 1};
        c->sizeDelta = cellSize;
        c->anchoredPosition = Vector2{left + cellSize.x * c->pivot.x, -(top + cellSize.y * (1 - c->pivot.y))};
        placed_.push_back({c, c->anchorMin, c->anchorMax, c->sizeDelta, c->anchoredPosition, c->pivot});
    }
}

bool GridLayoutGroup::SameAsPlaced() const {
    auto same = [](Vector2 a, Vector2 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (placedTree_ == 0 || placedTree_ != gameObject().treeVersion()) return false;
    if (!same(placedCellSize_, cellSize) || !same(placedSpacing_, spacing) ||
        placedConstraint_ != constraint || placedCount_ != constraintCount ||
        placedAlignment_ != childAlignment || std::memcmp(&placedPadding_, &padding, sizeof padding) != 0)
        return false;
    for (const Placed& p : placed_) {
        const RectTransform& c = *p.child;
        if (!same(p.anchorMin, c.anchorMin) || !same(p.anchorMax, c.anchorMax) ||
            !same(p.sizeDelta, c.sizeDelta) || !same(p.anchoredPosition, c.anchoredPosition) ||
            !same(p.pivot, c.pivot))
            return false;
    }
    // The own size comes from the rectangles above; it is worked out last, as it costs the most.
    auto* own = GetComponent<RectTransform>();
    return own && (placed_.empty() || same(placedSize_, own->size()));
}

void GridLayoutGroup::RefreshIfChanged() {
    if (!SameAsPlaced()) SetLayout();
}

}  // namespace nb
