#pragma once
// A level-design trigger: when an object with the watched tag comes within `radius` world units
// of the trigger's own position, it writes a set of field values into a target component, once.
//
//     { "type": "ProximityTrigger", "fields": {
//         "tag": "Runner", "radius": 8,
//         "target": "#gate/Door", "set": { "open": true, "speed": 2.5 } } }
//
// The values are read exactly as the scene file would read those fields of the target's type, so
// any field a scene may set can be set here, and the scene loader checks them when it reads the
// file: an unknown field, a value of the wrong type, a target that is not "#id/Type" or a field
// that holds a reference (references only link while a scene is instantiated) is a content error
// naming the file and the field.
//
// Distances are straight-line, between world positions. Any active object with the tag counts.
//
// Switched off: the trigger watches only while it is active and enabled. One switched off or on
// a hidden object neither fires nor remembers what passed by meanwhile; switched on again with
// the watched object already inside the radius, it fires in its next frame. The target is
// written whatever its own state: a hidden or switched-off target takes the values and acts on
// them when it runs again. A target that is gone by the time the trigger fires (destroyed in
// play) is skipped without complaint, and the trigger counts as fired.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/io/Json.h"
#include "platform/scene/ComponentRegistry.h"

namespace Platform {

// Field values for a component, kept as the scene file wrote them until they are applied.
struct FieldValues {
    nlohmann::json values = nlohmann::json::object();
};

class ProximityTrigger : public Component {
public:
    std::string tag;  // of the object to watch
    float radius = 1.0f;
    Ref<Component> target;  // "#id/Type"
    FieldValues set;

    bool Fired() const { return _fired; }
    // Writes the values into the target now (what firing does); false when some could not be.
    bool Apply();

    void FrameStep() override;
    void CheckScene(SceneCheck& check) const;

    template <class V>
    void Reflect(V& v) {
        v("tag", tag);
        v("radius", radius);
        v("target", target);
        v("set", set);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ProximityTrigger>(*this); }

private:
    bool _fired = false;
};

}  // namespace Platform

template <>
struct Platform::Json::JsonCodec<Platform::FieldValues> {
    static void Write(nlohmann::ordered_json& out, const FieldValues& value) {
        out = nlohmann::ordered_json::parse(value.values.dump());
    }
    static void Read(const nlohmann::json& in, FieldValues& value, ReadContext& context) {
        if (!in.is_object()) return context.TypeError("an object of field values", in);
        value.values = in;
    }
};
