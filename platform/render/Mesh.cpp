/*
 * Keeps a mesh's geometry together with what is derived from it, and builds meshes from JSON
 * descriptions of primitives. Each change of the data raises a version number and refits the
 * bounding box at once, while the chunk list is rebuilt only when next asked for. A mesh may also
 * hold coarser meshes, searched by size on screen. FromJson checks the parameters, generates the
 * full shape, then adds such levels for the rounded kinds.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "platform/io/Files.h"
#include "platform/render/Primitives.h"

namespace Platform {

Mesh::Mesh(MeshData data, bool dynamic) : _dynamic(dynamic) {
    SetData(std::move(data));
}

void Mesh::SetData(MeshData data) {
    _data = std::move(data);
    Changed();
}

// Must follow each in-place edit: without the new version Chunks would go on returning boxes of
// the old geometry. The box covers all vertices, whether or not an index uses them, and collapses
// to the origin when there are none.
void Mesh::Changed() {
    ++_version;
    if (_data.vertices.empty()) {
        _bounds = {};
        return;
    }
    _bounds.min = _bounds.max = _data.vertices.front().position;
    for (const Vertex& v : _data.vertices) {
        _bounds.min = glm::min(_bounds.min, v.position);
        _bounds.max = glm::max(_bounds.max, v.position);
    }
}

// The name is copied at this moment, so this mesh should be named before its levels are added. A
// null level is ignored.
void Mesh::AddDetail(std::shared_ptr<Mesh> coarser, float maxRadiusPixels) {
    if (!coarser) return;
    coarser->name = name;
    _details.push_back({maxRadiusPixels, std::move(coarser)});
}

const std::vector<Mesh::Chunk>& Mesh::Chunks() const {
    // _chunksVersion starts at 0 and _version at 1, so the first call gets past this test. The
    // version is recorded before the size check below, so that a small mesh remembers its empty
    // result as well.
    if (_chunksVersion == _version) return _chunks;
    _chunksVersion = _version;
    _chunks.clear();
    if (_data.TriangleCount() < ChunkedFrom) return _chunks;
    // Counted in indices, a multiple of three, so that no triangle is split between chunks. With
    // 5000 triangles there are 15000 indices: 19 chunks of 768 and a last one of 408.
    const size_t step = ChunkTriangles * 3;
    for (size_t first = 0; first < _data.indices.size(); first += step) {
        Chunk c;
        c.firstIndex = static_cast<uint32_t>(first);
        c.indexCount = static_cast<uint32_t>(std::min(step, _data.indices.size() - first));
        c.bounds.min = c.bounds.max = _data.vertices[_data.indices[first]].position;
        for (size_t i = first; i < first + c.indexCount; ++i) {
            const glm::vec3& p = _data.vertices[_data.indices[i]].position;
            c.bounds.min = glm::min(c.bounds.min, p);
            c.bounds.max = glm::max(c.bounds.max, p);
        }
        _chunks.push_back(c);
    }
    return _chunks;
}

// The first level whose limit is not exceeded wins, so the limits must rise along the list. With
// limits 14 and 40, a radius of 14 takes the first, 20 the second and 41 this mesh.
const Mesh& Mesh::ForRadiusPixels(float radiusPixels) const {
    for (const Detail& d : _details)
        if (radiusPixels <= d.maxRadiusPixels) return *d.mesh;
    return *this;
}

namespace {
// How round a small shape needs to be: below 14 pixels of radius (a coin-sized ball across the
// screen) 8 sides are as round as the pixels can show, below 40 pixels 12; above that the asset's
// own tessellation. Each level has fewer sides than the asset, or it is not added.
struct DetailStep {
    int segments;
    float maxRadiusPixels;
};
// Smallest limit first, the order in which ForRadiusPixels needs the levels to be added.
constexpr DetailStep kDetailSteps[] = {{8, 14.0f}, {12, 40.0f}};
}  // namespace

std::shared_ptr<Mesh> Mesh::FromJson(std::string_view text, const std::string& name, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    auto fail = [&](const std::string& what) {
        error = "Mesh " + name + ": " + what;
        return nullptr;
    };
    if (j.is_discarded() || !j.is_object()) return fail("expected a JSON object naming a \"primitive\"");
    // A missing key yields the fallback and counts as success; only a value of the wrong type
    // returns false. The comma expression assigns first and then returns true.
    auto number = [&](const char* key, float fallback, float& out) {
        if (!j.contains(key)) return out = fallback, true;
        if (!j[key].is_number()) return false;
        return out = j[key].get<float>(), true;
    };
    // Writes just the first n components when the key is present. For a plane, z therefore keeps
    // its earlier value, which is not used.
    auto vec = [&](const char* key, int n, glm::vec3 fallback, glm::vec3& out) {
        if (!j.contains(key)) return out = fallback, true;
        const auto& a = j[key];
        if (!a.is_array() || static_cast<int>(a.size()) != n) return false;
        for (int i = 0; i < n; ++i) {
            if (!a[static_cast<size_t>(i)].is_number()) return false;
            out[i] = a[static_cast<size_t>(i)].get<float>();
        }
        return true;
    };
    std::string kind = j.value("primitive", std::string());
    float radius = 0.5f, height = 2.0f, segments = 24.0f;
    glm::vec3 size(1.0f);
    MeshData data;
    // Radius, height and segments are checked for every kind, so a box with a text "radius" is
    // refused although a box does not use it.
    if (!number("radius", kind == "roundedBox" ? 0.1f : 0.5f, radius))
        return fail("\"radius\" must be a number");
    if (!number("height", 2.0f, height)) return fail("\"height\" must be a number");
    // The range is tested before the conversion to int, which drops the fraction: 24.9 gives 24.
    if (!number("segments", kind == "roundedBox" ? 4.0f : 24.0f, segments) || segments < 1 || segments > 256)
        return fail("\"segments\" must be a number from 1 to 256");
    int seg = static_cast<int>(segments);
    if (kind == "box" || kind == "roundedBox") {
        if (!vec("size", 3, glm::vec3(1.0f), size)) return fail("\"size\" must be [x, y, z]");
        data = kind == "box" ? Primitives::Box(size) : Primitives::RoundedBox(size, radius, seg);
    } else if (kind == "sphere") {
        // Rings run over half a turn and segments over a full one; two thirds as many gives 16
        // rings for 24 segments.
        data = Primitives::Sphere(radius, seg, std::max(2, seg * 2 / 3));
    } else if (kind == "capsule") {
        data = Primitives::Capsule(radius, height, seg);
    } else if (kind == "cylinder") {
        data = Primitives::Cylinder(radius, height, seg);
    } else if (kind == "plane") {
        if (!vec("size", 2, glm::vec3(10.0f), size)) return fail("\"size\" must be [x, z]");
        // size.y holds the second number of the file, which is the plane's extent along z.
        data = Primitives::Plane({size.x, size.y});
    } else {
        return fail("unknown primitive \"" + kind + "\" (box, roundedBox, sphere, capsule, cylinder, plane)");
    }
    auto mesh = std::make_shared<Mesh>(std::move(data));
    mesh->name = name;
    if (kind == "roundedBox") {
        // A rounded box is a sphere grid pushed out to its faces (512 triangles at the usual 4
        // segments). Below 8 pixels of radius its rounding covers a pixel or two and a plain box
        // of the same size shows the same; below 40, 2 segments (the fewest that keep its faces
        // flat: an even number per quarter) round it as finely as the pixels show.
        mesh->AddDetail(std::make_shared<Mesh>(Primitives::Box(size)), 8.0f);
        // With 1 or 2 segments the mesh is already no finer than this level, so it gets only the
        // plain box.
        if (seg > 2) mesh->AddDetail(std::make_shared<Mesh>(Primitives::RoundedBox(size, radius, 2)), 40.0f);
        return mesh;
    }
    // A sphere of 24 segments gets both levels, one of 12 only the 8-sided level, one of 8 none.
    // Boxes and planes match no branch and stay without levels.
    for (const DetailStep& step : kDetailSteps) {
        if (step.segments >= seg) continue;
        if (kind == "sphere")
            mesh->AddDetail(std::make_shared<Mesh>(
                                Primitives::Sphere(radius, step.segments, std::max(2, step.segments * 2 / 3))),
                            step.maxRadiusPixels);
        else if (kind == "capsule")
            mesh->AddDetail(std::make_shared<Mesh>(Primitives::Capsule(radius, height, step.segments,
                                                                       std::max(2, step.segments / 3))),
                            step.maxRadiusPixels);
        else if (kind == "cylinder")
            mesh->AddDetail(std::make_shared<Mesh>(Primitives::Cylinder(radius, height, step.segments)),
                            step.maxRadiusPixels);
    }
    return mesh;
}

std::shared_ptr<Mesh> Mesh::LoadFile(const std::string& fullPath, std::string& error) {
    std::string text;
    if (!Files::ReadText(fullPath, text, &error)) return nullptr;
    return FromJson(text, fullPath, error);
}

}  // namespace Platform
