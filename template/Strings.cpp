/*
 * Builds each path on demand by joining a fixed directory name with a base or an argument, and
 * keeps no state.
 */
#include "template/Strings.h"

#include "platform/io/Files.h"

namespace Tarnwell::Template {

using Platform::Files;

std::string Strings::DataPath() {
    return Files::Join(BaseDirectory, "Data");
}
std::string Strings::ResourcesPath() {
    return Files::Join(BaseDirectory, "Resources");
}
std::string Strings::TarnwellResourcesPath() {
    return Files::Join(BaseDirectory, "Tarnwell Resources");
}
std::string Strings::GetResourcesPath(std::string_view fileName) {
    return Files::Join(ResourcesPath(), fileName);
}
// Joined to "Assets" alone, without BaseDirectory, so a caller after a template file passes a path
// that already starts with "Tarnwell".
std::string Strings::GetAssetsPath(std::string_view path) {
    return Files::Join("Assets", path);
}

}  // namespace Tarnwell::Template
