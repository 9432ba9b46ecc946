// How a zombie shows what happens to it: embers and smoke while the beam burns it, more as its health falls;
// a charring collapse into ash when it dies; frost and a still pose while the paralyzer holds it.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class Enemie;
class ParticleEmitter;
class ModelRenderer;

class EnemyLook : public Component {
public:
    // --- editor-set
    Ref<Enemie> enemy;
    Ref<ParticleEmitter> Embers, Smoke, Ash;
    // Emission per second with the health full and with it nearly gone (the fire grows as the body burns).
    float EmberRate = 8, EmberRateBurnt = 40;
    float SmokeRate = 2, SmokeRateBurnt = 12;
    // What bursts out at the death.
    int EmberBurst = 14, AshBurst = 28;
    // The body's colour at its hottest, charred, and frozen; how far the heat and the frost tint it (0..1).
    Color HeatTint = Color(1, 0.42f, 0.16f, 1);
    Color CharTint = Color(0.09f, 0.075f, 0.065f, 1);
    Color FrostTint = Color(0.62f, 0.86f, 1, 1);
    float HeatShare = 0.45f, FrostShare = 0.75f;
    // Seconds after the death: charred by CharSeconds; fades out from DissolveFrom over DissolveSeconds
    // (before the body is removed, 1.5 s after its death).
    float CharSeconds = 0.45f, DissolveFrom = 0.7f, DissolveSeconds = 0.7f;

    // The body's tint share of frost now (0..1), for tests and tools.
    float frost() const { return frost_; }

    static void Fields(FieldTable<EnemyLook>& f);

protected:
    void LateUpdate() override;

private:
    void Collect();
    void Burn(float burnt);
    void Die();
    void Tint(float heat, float charred, float alpha);
    void Layer(int layer);

    // Each part of the model with the tint and lighting it was made with.
    struct Part {
        Ref<ModelRenderer> renderer;
        Color tint;
        bool unlit = false;
    };
    std::vector<Part> parts_;
    bool collected_ = false;
    bool died_ = false;
    bool seeded_ = false;
    double deathAt_ = 0;
    float frost_ = 0;
    float heat_ = 0;
    int layer_ = -1;
    int enemyLayer_ = -1, invisLayer_ = -1;
    float shown_[4] = {-1, -1, -1, -1};  // the last heat, char, alpha and frost written
};

}  // namespace nb
