#pragma once
// Checks all the content under a content folder without instantiating anything: the build list
// and the catalogue, every scene (everything under scenes/ and whatever the lists name), every
// prefab under prefabs/ on its own, and that every other .json file parses. Component types and
// asset loaders must be registered first (the app does so before `punchrun --validate-content`).
// Asset files are checked for existence and a loader, not decoded.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/ContentError.h"
#include "platform/scene/SceneBlueprint.h"

namespace Platform {

// Every problem found, in a stable order (files sorted by path); empty when the content is sound.
std::vector<ContentError> ValidateContent(const std::string& contentRoot);

// A check of what a scene means, beyond what its files say: the game's rules for a level (a
// track that can be walked, things within reach). It sees every scene that read without errors.
using SceneMeaningCheck = std::function<void(const SceneBlueprint&, std::vector<ContentError>&)>;
std::vector<ContentError> ValidateContent(const std::string& contentRoot, const SceneMeaningCheck& check);

}  // namespace Platform
