// Particles as scene data: an emitter component that spawns and ages small soft dots on the game clock, for
// the front end to draw as camera-facing discs. Nothing here draws; a headless run ages them the same way.
//
// Each emitter draws from its own seeded generator, never the game's, so an effect can be added to a scene
// without changing how the game plays; the same seed and the same frames give the same particles.
//     { "type": "ParticleEmitter", "rate": 20, "lifetime": 0.8, "velocity": [0, 1.2, 0], "spread": 0.4,
//       "startColor": [1, 0.6, 0.2, 1], "endColor": [0.6, 0.1, 0, 0], "blend": "Additive", "maxParticles": 32 }
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace nb {

// How a particle mixes with what is behind it: over it (smoke, ash) or adding light to it (embers, sparks).
enum class ParticleBlend { Alpha, Additive };
NB_ENUM_NAMES(ParticleBlend, "Alpha", "Additive");

class ParticleEmitter : public Component {
public:
    // The most particles one emitter keeps alive, whatever its content asks: a frame's budget stays bounded.
    static constexpr int kMaxParticles = 128;

    struct Particle {
        Vector3 position;  // world units
        Vector3 velocity;  // world units per second
        float age = 0;     // seconds
        float life = 1;    // seconds it lives
    };

    // --- editor-set
    bool emitting = false;
    float rate = 10;             // particles per second while emitting
    float lifetime = 1;          // seconds
    float lifetimeSpread = 0.3f;  // share of the lifetime drawn at random either way, 0..1
    float spawnRadius = 0.2f;    // across the ground around the object's position, world units
    Vector2 spawnHeight{0, 1};   // above the object's position, from..to, world units
    Vector3 velocity{0, 1, 0};   // at birth, world units per second
    float spread = 0.3f;         // random speed added on each axis, either way, world units per second
    Vector3 acceleration;        // world units per second², e.g. a slow rise or fall
    float drag = 0;              // share of the speed lost per second, 0..
    float startSize = 0.1f, endSize = 0.05f;  // disc diameter over the particle's life, world units
    Color startColor = Color::White(), endColor = Color(1, 1, 1, 0);
    ParticleBlend blend = ParticleBlend::Alpha;
    int maxParticles = 32;       // alive at once; clamped to 1..kMaxParticles
    int seed = 1;                // the emitter's own sequence; Reseed changes it at run time

    // Emits `count` particles at once (a burst), as many as fit under maxParticles.
    void Burst(int count);
    // Removes every particle now.
    void Clear();
    // Restarts the emitter's own sequence from `s`.
    void Reseed(uint32_t s);

    const std::vector<Particle>& particles() const { return particles_; }
    int aliveCount() const { return static_cast<int>(particles_.size()); }
    // The particle's look at its age: the disc's diameter and colour, blended from start to end.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

    // Ages, moves and retires particles and emits new ones over `seconds` (Update does it with the frame's
    // game time, so a held game holds its particles).
    void Step(float seconds);

    static void Fields(FieldTable<ParticleEmitter>& f);

protected:
    void Update() override;

private:
    void Emit();
    int Capacity() const;

    Random random_{1};
    bool seeded_ = false;
    float carry_ = 0;  // emission owed from earlier frames, in particles
    std::vector<Particle> particles_;
};

// Registers ParticleEmitter so files can name it. Linking it registers it too; calling this again is harmless.
void RegisterParticleComponents();

}  // namespace nb
