/*
 * Checks the text a player enters as a payment address, either an e-mail address or a run of
 * digits, between 6 and 254 characters long. IsValid applies the length bounds together with the
 * shape, IsMail judges the e-mail shape alone, and CharCount measures in characters, not bytes.
 * The checks run on plain strings, so they need no screen and do not depend on each other's order.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/PaymentAddress.h"

namespace {

TEST(PaymentAddressTest, AcceptsMailAddressesAndNumbersOfSixCharactersOrMore) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"a@b.co", true},  // exactly six characters
        {"123456", true},
        {"12345", false},  // too short
        {"", false},
        {"abc de", false},  // six characters, no at-sign, a space
        {"abcdef", false},
        {"jo.player+tag@mail-host.example.com", true},
        {"user_name@example.co.uk", true},
        {"x-y@a.b-c.d", true},
        {"PLAYER@EXAMPLE.COM", true},
        {"a@b.c", false},           // five characters
        {"player@example", false},  // no dot after the at-sign
        {"pl..ayer@example.com", false},
        {".player@example.com", false},
        {"player.@example.com", false},
        {"player@example..com", false},
        {"player@example.com.", false},
        {"player@.example.com", false},
        {"play@er@example.com", false},
        {"player@exa+mple.com", false},  // '+' only before the at-sign
        {"player @example.com", false},
        {"player@example.com\n", false},
        {"123 456", false},
        {"-123456", false},
        {"äöüäöü", false},
    };
    // The quotes in the failure message make an empty text, a stray space or a trailing line break
    // visible.
    for (const auto& c : cases)
        EXPECT_EQ(PaymentAddress::IsValid(c.text), c.valid) << '"' << c.text << '"';
}

TEST(PaymentAddressTest, LongAndHostileInputIsRefusedInOnePass) {
    std::string longest = std::string(242, 'a') + "@example.com";  // 254 characters
    EXPECT_TRUE(PaymentAddress::IsValid(longest));
    EXPECT_FALSE(PaymentAddress::IsValid("a" + longest));
    EXPECT_FALSE(PaymentAddress::IsValid(std::string(255, '7')));
    EXPECT_TRUE(PaymentAddress::IsValid(std::string(254, '7')));

    // The shapes that send a backtracking e-mail pattern into an exponential search.
    std::string runs;
    for (int i = 0; i < 200000; ++i)
        runs += "a.";
    // IsMail is called directly because the length bound of IsValid could refuse these long texts
    // on its own and hide how the shape check copes. The last two checks show the difference: the
    // same 400,005-character address has a good shape, yet IsValid turns it down.
    EXPECT_FALSE(PaymentAddress::IsMail(runs + "!"));
    EXPECT_FALSE(PaymentAddress::IsMail("a@" + runs + "!"));
    EXPECT_FALSE(PaymentAddress::IsMail(std::string(1 << 20, 'a') + "@"));
    EXPECT_TRUE(PaymentAddress::IsMail("a@" + runs + "com"));
    EXPECT_FALSE(PaymentAddress::IsValid("a@" + runs + "com")) << "longer than any address";
}

TEST(PaymentAddressTest, LengthCountsCharactersNotBytes) {
    EXPECT_EQ(PaymentAddress::CharCount("äöü"), 3u);
    EXPECT_EQ(PaymentAddress::CharCount("a@b.co"), 6u);
    // 254 two-byte characters are within the bound, 255 are not (and are no address).
    std::string wide;
    for (int i = 0; i < 255; ++i)
        wide += "é";
    // Each é takes two bytes in UTF-8, so counting bytes would give 510 here.
    EXPECT_EQ(PaymentAddress::CharCount(wide), 255u);
    EXPECT_FALSE(PaymentAddress::IsValid(wide));
}

}  // namespace
