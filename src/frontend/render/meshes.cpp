// OBJ loading through tinyobjloader, the placeholder cube and the vertex layout shared by every mesh.
#include "frontend/render/meshes.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <sstream>

#include "frontend/render/gl.h"
#include "platform/files.h"
#include "platform/log.h"

namespace nb::fe {

namespace {

// A unit cube standing on the ground (y from 0 to 1), in magenta and black squares per face.
std::vector<MeshVertex> PlaceholderCube() {
    std::vector<MeshVertex> v;
    // Half the cube's edge and also the side of one square, as each face is split two by two.
    const float s = 0.5f;
    // Each face: a normal, two in-face axes.
    const float faces[6][9] = {{1, 0, 0, 0, 0, 1, 0, 1, 0},  {-1, 0, 0, 0, 0, -1, 0, 1, 0},
                               {0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, -1, 0, 1, 0, 0, 0, 0, 1},
                               {0, 0, 1, -1, 0, 0, 0, 1, 0}, {0, 0, -1, 1, 0, 0, 0, 1, 0}};
    for (const auto& f : faces)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                bool on = (i + j) % 2 == 0;
                float c[3] = {on ? 1.0f : 0.05f, on ? 0.0f : 0.05f, on ? 1.0f : 0.05f};
                // For i = 0 the square runs from -0.5 to 0 along the first axis, for i = 1 from 0
                // to 0.5; j does the same along the second.
                float a0 = -s + i * s, a1 = a0 + s, b0 = -s + j * s, b1 = b0 + s;
                auto corner = [&](float a, float b) {
                    MeshVertex m{};
                    for (int k = 0; k < 3; ++k) {
                        // The normal times s is the face's centre; a and b then move within the
                        // face along its two axes.
                        m.position[k] = f[k] * s + f[3 + k] * a + f[6 + k] * b;
                        m.normal[k] = f[k];
                        m.color[k] = c[k];
                    }
                    // Lifts the cube from y -0.5..0.5 to 0..1, so that it stands on the ground.
                    m.position[1] += s;
                    return m;
                };
                MeshVertex q[4] = {corner(a0, b0), corner(a1, b0), corner(a1, b1), corner(a0, b1)};
                for (int k : {0, 1, 2, 0, 2, 3}) v.push_back(q[k]);
            }
    return v;
}

}  // namespace

MeshLibrary::MeshLibrary(std::filesystem::path modelsDir, Log& log) : dir_(std::move(modelsDir)), log_(log) {
    // Upload ties every mesh's vertex array to this one buffer, so it must exist before the first
    // mesh is made.
    glGenBuffers(1, &instanceVbo_);
}

MeshLibrary::~MeshLibrary() {
    for (auto& [n, m] : meshes_) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
    }
    glDeleteBuffers(1, &instanceVbo_);
}

// Writes one full vertex per face corner, so three in a row make a triangle and no index buffer is
// needed. A text that does not parse leaves `out` untouched, but a later failure can leave it
// partly filled: use it only when this returns true.
bool MeshLibrary::ParseObj(const std::string& text, std::vector<MeshVertex>& out, std::string& error) {
    tinyobj::ObjReaderConfig config;
    // Everything after this counts in threes; a quad becomes two triangles, six vertices.
    config.triangulate = true;
    config.vertex_color = true;
    config.mtl_search_path = "";
    tinyobj::ObjReader reader;
    // No material library is read: colours come from the vertices.
    if (!reader.ParseFromString(text, "", config)) {
        error = reader.Error().empty() ? "not a Wavefront OBJ" : reader.Error();
        return false;
    }
    const auto& a = reader.GetAttrib();
    out.clear();
    // Colours count only when there is a triple for each position; otherwise every corner gets a
    // light grey.
    bool colors = a.colors.size() == a.vertices.size();
    for (const auto& shape : reader.GetShapes()) {
        for (const auto& idx : shape.mesh.indices) {
            // Index i reads floats 3i to 3i + 2. With 8 positions (24 floats), index 7 ends at 23
            // and passes, while 8 would end at 26 and fails.
            if (idx.vertex_index < 0 ||
                static_cast<std::size_t>(idx.vertex_index) * 3 + 2 >= a.vertices.size()) {
                error = "a face names a vertex that does not exist";
                return false;
            }
            MeshVertex m{};
            for (int k = 0; k < 3; ++k) {
                m.position[k] = a.vertices[idx.vertex_index * 3 + k];
                m.color[k] = colors ? a.colors[idx.vertex_index * 3 + k] : 0.8f;
            }
            // Unlike a bad position, an absent or out-of-range normal is no error: it stays zero
            // for the pass below to fill.
            bool given = idx.normal_index >= 0 &&
                         static_cast<std::size_t>(idx.normal_index) * 3 + 2 < a.normals.size();
            for (int k = 0; k < 3 && given; ++k) m.normal[k] = a.normals[idx.normal_index * 3 + k];
            out.push_back(m);
        }
    }
    // Faces without normals face the way their corners wind.
    for (std::size_t t = 0; t + 2 < out.size(); t += 3) {
        MeshVertex* v = &out[t];
        bool missing = true;
        for (int i = 0; i < 3; ++i)
            missing &= v[i].normal[0] == 0 && v[i].normal[1] == 0 && v[i].normal[2] == 0;
        // One corner with a normal is enough to keep the whole triangle as the file gave it.
        if (!missing) continue;
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k)
            e1[k] = v[1].position[k] - v[0].position[k], e2[k] = v[2].position[k] - v[0].position[k];
        // Cross product of two edges: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). Its length
        // is twice the triangle's area, not 1.
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) v[i].normal[k] = n[k];
    }
    if (out.empty()) {
        error = "no faces";
        return false;
    }
    return true;
}

// Tells whether the triangles enclose a volume and wind counter-clockwise seen from outside. Fewer
// than 12 vertices, the four faces of a tetrahedron, cannot enclose anything.
bool MeshLibrary::ClosedOutwards(const std::vector<MeshVertex>& t) {
    if (t.size() < 12) return false;
    // Corners that share a place are one vertex (the file's indices are gone by now).
    std::map<std::array<long long, 3>, int> ids;
    auto id = [&](const MeshVertex& v) {
        std::array<long long, 3> k;
        // Rounds to a grid of 0.0001, so 0.12341 and 0.12344 both become 1234 and count as one
        // place.
        for (int i = 0; i < 3; ++i) k[i] = std::llround(static_cast<double>(v.position[i]) * 1e4);
        // emplace keeps the number of a place already seen; a new one gets the next, counting from
        // 0.
        return ids.emplace(k, static_cast<int>(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> edges;  // directed edge → how often
    double volume = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        int a = id(t[i]), b = id(t[i + 1]), c = id(t[i + 2]);
        if (a == b || b == c || a == c) continue;  // no area, no edge of the surface
        // Neighbours that wind alike cross their shared edge in opposite directions, so a→b in one
        // must meet b→a in the other.
        ++edges[{a, b}], ++edges[{b, c}], ++edges[{c, a}];
        const float* p = t[i].position;
        const float* q = t[i + 1].position;
        const float* r = t[i + 2].position;
        // Signed volume of the tetrahedron from the origin to this triangle. Corners (1,0,0),
        // (0,1,0), (0,0,1) add 1/6; the reverse winding takes it away.
        volume += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                   p[2] * (q[0] * r[1] - q[1] * r[0])) /
                  6.0;
    }
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        // An edge with no way back is an open border; a count above 1 means faces doubled, wound
        // against each other or more than two meeting there.
        if (n != 1 || back == edges.end() || back->second != 1) return false;
    }
    // Negative when the surface is closed but wound inwards; zero when every triangle was skipped
    // above.
    return volume > 0;
}

std::unique_ptr<Mesh> MeshLibrary::Upload(const std::vector<MeshVertex>& vertices) {
    auto m = std::make_unique<Mesh>();
    m->vertexCount = static_cast<int>(vertices.size());
    m->closed = ClosedOutwards(vertices);
    // Starts inside out, so the first vertex sets both bounds.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const MeshVertex& v : vertices)
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], v.position[k]), hi[k] = std::max(hi[k], v.position[k]);
    for (int k = 0; k < 3 && !vertices.empty(); ++k) m->center[k] = (lo[k] + hi[k]) / 2;
    // The radius reaches the farthest vertex from the box's middle. A box of x and z -0.5..0.5 and
    // y 0..1 has centre (0, 0.5, 0) and radius about 0.87.
    for (const MeshVertex& v : vertices) {
        float d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += (v.position[k] - m->center[k]) * (v.position[k] - m->center[k]);
        m->radius = std::max(m->radius, std::sqrt(d2));
    }
    glGenVertexArrays(1, &m->vao);
    glBindVertexArray(m->vao);
    glGenBuffers(1, &m->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    // The vertex array records the buffer bound at each pointer call, so the mesh's own buffer
    // must be bound here and the instance buffer only after these three.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    // Per instance: four columns of the model matrix, then the tint (20 floats).
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Locations 3 to 6 take the matrix columns at bytes 0, 16, 32 and 48, location 7 the tint at
    // 64, with 80 bytes per instance. The divisor of 1 moves them on once per instance instead of
    // per vertex.
    for (int i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, 20 * sizeof(float),
                              reinterpret_cast<void*>(static_cast<std::size_t>(i) * 4 * sizeof(float)));
        glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    return m;
}

void MeshLibrary::Add(const std::string& name, const std::vector<MeshVertex>& vertices) {
    // Replacing a name destroys its old Mesh, so references that Get returned for it no longer
    // hold.
    if (auto it = meshes_.find(name); it != meshes_.end()) {
        glDeleteVertexArrays(1, &it->second->vao);
        glDeleteBuffers(1, &it->second->vbo);
        meshes_.erase(it);
    }
    meshes_.emplace(name, Upload(vertices));
}

// Loads a model when it is first asked for and answers from the map afterwards. A failure is kept
// as a placeholder under the same name, so a missing file is read and warned about once, not at
// every call. Meshes sit behind unique_ptr, so adding others does not move them.
const Mesh& MeshLibrary::Get(std::string_view name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return *it->second;
    std::string key(name), error;
    std::vector<MeshVertex> vertices;
    auto file = dir_ / (key + ".obj");
    auto text = Files::ReadAll(file, &error);
    std::unique_ptr<Mesh> mesh;
    if (text && ParseObj(*text, vertices, error)) {
        mesh = Upload(vertices);
    } else {
        // A parse error does not say which file it came from, so the path is added; a read error
        // is passed on as it is.
        if (text) error = file.string() + ": " + error;
        log_.Warning("model '" + key + "': " + error + "; drawing a placeholder");
        mesh = Upload(PlaceholderCube());
        mesh->placeholder = true;
        ++placeholders_;
    }
    return *meshes_.emplace(std::move(key), std::move(mesh)).first->second;
}

}  // namespace nb::fe
