/*
 * Stores a material's property values as a flat list of id and vec4 pairs, and builds materials
 * from JSON text. Values set from code go through Store, which warns about a property that does
 * not fit the shader but keeps the value. Values from a file are first checked against the shader,
 * and a mismatch refuses the whole file. The loaders registered at the end let Assets build
 * shaders, materials and meshes, and loading a material in turn asks Assets for its shader.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/render/Mesh.h"

namespace Platform {

Material::Material(std::shared_ptr<Shader> shader) {
    SetShader(std::move(shader));
}

// Only ids not yet in the list receive a default, so values set earlier survive, including those
// the new shader does not declare. A null shader leaves the values as they are.
void Material::SetShader(std::shared_ptr<Shader> shader) {
    _shader = std::move(shader);
    if (!_shader) return;
    for (const auto& p : _shader->Properties())
        if (!Find(p.id)) _values.push_back({p.id, p.defaultValue});
}

// The pointer leads into _values, so it is valid only until the next push_back there.
Material::Value* Material::Find(int id) {
    for (auto& v : _values)
        if (v.id == id) return &v;
    return nullptr;
}

const Material::Value* Material::Find(int id) const {
    for (auto& v : _values)
        if (v.id == id) return &v;
    return nullptr;
}

void Material::Store(int id, const glm::vec4& value, ShaderProperty::Kind kind) {
    const ShaderProperty* p = _shader ? _shader->FindProperty(id) : nullptr;
    // A property of the other kind counts as undeclared, so setting a float on a colour property
    // warns too. The warned ids outlast a change of shader, so an id is reported once however many
    // shaders follow.
    if ((!p || p->kind != kind) && std::find(_warned.begin(), _warned.end(), id) == _warned.end()) {
        _warned.push_back(id);
        const char* k = kind == ShaderProperty::Kind::Color ? "colour" : "float";
        Log::Warning("Material " + (name.empty() ? std::string("(unnamed)") : name) + ": shader " +
                     (_shader ? _shader->Name() : std::string("(none)")) + " has no " + k + " property " +
                     Shader::PropertyName(id));
    }
    // Overwriting an existing entry keeps the list to one entry per id, which Find relies on
    // because it returns the first match.
    if (Value* v = Find(id))
        v->value = value;
    else
        _values.push_back({id, value});
}

void Material::SetColor(int id, const glm::vec4& color) {
    Store(id, color, ShaderProperty::Kind::Color);
}
void Material::SetFloat(int id, float value) {
    // Floats share the vec4 storage with colours and live in x, where GetFloat reads them back.
    Store(id, glm::vec4(value, 0, 0, 0), ShaderProperty::Kind::Float);
}

// No look at the shader is needed here: SetShader has already copied its defaults into the list,
// so zero is left for ids that were neither declared nor set.
glm::vec4 Material::GetColor(int id) const {
    const Value* v = Find(id);
    return v ? v->value : glm::vec4(0.0f);
}

float Material::GetFloat(int id) const {
    const Value* v = Find(id);
    return v ? v->value.x : 0.0f;
}

std::shared_ptr<Material> Material::FromJson(std::string_view text, const std::string& name,
                                             std::string& error) {
    // The false turns off the parser's exceptions; malformed text comes back as a discarded value,
    // which has to be tested before any other use of j.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    auto fail = [&](const std::string& what) {
        error = "Material " + name + ": " + what;
        return nullptr;
    };
    if (j.is_discarded()) return fail("not valid JSON");
    if (!j.is_object()) return fail("expected an object with \"shader\", \"colors\" and \"floats\"");
    // Refusing unknown keys means that a misspelt "color" is reported instead of leaving the
    // defaults in place without a word.
    for (auto& [key, value] : j.items())
        if (key != "shader" && key != "colors" && key != "floats") return fail("unknown key \"" + key + "\"");
    if (!j.contains("shader") || !j["shader"].is_string()) return fail("\"shader\" must name a shader file");
    std::string shaderPath = j["shader"].get<std::string>();
    std::string shaderError;
    std::shared_ptr<Shader> shader = Assets::Load<Shader>(shaderPath, &shaderError);
    if (!shader) return fail("shader " + shaderPath + " could not be loaded: " + shaderError);

    // The constructor fills in the shader's defaults, so a file need only list the properties that
    // differ from them.
    auto material = std::make_shared<Material>(shader);
    material->name = name;
    for (const char* section : {"colors", "floats"}) {
        if (!j.contains(section)) continue;
        const nlohmann::json& s = j[section];
        if (!s.is_object()) return fail(std::string("\"") + section + "\" must be an object of properties");
        bool colors = section[0] == 'c';
        for (auto& [prop, value] : s.items()) {
            // Checking existence and kind before the setters run means Store finds a matching
            // property and has nothing to warn about.
            const ShaderProperty* p = shader->FindProperty(Shader::PropertyToID(prop));
            auto kind = colors ? ShaderProperty::Kind::Color : ShaderProperty::Kind::Float;
            if (!p || p->kind != kind)
                return fail(std::string(section) + "." + prop + ": shader " + shaderPath + " has no " +
                            (colors ? "colour" : "float") + " property " + prop);
            if (colors) {
                if (!value.is_array() || value.size() < 3 || value.size() > 4 ||
                    !std::all_of(value.begin(), value.end(), [](auto& e) { return e.is_number(); }))
                    return fail(std::string(section) + "." + prop +
                                ": expected [r, g, b] or [r, g, b, a] numbers");
                // Alpha starts at 1, so [1, 0.8, 0.2] becomes (1, 0.8, 0.2, 1), while a fourth
                // number replaces it.
                glm::vec4 c(1.0f);
                for (size_t i = 0; i < value.size(); ++i) c[static_cast<int>(i)] = value[i].get<float>();
                material->SetColor(p->id, c);
            } else {
                if (!value.is_number())
                    return fail(std::string(section) + "." + prop + ": expected a number");
                material->SetFloat(p->id, value.get<float>());
            }
        }
    }
    return material;
}

std::shared_ptr<Material> Material::LoadFile(const std::string& fullPath, std::string& error) {
    std::string text;
    if (!Files::ReadText(fullPath, text, &error)) return nullptr;
    return FromJson(text, fullPath, error);
}

void RegisterRenderAssetLoaders() {
    static std::once_flag once;
    std::call_once(once, [] {
        Assets::RegisterLoader<Shader>(
            [](const std::string& path, std::string& error) { return Shader::LoadFile(path, error); });
        Assets::RegisterLoader<Material>(
            [](const std::string& path, std::string& error) { return Material::LoadFile(path, error); });
        Assets::RegisterLoader<Mesh>(
            [](const std::string& path, std::string& error) { return Mesh::LoadFile(path, error); });
    });
}

}  // namespace Platform
