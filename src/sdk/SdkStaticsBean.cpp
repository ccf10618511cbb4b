/*
 * Collects statistics parameters and writes them as flat text: key, comma, value, and a closing #
 * after every entry, the last one included. Keys and values are written as they stand, so they
 * must not contain either separator. The bean form and the analytics form use different reserved
 * key names.
 */
#include "sdk/SdkStaticsBean.h"

#include <algorithm>
#include <stdexcept>

SdkStaticsBean::Builder& SdkStaticsBean::Builder::putParam(const std::string& key,
                                                           const std::string& value) {
    auto same = [&](const auto& kv) { return kv.first == key; };
    // Checked before adding, so a throw leaves the builder unchanged. The search is linear because
    // the pairs stay in insertion order, which the text follows.
    if (std::any_of(_dictionary.begin(), _dictionary.end(), same))
        throw std::invalid_argument("statistics bean: parameter added twice: " + key);
    _dictionary.emplace_back(key, value);
    return *this;
}

std::string SdkStaticsBean::Convert2String() const {
    std::string out;
    // The prefix travels only with ebk1: "f" and "home" give "ext_key1,fhome#", while an empty
    // ebk1 drops the prefix too.
    if (!_ebk1.empty()) {
        out += EXT_KEY1;
        out += SPLIT_KEY;
        out += _prex;
        out += _ebk1;
        out += SPLIT_ARRAY;
    }
    if (!_ebk2.empty()) {
        out += EXT_KEY2;
        out += SPLIT_KEY;
        out += _ebk2;
        out += SPLIT_ARRAY;
    }
    for (const auto& [k, v] : _dictionary) {
        out += k;
        out += SPLIT_KEY;
        out += v;
        out += SPLIT_ARRAY;
    }
    return out;
}

std::string SdkStaticsBean::Convert2StaticsString(const std::string& ebk1, const std::string& ebk2,
                                                  const StaticsParams* expands) {
    std::string out;
    if (!ebk1.empty()) {
        out += EB_KEY1;
        out += SPLIT_KEY;
        out += ebk1;
        out += SPLIT_ARRAY;
    }
    if (!ebk2.empty()) {
        out += EB_KEY2;
        out += SPLIT_KEY;
        out += ebk2;
        out += SPLIT_ARRAY;
    }
    if (expands) {
        // An added pair is written even when its value is empty, as "k,#".
        for (const auto& [k, v] : *expands) {
            out += k;
            out += SPLIT_KEY;
            out += v;
            out += SPLIT_ARRAY;
        }
    }
    return out;
}
