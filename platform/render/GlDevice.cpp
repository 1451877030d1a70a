/*
 * Draws camera passes, blits, the UI and debug lines with OpenGL 3.3 or ES 3.0, building the GPU
 * copies of shaders, meshes, textures and render targets when a draw first needs them. BeginFrame
 * comes first in a frame: it deletes queued names and forgets cached state. DrawCamera then
 * streams instances and renders the shadow map and the batches, while Blit, DrawUi and DrawLines
 * set their own state and turn depth testing and depth writes back on. GPU copies carry their
 * device's generation, so one that outlives its context is dropped without a GL call. Drawing
 * needs that context current.
 */
#include "platform/render/GlDevice.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <glm/gtc/type_ptr.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace Platform {

// ---- Generations and deferred deletion ---------------------------------------------------------

namespace {

// Generation of the live device, or 0 when there is none. Resource destructors compare their own
// with it to learn whether their GL names still mean anything.
std::atomic<uint64_t> g_generation{0};
// Starts at 1, so 0 stays free to mean "no device".
std::atomic<uint64_t> g_nextGeneration{1};

enum class GlKind { Buffer, VertexArray, Texture, Renderbuffer, Framebuffer, Program };
// Guards g_trash, so an asset can be destroyed on one thread while the device empties the list on
// another.
std::mutex g_trashMutex;
std::vector<std::pair<GlKind, GLuint>> g_trash;

// ---- Streamed buffers and screen overlays -------------------------------------------------------

// Uploads a frame's data into the buffer bound at `target`: the store grows to at least twice its
// size when the data outgrows it (so a growing list reallocates rarely) and is orphaned each time,
// so the driver never waits for the draw that read last frame's contents.
void StreamUpload(GLenum target, size_t& capacity, const void* data, size_t bytes) {
    // With a capacity of 1000 bytes, 1200 bytes grow it to 2000 and 5000 bytes to 5000. The
    // capacity never shrinks.
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// What is drawn over the finished image (the UI, debug lines) goes to the screen with blending
// and without depth; EndScreenOverlay puts the 3D state back.
// The screen is the game's band of the window: bars beside it stay as the app cleared them (a
// camera's clear would fill them too, so a band with bars is scissored).
void BindScreen(glm::ivec2 size) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(Screen::OriginX(), Screen::OriginY(), size.x, size.y);
    // The origin alone decides: a band that starts at (0, 0) is taken to have no bars.
    if (Screen::OriginX() == 0 && Screen::OriginY() == 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glScissor(Screen::OriginX(), Screen::OriginY(), size.x, size.y);
    glEnable(GL_SCISSOR_TEST);
}

// Callers pair this with EndScreenOverlay. It has to follow any offscreen pass of the frame, as it
// also binds the window's framebuffer and viewport.
void BeginScreenOverlay(glm::ivec2 screenSize) {
    BindScreen(screenSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target's coverage stays right: a half-transparent
    // pixel over an opaque one gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.5 *
    // 0.5 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Culling stays off and the scissor stays as BindScreen left it: DrawCamera turns the scissor off
// itself, and ApplyShaderState sets culling for the shaders it draws with.
void EndScreenOverlay() {
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// Queues a name instead of deleting it, because an asset's destructor may run where no GL context
// is current. The name waits for the next BeginFrame or for the device's destructor.
void Trash(uint64_t generation, GlKind kind, GLuint name) {
    if (name == 0 || generation != g_generation.load()) return;  // that context is gone
    std::lock_guard lock(g_trashMutex);
    g_trash.emplace_back(kind, name);
}

void EmptyTrash() {
    // The list is swapped out under the lock and deleted outside it, so a thread that is dropping
    // an asset does not wait for the driver.
    std::vector<std::pair<GlKind, GLuint>> trash;
    {
        std::lock_guard lock(g_trashMutex);
        trash.swap(g_trash);
    }
    for (auto [kind, n] : trash) switch (kind) {
            case GlKind::Buffer:
                glDeleteBuffers(1, &n);
                break;
            case GlKind::VertexArray:
                glDeleteVertexArrays(1, &n);
                break;
            case GlKind::Texture:
                glDeleteTextures(1, &n);
                break;
            case GlKind::Renderbuffer:
                glDeleteRenderbuffers(1, &n);
                break;
            case GlKind::Framebuffer:
                glDeleteFramebuffers(1, &n);
                break;
            case GlKind::Program:
                glDeleteProgram(n);
                break;
        }
}

// ---- GPU sides of assets -----------------------------------------------------------------------

enum Attrib : GLuint {
    // Attribute slots shared by all shaders. Program binds the a_ names to these numbers before
    // linking, so a vertex array set up once fits whichever program draws it. Slots are reused
    // between layouts: position is three floats for meshes and two for the UI, and colour is per
    // vertex for both but per segment for lines.
    APosition = 0,
    ANormal = 1,
    AUV = 2,
    AColor = 3,
    AModel = 4,  // 4..7
    AInstanceColor = 8,
    ARect = 9,
    AParams = 10,
    AFrom = 11,  // line segments' ends
    ATo = 12,
    AInstanceParams = 13,
};

// A linked program with its uniform locations looked up once. A location of -1 means that the
// shader does not use the uniform, and the setters skip it.
struct GpuProgram : GpuResource {
    GLuint program = 0;
    // Kept as a result of its own, so that a broken shader is compiled and logged once rather than
    // at each draw.
    bool failed = false;
    GLint viewProj = -1, cameraPos = -1, lightDir = -1, lightColor = -1, skyColor = -1, groundColor = -1,
          fogColor = -1, fogRange = -1, fogOn = -1, shadowMatrix = -1, shadowMap = -1, shadowStrength = -1,
          shadowTexel = -1, mainTex = -1, mainTexSize = -1, screenSize = -1, font = -1, lineWidth = -1;
    std::vector<std::pair<int, GLint>> properties;  // property id → uniform location
    // State's stamp is raised before a camera pass draws, so the 0 of a new program never matches
    // a running pass and its uniforms get set.
    uint64_t passStamp = 0;                         // frame uniforms set for this pass
    ~GpuProgram() override { Trash(generation, GlKind::Program, program); }
};

// A vertex array with its vertex and index buffers. The byte counts are the size of the GL stores,
// which for a dynamic mesh can exceed what the mesh now uses; indexCount is what it really has.
struct GpuMesh : GpuResource {
    GLuint vao = 0, vbo = 0, ibo = 0;
    // The Mesh version whose data was last uploaded; a difference triggers the next upload.
    uint64_t version = 0;
    size_t vertexBytes = 0, indexBytes = 0;
    GLsizei indexCount = 0;
    ~GpuMesh() override {
        Trash(generation, GlKind::VertexArray, vao);
        Trash(generation, GlKind::Buffer, vbo);
        Trash(generation, GlKind::Buffer, ibo);
    }
};

// GL side of a Texture2D. TextureName compares the version with the asset's to decide whether the
// pixels must be sent again.
struct GpuTexture : GpuResource {
    GLuint texture = 0;
    uint64_t version = 0;
    ~GpuTexture() override { Trash(generation, GlKind::Texture, texture); }
};

// Framebuffer with a colour texture, which Blit can sample, and a depth-stencil renderbuffer,
// which is never sampled. The size is remembered so that Target can tell when the asset was
// resized.
struct GpuTarget : GpuResource {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    ~GpuTarget() override {
        Trash(generation, GlKind::Framebuffer, fbo);
        Trash(generation, GlKind::Texture, color);
        Trash(generation, GlKind::Renderbuffer, depth);
    }
};

// ---- Engine-internal shaders -------------------------------------------------------------------

const char* kBlitSource = R"(
#ifdef VERTEX
out vec2 v_UV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_UV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
uniform sampler2D u_MainTex;
out vec4 o_Color;
void main() { o_Color = texture(u_MainTex, v_UV); }
#endif
)";

// Draws shadow casters from the light. The fragment colour goes nowhere, as the shadow framebuffer
// has no colour buffer; depth is what the pass leaves behind.
const char* kDepthSource = R"(
#ifdef VERTEX
in vec3 a_Position;
in vec3 a_Normal;
in mat4 a_Model;
uniform mat4 u_ViewProj;
void main() { gl_Position = u_ViewProj * (a_Model * vec4(a_Position, 1.0)); }
#endif
#ifdef FRAGMENT
out vec4 o_Color;
void main() { o_Color = vec4(1.0); }
#endif
)";

// Rounded rectangles are drawn from their signed distance, so corners stay crisp at any size
// and fill cuts the quad without changing the rounding.
const char* kUiSource = R"(
#ifdef VERTEX
in vec2 a_Position;
in vec2 a_UV;
in vec4 a_Color;
in vec4 a_Rect;
in vec2 a_Params;
uniform vec2 u_ScreenSize;
out vec2 v_UV;
out vec4 v_Color;
out vec4 v_Rect;
out vec2 v_Params;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    v_Rect = a_Rect;
    v_Params = a_Params;
    gl_Position = vec4(a_Position / u_ScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
in vec4 v_Rect;
in vec2 v_Params;
uniform sampler2D u_Font;
out vec4 o_Color;
void main() {
    float alpha;
    if (v_Params.y > 0.5) {
        alpha = texture(u_Font, v_UV).r;
    } else {
        float r = min(v_Params.x, min(v_Rect.z, v_Rect.w));
        vec2 q = abs(v_Rect.xy) - (v_Rect.zw - vec2(r));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        alpha = r > 0.0 ? clamp(0.5 - d, 0.0, 1.0) : 1.0;
    }
    o_Color = vec4(v_Color.rgb, v_Color.a * alpha);
}
#endif
)";

// One instance per segment: six corners of a quad around it, built in pixels so the width is
// the same near and far. The quad reaches half the width past each end, so the edges of a box
// meet at its corners without a notch.
const char* kLineSource = R"(
#ifdef VERTEX
in vec3 a_From;
in vec3 a_To;
in vec4 a_Color;
uniform mat4 u_ViewProj;
uniform vec2 u_ScreenSize;
uniform float u_LineWidth;
out vec4 v_Color;
vec2 ToPixels(vec4 clip) { return (clip.xy / clip.w * 0.5 + 0.5) * u_ScreenSize; }
void main() {
    v_Color = a_Color;
    vec4 a = u_ViewProj * vec4(a_From, 1.0);
    vec4 b = u_ViewProj * vec4(a_To, 1.0);
    // Cut at the near plane (z = -w): the part behind the camera would come out of the
    // perspective divide mirrored, a line shooting across the screen.
    float da = a.z + a.w, db = b.z + b.w;
    if (da < 0.0 && db < 0.0) {
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);  // wholly behind: outside the clip volume
        return;
    }
    if (da < 0.0) a = mix(a, b, da / (da - db));
    if (db < 0.0) b = mix(b, a, db / (db - da));
    vec2 pa = ToPixels(a), pb = ToPixels(b);
    vec2 along = pb - pa;
    float len = length(along);
    along = len > 1e-4 ? along / len : vec2(1.0, 0.0);
    vec2 across = vec2(-along.y, along.x);
    bool atB = gl_VertexID == 1 || gl_VertexID == 2 || gl_VertexID == 4;
    float side = (gl_VertexID == 2 || gl_VertexID == 4 || gl_VertexID == 5) ? 1.0 : -1.0;
    float h = u_LineWidth * 0.5;
    vec2 p = (atB ? pb + along * h : pa - along * h) + across * (side * h);
    gl_Position = vec4(p / u_ScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color; }
#endif
)";

}  // namespace

// The value changes with each new device and is 0 after the current one is destroyed.
uint64_t CurrentGpuGeneration() {
    return g_generation.load();
}

// ---- Device state ------------------------------------------------------------------------------

struct GlDevice::State {
    bool gles = false;
    // Adds a CHEAP_SHADING define to each shader compiled; what it changes is up to the shader's
    // source.
    bool cheapShading = false;
    uint64_t generation = 0;
    // Number of the current camera pass. Programs compare their own stamp with it, so nothing has
    // to be reset when a pass begins.
    uint64_t passStamp = 0;
    std::shared_ptr<Shader> blitShader, depthShader, uiShader, lineShader;
    // The core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes; Blit binds this one.
    GLuint emptyVao = 0;
    // One buffer holds the instances of a whole pass, shared by all meshes; batches address it by
    // their first instance.
    GLuint instanceBuffer = 0;
    size_t instanceBytes = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiVboBytes = 0, uiIboBytes = 0;
    GLuint lineVao = 0, lineVbo = 0;
    size_t lineVboBytes = 0;
    GLuint shadowFbo = 0, shadowMap = 0;
    int shadowSize = 0;
    GLuint whiteTexture = 0;
    // The earliest problem since the last TakeError; later ones do not overwrite it, as they are
    // often only consequences.
    std::string firstError;
    std::vector<const Shader*> reportedShaders;

    // Current GL state, to skip redundant changes.
    const GpuProgram* program = nullptr;
    // Holds for the bound program only, since uniforms belong to a program; UseProgram clears it
    // on a change.
    const Material* material = nullptr;

    // Takes one error flag from GL. The place named is where the error was noticed, which can be
    // long after the call that caused it.
    void Check(const char* where) {
        GLenum e = glGetError();
        if (e != GL_NO_ERROR && firstError.empty())
            firstError = std::string("GL error ") + std::to_string(e) + " in " + where;
    }

    // Compiles one stage of a shader whose source holds both, picked by the VERTEX or FRAGMENT
    // define. Returns 0 on failure, with the reason in log; on success log is left untouched, and
    // Program relies on that to tell the two apart.
    GLuint Compile(GLenum stage, const Shader& shader, std::string& log) {
        // The version directive must come before anything else in the text, so shader sources
        // cannot carry their own. ES also has no default precision for floats in fragment shaders
        // or for shadow samplers, hence the extra lines.
        std::string prelude = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                     "precision highp sampler2DShadow;\nprecision mediump sampler2D;\n"
                                   : "#version 330 core\n";
        prelude += stage == GL_VERTEX_SHADER ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n";
        if (cheapShading) prelude += "#define CHEAP_SHADING 1\n";
        // Restarts the numbering after the prelude, so a line in the driver's message is the line
        // in the shader's source.
        prelude += "#line 1\n";
        std::string text = prelude + shader.Source();
        const char* src = text.c_str();
        GLuint s = glCreateShader(stage);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char buffer[2048] = {};
            glGetShaderInfoLog(s, sizeof buffer, nullptr, buffer);
            log = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " + buffer;
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // Returns the linked program for a shader, building it on first use, or nullptr if it failed
    // now or earlier; callers then skip the draw. The result is stored on the shader itself. A
    // first use also changes the program bound in GL.
    GpuProgram* Program(const Shader& shader) {
        if (auto* p = shader.Gpu().Get<GpuProgram>()) return p->failed ? nullptr : p;
        auto p = std::make_unique<GpuProgram>();
        p->generation = generation;
        std::string log;
        GLuint vs = Compile(GL_VERTEX_SHADER, shader, log);
        // Skipped when the vertex stage failed, so log keeps that stage's message.
        GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, shader, log) : 0;
        if (vs && fs) {
            p->program = glCreateProgram();
            glAttachShader(p->program, vs);
            glAttachShader(p->program, fs);
            const std::pair<GLuint, const char*> names[] = {
                {APosition, "a_Position"}, {ANormal, "a_Normal"}, {AUV, "a_UV"},
                {AColor, "a_Color"},       {AModel, "a_Model"},   {AInstanceColor, "a_InstanceColor"},
                {ARect, "a_Rect"},         {AParams, "a_Params"},  {AFrom, "a_From"},
                {ATo, "a_To"},             {AInstanceParams, "a_InstanceParams"}};
            // Locations take effect at link time, so this has to come before glLinkProgram. Names
            // a shader does not declare are ignored, which lets one table serve them all.
            for (auto [loc, name] : names) glBindAttribLocation(p->program, loc, name);
            glLinkProgram(p->program);
            GLint ok = 0;
            glGetProgramiv(p->program, GL_LINK_STATUS, &ok);
            if (!ok) {
                char buffer[2048] = {};
                glGetProgramInfoLog(p->program, sizeof buffer, nullptr, buffer);
                log = std::string("link: ") + buffer;
            }
        }
        // GL keeps an attached shader alive until its program goes, so the names can be given up
        // here whether or not the link worked.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        // Any text means that a stage or the link failed. The GpuProgram is still stored, marked
        // as failed; its destructor later queues the program name, if one was made.
        if (!log.empty()) {
            Log::Error("Shader " + shader.Name() + " does not compile for " +
                       (gles ? "OpenGL ES 3.0" : "OpenGL 3.3") + " (" + log + ")");
            p->failed = true;
            shader.Gpu().Set(std::move(p));
            return nullptr;
        }
        GLuint prog = p->program;
        auto loc = [&](const char* n) { return glGetUniformLocation(prog, n); };
        p->viewProj = loc("u_ViewProj");
        p->cameraPos = loc("u_CameraPos");
        p->lightDir = loc("u_LightDir");
        p->lightColor = loc("u_LightColor");
        p->skyColor = loc("u_SkyColor");
        p->groundColor = loc("u_GroundColor");
        p->fogColor = loc("u_FogColor");
        p->fogRange = loc("u_FogRange");
        p->fogOn = loc("u_FogOn");
        p->shadowMatrix = loc("u_ShadowMatrix");
        p->shadowMap = loc("u_ShadowMap");
        p->shadowStrength = loc("u_ShadowStrength");
        p->shadowTexel = loc("u_ShadowTexel");
        p->mainTex = loc("u_MainTex");
        p->mainTexSize = loc("u_MainTexSize");
        p->screenSize = loc("u_ScreenSize");
        p->font = loc("u_Font");
        p->lineWidth = loc("u_LineWidth");
        // Properties the compiler dropped as unused have no location and are left out, so
        // SetMaterial spends nothing on them.
        for (const ShaderProperty& prop : shader.Properties())
            if (GLint l = loc(prop.name.c_str()); l >= 0) p->properties.emplace_back(prop.id, l);
        // Uniform writes go to the program in use. Sampler units are fixed once here, as a program
        // remembers them: the shadow map is read from unit 1, the main texture and the font from
        // unit 0.
        glUseProgram(prog);
        if (p->shadowMap >= 0) glUniform1i(p->shadowMap, 1);
        if (p->mainTex >= 0) glUniform1i(p->mainTex, 0);
        if (p->font >= 0) glUniform1i(p->font, 0);
        // The program bound above went round the cache; clearing it makes the next UseProgram bind
        // again instead of trusting a stale pointer.
        program = nullptr;
        // Taken before the move below empties p.
        GpuProgram* raw = p.get();
        shader.Gpu().Set(std::move(p));
        return raw;
    }

    // Returns the mesh's buffers with its vertex array bound, and Draw depends on that binding.
    // Creates them on first use and uploads again when the mesh's version has moved on.
    GpuMesh* MeshBuffers(const Mesh& mesh) {
        GpuMesh* m = mesh.Gpu().Get<GpuMesh>();
        if (!m) {
            auto made = std::make_unique<GpuMesh>();
            made->generation = generation;
            glGenVertexArrays(1, &made->vao);
            glGenBuffers(1, &made->vbo);
            glGenBuffers(1, &made->ibo);
            glBindVertexArray(made->vao);
            glBindBuffer(GL_ARRAY_BUFFER, made->vbo);
            // glVertexAttribPointer records the buffer bound at that moment, so the vertex buffer
            // is bound before these calls. The offsets follow Vertex as it lies in memory.
            auto attr = [](GLuint i, int n, size_t offset) {
                glEnableVertexAttribArray(i);
                glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                      reinterpret_cast<void*>(offset));
            };
            attr(APosition, 3, offsetof(Vertex, position));
            attr(ANormal, 3, offsetof(Vertex, normal));
            attr(AUV, 2, offsetof(Vertex, uv));
            attr(AColor, 4, offsetof(Vertex, color));
            // The index buffer binding is part of the vertex array's state, so it comes back with
            // each later bind of the array.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->ibo);
            // The instance attributes are only enabled here and set to advance once per instance.
            // Their pointers depend on the batch and are set in Draw.
            for (GLuint i : {AModel + 0u, AModel + 1u, AModel + 2u, AModel + 3u, GLuint{AInstanceColor},
                             GLuint{AInstanceParams}}) {
                glEnableVertexAttribArray(i);
                glVertexAttribDivisor(i, 1);
            }
            m = made.get();
            mesh.Gpu().Set(std::move(made));
        } else {
            glBindVertexArray(m->vao);
        }
        if (m->version != mesh.Version()) {
            const MeshData& d = mesh.Data();
            size_t vb = d.vertices.size() * sizeof(Vertex), ib = d.indices.size() * sizeof(uint32_t);
            GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
            // Needed for a mesh that already existed, as binding its vertex array does not restore
            // GL_ARRAY_BUFFER. The index buffer needs no such call.
            glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
            // A static mesh gets a new store of the exact size. A dynamic one reallocates only to
            // grow: shrinking from 4000 to 3000 bytes overwrites the front of the 4000-byte store,
            // and indexCount keeps the stale tail from being drawn.
            if (vb > m->vertexBytes || !mesh.IsDynamic()) {
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vb), d.vertices.data(), usage);
                m->vertexBytes = vb;
            } else {
                glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), d.vertices.data());
            }
            if (ib > m->indexBytes || !mesh.IsDynamic()) {
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ib), d.indices.data(), usage);
                m->indexBytes = ib;
            } else {
                glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), d.indices.data());
            }
            m->indexCount = static_cast<GLsizei>(d.indices.size());
            m->version = mesh.Version();
        }
        return m;
    }

    // Leaves the texture bound on the active unit, which DrawUi uses instead of the returned name.
    // The caller must therefore choose the unit first.
    GLuint TextureName(const Texture2D& t) {
        GpuTexture* g = t.Gpu().Get<GpuTexture>();
        if (!g) {
            auto made = std::make_unique<GpuTexture>();
            made->generation = generation;
            glGenTextures(1, &made->texture);
            g = made.get();
            t.Gpu().Set(std::move(made));
        }
        glBindTexture(GL_TEXTURE_2D, g->texture);
        if (g->version != t.Version()) {
            bool r8 = t.GetFormat() == Texture2D::Format::R8;
            // Rows are tightly packed. With GL's default alignment of 4, a single-channel row of 5
            // pixels would be read as 8 bytes and the image would shear.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, t.Width(), t.Height(), 0,
                         r8 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, t.Pixels().data());
            GLint filter = t.linearFilter ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            g->version = t.Version();
        }
        return g->texture;
    }

    // Returns the framebuffer for an offscreen target, building a fresh one when the size has
    // changed rather than resizing the old. Building leaves the new framebuffer and its colour
    // texture bound, so callers set their own bindings afterwards.
    GpuTarget* Target(const RenderTexture& rt) {
        GpuTarget* g = rt.Gpu().Get<GpuTarget>();
        if (g && g->width == rt.Width() && g->height == rt.Height()) return g;
        auto made = std::make_unique<GpuTarget>();
        made->generation = generation;
        made->width = rt.Width();
        made->height = rt.Height();
        glGenFramebuffers(1, &made->fbo);
        glGenTextures(1, &made->color);
        glGenRenderbuffers(1, &made->depth);
        glBindTexture(GL_TEXTURE_2D, made->color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.Width(), rt.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // There are no mipmaps, so the minifying filter must not be one that reads them; GL's
        // default does, and the texture would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, made->depth);
        // Depth and stencil share one buffer, attached below to both points at once.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, rt.Width(), rt.Height());
        glBindFramebuffer(GL_FRAMEBUFFER, made->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, made->depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && firstError.empty())
            firstError = "offscreen render texture is incomplete";
        g = made.get();
        rt.Gpu().Set(std::move(made));
        return g;
    }

    // Directs drawing to the target with a viewport over its whole area. Offscreen targets have no
    // bars, so a scissor left over from the screen is switched off; it would cut both clears and
    // draws.
    void BindTarget(RenderTexture& target) {
        if (target.IsScreen()) {
            BindScreen({target.Width(), target.Height()});
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, Target(target)->fbo);
        glViewport(0, 0, target.Width(), target.Height());
        glDisable(GL_SCISSOR_TEST);
    }

    // Must come before any uniform is set, as glUniform writes to the bound program. A switch
    // drops the cached material, because the new program has not received its values.
    void UseProgram(GpuProgram* p) {
        if (program == p) return;
        glUseProgram(p->program);
        program = p;
        material = nullptr;
    }

    // Uploads the material's properties unless they are already in the bound program. A null
    // material, as in a plain blit, leaves the uniforms alone.
    void SetMaterial(GpuProgram& p, const Material* m) {
        if (!m || material == m) return;
        material = m;
        for (auto [id, l] : p.properties) {
            const ShaderProperty* prop = m->GetShader()->FindProperty(id);
            // Values are read as four components whatever their kind; a Float property travels in
            // x.
            glm::vec4 v = m->GetColor(id);
            if (prop && prop->kind == ShaderProperty::Kind::Float)
                glUniform1f(l, v.x);
            else
                glUniform4fv(l, 1, glm::value_ptr(v));
        }
    }

    // Sets camera, light, fog and shadow uniforms once per program and pass. They stay in the
    // program, so when batches alternate between two shaders, each shader pays for them once.
    void SetPassUniforms(GpuProgram& p, const CameraPass& pass) {
        if (p.passStamp == passStamp) return;
        p.passStamp = passStamp;
        const LightingState& l = pass.lighting;
        auto v3 = [](GLint loc, const glm::vec3& v) {
            if (loc >= 0) glUniform3fv(loc, 1, glm::value_ptr(v));
        };
        if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
        v3(p.cameraPos, pass.position);
        v3(p.lightDir, l.direction);
        // A pass without a light gets black, so shaders need no separate flag for it.
        v3(p.lightColor, l.hasLight ? l.color : glm::vec3(0.0f));
        v3(p.skyColor, l.skyColor);
        v3(p.groundColor, l.groundColor);
        v3(p.fogColor, l.fogColor);
        if (p.fogRange >= 0) glUniform2f(p.fogRange, l.fogStart, l.fogEnd);
        if (p.fogOn >= 0) glUniform1f(p.fogOn, l.fog ? 1.0f : 0.0f);
        if (p.shadowMatrix >= 0) {
            // Clip space [-1, 1] to texture space [0, 1].
            glm::mat4 bias(0.5f);
            // mat4(0.5) puts 0.5 on the diagonal, and this column adds the shift: -1 becomes -0.5
            // + 0.5 = 0 and 1 becomes 1. Its last element returns to 1 so that w is unchanged.
            bias[3] = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
            glm::mat4 m = bias * l.shadowViewProjection;
            glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(m));
        }
        if (p.shadowStrength >= 0) glUniform1f(p.shadowStrength, l.shadows ? l.shadowStrength : 0.0f);
        // The width of one shadow texel in texture coordinates: 1/2048 for a 2048 map.
        // EnsureShadowMap has run earlier in the pass, so the size is at least 1.
        if (p.shadowTexel >= 0) glUniform1f(p.shadowTexel, 1.0f / static_cast<float>(shadowSize));
    }

    // The shadow map is made when a pass first needs one, at the size that pass asks for: the
    // first frames (the splash) have no shadows and do not wait for a 2048² depth texture. A pass
    // without shadows still binds a map, a 1 × 1 one that shadows nothing.
    void EnsureShadowMap(int size) {
        // Changing the size gives the same texture a new store, so the name and the framebuffer
        // survive a resize. Passes that alternate between two sizes would reallocate it each time.
        if (shadowMap && size == shadowSize) return;
        shadowSize = size;
        if (!shadowMap) glGenTextures(1, &shadowMap);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        // A depth texture compared in the shader's sampler, so bilinear filtering of the
        // comparison softens the edges further.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        // A depth-only framebuffer: neither drawing nor reading may refer to a colour buffer that
        // does not exist.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glViewport(0, 0, size, size);
        // glClear obeys the depth mask; with writes off, the new map would keep undefined
        // contents.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);  // a map with nothing in it shadows nothing
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Sets blending, depth writes and culling in full, whatever the previous shader left, so the
    // order in which shaders follow each other does not matter. A blend mode other than Off and
    // Alpha is drawn as additive.
    void ApplyShaderState(const Shader& s) {
        if (s.Blend() == BlendMode::Off) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            if (s.Blend() == BlendMode::Alpha)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            else
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
        glDepthMask(s.ZWrite() ? GL_TRUE : GL_FALSE);
        if (s.Cull())
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
    }

    // Draws count instances of a mesh, starting at the batch's first. The mesh's vertex array must
    // be bound and the pass's instances uploaded.
    void Draw(GpuMesh& m, const DrawBatch& b, RenderStats& stats) {
        const uint32_t first = b.first, count = b.count;
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // GL 3.3 and ES 3.0 have no draw call that takes a first instance, so the attribute
        // pointers are moved instead, for each batch.
        size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
        // A mat4 attribute takes four slots, one per column, at bytes 0, 16, 32 and 48 of the
        // instance. This needs the model matrix to be the first member of InstanceData.
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(AModel + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + i * sizeof(glm::vec4)));
        glVertexAttribPointer(AInstanceColor, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(AInstanceParams, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
        // A batch may cover part of the mesh. With 72 indices, firstIndex 36 and indexCount 36
        // draw the second half from byte 36 * 4 = 144. A count of 0, or a run that passes the end,
        // draws the whole mesh.
        const bool run = b.indexCount > 0 && b.firstIndex + b.indexCount <= static_cast<uint32_t>(m.indexCount);
        const GLsizei indices = run ? static_cast<GLsizei>(b.indexCount) : m.indexCount;
        const auto* offset = reinterpret_cast<const void*>(run ? b.firstIndex * sizeof(uint32_t) : size_t{0});
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, offset, static_cast<GLsizei>(count));
        ++stats.drawCalls;
        stats.instances += static_cast<int>(count);
        stats.triangles += static_cast<int>(indices / 3) * static_cast<int>(count);
    }
};

// Expects a current GL context. Makes the buffers and vertex arrays for instances, UI and lines;
// the shadow map waits for the first camera pass.
GlDevice::GlDevice(bool gles, bool cheapShading) : _s(std::make_unique<State>()) {
    State& s = *_s;
    s.gles = gles;
    s.cheapShading = cheapShading;
    s.generation = g_nextGeneration.fetch_add(1);
    // Published before anything is built. From here on, resources of an earlier device no longer
    // match and their names are not queued, as the same numbers may now belong to new objects.
    g_generation.store(s.generation);
    {
        std::lock_guard lock(g_trashMutex);
        g_trash.clear();  // names of a closed context mean nothing in this one
    }
    std::string error;
    // These carry only source text until Program compiles them at their first draw.
    s.blitShader = Shader::FromSource("(engine blit)", kBlitSource, "", error);
    s.depthShader = Shader::FromSource("(engine shadow depth)", kDepthSource, "", error);
    s.uiShader = Shader::FromSource("(engine ui)", kUiSource, "", error);
    s.lineShader = Shader::FromSource("(engine lines)", kLineSource, "", error);

    glGenVertexArrays(1, &s.emptyVao);
    glGenBuffers(1, &s.instanceBuffer);
    glGenVertexArrays(1, &s.uiVao);
    glGenBuffers(1, &s.uiVbo);
    glGenBuffers(1, &s.uiIbo);
    glBindVertexArray(s.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
    auto attr = [](GLuint i, int n, size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offset));
    };
    attr(APosition, 2, offsetof(UiVertex, position));
    attr(AUV, 2, offsetof(UiVertex, uv));
    attr(AColor, 4, offsetof(UiVertex, color));
    attr(ARect, 4, offsetof(UiVertex, rect));
    attr(AParams, 2, offsetof(UiVertex, params));
    // Bound while uiVao is, so the array remembers it. Unbinding the array comes after, which
    // keeps later index-buffer bindings out of it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.uiIbo);
    glBindVertexArray(0);

    // Lines: nothing per vertex (the corner is gl_VertexID), everything per segment.
    glGenVertexArrays(1, &s.lineVao);
    glGenBuffers(1, &s.lineVbo);
    glBindVertexArray(s.lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.lineVbo);
    auto segment = [](GLuint i, int n, size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(LineSegment), reinterpret_cast<void*>(offset));
        // Advances once per segment, so the six corners of an instance all see the same ends and
        // colour.
        glVertexAttribDivisor(i, 1);
    };
    segment(AFrom, 3, offsetof(LineSegment, from));
    segment(ATo, 3, offsetof(LineSegment, to));
    segment(AColor, 4, offsetof(LineSegment, color));
    glBindVertexArray(0);

    // One white pixel, bound where a draw has no texture of its own; multiplying by it changes
    // nothing.
    uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    s.Check("device set-up");
}

// Deletes the device's objects while the context lives, then ends its generation so that assets
// destroyed later do not queue names nobody would delete.
GlDevice::~GlDevice() {
    State& s = *_s;
    // Without a current context (the window already closed) GL names are gone with it.
    if (SDL_GL_GetCurrentContext()) {
        // Dropping the shaders queues their programs, if nobody else holds them. That works only
        // while this generation is current, and the names must be in the list before EmptyTrash
        // runs.
        s.blitShader.reset();
        s.depthShader.reset();
        s.uiShader.reset();
        s.lineShader.reset();
        EmptyTrash();
        GLuint arrays[] = {s.emptyVao, s.uiVao, s.lineVao};
        glDeleteVertexArrays(3, arrays);
        GLuint buffers[] = {s.instanceBuffer, s.uiVbo, s.uiIbo, s.lineVbo};
        glDeleteBuffers(4, buffers);
        // shadowMap is 0 if no camera was ever drawn; GL ignores zero names in a delete.
        GLuint textures[] = {s.shadowMap, s.whiteTexture};
        glDeleteTextures(2, textures);
        if (s.shadowFbo) glDeleteFramebuffers(1, &s.shadowFbo);
    }
    // A newer device may already have published its own generation, which must stay.
    if (g_generation.load() == s.generation) g_generation.store(0);
    std::lock_guard lock(g_trashMutex);
    g_trash.clear();
}

bool GlDevice::IsGles() const {
    return _s->gles;
}

// Hands over the first recorded error and clears it, so the next one can be recorded. An empty
// string means that none was seen.
std::string GlDevice::TakeError() {
    _s->Check("frame");
    std::string e;
    e.swap(_s->firstError);
    return e;
}

// Starts the counters afresh and deletes names queued since the last frame. Forgetting the cached
// program and material makes the first draw set both again, so GL state changed elsewhere and
// material values edited between frames are picked up.
void GlDevice::BeginFrame(glm::ivec2) {
    stats = {};
    EmptyTrash();
    _s->program = nullptr;
    _s->material = nullptr;
}

// Draws one camera's view: instances up, shadow map if asked for, then clear, opaque batches and
// transparent ones.
void GlDevice::DrawCamera(const CameraPass& pass, RenderTexture& target) {
    State& s = *_s;
    // Makes the uniforms of all programs count as stale, as the camera and light may differ from
    // the last pass.
    ++s.passStamp;
    ++stats.passes;
    glBindVertexArray(0);
    size_t bytes = pass.instances.size() * sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceBuffer);
    // Shadow casters and visible batches both index into this one upload, so it must precede the
    // shadow pass.
    StreamUpload(GL_ARRAY_BUFFER, s.instanceBytes, pass.instances.data(), bytes);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // An overlay or a screen pass may have left the scissor on, and it would limit the clear of
    // the shadow map too.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Without shadows an existing map is kept at its size, so a pass with shadows after it need
    // not reallocate. SetPassUniforms then sends a strength of 0. The max guards against a size of
    // 0.
    s.EnsureShadowMap(pass.lighting.shadows ? std::max(pass.lighting.shadowMapSize, 1)
                                            : (s.shadowMap ? s.shadowSize : 1));
    if (pass.lighting.shadows) {
        ++stats.passes;
        glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
        glViewport(0, 0, s.shadowSize, s.shadowSize);
        glDepthMask(GL_TRUE);
        // Cleared even when there are no casters, so that shadows from an earlier pass do not
        // linger.
        glClear(GL_DEPTH_BUFFER_BIT);
        if (GpuProgram* p = s.Program(*s.depthShader); p && !pass.shadowCasters.empty()) {
            s.UseProgram(p);
            // Set directly, because SetPassUniforms would send the camera's matrix where the
            // light's is needed.
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(pass.lighting.shadowViewProjection));
            glDisable(GL_BLEND);
            glEnable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depth away from the light, more so on steep slopes, so that lit
            // surfaces do not shadow themselves in stripes.
            glPolygonOffset(2.0f, 4.0f);
            for (const DrawBatch& b : pass.shadowCasters)
                s.Draw(*s.MeshBuffers(*b.mesh), b, stats);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        s.program = nullptr;
    }

    // Comes before the textures are bound, as creating the target would replace the binding on the
    // active unit.
    s.BindTarget(target);
    // The clear below skips the depth buffer if writes are off.
    glDepthMask(GL_TRUE);
    glClearColor(pass.clearColor.x, pass.clearColor.y, pass.clearColor.z, pass.clearColor.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Units match the samplers fixed in Program: shadow map on 1, main texture on 0. Unit 0 is
    // left active for what follows.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.shadowMap);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.whiteTexture);

    // Transparent batches come second so that they blend over finished opaque pixels and are
    // hidden by their depth. Within each list the given order is kept.
    for (const auto* list : {&pass.opaque, &pass.transparent}) {
        const Shader* lastShader = nullptr;
        for (const DrawBatch& b : *list) {
            const Shader& shader = *b.material->GetShader();
            GpuProgram* p = s.Program(shader);
            // A shader that failed to build loses its batches; the rest of the pass goes on.
            if (!p) continue;
            s.UseProgram(p);
            s.SetPassUniforms(*p, pass);
            s.SetMaterial(*p, b.material);
            if (&shader != lastShader) s.ApplyShaderState(shader);
            lastShader = &shader;
            s.Draw(*s.MeshBuffers(*b.mesh), b, stats);
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Copies source over the whole destination, through the material's shader or, without one, a plain
// copy. If the chosen shader fails to build, the destination is left as it was.
void GlDevice::Blit(RenderTexture& source, RenderTexture& destination, const Material* material) {
    State& s = *_s;
    if (source.IsScreen()) {
        if (s.firstError.empty()) s.firstError = "Blit cannot read from the screen";
        return;
    }
    // Fetched before the destination is bound, since creating the source's framebuffer would
    // change the binding.
    GLuint texture = s.Target(source)->color;
    const Shader& shader = material && material->GetShader() ? *material->GetShader() : *s.blitShader;
    GpuProgram* p = s.Program(shader);
    if (!p) return;
    ++stats.passes;
    ++stats.drawCalls;
    ++stats.triangles;  // one triangle over the whole target
    s.BindTarget(destination);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    s.UseProgram(p);
    s.SetMaterial(*p, material);
    // Sent on each blit, as the source's size can differ while the program stays the same.
    if (p->mainTexSize >= 0)
        glUniform2f(p->mainTexSize, static_cast<float>(source.Width()), static_cast<float>(source.Height()));
    glActiveTexture(GL_TEXTURE0);
    // Bound late for the same reason: BindTarget may just have created the destination and left
    // its texture on this unit.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(s.emptyVao);
    // No vertex data: ids 0, 1 and 2 give clip corners (-1, -1), (3, -1) and (-1, 3). The triangle
    // overshoots the target, so it covers it without a diagonal seam.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // The source may be the next pass's target, and a texture must not be sampled while it is
    // drawn to.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    s.material = nullptr;  // the next material must be set again after a blit's properties
}

// Draws the UI's triangles in list order, with no depth test, so later ones cover earlier ones. An
// empty list returns before any GL state is touched.
void GlDevice::DrawUi(const UiDrawList& list, glm::ivec2 screenSize) {
    State& s = *_s;
    if (list.indices.empty()) return;
    GpuProgram* p = s.Program(*s.uiShader);
    if (!p) return;
    BeginScreenOverlay(screenSize);
    s.UseProgram(p);
    glUniform2f(p->screenSize, static_cast<float>(screenSize.x), static_cast<float>(screenSize.y));
    glActiveTexture(GL_TEXTURE0);
    if (list.font)
        s.TextureName(*list.font);
    else
        glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    // Must be bound before the uploads: the index buffer target below means the one this vertex
    // array remembers, uiIbo.
    glBindVertexArray(s.uiVao);
    size_t vb = list.vertices.size() * sizeof(UiVertex), ib = list.indices.size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
    StreamUpload(GL_ARRAY_BUFFER, s.uiVboBytes, list.vertices.data(), vb);
    StreamUpload(GL_ELEMENT_ARRAY_BUFFER, s.uiIboBytes, list.indices.data(), ib);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    EndScreenOverlay();
}

// Draws each segment as a quad of constant pixel width over the finished image. Nothing is tested
// against depth, so lines show through objects.
void GlDevice::DrawLines(const LineDrawList& list, glm::ivec2 screenSize) {
    State& s = *_s;
    if (list.segments.empty()) return;
    GpuProgram* p = s.Program(*s.lineShader);
    if (!p) return;
    BeginScreenOverlay(screenSize);
    s.UseProgram(p);
    // Set at each call rather than through the pass stamp, as the list brings its own matrix and
    // belongs to no camera pass.
    glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(list.viewProjection));
    glUniform2f(p->screenSize, static_cast<float>(screenSize.x), static_cast<float>(screenSize.y));
    glUniform1f(p->lineWidth, list.width);
    glBindVertexArray(s.lineVao);
    size_t bytes = list.segments.size() * sizeof(LineSegment);
    glBindBuffer(GL_ARRAY_BUFFER, s.lineVbo);
    StreamUpload(GL_ARRAY_BUFFER, s.lineVboBytes, list.segments.data(), bytes);
    // Six vertices per instance make the two triangles of one segment's quad; the shader works out
    // each corner from gl_VertexID.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.segments.size()));
    ++stats.drawCalls;
    stats.lines += static_cast<int>(list.segments.size());
    EndScreenOverlay();
}

}  // namespace Platform
