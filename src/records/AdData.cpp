/*
 * Maps AdData to and from JSON; both directions must use the same five keys, since a key renamed
 * on one side only would load as its default.
 */
#include "records/AdData.h"

#include "records/RecordJson.h"

using records::ReadKey;

void to_json(nlohmann::json& j, const AdData& d) {
    j = nlohmann::json{{"totalAdPlayCount", d.totalAdPlayCount},
                       {"dailyAdPlayCount", d.dailyAdPlayCount},
                       {"playCounts", d.playCounts},
                       {"useFreeCounts", d.useFreeCounts},
                       {"dailyCounts", d.dailyCounts}};
}

void from_json(const nlohmann::json& j, AdData& d) {
    // A non-object throws before any field is touched; a wrongly typed key throws later, with the
    // earlier fields already set.
    records::RequireObject(j, "AdData");
    ReadKey(j, "totalAdPlayCount", d.totalAdPlayCount);
    ReadKey(j, "dailyAdPlayCount", d.dailyAdPlayCount);
    ReadKey(j, "playCounts", d.playCounts);
    ReadKey(j, "useFreeCounts", d.useFreeCounts);
    ReadKey(j, "dailyCounts", d.dailyCounts);
}
