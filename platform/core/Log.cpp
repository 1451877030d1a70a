/*
 * Sends each line to the console, an optional file and the added sinks, in that order, under one
 * mutex in a shared LogState. Colour tags are found by NextTag, which both StripTags and ToAnsi
 * step through; sinks get the text with its tags. LogCapture adds a sink that stores lines and
 * raises a counter that keeps the console quiet until the capture is destroyed.
 */
#include "platform/core/Log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/core/Object.h"

namespace Platform {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    bool consoleEnabled = true;
    // A count rather than a flag, so that overlapping captures keep the console silent until the
    // last one ends, whatever consoleEnabled says.
    int consoleSilencers = 0;
    LogLevel consoleMinimum = LogLevel::Info;
    std::ofstream file;
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

// Finds the next <color=#RRGGBB[AA]> or </color> tag at or after pos.
struct Tag {
    size_t begin = std::string_view::npos;
    size_t end = 0;
    bool closing = false;
    unsigned r = 255, g = 255, b = 255;
};

// Returns a Tag whose begin is npos when nothing is left. An opening tag with FF8000 at position 0
// gives begin 0, end 15 and the colour 255, 128, 0.
Tag NextTag(std::string_view text, size_t pos) {
    Tag tag;
    for (size_t i = text.find('<', pos); i != std::string_view::npos; i = text.find('<', i + 1)) {
        if (text.substr(i, 8) == "</color>") {
            tag.begin = i;
            tag.end = i + 8;
            tag.closing = true;
            return tag;
        }
        if (text.substr(i, 8) == "<color=#") {
            size_t close = text.find('>', i);
            // With no '>' further on, a closing tag cannot follow either, so the search ends.
            if (close == std::string_view::npos) break;
            std::string_view hex = text.substr(i + 8, close - i - 8);
            // Checking for 6 or 8 hex digits first means that std::stoul below cannot throw; a bad
            // tag is left as text and the search goes on from the next '<'.
            if ((hex.size() != 6 && hex.size() != 8) ||
                !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                continue;
            auto byte = [&](size_t at) { return static_cast<unsigned>(std::stoul(std::string(hex.substr(at, 2)), nullptr, 16)); };
            tag.begin = i;
            tag.end = close + 1;
            // The last two of eight digits, the alpha, are accepted but not used.
            tag.r = byte(0);
            tag.g = byte(2);
            tag.b = byte(4);
            return tag;
        }
    }
    return tag;
}

void WriteConsole(const LogLine& line) {
    static const bool terminal = isatty(fileno(stderr)) != 0;
    std::string body = terminal ? Log::ToAnsi(line.text) : Log::StripTags(line.text);
    const char* prefix = line.level == LogLevel::Error     ? (terminal ? "\x1b[31merror\x1b[0m: " : "error: ")
                         : line.level == LogLevel::Warning ? (terminal ? "\x1b[33mwarning\x1b[0m: " : "warning: ")
                                                           : "";
    if (line.contextName.empty())
        std::fprintf(stderr, "%s%s\n", prefix, body.c_str());
    else
        std::fprintf(stderr, "%s%s (%s)\n", prefix, body.c_str(), line.contextName.c_str());
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text, const Object* context) {
    // Built before the lock is taken, so context->Name() runs outside it.
    LogLine line{level, std::string(text), context ? context->Name() : std::string()};
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.consoleEnabled && s.consoleSilencers == 0 && level >= s.consoleMinimum) WriteConsole(line);
    if (s.file.is_open()) {
        s.file << LevelName(level) << ": " << StripTags(line.text);
        if (!line.contextName.empty()) s.file << " (" << line.contextName << ")";
        s.file << '\n';
        s.file.flush();
    }
    // A sink must not log, or add or remove sinks, from its Write: the mutex is held here and is
    // not recursive.
    for (auto& sink : s.sinks) sink->Write(line);
}

void Log::Info(std::string_view text, const Object* context) { Write(LogLevel::Info, text, context); }
void Log::Warning(std::string_view text, const Object* context) { Write(LogLevel::Warning, text, context); }
void Log::Error(std::string_view text, const Object* context) { Write(LogLevel::Error, text, context); }

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    // A sink that was added twice loses both entries.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().consoleEnabled = enabled;
}

void Log::SetConsoleMinimumLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().consoleMinimum = level;
}

bool Log::OpenFile(const std::string& path) {
    std::lock_guard lock(State().mutex);
    // An already open stream cannot be opened again, hence the close; if none was open, the fail
    // bit this sets is cleared by a successful open.
    State().file.close();
    State().file.open(path, std::ios::app);
    return State().file.is_open();
}

void Log::CloseFile() {
    std::lock_guard lock(State().mutex);
    State().file.close();
}

std::string Log::StripTags(std::string_view text) {
    std::string out;
    size_t pos = 0;
    for (Tag t = NextTag(text, pos); t.begin != std::string_view::npos; t = NextTag(text, pos)) {
        out.append(text.substr(pos, t.begin - pos));
        pos = t.end;
    }
    out.append(text.substr(pos));
    return out;
}

// Opening tags become 24-bit colour codes, so FF8000 turns into 38;2;255;128;0, and a closing tag
// becomes a full reset.
std::string Log::ToAnsi(std::string_view text) {
    std::string out;
    size_t pos = 0;
    for (Tag t = NextTag(text, pos); t.begin != std::string_view::npos; t = NextTag(text, pos)) {
        out.append(text.substr(pos, t.begin - pos));
        if (t.closing)
            out += "\x1b[0m";
        else
            out += "\x1b[38;2;" + std::to_string(t.r) + ";" + std::to_string(t.g) + ";" + std::to_string(t.b) + "m";
        pos = t.end;
    }
    out.append(text.substr(pos));
    return out;
}

struct LogCapture::Sink : LogSink {
    // Needed besides the log's own lock, because Lines and Clear use the vector without holding
    // that one.
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
    void Write(const LogLine& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
};

LogCapture::LogCapture() : _sink(std::make_shared<Sink>()) {
    // AddSink takes the log's mutex itself, so it must return before the lock below is taken.
    Log::AddSink(_sink);
    std::lock_guard lock(State().mutex);
    ++State().consoleSilencers;
}

LogCapture::~LogCapture() {
    Log::RemoveSink(_sink);
    std::lock_guard lock(State().mutex);
    --State().consoleSilencers;
}

// Returns a copy, so callers can walk it while other threads go on logging.
std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_sink->mutex);
    return _sink->lines;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& l : Lines())
        if (l.level == level) out.push_back(l.text);
    return out;
}

// Matches a line's whole text, tags included, not a part of it.
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

size_t LogCapture::Count(std::string_view text) const {
    size_t n = 0;
    for (const auto& l : Lines())
        if (l.text == text) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(_sink->mutex);
    _sink->lines.clear();
}

}  // namespace Platform
