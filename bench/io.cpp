// Storage costs that gameplay pays: key-value reads and writes, and the save file's JSON.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/io/KeyValueStore.h"

namespace {

// Reflect hands each field to the visitor by reference, so one function serves both writing and
// reading. SamplePlayer fills the fields by position, so their order matters.
struct SceneData {
    std::string Guid;
    std::string SceneName;
    int SceneType = 1;
    template <class V>
    void Reflect(V& v) {
        v("Guid", Guid);
        v("SceneName", SceneName);
        v("SceneType", SceneType);
    }
};

// The strings in Reflect are the JSON keys. A field left out there would be neither written nor
// read.
struct Player {
    int level = 1;
    bool reviewPromptRequested = false;
    std::vector<std::shared_ptr<SceneData>> playedTutorialScenes;
    int reviewPromptLevel = 3;
    int targetFramerate = 60;
    template <class V>
    void Reflect(V& v) {
        v("level", level);
        v("reviewPromptRequested", reviewPromptRequested);
        v("playedTutorialScenes", playedTutorialScenes);
        v("reviewPromptLevel", reviewPromptLevel);
        v("targetFramerate", targetFramerate);
    }
};

// The process id keeps runs going at the same time apart. Within one process the benchmarks share
// the directory, and each removes it when done.
std::string TempDir() {
    auto dir = std::filesystem::temp_directory_path() / ("punchrun-bench-io-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Twenty scenes, guid-0 to guid-19, each a separate object.
Player SamplePlayer() {
    Player p;
    for (int i = 0; i < 20; ++i)
        p.playedTutorialScenes.push_back(
            std::make_shared<SceneData>(SceneData{"guid-" + std::to_string(i), "Tutorial", 1}));
    return p;
}

void KeyValueGetInt(benchmark::State& state) {
    std::string dir = TempDir();
    Platform::KeyValueStore store(dir + "/prefs.db");
    // Stored beforehand so that the timed read finds the key and does not fall back to the default
    // of 1.
    store.SetInt("AttemptCount", 3);
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("AttemptCount", 1));
    // Closed before its directory is deleted.
    store.Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(KeyValueGetInt);

void KeyValueSetIntDurable(benchmark::State& state) {
    std::string dir = TempDir();
    Platform::KeyValueStore store(dir + "/prefs.db");
    int i = 0;
    // The counter makes each write change the stored value.
    for (auto _ : state) store.SetInt("AttemptCount", ++i);
    store.Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(KeyValueSetIntDurable);

void JsonWritePlayer(benchmark::State& state) {
    Player p = SamplePlayer();
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Json::ToText(p, true));
}
BENCHMARK(JsonWritePlayer);

void JsonReadPlayer(benchmark::State& state) {
    std::string text = Platform::Json::ToText(SamplePlayer(), true);
    for (auto _ : state) {
        // A new Player on each pass, so reading starts from the defaults and an empty list;
        // building and destroying it is part of the time.
        Player p;
        benchmark::DoNotOptimize(Platform::Json::ReadText(text, p).Ok());
    }
}
BENCHMARK(JsonReadPlayer);

void ReplaceSaveFileAtomically(benchmark::State& state) {
    std::string dir = TempDir();
    std::string text = Platform::Json::ToText(SamplePlayer(), true);
    // The first pass creates the file and later ones replace it.
    for (auto _ : state) Platform::Files::ReplaceAtomically(dir + "/Player.json", text);
    std::filesystem::remove_all(dir);
}
BENCHMARK(ReplaceSaveFileAtomically);

}  // namespace

BENCHMARK_MAIN();
