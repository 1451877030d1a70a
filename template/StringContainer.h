#pragma once
// A configuration asset holding a list of strings and the unique key under which their
// rotation is stored; it makes its RandomStringGenerator on first use. Load it with
// Platform::Resources::Load<StringContainer>(name) ("StringContainer" by default).
#include <memory>
#include <string>
#include <vector>

#include "template/RandomStringGenerator.h"

namespace Tarnwell::Template {

class StringContainer {
public:
    static constexpr const char* FileName = "StringContainer";

    StringContainer() = default;
    // The generator refers to this asset's list, so the asset stays where it was made.
    StringContainer(const StringContainer&) = delete;
    StringContainer& operator=(const StringContainer&) = delete;

    const std::vector<std::string>& Strings() const { return _strings; }
    // Made on first use with the asset's list and key; later uses give the same generator.
    Template::RandomStringGenerator& RandomStringGenerator();

    // What the authoring tools do when the asset is created or reset: a new random key.
    void Reset();

    template <class V>
    void Reflect(V& v) {
        v("_id", _id);
        v("_textAsset", _textAsset);
        v("_strings", _strings);
    }

private:
    std::string _id;
    std::string _textAsset;  // kept with the asset for the authoring tools; nothing reads it at run time
    std::vector<std::string> _strings;
    std::unique_ptr<Template::RandomStringGenerator> _generator;
};

}  // namespace Tarnwell::Template
