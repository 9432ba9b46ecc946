// The uniform x-z grid behind the physics queries: placing, moving and removing ids by their boxes.
#include "platform/physics/grid.h"

namespace nb::physics {

SpatialGrid::SpatialGrid(float cellSize) {
    Reset(cellSize);
}

void SpatialGrid::Reset(float cellSize) {
    cell_ = cellSize > 0 && std::isfinite(cellSize) ? cellSize : 2.0f;
    buckets_.assign(1024, {});
    oversize_.clear();
    for (auto& r : ranges_) r = Range{};
    placed_ = 0;
    usedX0_ = usedZ0_ = 0;
    usedX1_ = usedZ1_ = -1;
}

int SpatialGrid::CellOf(float v) const {
    // Far-off values are pinned to a huge cell rather than overflowing the integer.
    double c = std::floor(static_cast<double>(v) / cell_);
    return static_cast<int>(std::clamp(c, -1e9, 1e9));
}

void SpatialGrid::NewVisit() {
    if (stamp_.size() < ranges_.size()) stamp_.resize(ranges_.size(), 0);
    if (++visit_ == 0) {  // wrapped: forget every old mark
        std::fill(stamp_.begin(), stamp_.end(), 0);
        visit_ = 1;
    }
}

void SpatialGrid::Insert(uint32_t id, const Range& r) {
    if (r.oversize) {
        oversize_.push_back(id);
        return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z) buckets_[Bucket(x, z)].push_back(id);
    if (usedX0_ > usedX1_) {
        usedX0_ = r.x0, usedX1_ = r.x1, usedZ0_ = r.z0, usedZ1_ = r.z1;
    } else {
        usedX0_ = std::min(usedX0_, r.x0), usedX1_ = std::max(usedX1_, r.x1);
        usedZ0_ = std::min(usedZ0_, r.z0), usedZ1_ = std::max(usedZ1_, r.z1);
    }
}

void SpatialGrid::Erase(uint32_t id, const Range& r) {
    auto take = [id](std::vector<uint32_t>& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == id) {
                list[i] = list.back();
                list.pop_back();
                return;
            }
    };
    if (r.oversize) {
        take(oversize_);
        return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z) take(buckets_[Bucket(x, z)]);
}

void SpatialGrid::Place(uint32_t id, float minX, float minZ, float maxX, float maxZ) {
    if (id >= ranges_.size()) ranges_.resize(id + 1);
    Range r;
    r.x0 = CellOf(minX), r.z0 = CellOf(minZ), r.x1 = CellOf(maxX), r.z1 = CellOf(maxZ);
    r.placed = true;
    r.oversize = static_cast<int64_t>(r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > kMaxCells;
    Range& old = ranges_[id];
    if (old.placed) {
        // Most moves stay within the same cells: nothing to do.
        if (old.x0 == r.x0 && old.z0 == r.z0 && old.x1 == r.x1 && old.z1 == r.z1 &&
            old.oversize == r.oversize)
            return;
        Erase(id, old);
    } else {
        ++placed_;
    }
    old = r;
    Insert(id, r);
    if (placed_ > buckets_.size()) Grow();
}

void SpatialGrid::Remove(uint32_t id) {
    if (id >= ranges_.size() || !ranges_[id].placed) return;
    Erase(id, ranges_[id]);
    ranges_[id] = Range{};
    if (--placed_ == 0) usedX0_ = usedZ0_ = 0, usedX1_ = usedZ1_ = -1;
}

void SpatialGrid::Grow() {
    // Keep buckets short as the count rises: twice as many, every placed id re-inserted in id order.
    buckets_.assign(buckets_.size() * 2, {});
    oversize_.clear();
    for (uint32_t id = 0; id < ranges_.size(); ++id)
        if (ranges_[id].placed) Insert(id, ranges_[id]);
}

}  // namespace nb::physics
