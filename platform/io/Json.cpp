/*
 * Supplies the parts of the JSON reader that need no templates: turning reports into text,
 * building the path that names where a problem lies, and parsing. Parse turns library exceptions
 * into an error string, while later type and range problems are gathered in a ReadReport under the
 * context's current path.
 */
#include "platform/io/Json.h"

#include <cstdio>

namespace Platform::Json {

std::vector<std::string> ReadReport::ErrorTexts() const {
    std::vector<std::string> out;
    out.reserve(errors.size());
    for (const auto& e : errors) out.push_back(e.Text());
    return out;
}

std::vector<std::string> ReadReport::WarningTexts() const {
    std::vector<std::string> out;
    out.reserve(warnings.size());
    for (const auto& w : warnings) out.push_back(w.Text());
    return out;
}

// Joins the errors into one line with "; " between them. Warnings are left out, and a report
// without errors gives an empty string.
std::string ReadReport::Summary() const {
    std::string out;
    for (const auto& e : errors) {
        if (!out.empty()) out += "; ";
        out += e.Text();
    }
    return out;
}

// The article is part of the text because TypeError places it straight after "found". Integers are
// told apart from other numbers so that 1.5 in an integer field reads "expected an integer, found
// a number".
std::string_view TypeName(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "an integer";
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::binary:
            return "binary data";
        case nlohmann::json::value_t::discarded:
            return "nothing";
    }
    return "an unknown value";
}

void ReadContext::TypeError(std::string_view expected, const nlohmann::json& found) {
    std::string message = "expected ";
    message.append(expected);
    message += ", found ";
    message.append(TypeName(found));
    Error(std::move(message));
}

// Extends the shared path in place and hands the Scope the length it had before. At the root no
// dot is added: "level" stays "level", while "SceneName" below "playedTutorialScenes[1]" becomes
// "playedTutorialScenes[1].SceneName".
ReadContext::Scope ReadContext::Key(std::string_view key) {
    size_t length = _path.size();
    if (!_path.empty()) _path += '.';
    _path.append(key);
    return Scope(*this, length);
}

ReadContext::Scope ReadContext::Index(size_t index) {
    size_t length = _path.size();
    _path += '[';
    _path += std::to_string(index);
    _path += ']';
    return Scope(*this, length);
}

namespace Detail {

std::string NumberText(double value) {
    char buffer[64];
    // %g keeps six significant digits, so the largest float appears as 3.40282e+38 and not as a
    // long row of digits.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string OutOfRange(const nlohmann::json& in, const std::string& min, const std::string& max) {
    return "value " + in.dump() + " is out of range (" + min + " to " + max + ")";
}

}  // namespace Detail

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
    try {
        // The last three arguments mean no callback, exceptions on, and comments treated as syntax
        // errors.
        out = nlohmann::json::parse(text.begin(), text.end(), nullptr, true, false);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // nlohmann says "[json.exception.parse_error.101] parse error at line 3, column 5: …".
        std::string what = e.what();
        // Drops the library's prefix and keeps the text from the position on; if the wording has
        // no "line ", the whole message is kept.
        size_t at = what.find("line ");
        error = at == std::string::npos ? what : what.substr(at);
        return false;
    } catch (const nlohmann::json::exception& e) {
        // Text that is well formed but cannot be held, such as a number beyond a double's range
        // ("1e400"): as unreadable as a syntax error, and never a reason to stop the program.
        std::string what = e.what();
        // These messages carry no position, so only the bracketed tag is cut, with 2 stepping over
        // "] ".
        size_t at = what.find("] ");
        error = at == std::string::npos ? what : what.substr(at + 2);
        return false;
    }
}

}  // namespace Platform::Json
