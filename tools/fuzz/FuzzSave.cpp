// The save file as the game reads it at start-up: Game::Init loads "Player.json" from the data
// directory through DataHelper::TryLoad and the record reader.
//
// Besides "no crash", every input must end one of two ways:
//  - it loaded: then saving and loading again gives the same text (a save the game wrote is
//    always one it reads back unchanged);
//  - it was refused: then it was moved aside byte for byte, never lost, and the game saves
//    fresh defaults.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/Resources.h"
#include "template/Game.h"
#include "tools/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;
using Tarnwell::Template::Game;

namespace {

std::string g_dataDir;

std::string ReadOrEmpty(const std::string& path) {
    std::string text;
    Platform::Files::ReadText(path, text);
    return text;
}

std::string LoadAndSave() {
    Game::ResetForTests();
    Game::Init();
    Game::SaveData();
    return ReadOrEmpty(Platform::Files::Join(g_dataDir, "Player.json"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLog();
    Platform::Resources::SetContentRoot(std::string(PUNCHRUN_SOURCE_DIR) + "/content");
    g_dataDir = Fuzz::FreshDir("data");
    Platform::DataDirectory::Set(g_dataDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Fuzz::RunOne([&] {
        const std::string input(Fuzz::AsText(data, size));
        const std::string save = Platform::Files::Join(g_dataDir, "Player.json");
        Fuzz::RemoveAllIn(g_dataDir);
        Fuzz::WriteFileOrDie(save, input);

        Game::ResetForTests();
        Game::Init();
        if (!Platform::Files::Exists(save)) {
            // Refused: exactly one file set aside, holding the input unchanged.
            int asides = 0;
            for (const auto& entry : fs::directory_iterator(g_dataDir)) {
                if (entry.path().filename().string().rfind("Player.json.corrupt-", 0) != 0) continue;
                ++asides;
                if (ReadOrEmpty(entry.path().string()) != input) Fuzz::Fail("the refused save was changed when set aside");
            }
            if (asides != 1) Fuzz::Fail("a refused save was not set aside exactly once");
        }

        const std::string first = LoadAndSave();
        if (first.empty()) Fuzz::Fail("saving wrote nothing");
        const std::string second = LoadAndSave();
        if (first != second) Fuzz::Fail("a saved file did not read back unchanged:\n" + first + "\n---\n" + second);
    });
}
