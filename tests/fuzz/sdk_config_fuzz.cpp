// The --sdk-config reader: the input as the settings file. A bad file is refused with a
// message and changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quiet.h"
#include "sdk/SdkDesktopProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DesktopSdkSettings s;
    std::string error;
    if (!s.ApplyConfigText(text, &error) && error.empty()) __builtin_trap();
    return 0;
}
