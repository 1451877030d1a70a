#pragma once
// A material: a shader and values for its colour and float properties, addressed by property id
// (Shader::PropertyToID). Renderers share materials: changing one repaints everything drawn
// with it; copy it first for a per-object look.
//
// Content files (content/materials/*.json):
//   { "shader": "shaders/lit.glsl",
//     "colors": { "_Color": [1, 0.8, 0.2, 1] },
//     "floats": { "_Glossiness": 0.4 } }
// A property the shader does not declare, a value of the wrong shape or a missing shader is
// refused with a message naming the file and the property.
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/render/Shader.h"

namespace Platform {

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);

    const std::shared_ptr<Shader>& GetShader() const { return _shader; }
    // Keeps the values of properties the new shader also has, and takes its defaults for the rest.
    void SetShader(std::shared_ptr<Shader> shader);

    // Setting a property the shader does not declare stores it anyway (a later shader may have
    // it) and warns once per material and property.
    void SetColor(int id, const glm::vec4& color);
    void SetFloat(int id, float value);
    void SetColor(std::string_view name, const glm::vec4& color) {
        SetColor(Shader::PropertyToID(name), color);
    }
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    // The value, else the shader's default, else 0.
    glm::vec4 GetColor(int id) const;
    float GetFloat(int id) const;
    bool HasProperty(int id) const { return _shader && _shader->FindProperty(id); }

    std::string name;  // for messages

    struct Value {
        int id;
        glm::vec4 value;
    };
    const std::vector<Value>& Values() const { return _values; }

    // Decodes a material file; `contentPath` names it in messages.
    static std::shared_ptr<Material> LoadFile(const std::string& fullPath, std::string& error);
    static std::shared_ptr<Material> FromJson(std::string_view text, const std::string& name,
                                              std::string& error);

private:
    Value* Find(int id);
    const Value* Find(int id) const;
    void Store(int id, const glm::vec4& v, ShaderProperty::Kind kind);

    std::shared_ptr<Shader> _shader;
    std::vector<Value> _values;
    std::vector<int> _warned;
};

template <>
struct IsAsset<Material> : std::true_type {};

// Registers the Shader, Material and Mesh loaders with Assets (idempotent; the render system
// calls it when it is made).
void RegisterRenderAssetLoaders();

}  // namespace Platform
