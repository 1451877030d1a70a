#pragma once
// JSON for plain records that declare their fields once:
//
//     struct GameData {
//         int level = 1;
//         bool reviewPromptRequested = false;
//         std::vector<std::shared_ptr<SceneData>> playedTutorialScenes;
//         template <class V> void Reflect(V& v) {
//             v("level", level);
//             v("reviewPromptRequested", reviewPromptRequested);
//             v("playedTutorialScenes", playedTutorialScenes);
//         }
//     };
//
// The same Reflect serves the writer and the reader (it must only call v(name, field) for each
// field; the writer calls it on a const_cast of a const record and never modifies a field):
//
//     nlohmann::ordered_json j = Json::Write(data);      // fields in declared order
//     std::string text = Json::ToText(data, true);       // pretty: 2-space indentation
//     Json::ReadReport r = Json::Read(parsedJson, data);  // any key order, any whitespace
//
// Reading never throws for bad data. A missing key or a value of the wrong type is reported with
// its JSON path — "playedTutorialScenes[1].SceneName: missing",
// "level: expected an integer, found a string" — and that field keeps the value it had (its
// default for a fresh record). Unknown keys are ignored, or reported as warnings
// (ReadOptions::reportUnknownKeys), or errors (ReadOptions::strict, for scene files).
//
// Field types: bool; every integer type (range-checked: "value 300 is out of range (0 to 255)");
// float, double (integers accepted); std::string; enumerations (as their integer value);
// std::vector<T>; std::shared_ptr<T> (null ↔ nullptr); std::optional<T> (null ↔ nullopt, and a
// missing key is not an error); nested records with Reflect; glm::vec2/vec3/vec4 as [x, y, z, w]
// arrays and glm::quat as [x, y, z, w].
//
// Extension point — adding a field type from another module:
// specialise Platform::Json::JsonCodec for it, in a header the records using it include,
// inside the namespace (GCC 12 does not find ReadContext & co. unqualified in a partial
// specialisation declared as `struct Platform::Json::JsonCodec<…>`):
//
//     namespace Platform::Json {
//     template <class T>
//     struct JsonCodec<Scene::Ref<T>> {
//         static void Write(nlohmann::ordered_json& out, const Scene::Ref<T>& value) { out = value.Id(); }
//         static void Read(const nlohmann::json& in, Scene::Ref<T>& value, ReadContext& context) {
//             if (!in.is_string()) return context.TypeError("a reference string", in);
//             ...  // on bad data: context.Error("…") and leave `value` untouched
//         }
//     };
//     }  // namespace Platform::Json
//
// A codec may be selected by a constraint instead: `template <class T> requires Pred<T>
// struct JsonCodec<T> {…};` or through the Enable parameter (`std::enable_if_t<…>`). To take
// over a shape the built-in codecs already cover (say std::shared_ptr<T> for asset types),
// use a constrained partial specialisation (`template <class T> requires IsAsset<T>::value
// struct JsonCodec<std::shared_ptr<T>>`): being more constrained, it wins over the built-in
// one, where an Enable-based one would be ambiguous. Read
// reports at context.Path() (use context.Key(name) / context.Index(i) to step into members and
// elements) and leaves the value untouched when it rejects the JSON value itself. A codec may
// also specialise JsonMayBeAbsent<T> to make a missing key silent.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Host.h"
#include "platform/io/JsonRead.h"

namespace Platform::Json {

// The codec of one field type. The primary template is left undefined: a field of a type
// without a codec fails to compile with "incomplete type JsonCodec<…>".
template <class T, class Enable = void>
struct JsonCodec;

// True for types whose missing key is not an error (std::optional).
template <class T>
struct JsonMayBeAbsent : std::false_type {};

namespace Detail {
struct ReflectProbe {
    template <class F>
    void operator()(std::string_view, F&) {}
};
}  // namespace Detail

// A record: a type with `template <class V> void Reflect(V&)`.
template <class T>
concept Record = requires(T& t, Detail::ReflectProbe& probe) {
    t.Reflect(probe);
};

// ---- the entry points --------------------------------------------------------------------

template <class T>
nlohmann::ordered_json Write(const T& value) {
    nlohmann::ordered_json out;
    JsonCodec<T>::Write(out, value);
    return out;
}

// Pretty: one member per line, 2-space indentation. Compact: no whitespace at all.
template <class T>
std::string ToText(const T& value, bool pretty = true) {
    return Write(value).dump(pretty ? 2 : -1);
}

template <class T>
ReadReport Read(const nlohmann::json& in, T& value, ReadOptions options = {}) {
    ReadReport report;
    ReadContext context(report, options);
    JsonCodec<T>::Read(in, value, context);
    return report;
}

// Parses JSON text (no comments). On failure `error` reads like
// "line 3, column 5: syntax error while parsing object - unexpected '}'; expected string literal".
bool Parse(std::string_view text, nlohmann::json& out, std::string& error);

// Parse and Read in one: a parse error becomes the report's only error (at the root).
template <class T>
ReadReport ReadText(std::string_view text, T& value, ReadOptions options = {}) {
    nlohmann::json parsed;
    std::string error;
    if (!Parse(text, parsed, error)) {
        ReadReport report;
        report.errors.push_back({"", std::move(error)});
        return report;
    }
    return Read(parsed, value, options);
}

// ---- codecs ------------------------------------------------------------------------------

namespace Detail {

// A float written through its shortest decimal form, so 0.1f is written as 0.1, not as
// 0.10000000149011612.
inline double FloatForJson(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[32];
    char* end = Host::ShortestFloat(buffer, buffer + sizeof buffer - 1, value);
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

// True when the codec's Read rejected the value at the field's own path (as opposed to a
// problem deeper inside it), so the caller should keep the field as it was.
inline bool RejectedHere(const ReadContext& context, size_t errorsBefore) {
    const auto& errors = const_cast<ReadContext&>(context).Report().errors;
    for (size_t i = errorsBefore; i < errors.size(); ++i)
        if (errors[i].path == context.Path()) return true;
    return false;
}

std::string OutOfRange(const nlohmann::json& in, const std::string& min, const std::string& max);
std::string NumberText(double value);

struct RecordWriter {
    nlohmann::ordered_json& out;
    template <class F>
    void operator()(std::string_view name, F& field) {
        nlohmann::ordered_json value;
        JsonCodec<std::remove_const_t<F>>::Write(value, field);
        out.emplace(std::string(name), std::move(value));
    }
};

struct RecordReader {
    const nlohmann::json& in;
    ReadContext& context;
    template <class F>
    void operator()(std::string_view name, F& field) {
        auto scope = context.Key(name);
        auto it = in.find(name);
        if (it == in.end()) {
            if (!JsonMayBeAbsent<F>::value) context.Error("missing");
            return;
        }
        JsonCodec<F>::Read(*it, field, context);
    }
};

struct NameCollector {
    std::vector<std::string_view> names;
    template <class F>
    void operator()(std::string_view name, F&) {
        names.push_back(name);
    }
};

}  // namespace Detail

template <>
struct JsonCodec<bool> {
    static void Write(nlohmann::ordered_json& out, bool value) { out = value; }
    static void Read(const nlohmann::json& in, bool& value, ReadContext& context) {
        if (!in.is_boolean()) return context.TypeError("a boolean", in);
        value = in.get<bool>();
    }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct JsonCodec<T> {
    static void Write(nlohmann::ordered_json& out, T value) { out = value; }
    static void Read(const nlohmann::json& in, T& value, ReadContext& context) {
        if (in.is_number_unsigned()) {
            auto u = in.get<std::uint64_t>();
            if (!std::in_range<T>(u)) return Range(in, context);
            value = static_cast<T>(u);
        } else if (in.is_number_integer()) {
            auto s = in.get<std::int64_t>();
            if (!std::in_range<T>(s)) return Range(in, context);
            value = static_cast<T>(s);
        } else {
            context.TypeError("an integer", in);
        }
    }

private:
    static void Range(const nlohmann::json& in, ReadContext& context) {
        context.Error(Detail::OutOfRange(in, std::to_string(std::numeric_limits<T>::min()),
                                         std::to_string(std::numeric_limits<T>::max())));
    }
};

template <class T>
requires std::is_floating_point_v<T>
struct JsonCodec<T> {
    static void Write(nlohmann::ordered_json& out, T value) {
        if constexpr (std::is_same_v<T, float>)
            out = Detail::FloatForJson(value);
        else
            out = static_cast<double>(value);
    }
    static void Read(const nlohmann::json& in, T& value, ReadContext& context) {
        if (!in.is_number()) return context.TypeError("a number", in);
        double d = in.get<double>();
        if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            return context.Error(Detail::OutOfRange(in, Detail::NumberText(-std::numeric_limits<T>::max()),
                                                    Detail::NumberText(std::numeric_limits<T>::max())));
        value = static_cast<T>(d);
    }
};

template <>
struct JsonCodec<std::string> {
    static void Write(nlohmann::ordered_json& out, const std::string& value) { out = value; }
    static void Read(const nlohmann::json& in, std::string& value, ReadContext& context) {
        if (!in.is_string()) return context.TypeError("a string", in);
        value = in.get_ref<const std::string&>();
    }
};

// Enumerations are written and read as their integer value (not checked against the
// enumerators: the enumeration's own code decides what an unknown value means).
template <class T>
requires std::is_enum_v<T>
struct JsonCodec<T> {
    using Underlying = std::underlying_type_t<T>;
    static void Write(nlohmann::ordered_json& out, T value) { out = static_cast<Underlying>(value); }
    static void Read(const nlohmann::json& in, T& value, ReadContext& context) {
        auto raw = static_cast<Underlying>(value);
        JsonCodec<Underlying>::Read(in, raw, context);
        value = static_cast<T>(raw);
    }
};

template <class T>
struct JsonCodec<std::vector<T>> {
    static void Write(nlohmann::ordered_json& out, const std::vector<T>& value) {
        out = nlohmann::ordered_json::array();
        for (const auto& element : value) {
            nlohmann::ordered_json item;
            JsonCodec<T>::Write(item, element);
            out.push_back(std::move(item));
        }
    }
    // A wrong element is reported and left at T's default; the list keeps its length.
    static void Read(const nlohmann::json& in, std::vector<T>& value, ReadContext& context) {
        if (!in.is_array()) return context.TypeError("an array", in);
        std::vector<T> result;
        result.reserve(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            auto scope = context.Index(i);
            T element{};
            JsonCodec<T>::Read(in[i], element, context);
            result.push_back(std::move(element));
        }
        value = std::move(result);
    }
};

template <class T>
struct JsonCodec<std::shared_ptr<T>> {
    static void Write(nlohmann::ordered_json& out, const std::shared_ptr<T>& value) {
        if (!value)
            out = nullptr;
        else
            JsonCodec<std::remove_const_t<T>>::Write(out, *value);
    }
    // A non-null value is read into a fresh T (its defaults for what the JSON lacks).
    static void Read(const nlohmann::json& in, std::shared_ptr<T>& value, ReadContext& context) {
        if (in.is_null()) {
            value = nullptr;
            return;
        }
        auto fresh = std::make_shared<std::remove_const_t<T>>();
        size_t before = context.Report().errors.size();
        JsonCodec<std::remove_const_t<T>>::Read(in, *fresh, context);
        if (!Detail::RejectedHere(context, before)) value = std::move(fresh);
    }
};

template <class T>
struct JsonMayBeAbsent<std::optional<T>> : std::true_type {};

template <class T>
struct JsonCodec<std::optional<T>> {
    static void Write(nlohmann::ordered_json& out, const std::optional<T>& value) {
        if (!value)
            out = nullptr;
        else
            JsonCodec<T>::Write(out, *value);
    }
    static void Read(const nlohmann::json& in, std::optional<T>& value, ReadContext& context) {
        if (in.is_null()) {
            value.reset();
            return;
        }
        T fresh = value ? *value : T{};
        size_t before = context.Report().errors.size();
        JsonCodec<T>::Read(in, fresh, context);
        if (!Detail::RejectedHere(context, before)) value = std::move(fresh);
    }
};

template <Record T>
struct JsonCodec<T> {
    static void Write(nlohmann::ordered_json& out, const T& value) {
        out = nlohmann::ordered_json::object();
        Detail::RecordWriter writer{out};
        const_cast<T&>(value).Reflect(writer);
    }
    static void Read(const nlohmann::json& in, T& value, ReadContext& context) {
        if (!in.is_object()) return context.TypeError("an object", in);
        Detail::RecordReader reader{in, context};
        value.Reflect(reader);
        const ReadOptions& options = context.Options();
        if (!options.strict && !options.reportUnknownKeys) return;
        Detail::NameCollector collector;
        value.Reflect(collector);
        for (const auto& item : in.items()) {
            const std::string& key = item.key();
            bool known = false;
            for (std::string_view name : collector.names)
                if (name == key) {
                    known = true;
                    break;
                }
            if (known) continue;
            auto scope = context.Key(key);
            if (options.strict)
                context.Error("unknown key");
            else
                context.Warning("unknown key");
        }
    }
};

namespace Detail {
template <size_t N>
void ReadFloats(const nlohmann::json& in, float* values, ReadContext& context) {
    if (!in.is_array() || in.size() != N) {
        std::string found =
            in.is_array() ? "an array of " + std::to_string(in.size()) : std::string(TypeName(in));
        return context.Error("expected an array of " + std::to_string(N) + " numbers, found " + found);
    }
    for (size_t i = 0; i < N; ++i) {
        auto scope = context.Index(i);
        JsonCodec<float>::Read(in[i], values[i], context);
    }
}
}  // namespace Detail

template <glm::length_t L, glm::qualifier Q>
struct JsonCodec<glm::vec<L, float, Q>> {
    static void Write(nlohmann::ordered_json& out, const glm::vec<L, float, Q>& value) {
        out = nlohmann::ordered_json::array();
        for (glm::length_t i = 0; i < L; ++i) out.push_back(Detail::FloatForJson(value[i]));
    }
    static void Read(const nlohmann::json& in, glm::vec<L, float, Q>& value, ReadContext& context) {
        float values[L];
        for (glm::length_t i = 0; i < L; ++i) values[i] = value[i];
        Detail::ReadFloats<L>(in, values, context);
        for (glm::length_t i = 0; i < L; ++i) value[i] = values[i];
    }
};

// Quaternions as [x, y, z, w].
template <glm::qualifier Q>
struct JsonCodec<glm::qua<float, Q>> {
    static void Write(nlohmann::ordered_json& out, const glm::qua<float, Q>& value) {
        out = nlohmann::ordered_json::array({Detail::FloatForJson(value.x), Detail::FloatForJson(value.y),
                                             Detail::FloatForJson(value.z), Detail::FloatForJson(value.w)});
    }
    static void Read(const nlohmann::json& in, glm::qua<float, Q>& value, ReadContext& context) {
        float values[4] = {value.x, value.y, value.z, value.w};
        Detail::ReadFloats<4>(in, values, context);
        value.x = values[0];
        value.y = values[1];
        value.z = values[2];
        value.w = values[3];
    }
};

}  // namespace Platform::Json
