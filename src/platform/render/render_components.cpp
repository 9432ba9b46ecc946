// File fields of the rendering components (cameras, lights, models), and their registration under the
// names content uses. The destructors live here on purpose: any program that makes one of these components
// links this file, and with it the registration below, so scene files can name the types without a set-up
// call.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/particles.h"
#include "platform/render.h"

namespace nb {

Camera::~Camera() = default;
Light::~Light() = default;
ModelRenderer::~ModelRenderer() = default;

void Camera::Fields(FieldTable<Camera>& f) {
    f.Add("fieldOfView", &Camera::fieldOfView)
        .Add("orthographic", &Camera::orthographic)
        .Add("orthographicSize", &Camera::orthographicSize)
        .Add("nearClipPlane", &Camera::nearClipPlane)
        .Add("farClipPlane", &Camera::farClipPlane)
        .Add("clearColor", &Camera::clearColor)
        .Add("cullingMask", &Camera::cullingMask)
        .Add("depth", &Camera::depth)
        .Add("targetTexture", &Camera::targetTexture)
        .Custom(
            "aspect",
            [](Camera& c, const DataNode& n, LoadContext& ctx) {
                float v = c.aspect_;
                data::Read(n, v, ctx);
                // 0 means "the screen's"; anything else must be a real width / height.
                if (v < 0 || !std::isfinite(v))
                    ctx.Error("aspect must be 0 (the screen's) or positive, got " + std::to_string(v));
                else
                    c.aspect_ = v;
            },
            [](const Camera& c, DataWriter& w, SaveContext&) { data::Write(c.aspect_, w); });
}

void Light::Fields(FieldTable<Light>& f) {
    f.Add("lightType", &Light::lightType)
        .Add("spotAngle", &Light::spotAngle)
        .Add("range", &Light::range)
        .Add("intensity", &Light::intensity)
        .Add("color", &Light::color)
        .Add("flicker", &Light::flicker);
}

float Light::IntensityAt(double time) const {
    if (flicker <= 0) return intensity;
    // Twelve slots a second; a slot's hash decides whether the tube catches. Most slots are steady, a few
    // dip hard, and dips come in bursts because neighbouring slots share half their hash.
    auto hash = [](int64_t n) {
        uint32_t h = static_cast<uint32_t>(n) * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
    };
    const int64_t slot = static_cast<int64_t>(std::floor(time * 12.0));
    const float burst = hash(slot / 6), spark = hash(slot);
    float dip = 0;
    if (burst < 0.35f && spark < 0.55f) dip = 1;           // a stutter
    else if (spark < 0.04f) dip = 0.6f;                     // a lone blink
    // And a slow hum, so even a steady stretch is not quite still.
    const float hum = 0.04f * std::fabs(std::sin(static_cast<float>(time) * 2 * 3.14159265f * 0.7f));
    const float k = std::min(1.0f, flicker) * dip;
    return intensity * (1 - k) * (1 - hum);
}

void ModelRenderer::Fields(FieldTable<ModelRenderer>& f) {
    f.Add("model", &ModelRenderer::model)
        .Add("tint", &ModelRenderer::tint)
        .Add("visible", &ModelRenderer::visible)
        .Add("unlit", &ModelRenderer::unlit);
}

void RegisterRenderComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<Camera>("Camera");
    r.Register<Light>("Light");
    r.Register<ModelRenderer>("ModelRenderer");
    RegisterParticleComponents();
}

namespace {
[[maybe_unused]] const bool kRegistered = (RegisterRenderComponents(), true);
}

}  // namespace nb
