#pragma once
// A mesh asset: CPU geometry (MeshData) that the device uploads on first draw and again after
// every change. A dynamic mesh (the stretching arms) is rewritten with SetData every frame; the
// device streams it instead of reallocating.
//
// Content files (content/meshes/*.json) describe a generated primitive:
//   { "primitive": "roundedBox", "size": [1, 1, 1], "radius": 0.1, "segments": 4 }
// primitives: box (size), roundedBox (size, radius, segments), sphere (radius, segments),
// capsule (radius, height, segments), cylinder (radius, height, segments), plane (size: [x, z]).
// Spheres, capsules, cylinders and rounded boxes come with coarser detail levels for when they
// are small on screen.
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/render/GpuResource.h"
#include "platform/render/MeshData.h"

namespace Platform {

struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 Center() const { return (min + max) * 0.5f; }
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(MeshData data, bool dynamic = false);

    const MeshData& Data() const { return _data; }
    void SetData(MeshData data);
    // Lets a dynamic mesh's owner rewrite the data in place; call Changed() afterwards.
    MeshData& EditData() { return _data; }
    void Changed();

    bool IsDynamic() const { return _dynamic; }
    void SetDynamic(bool dynamic) { _dynamic = dynamic; }
    uint64_t Version() const { return _version; }
    const Bounds& GetBounds() const { return _bounds; }

    // Coarser versions of the same shape, for when it is small on screen: AddDetail(mesh, px)
    // gives the mesh to draw while the shape's bounding radius covers at most `px` pixels on
    // screen (added from the coarsest up). ForRadiusPixels picks the coarsest that still covers
    // `px`, else this mesh itself, so a close-up always gets the full tessellation.
    void AddDetail(std::shared_ptr<Mesh> coarser, float maxRadiusPixels);
    const Mesh& ForRadiusPixels(float radiusPixels) const;
    size_t DetailCount() const { return _details.size(); }

    // A long mesh (a road along the whole track) cut into runs of triangles in index order,
    // each with its box, so the renderer can draw only the stretch of it that is in view. Empty
    // for meshes under ChunkedFrom triangles; worked out on first use after each change.
    struct Chunk {
        uint32_t firstIndex = 0, indexCount = 0;
        Bounds bounds;
    };
    static constexpr size_t ChunkedFrom = 4096, ChunkTriangles = 256;
    const std::vector<Chunk>& Chunks() const;

    std::string name;
    const GpuSlot& Gpu() const { return _gpu; }

    static std::shared_ptr<Mesh> FromJson(std::string_view text, const std::string& name, std::string& error);
    static std::shared_ptr<Mesh> LoadFile(const std::string& fullPath, std::string& error);

private:
    MeshData _data;
    Bounds _bounds;
    bool _dynamic = false;
    uint64_t _version = 1;
    struct Detail {
        float maxRadiusPixels;
        std::shared_ptr<Mesh> mesh;
    };
    std::vector<Detail> _details;  // coarsest first
    mutable std::vector<Chunk> _chunks;
    mutable uint64_t _chunksVersion = 0;
    GpuSlot _gpu;
};

template <>
struct IsAsset<Mesh> : std::true_type {};

}  // namespace Platform
