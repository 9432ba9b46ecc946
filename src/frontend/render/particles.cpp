// Particle discs: gathered per camera into two vertex lists by how they mix, uploaded once, drawn twice.
#include "frontend/render/particles.h"

#include "frontend/render/gl.h"
#include "frontend/render/shaders.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/render.h"

namespace nb::fe {

// Vertex is ten tightly packed floats, so the three attributes start at bytes 0, 12 and 24 of a
// 40-byte stride; a change to the struct must be matched here and in the shader's locations. A
// failed build returns with vao_ and vbo_ still 0, which the destructor skips.
ParticleRenderer::ParticleRenderer(GlDialect dialect, std::string& error) {
    if (!program_.Build(dialect, shaders::kParticleVertex, shaders::kParticleFragment, error)) return;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
}

ParticleRenderer::~ParticleRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void ParticleRenderer::Draw(Engine& engine, const Camera& camera, const Mat4& viewProjection,
                            const Mat4& cameraWorld) {
    // Reset ahead of every early return, so drawn() never reports an earlier call's count.
    drawn_ = 0;
    if (!program_.id()) return;
    alpha_.clear();
    additive_.clear();
    // Two triangles sharing the diagonal from (-1, -1) to (1, 1). All six vertices carry the same
    // centre and differ only in their corner.
    static constexpr float kCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (ParticleEmitter* e : engine.FindObjectsOfType<ParticleEmitter>()) {
        if (e->particles().empty() || !e->isActiveAndEnabled() || !camera.Draws(e->gameObject().layer()))
            continue;
        auto& out = e->blend == ParticleBlend::Additive ? additive_ : alpha_;
        for (const ParticleEmitter::Particle& p : e->particles()) {
            // Leaves only this emitter's loop, but later emitters stop at their first particle
            // too, so emitters found earlier take the budget first.
            if (drawn_ >= kMaxDrawn) break;
            const Color c = e->ColorOf(p);
            // Nearly invisible particles are dropped before they count towards kMaxDrawn.
            if (c.a <= 0.002f) continue;
            const float size = e->SizeOf(p);
            for (const auto& k : kCorners)
                out.push_back({p.position.x, p.position.y, p.position.z, k[0], k[1], size, c.r, c.g, c.b, c.a});
            ++drawn_;
        }
    }
    if (drawn_ == 0) return;
    // Normalizing takes out any scale in the camera's world matrix, which would otherwise resize
    // the discs.
    const Vector3 right = cameraWorld.TransformDirection({1, 0, 0}).Normalized();
    const Vector3 up = cameraWorld.TransformDirection({0, 1, 0}).Normalized();
    program_.Use();
    glUniformMatrix4fv(program_.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection.m.data());
    glUniform3f(program_.Uniform("uRight"), right.x, right.y, right.z);
    glUniform3f(program_.Uniform("uUp"), up.x, up.y, up.z);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t total = alpha_.size() + additive_.size();
    // Fresh storage on each call lets the driver keep the previous contents for draws still
    // pending instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    if (!alpha_.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(alpha_.size() * sizeof(Vertex)), alpha_.data());
    // Additive vertices follow the alpha ones: after 100 alpha particles they start at vertex 600,
    // byte 24000.
    if (!additive_.empty())
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(alpha_.size() * sizeof(Vertex)),
                        static_cast<GLsizeiptr>(additive_.size() * sizeof(Vertex)), additive_.data());
    glEnable(GL_DEPTH_TEST);
    // With depth writes on, a disc's quad would hide particles drawn later behind it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    if (!alpha_.empty()) {
        // Alpha has its own factors so coverage builds up: 0.5 over 0.5 gives 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(alpha_.size()));
    }
    if (!additive_.empty()) {
        // Light adds up; the target's alpha stays as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(alpha_.size()), static_cast<GLsizei>(additive_.size()));
    }
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // A mask left off would also stop later depth clears.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace nb::fe
