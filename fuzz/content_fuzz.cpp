// Fuzz target: the content loaders. The first byte picks what the rest is read as: a scene file (loaded,
// played for a few frames, unloaded), an object template (built and copied into the scene), an animator
// controller (played with every parameter set), or the level content asset.
#include <string>

#include "fuzz_support.h"
#include "game/register.h"
#include "platform/animation.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "progress/level_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nb;
    if (size == 0) return 0;
    static const bool registered = (RegisterGameComponents(), true);
    (void)registered;
    const std::string text(fuzz::Text(data + 1, size - 1));
    Engine engine(fuzz::Config());
    switch (data[0] % 4) {
        case 0: {
            engine.RegisterSceneSource("Fuzz", text);
            if (engine.LoadScene("Fuzz")) {
                engine.StepFrames(3, 1.0 / 30);
                engine.UnloadSceneAsync("Fuzz");
                engine.Step(1.0 / 30);
                fuzz::Require(engine.GetSceneByName("Fuzz") == nullptr, "an unloaded scene is gone");
            }
            break;
        }
        case 1: {
            engine.resources().AddSource("Fuzz/Template", text);
            if (GameObject* proto = engine.resources().LoadTemplate("Fuzz/Template")) {
                GameObject* copy = engine.Instantiate(proto);
                fuzz::Require(copy != nullptr, "a loaded template can be copied");
                engine.StepFrames(2, 1.0 / 30);
                engine.Destroy(copy);
                engine.Step(1.0 / 30);
            }
            break;
        }
        case 2: {
            // The controller read, then played: every parameter set and every trigger fired.
            engine.resources().AddSource("Fuzz/Controller", text);
            auto controller = engine.resources().Load<AnimatorController>("Fuzz/Controller");
            if (!controller) break;
            GameObject* g = engine.CreateObject("Animated");
            g->SetActive(false);
            auto* animator = g->AddComponent<Animator>();
            animator->controller.Set("Fuzz/Controller", controller);
            g->SetActive(true);
            for (int frame = 0; frame < 4; ++frame) {
                for (const AnimatorParameter& p : controller->parameters) {
                    animator->SetTrigger(p.name);
                    animator->SetFloat(p.name, static_cast<float>(frame) * 0.7f);
                    animator->SetInteger(p.name, frame);
                    animator->SetBool(p.name, frame % 2 == 0);
                }
                engine.Step(1.0 / 30);
            }
            break;
        }
        default:
            engine.resources().AddSource("Fuzz/Levels", text);
            engine.resources().Load<GameLevels>("Fuzz/Levels");
            break;
    }
    return 0;
}
