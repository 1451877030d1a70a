#pragma once
// The template's directory names inside the authoring project. The running game reads none of
// them; they are kept so tools agree on where the template's files live.
#include <string>
#include <string_view>

namespace Tarnwell::Template {

class Strings {
public:
    Strings() = delete;

    static constexpr std::string_view BaseDirectory = "Tarnwell";
    static std::string DataPath();               // "Tarnwell/Data"
    static std::string ResourcesPath();          // "Tarnwell/Resources"
    static std::string TarnwellResourcesPath();  // "Tarnwell/Tarnwell Resources"
    static std::string GetResourcesPath(std::string_view fileName);
    static std::string GetAssetsPath(std::string_view path);
};

}  // namespace Tarnwell::Template
