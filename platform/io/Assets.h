#pragma once
// Assets: meshes, textures, clips, fonts… loaded by their path under content/ through loaders
// that the modules owning those types register.
//
//     template <> struct Platform::IsAsset<Mesh> : std::true_type {};      // in Mesh.h
//     Assets::RegisterLoader<Mesh>([](const std::string& file, std::string& error) {
//         return DecodeMesh(file, error);                                   // nullptr on failure
//     });
//     std::shared_ptr<Mesh> mesh = Assets::Load<Mesh>("meshes/enemy.mesh");
//
// A content path is relative to the content root, uses '/' and never leaves the folder: an
// absolute path, a "..", a '\\' or an empty segment is refused, and so is a path whose file,
// once links are followed, lies outside the content root. Loads are cached per (type, path) and
// are safe from any thread (scene loads decode assets on a worker); two threads asking for the
// same asset at once may both decode it, and the first one stored is the one everybody gets.
//
// A field of type std::shared_ptr<T> with IsAsset<T> is written and read in records as its
// content path. The scene module installs an AssetReadHook while it reads a scene so it can
// check paths against the content being validated instead of decoding them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "platform/core/Ref.h"
#include "platform/io/Json.h"

namespace Platform {

// Specialise to std::true_type for every asset type.
template <class T>
struct IsAsset : std::false_type {};

class Assets {
public:
    // Decodes the file at `fullPath`; on failure returns nullptr and sets `error` to one sentence.
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& fullPath, std::string& error)>;

    template <class T>
    static void RegisterLoader(Loader<T> loader) {
        RegisterRaw(std::type_index(typeid(T)), Platform::DemangledTypeName(typeid(T)),
                    [loader = std::move(loader)](const std::string& path, std::string& error)
                        -> std::shared_ptr<void> { return loader(path, error); });
    }
    template <class T>
    static bool HasLoader() {
        return HasLoaderRaw(std::type_index(typeid(T)));
    }

    // The asset, or nullptr with `error` set (not in content/, no file, no loader, decode failure).
    template <class T>
    static std::shared_ptr<T> Load(std::string_view contentPath, std::string* error = nullptr) {
        return std::static_pointer_cast<T>(LoadRaw(std::type_index(typeid(T)), contentPath, error));
    }

    // Why `contentPath` is not an acceptable content path, or an empty string when it is.
    // Only the spelling is checked; see ResolveInside for the file itself.
    static std::string PathProblem(std::string_view contentPath);
    // The file's full path under `contentRoot`, or an empty string with `error` set when the
    // path is refused or its file (links followed) lies outside the root. The file need not exist.
    static std::string ResolveInside(const std::string& contentRoot, std::string_view contentPath,
                                     std::string& error);

    // Forgets cached assets (tests, content reloads). Loaders stay registered.
    static void ClearCache();

    using RawLoader = std::function<std::shared_ptr<void>(const std::string& fullPath, std::string& error)>;
    static void RegisterRaw(std::type_index type, std::string typeName, RawLoader loader);
    static bool HasLoaderRaw(std::type_index type);
    static std::shared_ptr<void> LoadRaw(std::type_index type, std::string_view contentPath,
                                         std::string* error);
};

// Lets a reader of content (the scene loader, the content validator) decide what an asset
// field's path means while it reads. Installed per thread for the length of a read.
class AssetReadHook {
public:
    virtual ~AssetReadHook() = default;
    // Returns the asset, or nullptr after reporting at the context's current path.
    virtual std::shared_ptr<void> Read(std::type_index type, const std::string& typeName,
                                       const std::string& path, Json::ReadContext& context) = 0;

    static AssetReadHook* Current();
    // Installs a hook on this thread while the value lives.
    class Scope {
    public:
        explicit Scope(AssetReadHook* hook);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AssetReadHook* _previous;
    };
};

namespace AssetDetail {
// Reads an asset path with the current hook, or with Assets::Load when there is none.
std::shared_ptr<void> ReadPath(std::type_index type, const std::string& typeName, const std::string& path,
                               Json::ReadContext& context);
// The content path of an asset that came from Assets::Load (empty when unknown).
std::string PathOf(const void* asset);
}  // namespace AssetDetail

}  // namespace Platform

template <class T>
requires Platform::IsAsset<T>::value struct Platform::Json::JsonCodec<std::shared_ptr<T>> {
    static void Write(nlohmann::ordered_json& out, const std::shared_ptr<T>& value) {
        std::string path = value ? Platform::AssetDetail::PathOf(value.get()) : std::string();
        if (path.empty())
            out = nullptr;
        else
            out = path;
    }
    static void Read(const nlohmann::json& in, std::shared_ptr<T>& value,
                     Platform::Json::ReadContext& context) {
        if (in.is_null()) {
            value = nullptr;
            return;
        }
        if (!in.is_string()) return context.TypeError("a content path", in);
        auto raw = Platform::AssetDetail::ReadPath(std::type_index(typeid(T)),
                                                   Platform::DemangledTypeName(typeid(T)),
                                                   in.get_ref<const std::string&>(), context);
        value = std::static_pointer_cast<T>(raw);
    }
};
