/*
 * Reads scene and prefab JSON into a flat list of object descriptions with ready-made components,
 * and later turns that list into live objects once. Builder works in two passes: the first creates
 * objects, components and id tables while expanding prefab instances, the second reads the
 * component fields, so a reference may name an object that comes later. Content problems are
 * collected rather than thrown, and a blueprint is handed out only when there are none.
 * Instantiate likewise creates everything first and then rereads the reference-holding fields
 * through Linker, which swaps ids for live pointers.
 */
#include "platform/scene/SceneBlueprint.h"

#include <set>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/Resources.h"

namespace Platform {
namespace {

const std::set<std::string, std::less<>> kObjectKeys = {"name",  "id",        "tag",        "active",
                                                        "layer", "transform", "components", "children"};
const std::set<std::string, std::less<>> kInstanceKeys = {
    "prefab", "name", "id", "tag", "active", "layer", "transform", "components", "children", "overrides"};
const std::set<std::string, std::less<>> kTransformKeys = {"position", "rotation", "scale"};
const std::set<std::string, std::less<>> kComponentKeys = {"type", "enabled", "fields"};

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Where a field's text came from: a prefab's own value or an instance's override.
struct FieldSource {
    std::string name;
    const nlohmann::json* value;
    // Index into the blueprint's id tables. A reference in the text is looked up there, so a
    // prefab's ids and those of the file using it stay apart.
    int scope;
    std::string file;
};

// A component whose fields wait for the second pass. It is found again by indices, because the
// vectors of objects and components grow during the first pass and would leave pointers dangling.
struct PendingComponent {
    int object;
    size_t index;
    std::vector<FieldSource> fields;
    std::string file;  // where the component is declared
};

struct Override {
    std::string objectPath;  // relative to the prefab root being built; "" is the root
    std::string type;
    const nlohmann::json* fields;
    std::string file;
    int scope;
    // Shared by the copies made at deeper nesting levels, so a match far inside still tells the
    // instance that wrote the override that it was used.
    std::shared_ptr<bool> used;
};

// Builds one blueprint per read. It is also the hook that field reading calls for references and
// assets: references are checked against the id tables but left unlinked, assets are checked on
// disk and loaded only if the options ask for it.
class Builder final : public SceneRefHook, public AssetReadHook {
public:
    Builder(const SceneReadOptions& options)
        : _options(options),
          _root(options.contentRoot.empty() ? Resources::ContentRoot() : options.contentRoot) {}

    // Unknown top-level keys do not stop the read: the objects are still built so that one read
    // reports as much as possible. Root objects start in scope 0 with parent -1 and no overrides.
    SceneReadResult ReadSceneDocument(const nlohmann::json& doc, const std::string& file) {
        Begin(file);
        if (!doc.is_object()) {
            Error(file, "", "", "", "a scene file holds a JSON object with an \"objects\" list");
        } else {
            for (const auto& item : doc.items())
                if (item.key() != "objects") Error(file, "", "", item.key(), "unknown key");
            auto objects = doc.find("objects");
            if (objects == doc.end())
                Error(file, "", "", "objects", "missing");
            else if (!objects->is_array())
                Error(file, "", "", "objects",
                      "expected an array, found " + std::string(Json::TypeName(*objects)));
            else
                for (const auto& desc : *objects) BuildAny(desc, file, 0, -1, "", "", {});
        }
        return Finish();
    }

    // Treats the prefab as if a file held a single instance of it, so the cycle and root rules
    // apply unchanged. Scope 0 belongs to that made-up instance, and the prefab's own ids land in
    // scope 1.
    SceneReadResult ReadPrefabFile(const std::string& path) {
        Begin(path);
        nlohmann::json instance = {{"prefab", path}};
        BuildInstance(instance, path, 0, -1, "", "", {});
        return Finish();
    }

    std::vector<ContentError> TakeErrors() { return std::move(_errors); }

private:
    void Begin(const std::string& file) {
        _blueprint = std::make_unique<SceneBlueprint>();
        _blueprint->file = file;
        _blueprint->scopes.emplace_back();
    }

    // Runs the second pass even when the first found errors, so field problems show up in the same
    // report. The caller gets either errors or a blueprint, not both.
    SceneReadResult Finish() {
        ReadFields();
        SceneReadResult result;
        result.errors = std::move(_errors);
        result.tooDeepThrough = std::move(_cutThrough);
        if (result.errors.empty()) result.blueprint = std::move(_blueprint);
        if (_options.progress) _options.progress(1.0f);
        return result;
    }

    void Error(std::string file, std::string path, std::string component, std::string field,
               std::string message) {
        _errors.push_back(
            {std::move(file), std::move(path), std::move(component), std::move(field), std::move(message)});
    }

    static std::string Join(const std::string& a, const std::string& b) {
        return a.empty() ? b : a + "/" + b;
    }

    // A path hundreds of names long keeps its first and last few names, so the message still
    // says where the branch starts and where it was cut.
    static std::string ShortPath(const std::string& path) {
        constexpr size_t Shown = 4;
        std::vector<std::string> names;
        for (size_t start = 0;;) {
            size_t slash = path.find('/', start);
            names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        // Nine names or fewer are returned whole, as cutting nine would hide just one. Ten names
        // become the first four, "…(2 more)…" and the last four.
        if (names.size() <= 2 * Shown + 1) return path;
        std::string out;
        for (size_t i = 0; i < Shown; ++i) out += names[i] + "/";
        out += "…(" + std::to_string(names.size() - 2 * Shown) + " more)…";
        for (size_t i = names.size() - Shown; i < names.size(); ++i) out += "/" + names[i];
        return out;
    }

    // ---- objects ---------------------------------------------------------------------------

    void BuildAny(const nlohmann::json& desc, const std::string& file, int scope, int parent,
                  const std::string& parentPath, const std::string& parentRel,
                  const std::vector<Override>& overrides) {
        // Objects inside objects (and prefabs inside prefabs) are built by recursion: past the
        // limit the rest of the branch is refused rather than left to overflow the stack.
        if (_depth >= kMaxObjectDepth) {
            if (!_tooDeep) {
                Error(file, ShortPath(parentPath), "", "children",
                      "objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                          " levels (children or prefab instances inside each other); flatten the hierarchy");
                _cutThrough = _stack;
            }
            _tooDeep = true;
            return;
        }
        // Restores the depth on every way out, including the early return below; a missed
        // decrement would use up the limit for sibling branches.
        struct Deeper {
            int& depth;
            explicit Deeper(int& d) : depth(d) { ++depth; }
            ~Deeper() { --depth; }
        } deeper(_depth);
        if (!desc.is_object()) {
            Error(file, parentPath, "", "",
                  "an object description must be a JSON object, found " + std::string(Json::TypeName(desc)));
            return;
        }
        if (desc.contains("prefab"))
            BuildInstance(desc, file, scope, parent, parentPath, parentRel, overrides);
        else
            BuildObject(desc, file, scope, parent, parentPath, parentRel, overrides, nullptr, "", -1);
    }

    static std::string NameOf(const nlohmann::json& desc) {
        auto it = desc.find("name");
        return it != desc.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

    // `instance` is the description of a prefab instance whose root this is (its own keys win);
    // `outerFile` and `outerScope` are where that instance was written.
    int BuildObject(const nlohmann::json& desc, const std::string& file, int scope, int parent,
                    const std::string& parentPath, const std::string& parentRel,
                    const std::vector<Override>& overrides, const nlohmann::json* instance,
                    const std::string& outerFile, int outerScope) {
        std::string name = NameOf(desc);
        if (instance && instance->contains("name") && (*instance)["name"].is_string())
            name = (*instance)["name"];
        std::string path = Join(parentPath, name.empty() ? "?" : name);
        for (const auto& item : desc.items())
            if (!kObjectKeys.count(item.key())) Error(file, path, "", item.key(), "unknown key");
        auto nameIt = desc.find("name");
        if (nameIt == desc.end())
            Error(file, path, "", "name", "missing");
        else if (!nameIt->is_string())
            Error(file, path, "", "name", "expected a string, found " + std::string(Json::TypeName(*nameIt)));

        // The slot is taken before any child is built, so a parent's index is lower than its
        // children's. Instantiate relies on that to find the parent already live.
        const int index = static_cast<int>(_blueprint->objects.size());
        _blueprint->objects.emplace_back();
        {
            // This reference must end with the block: building children appends to objects and can
            // move its elements.
            BlueprintObject& object = _blueprint->objects.back();
            object.name = name;
            object.path = path;
            object.parent = parent;
        }
        // Reading the instance second lets its keys win one by one: a prefab with a tag and a
        // layer keeps its tag when the instance gives just a layer. The prefab root's id goes into
        // the prefab's scope and the instance's id into the outer one, both naming this object.
        ReadObjectProperties(desc, file, scope, index);
        if (instance) ReadObjectProperties(*instance, outerFile, outerScope, index);

        // Override paths start below the prefab root, so the root counts as "" and its child Wheel
        // as "Wheel", while path keeps the full names for messages.
        const std::string rel = instance ? std::string() : Join(parentRel, name);
        // The prefab's own components first, then those the instance adds.
        std::set<std::string> overridden;
        BuildComponents(desc, file, scope, index, rel, overrides, overridden);
        if (auto children = desc.find("children"); children != desc.end()) {
            if (!children->is_array())
                Error(file, path, "", "children",
                      "expected an array, found " + std::string(Json::TypeName(*children)));
            else
                for (const auto& child : *children) BuildAny(child, file, scope, index, path, rel, overrides);
        }
        return index;
    }

    // Applies the keys present in desc and leaves the others as they were, which is what lets it
    // run twice on one object. A tag, active flag or layer of the wrong type is reported and the
    // earlier value stays.
    void ReadObjectProperties(const nlohmann::json& desc, const std::string& file, int scope, int index) {
        auto field = [&](const char* key) -> const nlohmann::json* {
            auto it = desc.find(key);
            return it == desc.end() ? nullptr : &*it;
        };
        BlueprintObject& object = _blueprint->objects[index];
        const std::string path = object.path;
        auto typeError = [&](std::string key, std::string expected, const nlohmann::json& found) {
            Error(file, path, "", std::move(key),
                  "expected " + expected + ", found " + std::string(Json::TypeName(found)));
        };
        // emplace keeps the first object under a repeated id, so the second is reported and does
        // not replace it. A slash is refused because it separates id and type in "#id/Type".
        if (auto* id = field("id")) {
            if (!id->is_string() || id->get_ref<const std::string&>().empty() ||
                id->get_ref<const std::string&>().find('/') != std::string::npos)
                Error(file, path, "", "id", "an id is a non-empty string without '/'");
            else if (!_blueprint->scopes[scope].emplace(id->get<std::string>(), index).second)
                Error(file, path, "", "id", "duplicate id " + Quoted(id->get<std::string>()));
        }
        if (auto* tag = field("tag")) {
            if (tag->is_string())
                object.tag = tag->get<std::string>();
            else
                typeError("tag", "a string", *tag);
        }
        if (auto* active = field("active")) {
            if (active->is_boolean())
                object.active = active->get<bool>();
            else
                typeError("active", "a boolean", *active);
        }
        if (auto* layer = field("layer")) {
            // The range test uses 64 bits before narrowing to int; otherwise 4294967297 could wrap
            // to 1 and pass. A number written as 2.0 is not an integer here and is refused.
            if (layer->is_number_integer() && layer->get<int64_t>() >= 0 && layer->get<int64_t>() < 32)
                object.layer = layer->get<int>();
            else
                Error(file, path, "", "layer", "a layer is an integer from 0 to 31");
        }
        if (auto* transform = field("transform")) {
            if (!transform->is_object()) return typeError("transform", "an object", *transform);
            for (const auto& item : transform->items()) {
                if (!kTransformKeys.count(item.key())) {
                    Error(file, path, "", "transform." + item.key(), "unknown key");
                    continue;
                }
                glm::vec3& target = item.key() == "position"   ? object.position
                                    : item.key() == "rotation" ? object.rotation
                                                               : object.scale;
                Json::ReadReport report;
                Json::ReadContext context(report);
                auto keyScope = context.Key("transform");
                auto inner = context.Key(item.key());
                Json::JsonCodec<glm::vec3>::Read(item.value(), target, context);
                for (auto& issue : report.errors) Error(file, path, "", issue.path, issue.message);
            }
        }
    }

    // Creates the components with default values and queues their fields for ReadFields. An entry
    // without a usable type is reported and skipped, so its neighbours are still built. file and
    // scope are those of the text that declares the components, which for additions made by an
    // instance is the outer file.
    void BuildComponents(const nlohmann::json& desc, const std::string& file, int scope, int index,
                         const std::string& rel, const std::vector<Override>& overrides,
                         std::set<std::string>& overridden) {
        auto components = desc.find("components");
        if (components == desc.end()) return;
        const std::string path = _blueprint->objects[index].path;
        if (!components->is_array())
            return Error(file, path, "", "components",
                         "expected an array, found " + std::string(Json::TypeName(*components)));
        for (size_t i = 0; i < components->size(); ++i) {
            const nlohmann::json& c = (*components)[i];
            std::string at = "components[" + std::to_string(i) + "]";
            if (!c.is_object()) {
                Error(file, path, "", at, "expected an object, found " + std::string(Json::TypeName(c)));
                continue;
            }
            auto typeIt = c.find("type");
            if (typeIt == c.end() || !typeIt->is_string()) {
                Error(file, path, "", at + ".type", typeIt == c.end() ? "missing" : "expected a string");
                continue;
            }
            const std::string typeName = typeIt->get<std::string>();
            const ComponentType* type = ComponentRegistry::Find(typeName);
            if (!type) {
                Error(file, path, "", at, "unknown component type " + Quoted(typeName));
                continue;
            }
            for (const auto& item : c.items())
                if (!kComponentKeys.count(item.key())) Error(file, path, typeName, item.key(), "unknown key");
            BlueprintComponent built;
            built.type = type;
            if (auto enabled = c.find("enabled"); enabled != c.end()) {
                if (enabled->is_boolean())
                    built.enabled = enabled->get<bool>();
                else
                    Error(file, path, typeName, "enabled",
                          "expected a boolean, found " + std::string(Json::TypeName(*enabled)));
            }
            built.component = type->create();
            // The index is the place the component is about to take, not i, since skipped entries
            // leave no gap in the object's list.
            PendingComponent pending{index, _blueprint->objects[index].components.size(), {}, file};
            if (auto fields = c.find("fields"); fields != c.end()) {
                if (!fields->is_object())
                    Error(file, path, typeName, "fields",
                          "expected an object, found " + std::string(Json::TypeName(*fields)));
                else
                    for (const auto& item : fields->items())
                        pending.fields.push_back({item.key(), &item.value(), scope, file});
            }
            // The first component of a type takes the overrides aimed at that type.
            if (overridden.insert(typeName).second)
                for (const Override& o : overrides) {
                    // Overrides run from the innermost instance outwards, and a later one replaces
                    // an earlier field of the same name. With speed 1 in the prefab, 2 from the
                    // inner instance and 3 from the outer one, the value left is 3.
                    if (o.objectPath != rel || o.type != typeName) continue;
                    *o.used = true;
                    for (const auto& item : o.fields->items()) {
                        FieldSource source{item.key(), &item.value(), o.scope, o.file};
                        auto same = std::find_if(pending.fields.begin(), pending.fields.end(),
                                                 [&](const FieldSource& f) { return f.name == item.key(); });
                        // Replacing the whole source, not just the value, makes errors name the
                        // overriding file and references resolve among that file's ids. A field
                        // the component did not give is appended.
                        if (same != pending.fields.end())
                            *same = source;
                        else
                            pending.fields.push_back(source);
                    }
                }
            _blueprint->objects[index].components.push_back(std::move(built));
            _pending.push_back(std::move(pending));
        }
    }

    // ---- prefab instances ------------------------------------------------------------------

    const nlohmann::json* LoadPrefab(const std::string& prefab, const std::string& file,
                                     const std::string& path) {
        // A null entry marks a prefab that failed to parse or has the wrong shape: the error
        // concerns the prefab file itself and is reported once. Paths that do not resolve or
        // cannot be read are not cached, so each instance naming them gets an error at its own
        // place.
        if (auto it = _prefabs.find(prefab); it != _prefabs.end()) return it->second.get();
        std::string problem;
        std::string full = Assets::ResolveInside(_root, prefab, problem);
        if (full.empty()) {
            Error(file, path, "", "prefab", Quoted(prefab) + ": " + problem);
            return nullptr;
        }
        std::string text;
        if (!Files::Exists(full) || !Files::ReadText(full, text)) {
            Error(file, path, "", "prefab", "missing prefab " + Quoted(prefab));
            return nullptr;
        }
        auto doc = std::make_unique<nlohmann::json>();
        std::string parseError;
        if (!Json::Parse(text, *doc, parseError)) {
            Error(prefab, "", "", "", parseError);
            _prefabs[prefab] = nullptr;
            return nullptr;
        }
        if (!doc->is_object() || doc->contains("objects")) {
            Error(prefab, "", "", "", "a prefab file holds one object description");
            _prefabs[prefab] = nullptr;
            return nullptr;
        }
        return (_prefabs[prefab] = std::move(doc)).get();
    }

    // Expands one instance: its prefab is built in a fresh id scope with the instance's keys laid
    // over the root, then the components and children the instance adds follow in the outer scope.
    // desc must have a "prefab" key, since looking up an absent key in const JSON is undefined;
    // both callers see to that.
    void BuildInstance(const nlohmann::json& desc, const std::string& file, int scope, int parent,
                       const std::string& parentPath, const std::string& parentRel,
                       const std::vector<Override>& outer) {
        const nlohmann::json& prefabValue = desc["prefab"];
        // Until the prefab is read, an unnamed instance goes by its file's stem.
        std::string stem = prefabValue.is_string() ? prefabValue.get<std::string>() : std::string("?");
        // "prefabs/Door.json" ends up as Door. With no slash rfind returns npos, and adding 1
        // wraps to 0, which keeps the whole string.
        stem = stem.substr(stem.rfind('/') + 1);
        if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".json") == 0) stem.resize(stem.size() - 5);
        std::string shownPath = Join(parentPath, NameOf(desc).empty() ? stem : NameOf(desc));
        if (!prefabValue.is_string())
            return Error(file, shownPath, "", "prefab",
                         "expected a content path, found " + std::string(Json::TypeName(prefabValue)));
        const std::string prefab = prefabValue.get<std::string>();
        for (const auto& item : desc.items())
            if (!kInstanceKeys.count(item.key())) Error(file, shownPath, "", item.key(), "unknown key");
        // Looks at the prefabs open right now, so using one prefab twice side by side is fine,
        // while a.json holding b.json holding a.json is refused as "a.json → b.json → a.json". It
        // must come before the prefab is expanded again, or the recursion would run on to the
        // depth limit.
        if (std::find(_stack.begin(), _stack.end(), prefab) != _stack.end()) {
            std::string cycle;
            for (auto it = std::find(_stack.begin(), _stack.end(), prefab); it != _stack.end(); ++it)
                cycle += *it + " → ";
            return Error(file, shownPath, "", "prefab", "prefab cycle: " + cycle + prefab);
        }
        const nlohmann::json* root = LoadPrefab(prefab, file, shownPath);
        if (!root) return;
        std::string name = NameOf(desc).empty() ? NameOf(*root) : NameOf(desc);
        const std::string rel = Join(parentRel, name);

        // The instance's own overrides, then those of the instances around it (which win).
        std::vector<Override> overrides;
        std::vector<Override> own;
        if (auto list = desc.find("overrides"); list != desc.end()) {
            if (!list->is_object()) {
                Error(file, Join(parentPath, name), "", "overrides",
                      "expected an object, found " + std::string(Json::TypeName(*list)));
            } else {
                for (const auto& item : list->items()) {
                    if (!item.value().is_object()) {
                        Error(file, Join(parentPath, name), "", "overrides." + item.key(),
                              "expected an object of fields, found " +
                                  std::string(Json::TypeName(item.value())));
                        continue;
                    }
                    // The last slash divides the object path from the type: "Body/Wheel/Spinner"
                    // gives "Body/Wheel" and "Spinner", and plain "Spinner" aims at the root.
                    size_t slash = item.key().rfind('/');
                    Override o{slash == std::string::npos ? std::string() : item.key().substr(0, slash),
                               slash == std::string::npos ? item.key() : item.key().substr(slash + 1),
                               &item.value(),
                               file,
                               scope,
                               std::make_shared<bool>(false)};
                    own.push_back(o);
                    overrides.push_back(o);
                }
            }
        }
        // Outer overrides that lead through this instance lose its name from the front. With rel
        // "Car", "Car/Wheel" becomes "Wheel" and "Car" becomes the root; the added slash keeps
        // "Cart/Wheel" from matching.
        for (const Override& o : outer) {
            if (o.objectPath == rel)
                overrides.push_back({"", o.type, o.fields, o.file, o.scope, o.used});
            else if (o.objectPath.rfind(rel + "/", 0) == 0)
                overrides.push_back(
                    {o.objectPath.substr(rel.size() + 1), o.type, o.fields, o.file, o.scope, o.used});
        }

        // A new scope per instance lets one prefab appear many times without its ids clashing.
        const int inner = static_cast<int>(_blueprint->scopes.size());
        _blueprint->scopes.emplace_back();
        _stack.push_back(prefab);
        int index;
        if (root->contains("prefab")) {
            // The instance's own keys could not say which of the two roots they mean.
            Error(prefab, "", "", "prefab",
                  "a prefab's root may not itself be a prefab instance; make it a child");
            index = -1;
        } else {
            index = BuildObject(*root, prefab, inner, parent, parentPath, "", overrides, &desc, file, scope);
        }
        // Popped before the instance's additions are built: they belong to the outer file and may
        // use this same prefab without forming a cycle.
        _stack.pop_back();

        if (index >= 0) {
            // What the instance adds is the outer file's content.
            const std::string path = _blueprint->objects[index].path;
            std::set<std::string> none;
            // The additions are matched against the outer overrides, not this instance's own,
            // which reach just what the prefab holds.
            BuildComponents(desc, file, scope, index, rel, outer, none);
            if (auto children = desc.find("children"); children != desc.end() && children->is_array())
                for (const auto& child : *children) BuildAny(child, file, scope, index, path, rel, outer);
        }
        // This can be judged only now that the whole prefab is built. Outer overrides are left to
        // the instance that wrote them, which sees the same flag.
        for (const Override& o : own)
            if (!*o.used)
                Error(file, Join(parentPath, name), "",
                      "overrides." + (o.objectPath.empty() ? o.type : o.objectPath + "/" + o.type),
                      "matches no component of the prefab " + Quoted(prefab));
    }

    // ---- fields ----------------------------------------------------------------------------

    void ReadFields() {
        const size_t total = _pending.size();
        size_t done = 0;
        // The lists of objects and components no longer grow here, so the references below stay
        // valid. Components are read in build order, which means a checkScene may look at the
        // types of other components but cannot count on their fields having been read.
        for (PendingComponent& pending : _pending) {
            BlueprintObject& object = _blueprint->objects[pending.object];
            BlueprintComponent& component = object.components[pending.index];
            for (const FieldSource& field : pending.fields) {
                if (!component.type->HasField(field.name)) {
                    Error(field.file, object.path, component.type->name, field.name, "unknown field");
                    continue;
                }
                Json::ReadReport report;
                Json::ReadContext context(report, Json::ReadOptions{.strict = true});
                // Set per field, not per component: a prefab's own value refers to ids of the
                // prefab, and an override to ids of the file that wrote it.
                _scope = field.scope;
                _linked = false;
                {
                    auto key = context.Key(field.name);
                    SceneRefHook::Scope refs(this);
                    AssetReadHook::Scope assets(this);
                    component.type->readField(*component.component, field.name, *field.value, context);
                }
                for (auto& issue : report.errors)
                    Error(field.file, object.path, component.type->name, issue.path, issue.message);
                // Resolve sets _linked when it is asked about a reference in this field. The raw
                // JSON then goes into the blueprint with its scope, so that Instantiate can read
                // the whole field again with live targets.
                if (_linked) component.linked.push_back({field.name, *field.value, field.scope});
            }
            // Runs after this component's own fields are in place. The asset hook is installed
            // again because a check may read values itself, as ProximityTrigger does into a
            // scratch component; the reference hook's scope has ended by now.
            if (component.type->checkScene) {
                ComponentCheck check(*this, object, component, pending);
                AssetReadHook::Scope assets(this);
                component.type->checkScene(*component.component, check);
            }
            ++done;
            // Progress goes from 0.1, where ReadSceneText left it, to 1.0, with a report at every
            // 64th component and at the last. At 64 of 128 it is 0.1 + 0.9 × 0.5 = 0.55. With no
            // components the loop is skipped and Finish reports 1.0.
            if (_options.progress && (done % 64 == 0 || done == total))
                _options.progress(0.1f + 0.9f * static_cast<float>(done) /
                                             static_cast<float>(std::max<size_t>(total, 1)));
        }
    }

    // A component's own look at the file it was read from.
    class ComponentCheck final : public SceneCheck {
    public:
        ComponentCheck(Builder& builder, const BlueprintObject& object, const BlueprintComponent& component,
                       const PendingComponent& pending)
            : _builder(builder), _object(object), _component(component), _pending(pending) {}

        const nlohmann::json* FieldValue(std::string_view field) const override {
            const FieldSource* source = Source(field);
            return source ? source->value : nullptr;
        }

        const ComponentType* ReferencedType(std::string_view field) const override {
            // Resolves in the scope of the text that supplied the field, as reading it did, and
            // looks for the type by name. Components whose fields are still to be read count too,
            // as the first pass has built the whole list.
            const FieldSource* source = Source(field);
            if (!source || !source->value->is_string()) return nullptr;
            std::string id, type;
            if (!ParseReference(source->value->get<std::string>(), id, type) || type.empty()) return nullptr;
            const auto& scope = _builder._blueprint->scopes[source->scope];
            auto it = scope.find(id);
            if (it == scope.end()) return nullptr;
            for (const auto& c : _builder._blueprint->objects[it->second].components)
                if (c.type->name == type) return c.type;
            return nullptr;
        }

        void Error(std::string fieldPath, std::string message) override {
            // The first dot or bracket ends the field name: "set.speed" leads to set,
            // "entries[1].time" to entries. A field the file does not give has no source, so its
            // error goes to the file declaring the component.
            const std::string head = fieldPath.substr(0, fieldPath.find_first_of(".["));
            const FieldSource* source = Source(head);
            _builder.Error(source ? source->file : _pending.file, _object.path, _component.type->name,
                           std::move(fieldPath), std::move(message));
        }

    private:
        const FieldSource* Source(std::string_view field) const {
            for (const FieldSource& f : _pending.fields)
                if (f.name == field) return &f;
            return nullptr;
        }

        Builder& _builder;
        const BlueprintObject& _object;
        const BlueprintComponent& _component;
        const PendingComponent& _pending;
    };

    // ---- references (checked now, linked at instantiation) ----------------------------------

    const BlueprintComponent* FindComponent(int object, const std::string& type, const RefRequest* request) {
        for (const auto& c : _blueprint->objects[object].components) {
            // A named type has to match the registered name exactly; without one, the first
            // component the request accepts is taken.
            if (!type.empty() ? c.type->name == type : request->accepts(*c.component)) return &c;
        }
        return nullptr;
    }

    // The object a reference names, or -1 after reporting why there is none.
    int Lookup(const std::string& text, std::string& type, Json::ReadContext& context) {
        std::string id;
        if (!ParseReference(text, id, type)) {
            context.Error("expected a reference \"#id\" or \"#id/Type\", found " + Quoted(text));
            return -1;
        }
        const auto& scope = _blueprint->scopes[_scope];
        auto it = scope.find(id);
        if (it == scope.end()) {
            context.Error("dangling reference " + Quoted(text) + ": no object has the id " + Quoted(id));
            return -1;
        }
        return it->second;
    }

    void* Resolve(const std::string& text, const RefRequest& request, Json::ReadContext& context) override {
        // Nothing is live yet, so this returns nullptr on every path and its work is the errors it
        // reports. The flag is what queues the field for linking.
        _linked = true;
        std::string type;
        int object = Lookup(text, type, context);
        if (object < 0) return nullptr;
        // Transform cannot be a registered component type, so it is handled before the registry is
        // asked, which would call it unknown. For an object or transform request "#gate" and
        // "#gate/Transform" are both enough; a component request needs a component it accepts.
        if (type.empty() || type == "Transform") {
            if (request.kind != RefRequest::Kind::Component) return nullptr;
            if (type == "Transform") {
                context.Error(Quoted(text) + " is a Transform, not a " + request.typeName);
                return nullptr;
            }
            if (!FindComponent(object, "", &request))
                context.Error(Quoted(text) + " has no component that is a " + request.typeName);
            return nullptr;
        }
        if (request.kind == RefRequest::Kind::Object) {
            context.Error("a reference to an object is written " +
                          Quoted("#" + text.substr(1, text.find('/') - 1)));
            return nullptr;
        }
        if (!ComponentRegistry::Find(type)) {
            context.Error("unknown component type " + Quoted(type) + " in " + Quoted(text));
            return nullptr;
        }
        // Searching by name first gives a missing component and one of the wrong class different
        // messages.
        const BlueprintComponent* c = FindComponent(object, type, &request);
        if (!c)
            context.Error("dangling reference " + Quoted(text) + ": that object has no " + type);
        else if (request.kind == RefRequest::Kind::Transform || !request.accepts(*c->component))
            context.Error(Quoted(text) + " is a " + type + ", not a " + request.typeName);
        return nullptr;
    }

    void CheckMethod(const std::string& target, const std::string& method,
                     Json::ReadContext& context) override {
        std::string type;
        int object = Lookup(target, type, context);
        if (object < 0) return;
        RefRequest any = RefRequest::For<Component>();
        const BlueprintComponent* c = FindComponent(object, type, &any);
        if (!c) return;
        // typeid of a polymorphic object gives its actual class, so the method is looked up for
        // that class and not for Component. When the target names no type, the first component
        // accepted by the request is used.
        const auto& instance = *c->component;  // named first: typeid of a call's result warns in clang
        if (!MethodRegistry::Has(std::type_index(typeid(instance)), method))
            context.Error("no operation " + Quoted(method) + " on " + c->type->name);
    }

    // ---- assets ----------------------------------------------------------------------------

    std::shared_ptr<void> Read(std::type_index type, const std::string& typeName, const std::string& path,
                               Json::ReadContext& context) override {
        // A level names the same few meshes and materials hundreds of times: each path is looked
        // up on disk (a status per segment, then the file) once per read.
        auto [where, first] = _pathProblems.try_emplace(path);
        // A new entry starts with an empty text, meaning no problem. A bad path is therefore
        // looked up once but reported for every field that names it.
        if (first) {
            std::string problem;
            std::string full = Assets::ResolveInside(_root, path, problem);
            if (full.empty())
                where->second = Quoted(path) + ": " + problem;
            else if (!Files::Exists(full))
                where->second = "missing asset " + Quoted(path);
        }
        if (!where->second.empty()) {
            context.Error(where->second);
            return nullptr;
        }
        // Asked on each call rather than stored with the path, as one path can be requested under
        // different types.
        if (!Assets::HasLoaderRaw(type)) {
            context.Error("no loader is registered for assets of type " + typeName);
            return nullptr;
        }
        if (!_options.decodeAssets) return nullptr;
        std::string error;
        auto asset = Assets::LoadRaw(type, path, &error);
        if (!asset) context.Error(error);
        return asset;
    }

    const SceneReadOptions& _options;
    std::string _root;
    std::unique_ptr<SceneBlueprint> _blueprint;
    std::vector<ContentError> _errors;
    std::vector<PendingComponent> _pending;
    std::vector<std::string> _stack;
    // Owns the parsed prefabs that field sources and overrides point into, so entries must stay
    // until ReadFields is done.
    std::map<std::string, std::unique_ptr<nlohmann::json>> _prefabs;
    std::unordered_map<std::string, std::string> _pathProblems;  // by asset path: what is wrong, or ""
    int _depth = 0;
    bool _tooDeep = false;                 // reported once per read
    std::vector<std::string> _cutThrough;  // the prefabs open where the branch was cut
    int _scope = 0;
    bool _linked = false;
};

// Links the fields that hold references once the live objects exist.
class Linker final : public SceneRefHook {
public:
    Linker(const SceneBlueprint& blueprint, const std::vector<Object*>& live, int scope)
        : _blueprint(blueprint), _live(live), _scope(scope) {}

    void* Resolve(const std::string& text, const RefRequest& request, Json::ReadContext& context) override {
        // The pointer returned depends on request.kind: an Object, its Transform or a component,
        // and the caller has to cast it back to that kind. Ids and types were checked when the
        // file was read.
        std::string id, type;
        if (!ParseReference(text, id, type)) return nullptr;
        auto it = _blueprint.scopes[_scope].find(id);
        if (it == _blueprint.scopes[_scope].end()) return nullptr;
        Object* object = _live[it->second];
        if (request.kind == RefRequest::Kind::Object) return object;
        if (request.kind == RefRequest::Kind::Transform) return &object->GetTransform();
        for (const auto& c : object->Components()) {
            // Without this skip, an untyped reference to any Component could land on the
            // transform, although the builder's check counted declared components alone.
            if (dynamic_cast<Transform*>(c.get())) continue;
            const ComponentType* registered = ComponentRegistry::Of(*c);
            bool match = type.empty() ? request.accepts(*c) : registered && registered->name == type;
            if (match) return c.get();
        }
        context.Error("reference " + Quoted(text) + " found no target");
        return nullptr;
    }
    void CheckMethod(const std::string&, const std::string&, Json::ReadContext&) override {}

private:
    const SceneBlueprint& _blueprint;
    const std::vector<Object*>& _live;
    int _scope;
};

SceneReadResult FileError(const std::string& file, std::string message) {
    SceneReadResult result;
    result.errors.push_back({file, "", "", "", std::move(message)});
    return result;
}

}  // namespace

// Creates the objects under parent and returns the roots in file order. It works once, because the
// components are moved out of the blueprint into the world; a second call throws before the world
// is touched.
std::vector<Object*> SceneBlueprint::Instantiate(World& world, Transform* parent) {
    if (_used) throw std::logic_error("the blueprint of " + file + " has been instantiated already");
    _used = true;
    std::vector<Object*> live(objects.size(), nullptr);
    // Component pointers by object and position, matching the blueprint's component lists. They
    // are needed because the owning pointers there are moved away in the first pass.
    std::vector<std::vector<Component*>> attached(objects.size());
    std::vector<Object*> roots;
    world.BeginCreationBatch();
    // The batch has to be closed on failure as well, so the catch ends it and passes the exception
    // on.
    try {
        for (size_t i = 0; i < objects.size(); ++i) {
            BlueprintObject& blueprint = objects[i];
            Transform* under = blueprint.parent >= 0 ? &live[blueprint.parent]->GetTransform() : parent;
            Object& object = world.CreateObject(blueprint.name, under);
            live[i] = &object;
            if (blueprint.parent < 0) roots.push_back(&object);
            object.SetTag(blueprint.tag);
            object.SetLayer(blueprint.layer);
            Transform& t = object.GetTransform();
            t.SetLocalPosition(blueprint.position);
            if (blueprint.rotation != glm::vec3(0.0f)) t.SetLocalEulerAngles(blueprint.rotation);
            t.SetLocalScale(blueprint.scale);
            // State is set before components are attached, so they join an object that is already
            // active or not, with their own enabled flag in place.
            if (!blueprint.active) object.SetActive(false);
            for (BlueprintComponent& c : blueprint.components) {
                c.component->SetEnabled(c.enabled);
                attached[i].push_back(&object.Attach(std::move(c.component)));
            }
        }
        // A second pass is needed, since a reference may point to an object made later or to a
        // component not yet attached.
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t k = 0; k < objects[i].components.size(); ++k) {
                BlueprintComponent& c = objects[i].components[k];
                for (const auto& field : c.linked) {
                    Linker linker(*this, live, field.scope);
                    SceneRefHook::Scope scope(&linker);
                    Json::ReadReport report;
                    Json::ReadContext context(report);
                    auto key = context.Key(field.name);
                    // Rereads the whole field, now with the linker installed. Problems are logged,
                    // and the remaining fields are still linked.
                    c.type->readField(*attached[i][k], field.name, field.value, context);
                    for (const auto& issue : report.errors)
                        Log::Error(file + ": " + objects[i].path + "/" + c.type->name + "." + issue.Text());
                }
            }
    } catch (...) {
        world.EndCreationBatch();
        throw;
    }
    world.EndCreationBatch();
    return roots;
}

// file is just the label used in errors and the blueprint; it is not opened here. doc has to
// outlive the builder, which keeps pointers into it until the fields are read.
SceneReadResult ReadSceneText(std::string_view text, std::string file, const SceneReadOptions& options) {
    nlohmann::json doc;
    std::string error;
    if (!Json::Parse(text, doc, error)) return FileError(file, error);
    if (options.progress) options.progress(0.1f);
    Builder builder(options);
    return builder.ReadSceneDocument(doc, file);
}

// A path that does not resolve inside the content root, a missing file and an unreadable one each
// give a result with one error and no blueprint.
SceneReadResult ReadScene(std::string_view contentPath, const SceneReadOptions& options) {
    std::string file(contentPath);
    std::string problem;
    std::string full = Assets::ResolveInside(
        options.contentRoot.empty() ? Resources::ContentRoot() : options.contentRoot, contentPath, problem);
    if (full.empty()) return FileError(file, problem);
    std::string text, error;
    if (!Files::Exists(full)) return FileError(file, "missing scene file");
    if (!Files::ReadText(full, text, &error)) return FileError(file, error);
    return ReadSceneText(text, file, options);
}

SceneReadResult ReadPrefab(std::string_view contentPath, const SceneReadOptions& options) {
    Builder builder(options);
    SceneReadResult result = builder.ReadPrefabFile(std::string(contentPath));
    if (result.blueprint) result.blueprint->file = std::string(contentPath);
    return result;
}

// The prefab is read and checked before the world is touched, so when there are errors they are
// logged, nullptr comes back and no object has been created. A prefab has one root, which is the
// object returned.
Object* InstantiatePrefab(World& world, std::string_view contentPath, Transform* parent) {
    SceneReadResult result = ReadPrefab(contentPath);
    if (!result.Ok()) {
        for (const auto& e : result.errors) Log::Error(e.Text());
        return nullptr;
    }
    auto roots = result.blueprint->Instantiate(world, parent);
    return roots.empty() ? nullptr : roots.front();
}

}  // namespace Platform
