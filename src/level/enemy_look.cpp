// The zombie's look: emitters driven by its burning and death, its parts tinted by heat, char and frost, its
// pose held while it is paralyzed. Nothing here changes what the enemy does.
#include "level/enemy_look.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "level/enemy.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/render.h"

namespace nb {

namespace {

Color Mix(Color a, Color b, float t) {
    return Color(mathf::Lerp(a.r, b.r, t), mathf::Lerp(a.g, b.g, t), mathf::Lerp(a.b, b.b, t),
                 mathf::Lerp(a.a, b.a, t));
}

// Moves `value` towards `target` by at most `step`.
float Towards(float value, float target, float step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace

void EnemyLook::Fields(FieldTable<EnemyLook>& f) {
    f.Add("enemy", &EnemyLook::enemy)
        .Add("Embers", &EnemyLook::Embers)
        .Add("Smoke", &EnemyLook::Smoke)
        .Add("Ash", &EnemyLook::Ash)
        .Add("EmberRate", &EnemyLook::EmberRate)
        .Add("EmberRateBurnt", &EnemyLook::EmberRateBurnt)
        .Add("SmokeRate", &EnemyLook::SmokeRate)
        .Add("SmokeRateBurnt", &EnemyLook::SmokeRateBurnt)
        .Add("EmberBurst", &EnemyLook::EmberBurst)
        .Add("AshBurst", &EnemyLook::AshBurst)
        .Add("HeatTint", &EnemyLook::HeatTint)
        .Add("CharTint", &EnemyLook::CharTint)
        .Add("FrostTint", &EnemyLook::FrostTint)
        .Add("HeatShare", &EnemyLook::HeatShare)
        .Add("FrostShare", &EnemyLook::FrostShare)
        .Add("CharSeconds", &EnemyLook::CharSeconds)
        .Add("DissolveFrom", &EnemyLook::DissolveFrom)
        .Add("DissolveSeconds", &EnemyLook::DissolveSeconds);
}

void EnemyLook::Collect() {
    if (collected_ || !enemy || !enemy->_model) return;
    collected_ = true;
    for (ModelRenderer* r : enemy->_model->GetComponentsInChildren<ModelRenderer>(true))
        parts_.push_back({Ref<ModelRenderer>(r), r->tint, r->unlit});
}

void EnemyLook::Layer(int layer) {
    if (layer < 0 || layer == layer_) return;
    layer_ = layer;
    for (ParticleEmitter* e : {Embers.get(), Smoke.get(), Ash.get()})
        if (e) e->gameObject().SetLayer(layer);
}

void EnemyLook::Burn(float burnt) {
    const bool burning = enemy->_burning && !enemy->_death;
    if (Embers) {
        Embers->emitting = burning;
        Embers->rate = mathf::Lerp(EmberRate, EmberRateBurnt, burnt);
    }
    if (Smoke) {
        Smoke->emitting = burning;
        Smoke->rate = mathf::Lerp(SmokeRate, SmokeRateBurnt, burnt);
    }
}

void EnemyLook::Die() {
    died_ = true;
    deathAt_ = engine().time().time();
    if (Embers) {
        Embers->emitting = false;
        Embers->Burst(EmberBurst);
    }
    if (Smoke) Smoke->emitting = false;
    if (Ash) Ash->Burst(AshBurst);
    // Burned out under the beam: the body flares and crumbles. (A kill by other means has its own sound.)
    if (enemy->_burning)
        engine().Service<AudioManager>().FireCustomEvent("ZombieBurnOut", transform().position());
}

void EnemyLook::Tint(float heat, float charred, float alpha) {
    const float now[4] = {heat, charred, alpha, frost_};
    if (std::equal(now, now + 4, shown_)) return;
    std::copy(now, now + 4, shown_);
    // Ice shines in its own pale colour whatever the light: under the beam a lit tint would wash out to white.
    const bool icy = frost_ > 0.5f;
    for (Part& part : parts_) {
        if (!part.renderer) continue;
        // Frost over heat: a frozen zombie reads frozen even while the beam still burns it.
        Color c = Mix(part.tint, HeatTint, heat);
        c = Mix(c, FrostTint, FrostShare * frost_);
        c = Mix(c, CharTint, charred);
        c.a = part.tint.a * alpha;
        part.renderer->tint = c;
        part.renderer->unlit = part.unlit || icy;
    }
}

void EnemyLook::LateUpdate() {
    if (!enemy) return;
    Engine& e = engine();
    if (!seeded_) {
        // Each zombie's fire its own, yet the same in every replay of the run: seeded by where it rose.
        seeded_ = true;
        const Vector3 p = transform().position();
        const uint32_t s = std::bit_cast<uint32_t>(p.x) * 2654435761u ^ std::bit_cast<uint32_t>(p.z);
        uint32_t k = 0;
        for (ParticleEmitter* emitter : {Embers.get(), Smoke.get(), Ash.get()})
            if (emitter) emitter->Reseed(s + 97 * ++k);
        enemyLayer_ = e.LayerIndex("Enemy");
        invisLayer_ = e.LayerIndex("Invis");
    }
    Collect();
    Layer(enemy->IsShown() ? enemyLayer_ : invisLayer_);

    const float maxHealth = enemy->_maxHealth > 0 ? enemy->_maxHealth : 1;
    const float burnt = 1 - mathf::Clamp01(enemy->Health / maxHealth);
    if (enemy->_death && !died_) Die();
    Burn(burnt);

    const float dt = e.time().deltaTime();
    const bool frozen = enemy->Paralyzed();
    frost_ = Towards(frost_, frozen ? 1.0f : 0.0f, dt * (frozen ? 5.0f : 2.0f));
    if (enemy->animator) enemy->animator->HoldPose(frozen);

    // The body glows as it burns, and keeps its glow while it chars.
    const float glow = enemy->_burning && !enemy->_death ? HeatShare * burnt : 0.0f;
    heat_ = died_ ? heat_ : Towards(heat_, glow, dt * 3);
    float charred = 0, alpha = 1;
    if (died_) {
        const float since = static_cast<float>(e.time().time() - deathAt_);
        charred = CharSeconds > 0 ? mathf::Clamp01(since / CharSeconds) : 1;
        alpha = DissolveSeconds > 0 ? 1 - mathf::Clamp01((since - DissolveFrom) / DissolveSeconds) : 1;
    }
    Tint(heat_, charred, alpha);
}

}  // namespace nb
