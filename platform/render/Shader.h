#pragma once
// A shader: one GLSL source for both stages and both GL dialects, plus what the renderer needs to
// know about it. Content files live under content/shaders/*.glsl.
//
// The device compiles the source twice, once with VERTEX and once with FRAGMENT defined, after a
// prelude that picks the dialect ("#version 330 core" or "#version 300 es" with precisions).
// `#include "file.glsl"` lines are replaced by that file (relative to the including file).
// Lines starting with "//!" declare the shader to the engine:
//
//   //! queue opaque | transparent     transparent ones draw after the opaque ones, back to front
//   //! blend off | alpha | additive
//   //! zwrite on | off
//   //! cull back | off
//   //! property color _Color 1 1 1 1   a colour property with its default (RGBA)
//   //! property float _Glossiness 0.5  a float property with its default
//   //! instanced                       the material travels with each instance, so copies of a
//                                       mesh drawn with different materials of this shader are
//                                       one draw: its colour property (at most one) is multiplied
//                                       into the instance colour (v_Color), its float properties
//                                       (at most four) are v_Params.x, .y, .z, .w in the order
//                                       declared; the shader reads those instead of the uniforms
//
// Property ids are made from names (PropertyToID) and are the same for every shader in a run.
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/render/GpuResource.h"

namespace Platform {

enum class RenderQueue { Opaque, Transparent };
enum class BlendMode { Off, Alpha, Additive };

struct ShaderProperty {
    enum class Kind { Color, Float };
    int id = 0;
    std::string name;
    Kind kind = Kind::Float;
    glm::vec4 defaultValue{0.0f};  // a float's default is x
};

class Shader {
public:
    // The id of a property name; the same name always gives the same id.
    static int PropertyToID(std::string_view name);
    static std::string PropertyName(int id);

    // Parses a source (declarations and includes); nullptr and a message naming `name` and the
    // line on a bad declaration. `directory` is where includes are looked for.
    static std::shared_ptr<Shader> FromSource(std::string name, std::string source,
                                              const std::string& directory, std::string& error);
    // Reads a .glsl file (the asset loader).
    static std::shared_ptr<Shader> LoadFile(const std::string& fullPath, std::string& error);

    const std::string& Name() const { return _name; }
    const std::string& Source() const { return _source; }  // includes resolved, declarations kept
    RenderQueue Queue() const { return _queue; }
    BlendMode Blend() const { return _blend; }
    bool ZWrite() const { return _zwrite; }
    // Whether the shader's own code fades what it draws into the fog (calls Fog from
    // common.glsl): beyond the fog's end such a surface is the fog's colour, so the renderer
    // leaves out what lies wholly past it.
    bool Fogged() const { return _fogged; }
    bool Cull() const { return _cull; }
    bool Instanced() const { return _instanced; }
    const std::vector<ShaderProperty>& Properties() const { return _properties; }
    const ShaderProperty* FindProperty(int id) const;

    const GpuSlot& Gpu() const { return _gpu; }

private:
    std::string _name;
    std::string _source;
    RenderQueue _queue = RenderQueue::Opaque;
    BlendMode _blend = BlendMode::Off;
    bool _zwrite = true;
    bool _fogged = false;
    bool _cull = true;
    bool _instanced = false;
    std::vector<ShaderProperty> _properties;
    GpuSlot _gpu;
};

template <>
struct IsAsset<Shader> : std::true_type {};

}  // namespace Platform
