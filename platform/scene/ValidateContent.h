#pragma once
// Checks all the content under a content folder without instantiating anything: the build list
// and the catalogue, every scene (everything under scenes/ and whatever the lists name), every
// prefab under prefabs/ on its own, and that every other .json file parses. Component types and
// asset loaders must be registered first (the app does so before `punchrun --validate-content`).
// Asset files are checked for existence and a loader, not decoded.
#include <string>
#include <vector>

#include "platform/scene/ContentError.h"

namespace Platform {

// Every problem found, in a stable order (files sorted by path); empty when the content is sound.
std::vector<ContentError> ValidateContent(const std::string& contentRoot);

}  // namespace Platform
