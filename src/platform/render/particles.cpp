// The particle emitter: emission on the game clock, ageing and motion, its file fields and registration.
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

namespace nb {

void ParticleEmitter::Fields(FieldTable<ParticleEmitter>& f) {
    f.Add("emitting", &ParticleEmitter::emitting)
        .Add("rate", &ParticleEmitter::rate)
        .Add("lifetime", &ParticleEmitter::lifetime)
        .Add("lifetimeSpread", &ParticleEmitter::lifetimeSpread)
        .Add("spawnRadius", &ParticleEmitter::spawnRadius)
        .Add("spawnHeight", &ParticleEmitter::spawnHeight)
        .Add("velocity", &ParticleEmitter::velocity)
        .Add("spread", &ParticleEmitter::spread)
        .Add("acceleration", &ParticleEmitter::acceleration)
        .Add("drag", &ParticleEmitter::drag)
        .Add("startSize", &ParticleEmitter::startSize)
        .Add("endSize", &ParticleEmitter::endSize)
        .Add("startColor", &ParticleEmitter::startColor)
        .Add("endColor", &ParticleEmitter::endColor)
        .Add("blend", &ParticleEmitter::blend)
        .Add("maxParticles", &ParticleEmitter::maxParticles)
        .Add("seed", &ParticleEmitter::seed);
}

int ParticleEmitter::Capacity() const {
    return std::clamp(maxParticles, 1, kMaxParticles);
}

// Writes the seed back to the field too, so that field and generator agree, and marks the emitter
// seeded so that Emit does not start the sequence over. Living particles stay.
void ParticleEmitter::Reseed(uint32_t s) {
    seed = static_cast<int>(s);
    random_.Seed(s);
    seeded_ = true;
}

// Leaves the random sequence where it stands: particles emitted afterwards continue it and do not
// repeat the earlier ones.
void ParticleEmitter::Clear() {
    particles_.clear();
    carry_ = 0;
}

void ParticleEmitter::Emit() {
    if (!seeded_) Reseed(static_cast<uint32_t>(seed));
    // Checked before the first draw, so a refused particle uses up no random numbers.
    if (aliveCount() >= Capacity()) return;
    Particle p;
    const Vector3 origin = transform().position();
    // Uniform over the disc: the square root keeps the middle from crowding.
    const float angle = random_.Range(0.0f, 2 * kPi);
    const float r = spawnRadius * std::sqrt(random_.Value());
    p.position = origin + Vector3{r * std::cos(angle), random_.Range(spawnHeight.x, spawnHeight.y),
                                  r * std::sin(angle)};
    // Braces evaluate their elements left to right, so x, y and z take their draws in a fixed
    // order. A seed gives the same particles only while the order of all the draws here is kept.
    p.velocity = velocity + Vector3{random_.Range(-spread, spread), random_.Range(-spread, spread),
                                    random_.Range(-spread, spread)};
    const float spreadLife = std::clamp(lifetimeSpread, 0.0f, 1.0f);
    // A lifetime of 2 with a spread of 0.25 gives 1.5 to 2.5 seconds. The floor of 0.01 keeps the
    // life above zero, because SizeOf and ColorOf divide by it.
    p.life = std::max(0.01f, lifetime * (1 + random_.Range(-spreadLife, spreadLife)));
    particles_.push_back(p);
}

void ParticleEmitter::Burst(int count) {
    for (int i = 0; i < count && aliveCount() < Capacity(); ++i) Emit();
}

void ParticleEmitter::Step(float seconds) {
    if (seconds <= 0) return;
    // The factor stops at 0 so that a long step cannot reverse the motion: a drag of 2 keeps 0.8
    // of the velocity over 0.1 s and none of it over 1 s.
    const float keep = drag > 0 ? std::max(0.0f, 1 - drag * seconds) : 1.0f;
    for (Particle& p : particles_) {
        p.age += seconds;
        p.velocity = (p.velocity + acceleration * seconds) * keep;
        p.position = p.position + p.velocity * seconds;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (!emitting || rate <= 0) {
        carry_ = 0;
        return;
    }
    // Whole particles come out and the fraction waits: at rate 10 a step of 0.25 s adds 2.5, so
    // two are emitted and 0.5 is carried. They are added after the motion above, so they start at
    // age 0, unmoved.
    carry_ += rate * seconds;
    // What cannot fit now is not owed later: a full emitter does not burst once room frees up.
    while (carry_ >= 1) {
        carry_ -= 1;
        Emit();
    }
    if (aliveCount() >= Capacity()) carry_ = std::min(carry_, 1.0f);
}

void ParticleEmitter::Update() {
    Step(engine().time().deltaTime());
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    return mathf::Lerp(startSize, endSize, mathf::Clamp01(p.age / p.life));
}

Color ParticleEmitter::ColorOf(const Particle& p) const {
    const float t = mathf::Clamp01(p.age / p.life);
    return Color(mathf::Lerp(startColor.r, endColor.r, t), mathf::Lerp(startColor.g, endColor.g, t),
                 mathf::Lerp(startColor.b, endColor.b, t), mathf::Lerp(startColor.a, endColor.a, t));
}

void RegisterParticleComponents() {
    ComponentRegistry::Global().Register<ParticleEmitter>("ParticleEmitter");
}

namespace {
[[maybe_unused]] const bool kRegistered = (RegisterParticleComponents(), true);
}

}  // namespace nb
