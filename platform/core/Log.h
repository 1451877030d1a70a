#pragma once
// The engine log: info, warning and error lines with an optional context object.
//
// Lines keep their rich-text colour tags (<color=#RRGGBBAA>…</color>) as written; the console
// sink turns them into ANSI colours when it writes to a terminal and strips them otherwise.
// Tests capture lines in memory with LogCapture and assert on exact texts.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Object;

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;         // as logged, rich-text tags included
    std::string contextName;  // name of the context object, empty when none was given
};

// A destination for log lines. Sinks are called under the log's lock, from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogLine& line) = 0;
};

class Log {
public:
    static void Info(std::string_view text, const Object* context = nullptr);
    static void Warning(std::string_view text, const Object* context = nullptr);
    static void Error(std::string_view text, const Object* context = nullptr);
    static void Write(LogLevel level, std::string_view text, const Object* context = nullptr);

    // Sinks are shared: the log keeps each until removed.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);

    // The console sink (stderr) is on by default; minimum level it prints.
    static void SetConsoleEnabled(bool enabled);
    static void SetConsoleMinimumLevel(LogLevel level);

    // Writes every line (all levels) to a file, appending; returns false when it cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();

    // Rich text helpers.
    static std::string StripTags(std::string_view text);
    static std::string ToAnsi(std::string_view text);
};

// Captures every line logged while it lives (and silences the console while it lives).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts(LogLevel level) const;
    std::vector<std::string> Errors() const { return Texts(LogLevel::Error); }
    std::vector<std::string> Warnings() const { return Texts(LogLevel::Warning); }
    std::vector<std::string> Infos() const { return Texts(LogLevel::Info); }
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> _sink;
};

}  // namespace Platform
