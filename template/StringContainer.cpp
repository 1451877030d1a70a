/*
 * Builds the string generator on first request, keyed by the container's id, and gives out a new
 * id on Reset.
 */
#include "template/StringContainer.h"

#include "platform/core/Guid.h"

namespace Tarnwell::Template {

RandomStringGenerator& StringContainer::RandomStringGenerator() {
    if (!_generator) _generator = std::make_unique<Template::RandomStringGenerator>(_strings, _id);
    return *_generator;
}

void StringContainer::Reset() {
    _id = Platform::Guid::NewGuid().ToString();
}

}  // namespace Tarnwell::Template
