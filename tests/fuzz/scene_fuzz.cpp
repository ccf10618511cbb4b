// The scene and prefab loader: the input as a scene and as a prefab. A bad file is refused with
// a LoadError naming the file and the path; any other exception escapes and is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quiet.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        engine::SceneLoader::FromText("fuzz", text, "fuzz.json");
    } catch (const engine::LoadError&) {
    }
    try {
        engine::Prefab::FromText("fuzz", text, "fuzz.json");
    } catch (const engine::LoadError&) {
    }
    engine::Prefab::ClearCache();
    return 0;
}
