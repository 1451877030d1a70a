#pragma once
// Config assets: records loaded by resource name from "<content root>/Resources/<name>.json".
//
//     auto settings = Platform::Resources::Load<TarnwellSettings>("TarnwellSettings");
//     if (!settings) …  // no such file
//
// Load reads the file into a new T with Json::Read and caches it per (type, name): every later
// Load of the same type and name gives the same object, which callers share (copy it before
// changing it if the asset must stay as shipped). A file that does not exist gives nullptr
// silently and is looked for again on the next Load. A file that exists but cannot be read, is
// not valid JSON or has wrong or missing fields gives one error line naming the file and the
// problems; the object is still returned (and cached), with defaults for what was bad.
//
// Resource names are names, never paths: a name that is empty, contains '/', '\\' or "..", or
// has characters outside [A-Za-z0-9 _.-] is refused with an error line and gives nullptr.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/io/Json.h"

namespace Platform {

class Resources {
public:
    // The content folder. Until set, the first of ContentSearch's places that holds one;
    // "content" when none does (the program checks that at start and says where it looked).
    static void SetContentRoot(std::string path);
    static std::string ContentRoot();

    template <class T>
    static std::shared_ptr<T> Load(std::string_view name);

    // Forgets every cached asset (tests, content reloads). Objects already handed out live on.
    static void ClearCache();

    // Whether `name` is an acceptable resource name (see above).
    static bool IsValidName(std::string_view name);
    // "<content root>/Resources/<name>.json" (the name is not checked).
    static std::string PathOf(std::string_view name);

private:
    enum class FileState { Missing, Refused, Unreadable, Loaded };
    // Checks the name and reads the file's text; logs the refusal or the read error itself.
    static FileState ReadFile(std::string_view name, std::string& path, std::string& text);
    static std::shared_ptr<void> Find(std::type_index type, std::string_view name);
    // Stores `object` unless another thread stored one first; returns the one in the cache.
    static std::shared_ptr<void> Store(std::type_index type, std::string_view name,
                                       std::shared_ptr<void> object);
    static void ReportProblems(const std::string& path, const Json::ReadReport& report);
};

template <class T>
std::shared_ptr<T> Resources::Load(std::string_view name) {
    const std::type_index type(typeid(T));
    if (auto cached = Find(type, name)) return std::static_pointer_cast<T>(cached);
    std::string path, text;
    FileState state = ReadFile(name, path, text);
    if (state == FileState::Missing || state == FileState::Refused) return nullptr;
    auto object = std::make_shared<T>();
    if (state == FileState::Loaded) {
        Json::ReadReport report = Json::ReadText(text, *object);
        if (!report.Ok()) ReportProblems(path, report);
    }
    return std::static_pointer_cast<T>(Store(type, name, std::move(object)));
}

}  // namespace Platform
