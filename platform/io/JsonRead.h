#pragma once
// What the JSON reader reports, and the context a codec reads in. See Json.h for the overview.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Json {

// One problem found while reading, at a JSON path such as "playedTutorialScenes[1].SceneName"
// (empty for the document itself).
struct ReadIssue {
    std::string path;
    std::string message;  // "missing", "expected an integer, found a string", "unknown key", …
    // "path: message", or just the message at the document's root.
    std::string Text() const { return path.empty() ? message : path + ": " + message; }
    bool operator==(const ReadIssue&) const = default;
};

struct ReadReport {
    std::vector<ReadIssue> errors;    // missing keys, wrong types, out-of-range values; strict unknown keys
    std::vector<ReadIssue> warnings;  // unknown keys, when ReadOptions::reportUnknownKeys is set

    bool Ok() const { return errors.empty(); }
    // Every error's Text(), in the order found.
    std::vector<std::string> ErrorTexts() const;
    std::vector<std::string> WarningTexts() const;
    // All errors' texts joined with "; " (one log line).
    std::string Summary() const;
};

struct ReadOptions {
    // Unknown keys in a record are errors (scene files).
    bool strict = false;
    // Unknown keys in a record are warnings (ignored silently when neither flag is set).
    bool reportUnknownKeys = false;
};

// "a string", "an integer", "a number", "a boolean", "null", "an array", "an object".
std::string_view TypeName(const nlohmann::json& value);

// Carries the current JSON path and the report through a read. Codecs call Key/Index to step
// into a member or an element, and Error/TypeError to report at the current path.
class ReadContext {
public:
    explicit ReadContext(ReadReport& report, ReadOptions options = {}) : _report(report), _options(options) {}
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;

    const ReadOptions& Options() const { return _options; }
    bool Strict() const { return _options.strict; }
    ReadReport& Report() { return _report; }

    // The current path ("" at the root).
    const std::string& Path() const { return _path; }

    void Error(std::string message) { _report.errors.push_back({_path, std::move(message)}); }
    void Warning(std::string message) { _report.warnings.push_back({_path, std::move(message)}); }
    // Reports "expected <expected>, found <TypeName(found)>".
    void TypeError(std::string_view expected, const nlohmann::json& found);

    // Steps into a member or element while the returned scope lives.
    class Scope {
    public:
        ~Scope() { _context._path.resize(_length); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class ReadContext;
        Scope(ReadContext& context, size_t length) : _context(context), _length(length) {}
        ReadContext& _context;
        size_t _length;
    };
    [[nodiscard]] Scope Key(std::string_view key);
    [[nodiscard]] Scope Index(size_t index);

private:
    ReadReport& _report;
    ReadOptions _options;
    std::string _path;
};

}  // namespace Platform::Json
