// File fields of the rendering components (cameras, lights, models), and their registration under the
// names content uses. The destructors live here on purpose: any program that makes one of these components
// links this file, and with it the registration below, so scene files can name the types without a set-up
// call.
#include <cmath>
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
        .Add("color", &Light::color);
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
