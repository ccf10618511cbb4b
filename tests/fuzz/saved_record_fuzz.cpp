// The saved-record decoder: the stored text (Base64 of JSON) of every record. A bad value must
// end as a ".corrupt" copy and defaults, never as an exception or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quiet.h"
#include "core/SDataManager.h"
#include "engine/platform/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    engine::Prefs::ResetInMemory();
    SDataManager::ResetForTests();
    SDataManager& dm = SDataManager::instance();
    // As stored text, and as the JSON inside valid Base64 (where random text rarely gets).
    for (const std::string& stored : {input, SDataManager::Encode(input)}) {
        for (const auto& o : dm.options()) {
            engine::Prefs::Get().SetString(o->name, stored);
            dm.LoadData(*o);
            // What loaded must save and load back.
            o->SetDirty(true);
            dm.SaveDataNow(*o);
            dm.LoadData(*o);
        }
    }
    return 0;
}
