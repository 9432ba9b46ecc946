// Private to the engine: memory for the objects a frame walks by the thousand (components, transforms,
// colliders, animators, routine frames). Each kind and size gets cells of its own, carved in order from
// blocks, so objects made one after another lie one after another and a pass over them reads memory in
// order instead of hopping between unrelated allocations.
#pragma once

#include <cstddef>

namespace nb::detail {

// The kinds kept apart from each other.
enum class PoolKind { Component, Transform, Collider, Animator, AnimatorState, RoutineFrame, Object, Count };

// A cell of at least `size` bytes for an object of `kind` (the plain heap for big objects, and in
// sanitizer builds, which must see every object's lifetime).
void* PoolAllocate(PoolKind kind, std::size_t size);
// Gives back a cell from PoolAllocate with the same kind and size.
void PoolFree(PoolKind kind, void* p, std::size_t size) noexcept;

}  // namespace nb::detail
