// Shader compilation and texture uploads.
#include "frontend/render/gpu.h"

#include <cstring>

#include "frontend/render/gl.h"

namespace nb::fe {

namespace {

// Builds shader programs and fills textures and render targets, handing failures back as false or
// 0 with the GL objects made on the way deleted. ShaderProgram::Build runs both stages through
// Compile, which passes header, defines and body as three strings because #version has to come
// first, and then links them. Texture keeps one id for plain uploads and for render targets, and
// Release sets every field to 0 so that the struct can be filled again. Texture has no destructor,
// so its owner must call Release.
unsigned Compile(GLenum kind, GlDialect dialect, const char* body, const std::string& defines,
                 std::string& error) {
    // The bodies are written in the subset both languages share; only the header differs.
    const char* header =
        dialect == GlDialect::Core33 ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
    const char* sources[3] = {header, defines.c_str(), body};
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 3, sources, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::Build(GlDialect dialect, const char* vertex, const char* fragment, std::string& error,
                          const std::string& defines) {
    unsigned vs = Compile(GL_VERTEX_SHADER, dialect, vertex, defines, error);
    if (!vs) return false;
    unsigned fs = Compile(GL_FRAGMENT_SHADER, dialect, fragment, defines, error);
    if (!fs) {
        // No program holds the vertex shader yet, so it has to be deleted here.
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // GL only marks an attached shader for deletion; it goes away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(program_);
        // Back to 0, so the destructor skips it and callers that test id(), as DebugLines::Draw
        // does, see no program.
        program_ = 0;
        return false;
    }
    return true;
}

void ShaderProgram::Use() const {
    glUseProgram(program_);
}

int ShaderProgram::Uniform(const char* name) {
    // A name the program lacks is remembered as -1 too, so GL is asked only once per name.
    for (const auto& [n, loc] : uniforms_)
        if (n == name) return loc;
    int loc = glGetUniformLocation(program_, name);
    uniforms_.emplace_back(name, loc);
    return loc;
}

void Texture::Upload(int w, int h, const uint8_t* rgba) {
    // The id survives repeated uploads: new pixels replace the old ones under the same name.
    if (!id) glGenTextures(1, &id);
    width = w;
    height = h;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's rows start at the bottom; flipping here keeps every texture coordinate "v = 0 at the bottom".
    std::vector<uint8_t> flipped(static_cast<std::size_t>(w) * h * 4);
    // With h = 3, rows 0, 1, 2 of the copy come from image rows 2, 1, 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(y) * w * 4],
                    rgba + static_cast<std::size_t>(h - 1 - y) * w * 4, static_cast<std::size_t>(w) * 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    // GL's default minifying filter needs mipmaps; with only level 0 uploaded, the texture would
    // be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

bool Texture::MakeTarget(int w, int h) {
    // Asking again for the same size costs nothing and keeps the contents. A new size makes new GL
    // objects, so ids copied earlier no longer hold.
    if (framebuffer && w == width && h == height) return true;
    Release();
    width = w;
    height = h;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Null pixels only reserve storage; the contents are undefined until something clears or draws
    // them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves the default framebuffer bound, so the caller must bind the target itself before
    // drawing into it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Releasing also clears the size and framebuffer, so the next call tries again instead of
    // returning early.
    if (!ok) Release();
    return ok;
}

void Texture::Release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
    if (id) glDeleteTextures(1, &id);
    id = framebuffer = depthBuffer = 0;
    width = height = 0;
}

}  // namespace nb::fe
