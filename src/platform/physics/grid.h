// Private to the physics service: a uniform grid on x and z, hashed into buckets, that finds the colliders
// near a box or along a ray without looking at the rest.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/math.h"

namespace nb::physics {

class SpatialGrid {
public:
    explicit SpatialGrid(float cellSize = 2.0f);

    // Empties the grid and sets the cell edge (world units).
    void Reset(float cellSize);
    float cellSize() const { return cell_; }

    // Puts `id` into the cells its x-z box covers, taking it out of the cells it was in before.
    void Place(uint32_t id, float minX, float minZ, float maxX, float maxZ);
    // Takes `id` out of the grid; no effect when it is not in it.
    void Remove(uint32_t id);

    // How many cells a visit of the x-z box would look into (at most the number of buckets).
    std::size_t CellsCovered(float minX, float minZ, float maxX, float maxZ) const {
        int x0 = std::max(CellOf(minX), usedX0_), x1 = std::min(CellOf(maxX), usedX1_);
        int z0 = std::max(CellOf(minZ), usedZ0_), z1 = std::min(CellOf(maxZ), usedZ1_);
        if (x0 > x1 || z0 > z1) return 0;
        const int64_t cells = static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1);
        return static_cast<std::size_t>(std::min<int64_t>(cells, static_cast<int64_t>(buckets_.size())));
    }
    // Calls f(id) once for every id in a cell that the x-z box touches (and every oversized one).
    template <class F>
    void VisitArea(float minX, float minZ, float maxX, float maxZ, F&& f);
    // Walks the cells the ray crosses, nearest first, up to maxDistance: f(id) for every id not seen
    // before, then done(tExit) after each cell with the ray distance where that cell ends; a true from done
    // stops the walk. Oversized ids come first.
    template <class F, class D>
    void VisitRay(Vector3 origin, Vector3 unitDirection, float maxDistance, F&& f, D&& done);

private:
    struct Range {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool placed = false, oversize = false;
    };
    // A collider wider than this many cells is kept on a list that every query checks, instead of being
    // copied into all of them.
    static constexpr int64_t kMaxCells = 256;

    int CellOf(float v) const;
    std::size_t Bucket(int x, int z) const {
        uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u;
        return (h ^ (h >> 15)) & (buckets_.size() - 1);
    }
    void Insert(uint32_t id, const Range& r);
    void Erase(uint32_t id, const Range& r);
    void Grow();
    bool Mark(uint32_t id) {  // true the first time an id is seen in this visit
        if (stamp_[id] == visit_) return false;
        stamp_[id] = visit_;
        return true;
    }
    void NewVisit();

    float cell_;
    std::vector<std::vector<uint32_t>> buckets_;
    std::vector<uint32_t> oversize_;
    std::vector<Range> ranges_;  // by id
    std::vector<uint32_t> stamp_;
    uint32_t visit_ = 0;
    std::size_t placed_ = 0;
    // Cells that have held anything since the last reset: rays never walk beyond them.
    int usedX0_ = 0, usedZ0_ = 0, usedX1_ = -1, usedZ1_ = -1;
};

template <class F>
void SpatialGrid::VisitArea(float minX, float minZ, float maxX, float maxZ, F&& f) {
    NewVisit();
    for (uint32_t id : oversize_)
        if (Mark(id)) f(id);
    int x0 = std::max(CellOf(minX), usedX0_), x1 = std::min(CellOf(maxX), usedX1_);
    int z0 = std::max(CellOf(minZ), usedZ0_), z1 = std::min(CellOf(maxZ), usedZ1_);
    if (x0 > x1 || z0 > z1) return;
    if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > static_cast<int64_t>(buckets_.size())) {
        // A box this big covers every bucket anyway.
        for (auto& b : buckets_)
            for (uint32_t id : b)
                if (Mark(id)) f(id);
        return;
    }
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            for (uint32_t id : buckets_[Bucket(x, z)])
                if (Mark(id)) f(id);
}

template <class F, class D>
void SpatialGrid::VisitRay(Vector3 o, Vector3 d, float maxDistance, F&& f, D&& done) {
    NewVisit();
    for (uint32_t id : oversize_)
        if (Mark(id)) f(id);
    if (usedX0_ > usedX1_) return;
    // Clip the ray to the used cells, so an endless ray still takes a bounded walk.
    const float lo[2] = {usedX0_ * cell_, usedZ0_ * cell_};
    const float hi[2] = {(usedX1_ + 1) * cell_, (usedZ1_ + 1) * cell_};
    const float org[2] = {o.x, o.z}, dir[2] = {d.x, d.z};
    float t0 = 0, t1 = maxDistance;
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(dir[k]) < 1e-12f) {
            if (org[k] < lo[k] || org[k] > hi[k]) return;
            continue;
        }
        float a = (lo[k] - org[k]) / dir[k], b = (hi[k] - org[k]) / dir[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (t0 > t1) return;
    // Amanatides and Woo's cell walk from the clipped start.
    const float sx = o.x + d.x * t0, sz = o.z + d.z * t0;
    int cx = std::clamp(CellOf(sx), usedX0_, usedX1_), cz = std::clamp(CellOf(sz), usedZ0_, usedZ1_);
    const int stepX = d.x > 0 ? 1 : -1, stepZ = d.z > 0 ? 1 : -1;
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float deltaX = std::fabs(d.x) > 1e-12f ? cell_ / std::fabs(d.x) : inf;
    const float deltaZ = std::fabs(d.z) > 1e-12f ? cell_ / std::fabs(d.z) : inf;
    auto firstBorder = [&](float start, int c, float dirc, float delta) {
        if (delta == inf) return inf;
        float border = (dirc > 0 ? (c + 1) * cell_ : c * cell_);
        return t0 + std::max(0.0f, (border - start) / dirc);
    };
    float nextX = firstBorder(sx, cx, d.x, deltaX), nextZ = firstBorder(sz, cz, d.z, deltaZ);
    for (;;) {
        for (uint32_t id : buckets_[Bucket(cx, cz)])
            if (Mark(id)) f(id);
        float exit = std::min(nextX, nextZ);
        if (done(exit) || exit > t1) return;
        if (nextX < nextZ) {
            cx += stepX;
            nextX += deltaX;
        } else {
            cz += stepZ;
            nextZ += deltaZ;
        }
        if (cx < usedX0_ || cx > usedX1_ || cz < usedZ0_ || cz > usedZ1_) return;
    }
}

}  // namespace nb::physics
