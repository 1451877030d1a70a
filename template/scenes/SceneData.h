#pragma once
// Scene reference records: which scene a level is played in, by content key and by name.
//
// Records are shared by reference (the catalogue's own object goes to the level record and to
// the saved list of won tutorial scenes); after a restart the saved list holds copies read back
// from the save file, so records are matched by equality, never by identity.
#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>

namespace Tarnwell::Template {

enum class SceneType : int32_t { Default = 0, Tutorial = 1 };

class SceneDataBase {
public:
    std::string Guid;       // content key; the scene is loaded by it under the Addressables method
    std::string SceneName;  // the scene is loaded by this name under the Default method

    SceneDataBase() = default;
    SceneDataBase(std::string guid, std::string sceneName)
        : Guid(std::move(guid)), SceneName(std::move(sceneName)) {}
    SceneDataBase(const SceneDataBase&) = default;
    SceneDataBase& operator=(const SceneDataBase&) = default;
    virtual ~SceneDataBase() = default;

    // Same Guid and same SceneName (ordinal, case-sensitive).
    bool Equals(const SceneDataBase* other) const {
        if (!other) return false;
        if (other == this) return true;
        return Guid == other->Guid && SceneName == other->SceneName;
    }
    // Equality across the hierarchy: records of different run-time classes are never equal, so
    // a SceneDataBase never equals a SceneData in either direction.
    virtual bool EqualsObject(const SceneDataBase* other) const {
        if (!other) return false;
        if (other == this) return true;
        if (typeid(*other) != typeid(*this)) return false;
        return Equals(other);
    }
    virtual int32_t GetHashCode() const {
        return static_cast<int32_t>(TextHash(Guid) * 397u) ^ static_cast<int32_t>(TextHash(SceneName));
    }

    template <class V>
    void Reflect(V& v) {
        v("Guid", Guid);
        v("SceneName", SceneName);
    }

protected:
    static uint32_t TextHash(const std::string& text) {
        return static_cast<uint32_t>(std::hash<std::string>{}(text));
    }
};

class SceneData : public SceneDataBase {
public:
    Template::SceneType SceneType = Template::SceneType::Default;

    SceneData() = default;
    SceneData(std::string guid, std::string sceneName, Template::SceneType type)
        : SceneDataBase(std::move(guid), std::move(sceneName)), SceneType(type) {}

    using SceneDataBase::Equals;
    // Same Guid and same SceneType; the name is not compared, so renaming a scene in the
    // catalogue keeps it recognised in a player's saved list.
    bool Equals(const SceneData* other) const {
        if (!other) return false;
        if (other == this) return true;
        return Guid == other->Guid && SceneType == other->SceneType;
    }
    bool EqualsObject(const SceneDataBase* other) const override {
        if (!other) return false;
        if (other == this) return true;
        if (typeid(*other) != typeid(*this)) return false;
        // Checked, not static: the optimiser otherwise warns about reading a base as a SceneData.
        return Equals(dynamic_cast<const SceneData*>(other));
    }
    int32_t GetHashCode() const override {
        return static_cast<int32_t>(TextHash(Guid) * 397u) ^ static_cast<int32_t>(SceneType);
    }

    template <class V>
    void Reflect(V& v) {
        SceneDataBase::Reflect(v);
        v("SceneType", SceneType);
    }
};

}  // namespace Tarnwell::Template
