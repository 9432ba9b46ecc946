// Models by content name: assets/models/<name>.obj (per-vertex colours, optional normals) uploaded once, and
// a checker cube standing in for a name that has no file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nb {
class Log;
}

namespace nb::fe {

// One vertex as the mesh shader reads it.
struct MeshVertex {
    float position[3];
    float normal[3];
    float color[3];
};

// A mesh on the GPU: non-indexed triangles.
struct Mesh {
    unsigned vao = 0, vbo = 0;
    int vertexCount = 0;
    bool placeholder = false;
    // A sphere around every vertex, in the model's own units (for skipping what the camera cannot see).
    float center[3] = {0, 0, 0};
    float radius = 0;
    // Closed, with every face wound outwards: its far sides can be left undrawn.
    bool closed = false;
};

class MeshLibrary {
public:
    MeshLibrary(std::filesystem::path modelsDir, Log& log);
    ~MeshLibrary();

    // The mesh of this name, loaded on first use; the placeholder (with one warning naming it) when there is
    // no readable file.
    const Mesh& Get(std::string_view name);
    // Puts a mesh under a name, taking the place of its file (tests, generated content).
    void Add(const std::string& name, const std::vector<MeshVertex>& vertices);
    // The buffer the instance attributes (model matrix, tint) stream from; every mesh's VAO reads it.
    unsigned instanceBuffer() const { return instanceVbo_; }
    int placeholderCount() const { return placeholders_; }

    // Reads an OBJ text into triangles; false with the reason in `error`. Faces are fanned into triangles; a
    // file without colours is light grey; a face without normals gets its own (flat shading).
    static bool ParseObj(const std::string& text, std::vector<MeshVertex>& out, std::string& error);
    // True when the triangles close up (every edge met once in each direction) and enclose a positive volume,
    // so they are wound outwards.
    static bool ClosedOutwards(const std::vector<MeshVertex>& triangles);

private:
    std::unique_ptr<Mesh> Upload(const std::vector<MeshVertex>& vertices);
    std::filesystem::path dir_;
    Log& log_;
    unsigned instanceVbo_ = 0;
    std::map<std::string, std::unique_ptr<Mesh>, std::less<>> meshes_;
    int placeholders_ = 0;
};

}  // namespace nb::fe
