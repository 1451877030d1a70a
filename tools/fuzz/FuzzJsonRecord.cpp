// The JSON record reader on a record with a field of every kind it supports: all integer
// widths, bool, float, double, string, an enumeration, vectors, shared and optional values,
// nested records, GLM vectors and a quaternion. The first input byte picks the read mode
// (lenient, unknown keys reported, strict); the rest is the text.
//
// Besides "no crash": what the reader accepted, the writer writes back so that reading the
// written text again gives no problem and the same text (pretty and compact).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/Json.h"
#include "tools/fuzz/FuzzSupport.h"

namespace {

enum class Mood : int16_t { Calm = 0, Angry = 3, Gone = -7 };

struct Leaf {
    std::string name;
    float weight = 0.5f;
    std::optional<int32_t> rank;
    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("weight", weight);
        v("rank", rank);
    }
};

struct Everything {
    bool flag = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0.0f;
    double d = 0.0;
    std::string text;
    Mood mood = Mood::Calm;
    std::vector<int32_t> numbers;
    std::vector<std::string> words;
    std::vector<std::vector<float>> grid;
    std::shared_ptr<Leaf> shared;
    std::vector<std::shared_ptr<Leaf>> leaves;
    std::optional<std::string> maybe;
    std::optional<std::vector<Leaf>> maybeLeaves;
    Leaf leaf;
    glm::vec2 v2{0.0f};
    glm::vec3 v3{0.0f};
    glm::vec4 v4{0.0f};
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};

    template <class V>
    void Reflect(V& v) {
        v("flag", flag);
        v("i8", i8);
        v("u8", u8);
        v("i16", i16);
        v("u16", u16);
        v("i32", i32);
        v("u32", u32);
        v("i64", i64);
        v("u64", u64);
        v("f", f);
        v("d", d);
        v("text", text);
        v("mood", mood);
        v("numbers", numbers);
        v("words", words);
        v("grid", grid);
        v("shared", shared);
        v("leaves", leaves);
        v("maybe", maybe);
        v("maybeLeaves", maybeLeaves);
        v("leaf", leaf);
        v("v2", v2);
        v("v3", v3);
        v("v4", v4);
        v("q", q);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Fuzz::RunOne([&] {
        if (size == 0) return;
        Platform::Json::ReadOptions options;
        options.reportUnknownKeys = (data[0] & 1) != 0;
        options.strict = (data[0] & 2) != 0;
        const std::string_view text = Fuzz::AsText(data + 1, size - 1);

        Everything record;
        Platform::Json::ReadReport report = Platform::Json::ReadText(text, record, options);
        for (const auto& issue : report.errors)
            if (issue.message.empty()) Fuzz::Fail("an error without a message at " + issue.path);

        // Whatever the record holds now (read values and defaults), the writer's text must read back
        // cleanly and be written again unchanged.
        for (bool pretty : {true, false}) {
            const std::string written = Platform::Json::ToText(record, pretty);
            Everything again;
            Platform::Json::ReadReport back = Platform::Json::ReadText(written, again, {.strict = true});
            if (!back.Ok()) Fuzz::Fail("written text does not read back: " + back.Summary() + "\n" + written);
            const std::string rewritten = Platform::Json::ToText(again, pretty);
            if (rewritten != written) Fuzz::Fail("written text changed on a second round:\n" + written + "\n---\n" + rewritten);
        }
    });
}
