// The renderer's GLSL, written in the subset GLSL 3.30 core and GLSL ES 3.00 share (gpu.cpp adds the header).
#pragma once

namespace nb::fe::shaders {

// The most lights of each kind one program shades with at once (more are left out, the last found first); a
// frame may hold more local lights (up to kMaxLocalLights) when each model is reached by few of them.
inline constexpr int kMaxSpotLights = 4, kMaxPointLights = 4, kMaxDirectionalLights = 2;
inline constexpr int kMaxLocalLights = 32;

// Models: per-instance model matrix and tint, lit per pixel by the frame's lights and the night's ambient.
//
// Each program is built for the light counts it shades with (NUM_SPOT, NUM_POINT, NUM_DIRECTIONAL) and UNLIT
// (0 or 1): a software rasteriser runs every branch of a shader for every pixel, so loops and switches decided per
// frame would cost as much as the lights they skip. What is affine across a face is worked out per vertex and
// interpolated exactly: a point's offset from each local light in that light's own axes, the face's normal
// against that offset, and the sky (ambient and directional light) on the face; each pixel then finds its
// distance, the spot's wedge and soft edge, and the fall-off. Spots: position, direction (w: tangent of the
// half angle), right (w: the soft edge as a share of that tangent), up, colour (w: range). A spot lights a
// wedge: its angle is measured across the light's own horizontal plane, so the ground it lights matches the
// beam's volume, which is that wedge extruded upwards. The sky fades out across the ground away from the camera
// (uSkyFade: the distances where the fading starts and ends), so only the local lights reach the far dark.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
#if NUM_SPOT > 0
uniform vec4 uSpotPosition[NUM_SPOT];
uniform vec4 uSpotDirection[NUM_SPOT];
uniform vec4 uSpotRight[NUM_SPOT];
uniform vec4 uSpotUp[NUM_SPOT];
out vec4 vSpot[NUM_SPOT];  // xyz: the offset along the light's direction, right and up; w: normal · offset
#endif
#if NUM_POINT > 0
uniform vec4 uPointPosition[NUM_POINT];
out vec4 vPoint[NUM_POINT];  // xyz: the offset from the light; w: normal · offset
#endif
#if NUM_DIRECTIONAL > 0
uniform vec4 uDirectionalDirection[NUM_DIRECTIONAL];
uniform vec4 uDirectionalColor[NUM_DIRECTIONAL];
#endif
out vec3 vSky;
out vec2 vGround;  // the offset across the ground from the camera
out vec4 vColor;
// The depth pass and the colour pass must land every vertex on the same depth.
invariant gl_Position;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vColor = vec4(aColor, 1.0) * aTint;
    gl_Position = uViewProjection * world;
#if !UNLIT
    // Normals face the side the camera sees. (The models' scales are uniform, so the model matrix turns normals
    // as it turns faces.)
    vec3 n = normalize(mat3(model) * aNormal);
    if (dot(n, uCameraPosition - world.xyz) < 0.0) n = -n;
    vSky = uAmbient;
    vGround = world.xz - uCameraPosition.xz;
#if NUM_DIRECTIONAL > 0
    for (int i = 0; i < NUM_DIRECTIONAL; ++i)
        vSky += uDirectionalColor[i].rgb * max(dot(n, -uDirectionalDirection[i].xyz), 0.0);
#endif
#if NUM_SPOT > 0
    for (int i = 0; i < NUM_SPOT; ++i) {
        vec3 d = world.xyz - uSpotPosition[i].xyz;
        vSpot[i] = vec4(dot(d, uSpotDirection[i].xyz), dot(d, uSpotRight[i].xyz), dot(d, uSpotUp[i].xyz), dot(n, d));
    }
#endif
#if NUM_POINT > 0
    for (int i = 0; i < NUM_POINT; ++i) {
        vec3 d = world.xyz - uPointPosition[i].xyz;
        vPoint[i] = vec4(d, dot(n, d));
    }
#endif
#else
    vSky = vec3(1.0);
    vGround = vec2(0.0);
#endif
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vSky;
in vec2 vGround;
in vec4 vColor;
uniform float uLocalGain;
uniform vec2 uSkyFade;
#if NUM_SPOT > 0
uniform vec4 uSpotDirection[NUM_SPOT];
uniform vec4 uSpotRight[NUM_SPOT];
uniform vec4 uSpotColor[NUM_SPOT];
in vec4 vSpot[NUM_SPOT];
#endif
#if NUM_POINT > 0
uniform vec4 uPointColor[NUM_POINT];
in vec4 vPoint[NUM_POINT];
#endif
out vec4 fragColor;

void main() {
#if UNLIT
    fragColor = vColor;
#else
    vec3 light = vSky * (1.0 - smoothstep(uSkyFade.x, uSkyFade.y, length(vGround)));
#if NUM_SPOT > 0
    for (int i = 0; i < NUM_SPOT; ++i) {
        vec4 s = vSpot[i];
        float dist2 = dot(s.xyz, s.xyz);
        float range = uSpotColor[i].w;
        float fall = clamp(1.0 - dist2 / (range * range), 0.0, 1.0);
        float t = abs(s.y) / max(s.x, 1e-4);
        float edge = uSpotDirection[i].w;
        float spot = clamp((edge - t) / (edge * uSpotRight[i].w), 0.0, 1.0) * step(0.0, s.x);
        // Half-Lambert: a light skimming the ground still shows it, and upright sides facing it glow.
        float diffuse = clamp(0.5 - 0.5 * s.w * inversesqrt(max(dist2, 1e-8)), 0.0, 1.0);
        light += uSpotColor[i].rgb * (diffuse * fall * spot * uLocalGain);
    }
#endif
#if NUM_POINT > 0
    for (int i = 0; i < NUM_POINT; ++i) {
        vec4 p = vPoint[i];
        float dist2 = dot(p.xyz, p.xyz);
        float range = uPointColor[i].w;
        float fall = clamp(1.0 - dist2 / (range * range), 0.0, 1.0);
        float diffuse = clamp(0.5 - 0.5 * p.w * inversesqrt(max(dist2, 1e-8)), 0.0, 1.0);
        light += uPointColor[i].rgb * (diffuse * fall * uLocalGain);
    }
#endif
    fragColor = vec4(vColor.rgb * light, vColor.a);
#endif
}
)";

// Interface quads and glyphs: position in the space uTransform maps to clip space, the vertex colour times a
// texture (TEXTURED 1) and, with MASK 1 or 2, a soft mask looked up from the fragment's framebuffer pixel
// through a homography (uMaskMap: pixel → mask texture coordinates): 1 shows where the mask is opaque, 2
// where it is transparent. Variants rather than branches, for the same reason as the models'.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
#if MASK != 0
uniform mat3 uMaskMap;
uniform vec2 uViewport;
// The mask's coordinates before the divide: affine in the pixel, so interpolating them is exact on screen.
out vec3 vMask;
#endif
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPosition, 1.0);
#if MASK != 0
    vec2 pixel = (gl_Position.xy / gl_Position.w * 0.5 + 0.5) * uViewport;
    vMask = uMaskMap * vec3(pixel, 1.0);
#endif
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform sampler2D uMask;
#if MASK != 0
in vec3 vMask;
#endif
out vec4 fragColor;
void main() {
#if TEXTURED
    vec4 c = texture(uTexture, vUv) * vColor;
#else
    vec4 c = vColor;
#endif
#if MASK != 0
    // Outside its rectangle the mask is transparent: sampled there, the clamped edge texels would streak
    // across the screen (the beam's apex as a lit stripe behind the player).
    vec2 m = vMask.xy / max(vMask.z, 1e-6);
    vec2 inside = step(vec2(0.0), m) * step(m, vec2(1.0));
    float a = texture(uMask, m).a * step(1e-6, vMask.z) * inside.x * inside.y;
#if MASK == 1
    c.a *= a;
#else
    c.a *= 1.0 - a;
#endif
#endif
    fragColor = c;
}
)";

// The scaled 3D picture stretched over the window: one triangle covering the screen (cheaper than a
// framebuffer blit on a software rasteriser).
inline constexpr const char* kUpscaleVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUpscaleFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// Debug lines: world positions with a colour.
inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Particles: camera-facing discs, one quad each, soft towards the rim. Each vertex carries its disc's centre,
// its corner (-1..1 on both axes), the disc's diameter and colour; the camera's right and up place the corner.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aCenter;
layout(location = 1) in vec3 aCornerSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCornerSize.xy;
    vColor = aColor;
    vec3 world = aCenter + (uRight * aCornerSize.x + uUp * aCornerSize.y) * (0.5 * aCornerSize.z);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = 1.0 - smoothstep(0.3, 1.0, d);
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

}  // namespace nb::fe::shaders
