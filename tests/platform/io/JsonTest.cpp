/*
 * Sends small sample types through the JSON layer in both directions and compares exact text,
 * exact messages and the values left behind. The record types name their fields once in Reflect,
 * and that one list serves writing and reading. Write gives an ordered_json, which Plain turns
 * into the json that Read takes; Read fills an object that already exists and gathers problems in
 * a ReadReport instead of stopping at the first. The tests of bad input start from a complete
 * document and damage it. The later tests plug in codecs of their own by specialising JsonCodec,
 * which must be declared before anything instantiates it for that type.
 */
#include "platform/io/Json.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/TestSupport.h"

namespace {

using namespace Platform;
using nlohmann::json;

// Travels as its number, so Tutorial is written as 1, and a string is refused on reading, even
// "1".
enum class SceneKind { Default = 0, Tutorial = 1 };

// SamplePlayer fills this by position, so reordering the members changes what its initialisers
// mean. The order of the calls in Reflect separately fixes the order of the keys in the output.
struct SceneData {
    std::string Guid;
    std::string SceneName;
    SceneKind SceneType = SceneKind::Default;
    // V is whichever visitor the codec passes in. It gets each field by reference, so a reader can
    // assign through the same call that a writer uses to fetch the value.
    template <class V>
    void Reflect(V& v) {
        v("Guid", Guid);
        v("SceneName", SceneName);
        v("SceneType", SceneType);
    }
};

struct GameData {
    // ReportsNestedPaths relies on this 1: a refused "level" must leave it in place.
    int level = 1;
    bool reviewPromptRequested = false;
    std::vector<std::shared_ptr<SceneData>> playedTutorialScenes;
    template <class V>
    void Reflect(V& v) {
        v("level", level);
        v("reviewPromptRequested", reviewPromptRequested);
        v("playedTutorialScenes", playedTutorialScenes);
    }
};

struct Settings {
    // Both defaults show up in expected results below, as the text of a fresh Settings and as the
    // 60 kept when targetFramerate is missing. Changing them means changing those tests.
    int reviewPromptLevel = 3;
    int targetFramerate = 60;
    template <class V>
    void Reflect(V& v) {
        v("reviewPromptLevel", reviewPromptLevel);
        v("targetFramerate", targetFramerate);
    }
};

struct Player {
    GameData gameData;
    Settings settings;
    template <class V>
    void Reflect(V& v) {
        v("gameData", gameData);
        v("settings", settings);
    }
};

// One field of every supported kind.
struct Everything {
    bool b = true;
    std::int8_t i8 = -8;
    std::uint8_t u8 = 8;
    std::int16_t i16 = -16;
    std::uint16_t u16 = 16;
    std::int32_t i32 = -32;
    std::uint32_t u32 = 32;
    std::int64_t i64 = -64;
    std::uint64_t u64 = 64;
    // 0.1 has no exact binary form. Widened to double it would print as 0.10000000149011612, so
    // the expected text 0.1 shows that floats are written with float precision.
    float f = 0.1f;
    double d = 2.5;
    std::string s = "text";
    SceneKind e = SceneKind::Tutorial;
    std::vector<int> list{1, 2, 3};
    // Empty by default, like opt below, so a default Everything covers the null output of both.
    std::shared_ptr<Settings> ptr;
    std::optional<int> opt;
    glm::vec2 v2{1, 2};
    glm::vec3 v3{1, 2, 3};
    glm::vec4 v4{1, 2, 3, 4};
    glm::quat q{1, 0, 0, 0};  // identity (w first in GLM's constructor)
    template <class V>
    void Reflect(V& v) {
        v("b", b);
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
        v("s", s);
        v("e", e);
        v("list", list);
        v("ptr", ptr);
        v("opt", opt);
        v("v2", v2);
        v("v3", v3);
        v("v4", v4);
        v("q", q);
    }
};

Player SamplePlayer() {
    Player p;
    p.gameData.level = 7;
    p.gameData.reviewPromptRequested = true;
    p.gameData.playedTutorialScenes.push_back(
        std::make_shared<SceneData>(SceneData{"a1b2", "Tutorial 1", SceneKind::Tutorial}));
    p.gameData.playedTutorialScenes.push_back(
        std::make_shared<SceneData>(SceneData{"c3d4", "Tutorial 2", SceneKind::Tutorial}));
    p.settings.reviewPromptLevel = 5;
    p.settings.targetFramerate = 30;
    return p;
}

// Bridges the two nlohmann types by way of text. The plain json keeps its keys sorted, so a
// document that went through here no longer has the declared order, and reading it back also shows
// that Read finds fields by key.
json Plain(const nlohmann::ordered_json& j) {
    return json::parse(j.dump());
}

// Sorted keys would put playedTutorialScenes before reviewPromptRequested; the expected text has
// them the other way round, as Reflect lists them.
TEST(Json, WritesFieldsInDeclaredOrder) {
    EXPECT_EQ(Json::ToText(SamplePlayer(), false),
              R"({"gameData":{"level":7,"reviewPromptRequested":true,"playedTutorialScenes":[)"
              R"({"Guid":"a1b2","SceneName":"Tutorial 1","SceneType":1},)"
              R"({"Guid":"c3d4","SceneName":"Tutorial 2","SceneType":1}]},)"
              R"("settings":{"reviewPromptLevel":5,"targetFramerate":30}})");
}

TEST(Json, PrettyOutputMatchesFixture) {
    // ToText ends without a newline while the fixture file has one, hence the added "\n".
    EXPECT_EQ(Json::ToText(SamplePlayer(), true) + "\n",
              TestSupport::ReadFile(TestSupport::FixturePath("io/Player.json")));
}

TEST(Json, WritesEveryFieldKind) {
    Everything e;
    e.ptr = std::make_shared<Settings>();
    e.opt = 4;
    // GLM takes w first, but the JSON array is x, y, z, w: this value has w = 0.5 and is expected
    // as [0.1,0.2,0.3,0.5].
    e.q = glm::quat(0.5f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(Json::ToText(e, false),
              R"({"b":true,"i8":-8,"u8":8,"i16":-16,"u16":16,"i32":-32,"u32":32,"i64":-64,"u64":64,)"
              R"("f":0.1,"d":2.5,"s":"text","e":1,"list":[1,2,3],)"
              R"("ptr":{"reviewPromptLevel":3,"targetFramerate":60},"opt":4,)"
              R"("v2":[1.0,2.0],"v3":[1.0,2.0,3.0],"v4":[1.0,2.0,3.0,4.0],"q":[0.1,0.2,0.3,0.5]})");
    // An empty pointer or optional still writes its key, with null as the value, rather than
    // leaving the key out.
    EXPECT_EQ(Json::ToText(Everything{}, false).find(R"("ptr":null,"opt":null)") != std::string::npos, true);
}

TEST(Json, ReadsBackWhatItWrote) {
    Player read;
    // The target starts from defaults that differ from the sample, so a field that Read skipped
    // would show up in the text comparison.
    Json::ReadReport report = Json::Read(Plain(Json::Write(SamplePlayer())), read);
    EXPECT_TRUE(report.Ok()) << report.Summary();
    EXPECT_EQ(Json::ToText(read, false), Json::ToText(SamplePlayer(), false));

    Everything e;
    e.b = false;
    // These are the ends of the integer ranges. The largest uint64, 18446744073709551615, has no
    // exact double, so it survives only if integers stay integers all the way.
    e.i8 = -128;
    e.u8 = 255;
    e.i64 = std::numeric_limits<std::int64_t>::min();
    e.u64 = std::numeric_limits<std::uint64_t>::max();
    e.f = 1.25f;
    e.list = {};
    e.ptr = std::make_shared<Settings>(Settings{9, 120});
    e.opt = -1;
    e.v3 = {0.5f, -1, 2};
    e.q = glm::quat(0.5f, 0.1f, 0.2f, 0.3f);
    Everything back;
    // Starts non-empty on purpose: the document holds an empty list, and the result must be empty
    // too, so reading a list replaces the old elements instead of adding to them.
    back.list = {9, 9};
    report = Json::Read(Plain(Json::Write(e)), back);
    EXPECT_TRUE(report.Ok()) << report.Summary();
    EXPECT_EQ(Json::ToText(back, false), Json::ToText(e, false));
    // Looks at the components themselves, not just the text. Exact equality holds because 0.1
    // parses back to the same float it was written from.
    EXPECT_EQ(back.q.w, 0.5f);
    EXPECT_EQ(back.q.x, 0.1f);
}

TEST(Json, ReadsAnyKeyOrderAndWhitespace) {
    Player p;
    // Both objects list their keys in another order than Reflect does, with tabs, CR LF and
    // trailing blanks between the tokens.
    auto report = Json::ReadText(
        "\n\t{ \"settings\" : {\"targetFramerate\":30 ,\"reviewPromptLevel\" :5},\r\n"
        "  \"gameData\": { \"playedTutorialScenes\" : [ ], \"reviewPromptRequested\":true,\"level\":  12 } } "
        " ",
        p);
    EXPECT_TRUE(report.Ok()) << report.Summary();
    EXPECT_EQ(p.gameData.level, 12);
    EXPECT_TRUE(p.gameData.reviewPromptRequested);
    EXPECT_EQ(p.settings.targetFramerate, 30);
    EXPECT_EQ(p.settings.reviewPromptLevel, 5);
}

struct BadCase {
    const char* name;
    std::function<void(json&)> change;  // applied to a complete, valid document
    // The complete list in the expected order, so an extra message fails the case just as a
    // lacking one does.
    std::vector<std::string> errors;
};

TEST(Json, ReportsBadInputsWithPathAndMessage) {
    // Each case damages one document and names every error it must cause. Range errors quote the
    // value as it stood in the document: 1e39 is a valid double but lies above the float limit of
    // about 3.4e38, so it is refused instead of becoming infinity.
    const std::vector<BadCase> cases = {
        {"string for int", [](json& j) { j["i32"] = "5"; }, {"i32: expected an integer, found a string"}},
        {"float for int", [](json& j) { j["i32"] = 1.5; }, {"i32: expected an integer, found a number"}},
        {"int for bool", [](json& j) { j["b"] = 1; }, {"b: expected a boolean, found an integer"}},
        {"null for string", [](json& j) { j["s"] = nullptr; }, {"s: expected a string, found null"}},
        {"string for enum", [](json& j) { j["e"] = "1"; }, {"e: expected an integer, found a string"}},
        {"bool for float", [](json& j) { j["f"] = false; }, {"f: expected a number, found a boolean"}},
        {"u8 too big", [](json& j) { j["u8"] = 300; }, {"u8: value 300 is out of range (0 to 255)"}},
        {"i8 too small", [](json& j) { j["i8"] = -129; }, {"i8: value -129 is out of range (-128 to 127)"}},
        {"u32 negative", [](json& j) { j["u32"] = -1; }, {"u32: value -1 is out of range (0 to 4294967295)"}},
        {"i64 too big",
         [](json& j) { j["i64"] = std::numeric_limits<std::uint64_t>::max(); },
         {"i64: value 18446744073709551615 is out of range (-9223372036854775808 to 9223372036854775807)"}},
        {"float too big",
         [](json& j) { j["f"] = 1e39; },
         {"f: value 1e+39 is out of range (-3.40282e+38 to 3.40282e+38)"}},
        {"missing key", [](json& j) { j.erase("d"); }, {"d: missing"}},
        {"object for list",
         [](json& j) { j["list"] = json::object(); },
         {"list: expected an array, found an object"}},
        {"bad element",
         [](json& j) {
             // nlohmann turns a braced list into an array unless every element is itself a pair
             // starting with a string. Both bad elements are reported, so the reader goes on after
             // the first.
             j["list"] = {1, "x", true};
         },
         {"list[1]: expected an integer, found a string", "list[2]: expected an integer, found a boolean"}},
        {"int for record", [](json& j) { j["ptr"] = 5; }, {"ptr: expected an object, found an integer"}},
        {"record missing field",
         [](json& j) {
             // The double braces make one key and value pair, so this is an object with a single
             // key and not an array.
             j["ptr"] = {{"reviewPromptLevel", 2}};
         },
         {"ptr.targetFramerate: missing"}},
        {"string for optional",
         [](json& j) { j["opt"] = "x"; },
         {"opt: expected an integer, found a string"}},
        {"vector too short",
         [](json& j) {
             // A wrong length gives one error for the whole field, without an index; a bad element
             // in an array of the right length is reported with its index, as in v2[1].
             j["v3"] = {1, 2};
         },
         {"v3: expected an array of 3 numbers, found an array of 2"}},
        {"string for quat",
         [](json& j) { j["q"] = "identity"; },
         {"q: expected an array of 4 numbers, found a string"}},
        {"bad vector element",
         [](json& j) {
             j["v2"] = {1, "a"};
         },
         {"v2[1]: expected a number, found a string"}},
        {"several at once",
         [](json& j) {
             // The errors come in the order of the fields in Reflect, b, u8, s, and not in the
             // order of these changes.
             j.erase("b");
             j["s"] = 3;
             j.erase("u8");
         },
         {"b: missing", "u8: missing", "s: expected a string, found an integer"}},
    };
    const Everything defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the damage done by one cannot reach the next.
        json doc = Plain(Json::Write(defaults));
        c.change(doc);
        Everything read;
        Json::ReadReport report = Json::Read(doc, read);
        EXPECT_EQ(report.ErrorTexts(), c.errors);
        EXPECT_TRUE(report.warnings.empty());
        // Every field that was bad kept its default: writing it back gives the defaults again,
        // except where a list element was replaced by the element type's default.
        if (std::string(c.name) == "bad element") {
            // A bad element keeps its place in the list: {1, "x", true} becomes {1, 0, 0}, so the
            // elements after it do not shift.
            EXPECT_EQ(read.list, (std::vector<int>{1, 0, 0}));
        } else if (std::string(c.name) == "record missing field") {
            // The default pointer is null, yet an incomplete object still creates the Settings.
            // The field that was given is taken and the missing one keeps the default of Settings,
            // 60.
            ASSERT_TRUE(read.ptr);
            EXPECT_EQ(read.ptr->reviewPromptLevel, 2);
            EXPECT_EQ(read.ptr->targetFramerate, 60);
        } else if (std::string(c.name) == "bad vector element") {
            EXPECT_EQ(read.v2, glm::vec2(1, 2));
        } else {
            // Comparing the written text covers all fields at once, so a bad value that leaked
            // into some other field would be noticed as well.
            EXPECT_EQ(Json::ToText(read, false), Json::ToText(defaults, false));
        }
    }
}

TEST(Json, ReportsNestedPaths) {
    json doc = Plain(Json::Write(SamplePlayer()));
    // The four changes are made in a different order from the one the errors are expected in,
    // which follows the fields and then the list indexes.
    doc["gameData"]["playedTutorialScenes"][1].erase("SceneName");
    doc["gameData"]["playedTutorialScenes"][0]["SceneType"] = "Tutorial";
    doc["gameData"]["level"] = "5";
    // A record of the wrong type gives a single error for itself; its two fields are not reported
    // as missing on top of that.
    doc["settings"] = json::array();
    Player p;
    auto report = Json::Read(doc, p);
    EXPECT_EQ(report.ErrorTexts(),
              (std::vector<std::string>{
                  "gameData.level: expected an integer, found a string",
                  "gameData.playedTutorialScenes[0].SceneType: expected an integer, found a string",
                  "gameData.playedTutorialScenes[1].SceneName: missing",
                  "settings: expected an object, found an array",
              }));
    EXPECT_EQ(
        report.Summary(),
        "gameData.level: expected an integer, found a string; "
        "gameData.playedTutorialScenes[0].SceneType: expected an integer, found a string; "
        "gameData.playedTutorialScenes[1].SceneName: missing; settings: expected an object, found an array");
    EXPECT_EQ(p.gameData.level, 1);
    // Errors inside an element do not drop it. Both scenes are there, and the second keeps its
    // Guid while the missing SceneName stays empty.
    ASSERT_EQ(p.gameData.playedTutorialScenes.size(), 2u);
    EXPECT_EQ(p.gameData.playedTutorialScenes[1]->Guid, "c3d4");
    EXPECT_EQ(p.gameData.playedTutorialScenes[1]->SceneName, "");
    EXPECT_EQ(p.settings.targetFramerate, 60);
}

TEST(Json, RootOfTheWrongTypeIsReportedWithoutPath) {
    Player p;
    auto report = Json::ReadText("[1, 2]", p);
    // The root has an empty path, so the text is the bare message without a leading "path: ".
    EXPECT_EQ(report.ErrorTexts(), std::vector<std::string>{"expected an object, found an array"});
}

// A plain field such as d is an error when its key is missing, but an optional may be left out.
// Absence and null differ: absence leaves the 3 that was there, null clears it.
TEST(Json, OptionalMayBeAbsentOrNull) {
    Everything e;
    e.opt = 3;
    json doc = Plain(Json::Write(Everything{}));
    doc.erase("opt");
    EXPECT_TRUE(Json::Read(doc, e).Ok());
    EXPECT_EQ(e.opt, 3);  // absent: kept
    doc["opt"] = nullptr;
    EXPECT_TRUE(Json::Read(doc, e).Ok());
    EXPECT_FALSE(e.opt.has_value());
}

TEST(Json, UnknownKeysIgnoredReportedOrRejected) {
    // One document is read under three settings, with one unknown key at the root and one deep
    // inside a list. The nested key is expected first although "extra" sorts before "gameData".
    json doc = Plain(Json::Write(SamplePlayer()));
    doc["extra"] = 1;
    doc["gameData"]["playedTutorialScenes"][0]["Colour"] = "red";

    Player p;
    auto quiet = Json::Read(doc, p);
    EXPECT_TRUE(quiet.Ok());
    EXPECT_TRUE(quiet.warnings.empty());

    auto reported = Json::Read(doc, p, {.reportUnknownKeys = true});
    EXPECT_TRUE(reported.Ok());
    EXPECT_EQ(reported.WarningTexts(),
              (std::vector<std::string>{"gameData.playedTutorialScenes[0].Colour: unknown key",
                                        "extra: unknown key"}));

    // strict is enough by itself to turn unknown keys into errors; reportUnknownKeys is not set
    // here.
    auto strict = Json::Read(doc, p, {.strict = true});
    EXPECT_FALSE(strict.Ok());
    EXPECT_EQ(strict.ErrorTexts(),
              (std::vector<std::string>{"gameData.playedTutorialScenes[0].Colour: unknown key",
                                        "extra: unknown key"}));
}

TEST(Json, ParseErrorsGiveLineAndColumn) {
    json out;
    std::string error;
    EXPECT_FALSE(Json::Parse("{\n  \"level\": 1,\n}", out, error));
    EXPECT_EQ(
        error,
        "line 3, column 1: syntax error while parsing object key - unexpected '}'; expected string literal");
    EXPECT_TRUE(Json::Parse(" {\"a\": [1, 2]} ", out, error));
    EXPECT_EQ(out["a"][1], 2);
    // Well-formed text whose number no double can hold is refused like a syntax error, not thrown.
    EXPECT_FALSE(Json::Parse("{\"level\": 1e400}", out, error));
    // The largest double is about 1.8e308. This message carries no line and column, unlike the
    // syntax errors.
    EXPECT_EQ(error, "number overflow parsing '1e400'");

    Player p;
    auto report = Json::ReadText("{\"gameData\": ", p);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].path, "");
    // The text has 13 characters, so its end is reported as column 14. The rfind call with
    // position 0 tests for a prefix, which leaves the parser's own wording after it open.
    EXPECT_EQ(report.errors[0].message.rfind("line 1, column 14: ", 0), 0u) << report.errors[0].message;
}

// The extension point: another module adds a field type with a codec of its own.
struct ObjectId {
    int value = 0;
};

}  // namespace

// A specialisation has to be declared in a namespace that encloses the template, so the unnamed
// namespace is closed around it. It must also come before the first use of an ObjectId field, or
// the primary template would be chosen.
template <>
struct Platform::Json::JsonCodec<ObjectId> {
    static void Write(nlohmann::ordered_json& out, const ObjectId& id) {
        out = "#" + std::to_string(id.value);
    }
    static void Read(const nlohmann::json& in, ObjectId& id, ReadContext& context) {
        // The type test has to come first, because get_ref throws on a value that is not a string.
        // TypeError gets only the expected part of the message; the path, such as others[1], comes
        // from the context.
        if (!in.is_string() || in.get_ref<const std::string&>().rfind('#', 0) != 0)
            return context.TypeError("a reference \"#id\"", in);
        // Drops the leading '#', so "#9" gives 9.
        id.value = std::stoi(in.get<std::string>().substr(1));
    }
};

namespace {

struct Linked {
    ObjectId target;
    // No codec is written for the vector: the list codec hands each element to the one for
    // ObjectId.
    std::vector<ObjectId> others;
    template <class V>
    void Reflect(V& v) {
        v("target", target);
        v("others", others);
    }
};

TEST(Json, CodecsCanBeAddedByOtherModules) {
    Linked l{{4}, {{1}, {2}}};
    EXPECT_EQ(Json::ToText(l, false), R"({"target":"#4","others":["#1","#2"]})");
    Linked back;
    auto report = Json::ReadText(R"({"target":"#9","others":["#3", 7]})", back);
    EXPECT_EQ(back.target.value, 9);
    // The 7 is refused, but target was still read as 9, so an error in one field does not undo
    // another.
    EXPECT_EQ(report.ErrorTexts(),
              std::vector<std::string>{"others[1]: expected a reference \"#id\", found an integer"});
}

}  // namespace

// A module can take over a shape the built-in codecs cover, here shared_ptr of an asset type
// written as its name, with a more constrained specialisation.
namespace {
struct Texture {
    std::string name;
};
// Off for every type unless it is specialised, so the codec below takes only types that opt in.
template <class T>
struct IsTestAsset : std::false_type {};
template <>
struct IsTestAsset<Texture> : std::true_type {};
}  // namespace

// Inside the namespace: GCC 12 does not find ReadContext unqualified in a partial
// specialisation declared as `struct Platform::Json::JsonCodec<...>`.
namespace Platform::Json {
// shared_ptr<Texture> fits both the built-in codec and this one. The requires clause makes this
// one more constrained, so the compiler prefers it instead of calling the choice ambiguous;
// shared_ptr<Settings> fails the test and stays with the built-in codec.
template <class T>
    requires IsTestAsset<T>::value
struct JsonCodec<std::shared_ptr<T>> {
    static void Write(nlohmann::ordered_json& out, const std::shared_ptr<T>& value) {
        // Both branches are spelled as ordered_json because a string and nullptr have no common
        // type for the conditional operator.
        out = value ? nlohmann::ordered_json(value->name) : nlohmann::ordered_json(nullptr);
    }
    static void Read(const nlohmann::json& in, std::shared_ptr<T>& value, ReadContext& context) {
        if (!in.is_string()) return context.TypeError("a content path", in);
        // Makes a new object instead of renaming the one pointed to, so other holders of the old
        // pointer see no change.
        value = std::make_shared<T>(T{in.get<std::string>()});
    }
};
}  // namespace Platform::Json

namespace {

struct Material {
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Settings> settings;  // still the built-in codec
    template <class V>
    void Reflect(V& v) {
        v("texture", texture);
        v("settings", settings);
    }
};

TEST(Json, BuiltInShapesCanBeTakenOver) {
    Material m{std::make_shared<Texture>(Texture{"textures/glass.png"}), nullptr};
    EXPECT_EQ(Json::ToText(m, false), R"({"texture":"textures/glass.png","settings":null})");
    Material back;
    // The two pointers take different codecs within one record: texture is read from a string,
    // settings from an object.
    auto report = Json::ReadText(
        R"({"texture":"textures/coin.png","settings":{"reviewPromptLevel":1,"targetFramerate":2}})", back);
    EXPECT_TRUE(report.Ok()) << report.Summary();
    ASSERT_TRUE(back.texture);
    EXPECT_EQ(back.texture->name, "textures/coin.png");
    ASSERT_TRUE(back.settings);
    EXPECT_EQ(back.settings->targetFramerate, 2);
}

}  // namespace
