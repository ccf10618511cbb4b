// The automation command dispatcher: the input as one command line, answered by the engine's
// and the rules' commands. Every line gets an answer; nothing escapes the dispatcher.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quiet.h"
#include "engine/automation/Automation.h"
#include "rules/RulesAutomation.h"
#include "sdk/SdkAutomation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterRulesAutomation();
    SdkAutomation::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    // Commands that run frames or end the process are about time, not about reading input.
    for (const char* slow : {"step", "advance", "swipe", "quit", "screenshot", "pointer"}) {
        if (line.find(slow) != std::string::npos) return 0;
    }
    const nlohmann::json answer = engine::Automation::instance().Handle(line);
    if (!answer.is_object() || !answer.contains("ok")) __builtin_trap();
    return 0;
}
