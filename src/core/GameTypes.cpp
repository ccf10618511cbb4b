/*
 * Gives readable names for the shared enums, one ToString overload per enum. The results are
 * string literals, so callers may keep the pointers and must not free them.
 */
#include "core/GameTypes.h"

// Without a default branch, compilers that check switches over enums can warn when a new code has
// no name here.
const char* ToString(ResultCode c) {
    switch (c) {
        case ResultCode::Invalid:
            return "Invalid";
        case ResultCode::Ok:
            return "Ok";
        case ResultCode::Error:
            return "Error";
        case ResultCode::NotEnoughGold:
            return "NotEnoughGold";
        case ResultCode::NotEnoughCash:
            return "NotEnoughCash";
        case ResultCode::InCooldown:
            return "InCooldown";
        case ResultCode::NotEnoughAmazonCard:
            return "NotEnoughAmazonCard";
        case ResultCode::NotEnoughAnimal:
            return "NotEnoughAnimal";
        case ResultCode::NotEnoughBundleDollar:
            return "NotEnoughBundleDollar";
        case ResultCode::NotEnoughChip:
            return "NotEnoughChip";
        case ResultCode::NetworkError:
            return "NetworkError";
        case ResultCode::UnderReview:
            return "UnderReview";
    }
    // Reached by a number that matches no enumerator, for example 12 cast to ResultCode.
    return "Unknown";
}

const char* ToString(EntityType t) {
    switch (t) {
        case EntityType::GoldCoin:
            return "GoldCoin";
        case EntityType::GreenCoin:
            return "GreenCoin";
        case EntityType::BundleDollar:
            return "BundleDollar";
        case EntityType::AmazonCard:
            return "AmazonCard";
        case EntityType::AnimalA:
            return "AnimalA";
        case EntityType::AnimalB:
            return "AnimalB";
        case EntityType::Chip:
            return "Chip";
    }
    return "Unknown";
}

// The numbering differs from EntityType, so convert by kind and not by cast: 1 is Chip here but
// GreenCoin there. Value 4 yields "Invalid", while 5 yields "Unknown".
const char* ToString(MysteryItemType t) {
    switch (t) {
        case MysteryItemType::BundleDollar:
            return "BundleDollar";
        case MysteryItemType::Chip:
            return "Chip";
        case MysteryItemType::Animal:
            return "Animal";
        case MysteryItemType::AmazonCard:
            return "AmazonCard";
        case MysteryItemType::Invalid:
            return "Invalid";
    }
    return "Unknown";
}
