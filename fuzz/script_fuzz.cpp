// Fuzz target: the headless runner's script parser, and playing what it accepts against an engine.
#include <string>

#include "app/script.h"
#include "fuzz_support.h"
#include "game/register.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nb;
    static const bool registered = (RegisterGameComponents(), true);
    (void)registered;
    Script script;
    std::string error;
    if (!Script::Parse(fuzz::Text(data, size), script, error)) {
        // The message goes to a terminal: readable text, no raw bytes of the script.
        fuzz::Require(utf8::IsValid(error), "a script error is valid UTF-8");
        for (char c : error)
            fuzz::Require(static_cast<unsigned char>(c) >= 0x20, "no control bytes in errors");
        return 0;
    }
    Engine engine(fuzz::Config());
    ScriptPlayer player(std::move(script));
    player.ApplySettings(engine);
    for (int frame = 0; frame < 8 && !player.Finished(); ++frame) {
        player.BeforeFrame(engine);
        engine.Step(1.0 / 30);
    }
    return 0;
}
