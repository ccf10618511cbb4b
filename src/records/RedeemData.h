#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "records/RedeemRecordData.h"

// Order key → record, iterated in insertion order (oldest first). The history is short, so a
// vector with linear lookup serves.
class CashOutRecordMap {
  public:
    using Entry = std::pair<std::string, RedeemRecordData>;

    bool ContainsKey(const std::string& key) const { return Find(key) != nullptr; }
    const RedeemRecordData* Find(const std::string& key) const;
    // False (and nothing changes) when the key is already present.
    bool Add(const std::string& key, RedeemRecordData record);
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    std::vector<Entry>::const_iterator begin() const { return _items.begin(); }
    std::vector<Entry>::const_iterator end() const { return _items.end(); }

    bool operator==(const CashOutRecordMap&) const = default;

  private:
    std::vector<Entry> _items;
};

// The player's cash-out history (saved as "RedeemData"). JSON objects do not keep their key
// order through every reader, so the order is saved beside the map as "cashOutOrder"; records of
// an older save without it are ordered by creation time.
struct RedeemData {
    CashOutRecordMap cashOutRecords;

    bool operator==(const RedeemData&) const = default;
};

void to_json(nlohmann::json& j, const RedeemData& d);
void from_json(const nlohmann::json& j, RedeemData& d);
