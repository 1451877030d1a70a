// Shader and material files, generated meshes and batching, without GL.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/io/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSystem.h"
#include "tests/support/TestSupport.h"

using namespace Platform;

namespace {

// Each bad fixture must fail to load and leave a message holding both its file name and the exact
// property path or reason, so an author can find the mistake from the text alone. A good material
// is loaded afterwards to show that the same kind of file is accepted when nothing is wrong.
TEST(MaterialFile, BadFilesAreRefusedNamingTheFileAndProperty) {
    RegisterRenderAssetLoaders();
    struct Case {
        const char* file;
        const char* says;
    } cases[] = {
        {"unknown-property.json", "colors._Colour: shader shaders/lit.glsl has no colour property _Colour"},
        {"wrong-kind.json", "floats._Color: shader shaders/lit.glsl has no float property _Color"},
        {"missing-shader.json", "shader shaders/missing.glsl could not be loaded"},
        {"short-color.json", "colors._Color: expected [r, g, b] or [r, g, b, a] numbers"},
        {"broken.json", "not valid JSON"},
    };
    for (const Case& c : cases) {
        // The string is new for each case, so a message left by an earlier fixture cannot satisfy
        // the checks of this one.
        std::string error;
        std::string path = TestSupport::FixturePath(std::string("render/") + c.file);
        EXPECT_FALSE(Material::LoadFile(path, error)) << c.file;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    auto lit = Assets::Load<Material>("materials/Glass.json", &error);
    ASSERT_TRUE(lit) << error;
    // The queue is read from the shader, not the material: a material is drawn as transparent
    // because of the shader it names.
    EXPECT_EQ(lit->GetShader()->Queue(), RenderQueue::Transparent);
    EXPECT_FLOAT_EQ(lit->GetFloat(Shader::PropertyToID("_Rim")), 0.6f);
}

TEST(ShaderSource, DeclarationsAndTheirMistakes) {
    std::string error;
    auto ok = Shader::FromSource("s",
                                 "//! queue transparent\n//! blend additive\n//! zwrite off\n"
                                 "//! property color _Tint 1 0.5 0 1\n//! property float _K 2\n#ifdef "
                                 "VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n",
                                 "", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->Blend(), BlendMode::Additive);
    EXPECT_FALSE(ok->ZWrite());
    // This one is an ASSERT because the next line dereferences the result of the same lookup.
    ASSERT_TRUE(ok->FindProperty(Shader::PropertyToID("_Tint")));
    EXPECT_EQ(ok->FindProperty(Shader::PropertyToID("_Tint"))->defaultValue, glm::vec4(1, 0.5f, 0, 1));
    // Ids stand in for names as lookup keys, so asking twice for one name must give the same id,
    // and two names must never share one.
    EXPECT_EQ(Shader::PropertyToID("_K"), Shader::PropertyToID("_K"));
    EXPECT_NE(Shader::PropertyToID("_K"), Shader::PropertyToID("_Tint"));

    struct Case {
        const char* source;
        const char* says;
    } cases[] = {
        {"//! queue sideways\nVERTEX FRAGMENT", "line 1: queue must be opaque or transparent"},
        {"\n//! property vector _V 1\nVERTEX FRAGMENT", "line 2: property kind must be color or float"},
        {"//! property color _C 1 1\nVERTEX FRAGMENT", "property _C needs 4 default values"},
        {"//! property float _F 1\n//! property float _F 2\nVERTEX FRAGMENT",
         "property _F is declared twice"},
        {"//! shiny yes\nVERTEX FRAGMENT", "unknown declaration \"shiny\""},
        {"#include \"nowhere.glsl\"\nVERTEX FRAGMENT", "cannot include \"nowhere.glsl\""},
        {"#include \"../x.glsl\"\nVERTEX FRAGMENT", "must name a file beside the shader"},
        {"void main() {}", "needs both a VERTEX and a FRAGMENT part"},
        {"//! instanced yes\nVERTEX FRAGMENT", "instanced takes no value"},
        {"//! instanced\n//! property color _A 1 1 1 1\n//! property color _B 1 1 1 1\nVERTEX FRAGMENT",
         "at most one colour and four float properties per instance (it declares 2 and 0)"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Shader::FromSource("shaders/bad.glsl", c.source, "/tmp", error)) << c.source;
        EXPECT_NE(error.find("shaders/bad.glsl"), std::string::npos) << error;
        // The error string is shared by all the cases, and this text differs from case to case, so
        // this is the check that ties the message to the source just tried.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Every generated mesh: indices in range, unit normals, every triangle clockwise around its
// normal (front faces survive back-face culling) and the requested extents.
TEST(Primitives, ShapesAreClosedOutwardAndSized) {
    // The extent is the full size along each axis, not the half size: a sphere of radius 0.5 spans
    // 1, and a capsule's height of 2 already includes its round ends. The plane lies in XZ and the
    // quad in XY, so each has one extent of zero.
    struct Case {
        const char* name;
        MeshData mesh;
        glm::vec3 extent;
    } cases[] = {
        {"box", Primitives::Box({1, 2, 3}), {1, 2, 3}},
        {"rounded box", Primitives::RoundedBox({1, 2, 3}, 0.2f, 3), {1, 2, 3}},
        {"sphere", Primitives::Sphere(0.5f), {1, 1, 1}},
        {"capsule", Primitives::Capsule(0.25f, 2.0f), {0.5f, 2, 0.5f}},
        {"cylinder", Primitives::Cylinder(0.5f, 2.0f), {1, 2, 1}},
        {"plane", Primitives::Plane({4, 6}), {4, 0, 6}},
        {"quad", Primitives::Quad({2, 1}), {2, 1, 0}},
    };
    for (const Case& c : cases) {
        const MeshData& m = c.mesh;
        ASSERT_FALSE(m.Empty()) << c.name;
        // The bounds start inside out, so the first vertex replaces both corners whatever its
        // position.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const Vertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.name;
        }
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(hi[a] - lo[a], c.extent[a], 1e-4f) << c.name << " axis " << a;
        int inward = 0, degenerate = 0;
        glm::vec3 centre = (lo + hi) * 0.5f;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            // Checked before the three vertices are fetched, since an index out of range would
            // read past the vertex array. Testing the largest of the three covers them all.
            ASSERT_LT(std::max({m.indices[t], m.indices[t + 1], m.indices[t + 2]}), m.vertices.size())
                << c.name;
            const Vertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                         &d = m.vertices[m.indices[t + 2]];
            // The order of the two edges fixes which winding passes. With a at the origin, b at +Z
            // and d at +X, the cross product is (0, 1, 0), so that order faces up.
            glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            // The cross product's length is twice the triangle's area. A sliver this thin has no
            // usable direction, so it is counted rather than put through the winding check.
            if (glm::length(n) < 1e-7f) {
                ++degenerate;
                continue;
            }
            EXPECT_GT(glm::dot(n, a.normal + b.normal + d.normal), 0.0f) << c.name << " triangle " << t / 3;
            // Normals point away from the centre (all these shapes are convex).
            glm::vec3 mid = (a.position + b.position + d.position) / 3.0f;
            // The small negative tolerance matters for the plane and the quad: their centre lies
            // in their own surface, so the dot product is about zero instead of clearly positive.
            if (glm::dot(mid - centre, a.normal) < -1e-4f) ++inward;
        }
        EXPECT_EQ(inward, 0) << c.name;
        // The limit scales with the mesh: 12 triangles allow at most 3 slivers, while a mesh of 2
        // triangles allows none.
        EXPECT_LT(degenerate, static_cast<int>(m.TriangleCount() / 4 + 1))
            << c.name;  // pole and seam slivers only
    }
}

TEST(MeshFile, PrimitivesByNameAndMistakesNamed) {
    std::string error;
    auto m = Mesh::FromJson(R"({"primitive": "roundedBox", "size": [2, 1, 1], "radius": 0.2})",
                            "meshes/crate.json", error);
    ASSERT_TRUE(m) << error;
    // The box is centred on the origin and the radius is cut out of its size, not added to it: a
    // width of 2 ends at 1.0, not at 1.2.
    EXPECT_NEAR(m->GetBounds().max.x, 1.0f, 1e-5f);
    // In turn: an unknown primitive, a size with two numbers instead of three, a segment count of
    // zero, and valid JSON that is not an object.
    for (const char* bad : {R"({"primitive": "torus"})", R"({"primitive": "box", "size": [1, 2]})",
                            R"({"primitive": "sphere", "segments": 0})", "[1, 2]"}) {
        EXPECT_FALSE(Mesh::FromJson(bad, "meshes/bad.json", error)) << bad;
        EXPECT_NE(error.find("meshes/bad.json"), std::string::npos) << error;
    }
}

// With the null device: batching by material and mesh (by shader and mesh for an instanced
// shader, its material in each instance), transparent order and shadow casters.
TEST(RenderBatching, SameMeshAndMaterialShareABatchAndGlassSortsFarToNear) {
    Screen::SetSize(100, 100);
    RegisterRenderAssetLoaders();
    World w;
    auto& cam = w.CreateObject("Camera").AddComponent<Camera>();
    cam.GetTransform().SetPosition({0, 0, -10});
    w.CreateObject("Sun").AddComponent<Light>();
    auto lit = Assets::Load<Material>("materials/Lit.json");
    // A separate material object with the same shader but its own colour and gloss, so the checks
    // below can tell which material an instance took its values from.
    auto other = std::make_shared<Material>(*lit);
    other->SetColor("_Color", {0.5f, 0.25f, 1.0f, 1.0f});
    other->SetFloat("_Glossiness", 0.75f);
    auto tinted = Assets::Load<Material>("materials/VertexColor.json");  // not instanced
    // An unchanged copy: its values equal those of the first, yet it must get its own batch,
    // because without instancing materials are told apart by object and not by content.
    auto tinted2 = std::make_shared<Material>(*tinted);
    auto glass = Assets::Load<Material>("materials/Glass.json");
    auto cube = std::make_shared<Mesh>(Primitives::Box());
    auto ball = std::make_shared<Mesh>(Primitives::Sphere());
    auto add = [&](std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, float z) {
        Object& o = w.CreateObject("R");
        o.GetTransform().SetPosition({0, 0, z});
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = mesh;
        r.material = m;
        return &r;
    };
    // Odd numbers are cubes and even ones balls, five of each; 0, 3, 6 and 9 use the second
    // material. Both meshes therefore meet both materials, and z records the number so that an
    // instance can be traced back to its renderer.
    for (int i = 0; i < 10; ++i) add(i % 2 ? cube : ball, i % 3 ? lit : other, static_cast<float>(i));
    // The glass is added at 2, 8 and 5, neither ascending nor descending, so the order expected
    // below can only come from sorting.
    add(cube, glass, 2);
    add(cube, glass, 8);
    add(ball, glass, 5);
    add(cube, lit, 1)->SetEnabled(false);
    add(cube, tinted, 3);
    add(cube, tinted2, 4);

    CameraPass pass;
    RenderSystem& rs = *w.GetSystem<RenderSystem>();
    rs.BuildPass(cam, w.FindAll<Renderer>(), w.FindFirst<Light>(), nullptr, 1.0f, pass);
    // Lit is instanced: {cube, ball}, whichever of its materials; the vertex-colour materials
    // split: {tinted, tinted2} × cube.
    EXPECT_EQ(pass.opaque.size(), 4u);
    uint32_t opaqueInstances = 0;
    for (auto& b : pass.opaque) opaqueInstances += b.count;
    // Ten instanced cubes and balls plus the two vertex-colour cubes.
    EXPECT_EQ(opaqueInstances, 12u);  // the disabled renderer is not there
    int carried = 0;
    for (auto& b : pass.opaque) {
        if (!b.material->GetShader()->Instanced()) {
            EXPECT_EQ(b.count, 1u);
            EXPECT_EQ(pass.instances[b.first].color, glm::vec4(1.0f));  // the colour is the material's
            continue;
        }
        // A batch is a run of the pass's one instance array, from first up to but not including
        // first + count; the opaque, transparent and shadow lists all index it.
        for (uint32_t i = b.first; i < b.first + b.count; ++i) {
            // Renderer i at z = i: multiples of 3 use `other`.
            const int index = static_cast<int>(pass.instances[i].model[3].z);
            const Material& m = index % 3 ? *lit : *other;
            EXPECT_EQ(pass.instances[i].color, m.GetColor(Shader::PropertyToID("_Color"))) << index;
            EXPECT_EQ(pass.instances[i].params.x, m.GetFloat(Shader::PropertyToID("_Glossiness"))) << index;
            ++carried;
        }
    }
    // Proves that the loop above really compared all ten instanced renderers and did not pass by
    // finding none.
    EXPECT_EQ(carried, 10);
    // The cubes at 8 and 2 share mesh and material but stay apart, because the ball at 5 has to be
    // drawn between them.
    ASSERT_EQ(pass.transparent.size(), 3u);
    float z[3];
    // The fourth column of the model matrix holds the position. Reading only the first instance is
    // enough here, as each of the three batches holds one.
    for (int i = 0; i < 3; ++i) z[i] = pass.instances[pass.transparent[i].first].model[3].z;
    EXPECT_EQ(z[0], 8.0f);
    EXPECT_EQ(z[1], 5.0f);
    EXPECT_EQ(z[2], 2.0f);
    EXPECT_EQ(pass.shadowCasters.size(), 2u);  // by mesh only: one depth shader
    EXPECT_TRUE(pass.lighting.shadows);
}

}  // namespace
