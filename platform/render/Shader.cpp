/*
 * Turns shader text into Shader objects and hands out the numeric ids of property names. LoadFile
 * reads the text and passes it to FromSource, which first expands the includes into one source and
 * then reads the "//!" declarations from that result line by line. A failure at any step fills the
 * caller's error string and gives back nullptr, so no half-read shader gets out. Ids come from one
 * table shared by all shaders and guarded by a mutex.
 */
#include "platform/render/Shader.h"

#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/io/Files.h"

namespace Platform {

namespace {

// The two containers grow together under the mutex: names[id - 1] is the name that ids maps to id.
// Entries are never removed, so an id stays valid for the whole run.
struct PropertyTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};

// A function-local static is built on first use, so static initialisers in other files can already
// ask for ids.
PropertyTable& Table() {
    static PropertyTable table;
    return table;
}

// Appends the expanded text to `out`, going into each include at the point where it stands, so
// definitions keep their order. On failure `out` may already hold part of the text.
bool ResolveIncludes(const std::string& name, const std::string& source, const std::string& directory,
                     int depth, std::string& out, std::string& error) {
    // The shader itself is depth 0, so eight levels of includes below it pass and the ninth fails.
    // Visited files are not remembered; this limit is what ends an include loop.
    if (depth > 8) {
        error = "Shader " + name + ": includes nest deeper than 8 files (an include loop?)";
        return false;
    }
    std::istringstream in(source);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t start = line.find_first_not_of(" \t");
        // Indented includes count, while one behind "//" does not, because its first non-blank
        // character is a slash.
        if (start != std::string::npos && line.compare(start, 8, "#include") == 0) {
            // When the opening quote is missing, b takes npos from a, so the one test below covers
            // either quote missing.
            size_t a = line.find('"', start), b = a == std::string::npos ? a : line.find('"', a + 1);
            if (b == std::string::npos) {
                error = "Shader " + name + " line " + std::to_string(number) + ": #include needs a \"file\"";
                return false;
            }
            // For #include "common.glsl" the quotes are at a = 9 and b = 21, which gives the 11
            // characters from index 10.
            std::string file = line.substr(a + 1, b - a - 1);
            // Two dots anywhere in the name are refused, even inside a longer word; a subdirectory
            // such as "lib/fog.glsl" passes.
            if (file.find("..") != std::string::npos || file.empty() || file[0] == '/') {
                error = "Shader " + name + " line " + std::to_string(number) + ": include \"" + file +
                        "\" must name a file beside the shader";
                return false;
            }
            std::string text, readError;
            std::string path = Files::Join(directory, file);
            if (!Files::ReadText(path, text, &readError)) {
                error = "Shader " + name + " line " + std::to_string(number) + ": cannot include \"" + file +
                        "\": " + readError;
                return false;
            }
            // The included file's own directory is passed on, so its includes are looked for
            // beside it and not beside the top shader.
            if (!ResolveIncludes(name, text, Files::DirectoryOf(path), depth + 1, out, error)) return false;
            continue;
        }
        // getline drops the line end. Adding it back to every line also keeps an included file
        // without a final newline from running into the line after the include.
        out += line;
        out += '\n';
    }
    return true;
}

}  // namespace

// Ids count up from 1 in the order names are first seen, so 0, the default in ShaderProperty,
// never stands for a name. Lookup and insertion share one lock, or two threads could give the same
// name two ids.
int Shader::PropertyToID(std::string_view name) {
    PropertyTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(std::string(name));
    if (it != t.ids.end()) return it->second;
    int id = static_cast<int>(t.names.size()) + 1;
    t.ids.emplace(std::string(name), id);
    t.names.emplace_back(name);
    return id;
}

// Returns a copy, since a reference into the vector could dangle once another thread adds a name.
// An unknown id such as 42 gives "#42".
std::string Shader::PropertyName(int id) {
    PropertyTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (id < 1 || id > static_cast<int>(t.names.size())) {
        std::string unknown(1, '#');  // built in two steps: g++ 12 warns falsely on "#" + string at -O2
        unknown += std::to_string(id);
        return unknown;
    }
    return t.names[static_cast<size_t>(id - 1)];
}

const ShaderProperty* Shader::FindProperty(int id) const {
    for (const auto& p : _properties)
        if (p.id == id) return &p;
    return nullptr;
}

std::shared_ptr<Shader> Shader::FromSource(std::string name, std::string source, const std::string& directory,
                                           std::string& error) {
    auto shader = std::make_shared<Shader>();
    shader->_name = std::move(name);
    // Its own text, before the includes (which define Fog without calling it).
    shader->_fogged = source.find("Fog(") != std::string::npos;
    if (!ResolveIncludes(shader->_name, source, directory, 0, shader->_source, error)) return nullptr;

    // This reads the expanded text, so declarations inside included files count as the shader's
    // own, and line numbers in the messages below include the inserted lines.
    std::istringstream in(shader->_source);
    std::string line;
    int number = 0;
    // Returns nullptr so that a caller can report and leave in one statement.
    auto fail = [&](const std::string& what) {
        error = "Shader " + shader->_name + " line " + std::to_string(number) + ": " + what;
        return nullptr;
    };
    bool hasVertex = false, hasFragment = false;
    while (std::getline(in, line)) {
        ++number;
        if (line.find("VERTEX") != std::string::npos) hasVertex = true;
        if (line.find("FRAGMENT") != std::string::npos) hasFragment = true;
        // Only a "//!" at the very start of the line declares something; an indented one stays an
        // ordinary comment.
        if (line.rfind("//!", 0) != 0) continue;
        std::istringstream words(line.substr(3));
        std::string key, value;
        words >> key >> value;
        if (key == "queue") {
            if (value == "opaque")
                shader->_queue = RenderQueue::Opaque;
            else if (value == "transparent")
                shader->_queue = RenderQueue::Transparent;
            else
                return fail("queue must be opaque or transparent, not \"" + value + "\"");
        } else if (key == "blend") {
            if (value == "off")
                shader->_blend = BlendMode::Off;
            else if (value == "alpha")
                shader->_blend = BlendMode::Alpha;
            else if (value == "additive")
                shader->_blend = BlendMode::Additive;
            else
                return fail("blend must be off, alpha or additive, not \"" + value + "\"");
        } else if (key == "zwrite" || key == "cull") {
            bool on = value == "on" || value == "back";
            if (!on && value != "off")
                return fail(key + " must be " + (key == "cull" ? "back" : "on") + " or off");
            (key == "zwrite" ? shader->_zwrite : shader->_cull) = on;
        } else if (key == "property") {
            // For "//! property color _Color 1 1 1 1", key and value already hold "property" and
            // "color"; the name and four numbers are still to be read from `words`.
            ShaderProperty p;
            words >> p.name;
            if (p.name.empty()) return fail("a property needs a kind and a name");
            int count = 0;
            if (value == "color") {
                p.kind = ShaderProperty::Kind::Color;
                count = 4;
            } else if (value == "float") {
                p.kind = ShaderProperty::Kind::Float;
                count = 1;
            } else {
                return fail("property kind must be color or float, not \"" + value + "\"");
            }
            // A float fills only x and leaves the rest at zero. Too few numbers, or a word that is
            // not a number, fails the whole shader.
            for (int i = 0; i < count; ++i)
                if (!(words >> p.defaultValue[i]))
                    return fail("property " + p.name + " needs " + std::to_string(count) + " default value" +
                                (count > 1 ? "s" : ""));
            // The duplicate test must come before the push, or the property would find itself.
            p.id = PropertyToID(p.name);
            if (shader->FindProperty(p.id)) return fail("property " + p.name + " is declared twice");
            shader->_properties.push_back(std::move(p));
        } else if (key == "instanced") {
            if (!value.empty()) return fail("instanced takes no value, not \"" + value + "\"");
            shader->_instanced = true;
        } else {
            return fail("unknown declaration \"" + key + "\"");
        }
    }
    if (!hasVertex || !hasFragment)
        return error = "Shader " + shader->_name + " needs both a VERTEX and a FRAGMENT part", nullptr;
    // Checked after the loop because "instanced" may stand before or after the properties. One
    // colour and four floats pass; a second colour or a fifth float has no place in the instance
    // data.
    if (shader->_instanced) {
        int colors = 0, floats = 0;
        for (const ShaderProperty& p : shader->_properties) (p.kind == ShaderProperty::Kind::Color ? colors : floats)++;
        if (colors > 1 || floats > 4)
            return error = "Shader " + shader->_name +
                           ": an instanced shader carries at most one colour and four float properties "
                           "per instance (it declares " +
                           std::to_string(colors) + " and " + std::to_string(floats) + ")",
                   nullptr;
    }
    return shader;
}

// The full path becomes the shader's name, so parse errors name the file.
std::shared_ptr<Shader> Shader::LoadFile(const std::string& fullPath, std::string& error) {
    std::string text;
    if (!Files::ReadText(fullPath, text, &error)) return nullptr;
    return FromSource(fullPath, std::move(text), Files::DirectoryOf(fullPath), error);
}

}  // namespace Platform
