/*
 * Watches for a tagged object coming near and then writes stored JSON values into another
 * component through that component's registered field reader. FrameStep decides when, Apply does
 * the writing, and CheckScene runs earlier, while a scene file is read, to try the same values on
 * a throwaway component. Both use the type registry and strict reading, so a misspelt field or a
 * wrong value shows up as a content error before play.
 */
#include "platform/scene/ProximityTrigger.h"

#include <glm/geometric.hpp>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/scene/SceneRefs.h"

namespace Platform {
namespace {

std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.append(1, '"').append(s).append(1, '"');
    return out;
}

// While a trigger's values are checked, a reference among them is refused: when the trigger
// fires there is no scene being made to link it in.
class NoReferences final : public SceneRefHook {
public:
    void* Resolve(const std::string&, const RefRequest&, Json::ReadContext& context) override {
        context.Error("a trigger cannot set a reference: references link only while a scene is made");
        return nullptr;
    }
    void CheckMethod(const std::string&, const std::string&, Json::ReadContext&) override {}
};

}  // namespace

void ProximityTrigger::FrameStep() {
    if (_fired) return;
    const glm::vec3 here = GetTransform().Position();
    for (Object* watched : GetWorld().FindObjectsWithTag(tag)) {
        const glm::vec3 d = watched->GetTransform().Position() - here;
        // Squared lengths avoid a root, and an object at exactly the radius still fires: with
        // radius 8, an offset of (8, 0, 0) gives 64, which is not above 64.
        if (glm::dot(d, d) > radius * radius) continue;
        // Set before Apply and whatever it returns, so a failed write is not tried again next
        // frame.
        _fired = true;
        Apply();
        return;
    }
}

bool ProximityTrigger::Apply() {
    Component* c = target.TryGet();
    if (!c) return false;
    const ComponentType* type = ComponentRegistry::Of(*c);
    if (!type) {
        Log::Error(
            "The ProximityTrigger on " + GetObject().Path() + " has a target of a type scenes cannot name",
            &GetObject());
        return false;
    }
    bool ok = true;
    // Each field is written on its own with its own report; a bad one is logged and makes the
    // result false, but the others still take effect.
    for (const auto& item : set.values.items()) {
        Json::ReadReport report;
        Json::ReadContext context(report, Json::ReadOptions{.strict = true});
        {
            auto setKey = context.Key("set");
            auto fieldKey = context.Key(item.key());
            if (!type->readField(*c, item.key(), item.value(), context))
                context.Error(type->name + " has no field " + Quoted(item.key()));
        }
        for (const auto& issue : report.errors) {
            Log::Error(GetObject().Path() + "/ProximityTrigger." + issue.Text(), &GetObject());
            ok = false;
        }
    }
    return ok;
}

void ProximityTrigger::CheckScene(SceneCheck& check) const {
    if (tag.empty()) check.Error("tag", "missing: the tag of the object to watch");
    // Written as a negation so that NaN is refused too.
    if (!(radius > 0.0f)) check.Error("radius", "must be more than 0");
    const nlohmann::json* targetText = check.FieldValue("target");
    if (!targetText) return check.Error("target", "missing: the component to set, as \"#id/Type\"");
    std::string id, typeName;
    // "#gate" is valid as a reference but leaves open whose fields to check, so the message
    // suggests "#gate/Type".
    if (targetText->is_string() && ParseReference(targetText->get<std::string>(), id, typeName) &&
        typeName.empty())
        return check.Error(
            "target", "name the component's type too: " + Quoted(targetText->get<std::string>() + "/Type"));
    const ComponentType* type = check.ReferencedType("target");
    if (!type) return;  // reading the reference has said what is wrong with it
    const nlohmann::json* setText = check.FieldValue("set");
    if (!setText) return check.Error("set", "missing: the field values to write");
    if (!setText->is_object()) return;  // reading it has said so
    // Here set is known to be an object, so an empty one was written that way in the file.
    if (set.values.empty()) check.Error("set", "gives no field to set");
    for (const auto& item : set.values.items()) {
        const std::string path = "set." + item.key();
        if (!type->HasField(item.key())) {
            check.Error(path, type->name + " has no field " + Quoted(item.key()));
            continue;
        }
        // Read into a scratch component of the target's type, as firing will read it.
        std::unique_ptr<Component> scratch = type->create();
        Json::ReadReport report;
        Json::ReadContext context(report, Json::ReadOptions{.strict = true});
        NoReferences refs;
        SceneRefHook::Scope scope(&refs);
        {
            auto setKey = context.Key("set");
            auto fieldKey = context.Key(item.key());
            type->readField(*scratch, item.key(), item.value(), context);
        }
        // The path already starts with set, so an error reads set.speed and is placed in the file
        // that gave set.
        for (const auto& issue : report.errors) check.Error(issue.path, issue.message);
    }
}

}  // namespace Platform
