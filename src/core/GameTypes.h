#pragma once
// Kinds shared across the rules, the table and the screens. The numbers are stored in saves
// and must not change.
#include <cstdint>

// Result of an operation the player can be refused; anything but Ok is shown as a tip.
enum class ResultCode : int32_t {
    Invalid = 0,
    Ok = 1,
    Error = 2,
    NotEnoughGold = 3,
    NotEnoughCash = 4,
    InCooldown = 5,
    NotEnoughAmazonCard = 6,
    NotEnoughAnimal = 7,
    NotEnoughBundleDollar = 8,
    NotEnoughChip = 9,
    NetworkError = 10,
    UnderReview = 11,
};

// Kind of a table item.
enum class EntityType : int32_t {
    GoldCoin = 0,
    GreenCoin = 1,
    BundleDollar = 2,
    AmazonCard = 3,
    AnimalA = 4,
    AnimalB = 5,
    Chip = 6,
};

// Kind of a mystery item.
enum class MysteryItemType : int32_t {
    BundleDollar = 0,
    Chip = 1,
    Animal = 2,
    AmazonCard = 3,
    Invalid = 4,
};

const char* ToString(ResultCode c);
const char* ToString(EntityType t);
const char* ToString(MysteryItemType t);
