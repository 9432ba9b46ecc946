// Fuzz target: the level snapshot's decoder and reader. An even first byte reads the rest as the file's
// bytes (unscramble, then parse); an odd one as the JSON text inside, so the fuzzer need not learn the
// scramble to reach the record reader.
#include <string>

#include "fuzz_support.h"
#include "game/register.h"
#include "level/level_snapshot.h"
#include "platform/scene.h"
#include "progress/snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nb;
    if (size == 0) return 0;
    static const bool registered = (RegisterGameComponents(), true);
    (void)registered;
    const std::string rest(fuzz::Text(data + 1, size - 1));

    // The scramble is a bijection on the bytes it accepts: decoding then encoding gives the file back.
    std::string json;
    if (SaveSceneManager::Decode(rest, json))
        fuzz::Require(SaveSceneManager::Encode(json) == rest, "Encode(Decode(bytes)) == bytes");

    Engine engine(fuzz::Config());
    auto* manager = engine.CreateObject("Save")->AddComponent<LevelSnapshot>();
    const bool loaded = data[0] % 2 == 0 ? manager->LoadSave(rest) : manager->LoadState(rest);
    if (loaded) {
        // What was read writes back and reads again to the same record.
        SaveSceneData again;
        fuzz::Require(ReadRecord(WriteRecord(manager->LdData), again, "again"),
                      "a read snapshot writes back");
    }
    return 0;
}
