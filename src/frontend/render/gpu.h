// Small owners of GL objects: shader programs, textures, vertex buffers. Every call needs the window's
// context current; none of them outlives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nb::fe {

// Which shading language the context speaks: GLSL 3.30 core, or GLSL ES 3.00.
enum class GlDialect { Core33, Es30 };

// A linked program made from one vertex and one fragment source (without their #version line).
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links; false with the compiler's log in `error`. `defines` ("#define X 1\n" lines) go
    // before both sources.
    bool Build(GlDialect dialect, const char* vertex, const char* fragment, std::string& error,
               const std::string& defines = "");
    void Use() const;
    // The location of a uniform, looked up once and remembered; -1 when the program has none by that name.
    int Uniform(const char* name);
    unsigned id() const { return program_; }

private:
    unsigned program_ = 0;
    std::vector<std::pair<std::string, int>> uniforms_;
};

// An RGBA8 texture (straight alpha), optionally the colour target of a framebuffer.
struct Texture {
    unsigned id = 0;
    int width = 0, height = 0;
    unsigned framebuffer = 0, depthBuffer = 0;  // set for render targets

    // Uploads pixels (row 0 at the top, as images store them); linear filtering, clamped at the edges.
    void Upload(int w, int h, const uint8_t* rgba);
    // Makes (or resizes) a colour + depth render target of this size.
    bool MakeTarget(int w, int h);
    void Release();
};

}  // namespace nb::fe
