#pragma once
// Short access to the saved data, setters that save at once, and the JSON file read and write
// of a record.
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "template/GameData.h"
#include "template/Settings.h"

namespace Tarnwell::Template {

class DataHelper {
public:
    DataHelper() = delete;

    static GameData& Data();
    static Template::Settings& Settings();

    static int32_t LevelNo();
    // Stores at least 1, then saves.
    static void SetLevelNo(int32_t level);
    static bool ReviewPromptRequested();
    static void SetReviewPromptRequested(bool requested);

    // What a read found besides the record itself.
    enum class LoadOutcome {
        Fine,        // read cleanly, or no file
        Repaired,    // parsed, but keys were missing or of the wrong type; the original was copied aside
        Damaged,     // not JSON or not an object: moved aside
        Unreadable,  // exists but cannot be read (permissions, I/O): left where it is
        Unsafe,      // repaired, but the copy of the original could not be made: nothing may overwrite it
    };

    // Reads the record saved at `path`. False, with `data` empty, when there is no file, or when
    // the file cannot be read or parsed. A file that does not parse (or is not a JSON object) is
    // damaged: it is moved aside to "<path>.corrupt-<UTC time>" so the next save cannot overwrite
    // it, with one error line. A file that cannot be read at all is not damaged, only out of
    // reach: it stays where it is (one error line) and the caller must not save over it. A file
    // that parses but lacks keys or has values of the wrong type keeps every good value and takes
    // the defaults of a new T for the rest, with one warning per bad key; its original text is
    // first copied to "<path>.original-<UTC time>", since the next save rewrites it.
    template <class T>
    static bool TryLoad(std::unique_ptr<T>& data, const std::string& path, LoadOutcome* outcome = nullptr);

    // Writes `data` as pretty JSON over the whole file, atomically. False, with an error line and
    // nothing written, when the file's directory does not exist or the write fails.
    template <class T>
    static bool TrySave(const T& data, const std::string& path);

private:
    static void SetAside(const std::string& path, const std::string& problem);
    static void ReportUnreadable(const std::string& path, const std::string& error);
    // Copies `text` (the file's original bytes) beside it; false, after an error line, when it cannot.
    static bool KeepOriginal(const std::string& path, const std::string& text);
    static void WarnAboutKeys(const std::string& path, const Platform::Json::ReadReport& report);
    static bool DirectoryOfExists(const std::string& path);
    static void ReportWriteFailure(const std::string& error);
};

template <class T>
bool DataHelper::TryLoad(std::unique_ptr<T>& data, const std::string& path, LoadOutcome* outcome) {
    LoadOutcome ignored;
    LoadOutcome& result = outcome ? *outcome : ignored;
    result = LoadOutcome::Fine;
    data.reset();
    if (!Platform::Files::Exists(path)) return false;
    std::string text, error;
    if (!Platform::Files::ReadText(path, text, &error)) {
        ReportUnreadable(path, error);
        result = LoadOutcome::Unreadable;
        return false;
    }
    nlohmann::json parsed;
    if (!Platform::Json::Parse(text, parsed, error)) {
        SetAside(path, error);
        result = LoadOutcome::Damaged;
        return false;
    }
    if (!parsed.is_object()) {
        SetAside(path, "expected an object, found " + std::string(Platform::Json::TypeName(parsed)));
        result = LoadOutcome::Damaged;
        return false;
    }
    auto record = std::make_unique<T>();
    Platform::Json::ReadReport report = Platform::Json::Read(parsed, *record);
    WarnAboutKeys(path, report);
    if (!report.errors.empty()) result = KeepOriginal(path, text) ? LoadOutcome::Repaired : LoadOutcome::Unsafe;
    data = std::move(record);
    return true;
}

template <class T>
bool DataHelper::TrySave(const T& data, const std::string& path) {
    if (!DirectoryOfExists(path)) {
        Platform::Log::Error("Directory does not exists");
        return false;
    }
    std::string error;
    if (!Platform::Files::ReplaceAtomically(path, Platform::Json::ToText(data, true), &error)) {
        ReportWriteFailure(error);
        return false;
    }
    return true;
}

}  // namespace Tarnwell::Template
