// The UI package loader and builder: the input as a package; every item it declares is built.
// Faults in the data are logged and skipped, never thrown, and never explode in size.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "Quiet.h"
#include "engine/gui/UIPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::UIPackage::RemoveAllPackages();
    engine::UIPackage::ClearErrors();
    if (!engine::UIPackage::AddPackageFromText("fuzz", text)) return 0;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_object()) return 0;
    for (auto it = doc["items"].begin(); it != doc["items"].end(); ++it)
        engine::UIPackage::CreateObject("fuzz", it.key());
    return 0;
}
