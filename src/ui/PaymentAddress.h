#pragma once
#include <cstddef>
#include <string_view>

// Checks of the payment address typed on the redeem screen: a PayPal e-mail address or an
// account number. Hand-written scanners instead of regular expressions: a long pasted text
// would make a backtracking e-mail pattern run for ages, these run in one pass.
namespace PaymentAddress {

// Longest address accepted, in characters (the longest e-mail address mail systems carry).
inline constexpr size_t MAX_LENGTH = 254;
// Shortest address accepted, in characters.
inline constexpr size_t MIN_LENGTH = 6;

// Characters (UTF-8 code points) in the text.
size_t CharCount(std::string_view text);
// name@domain.tld: runs of word characters (A-Z, a-z, 0-9, _) joined by single '-', '+' or '.'
// before the '@', by single '-' or '.' after it, with at least one '.' after it.
bool IsMail(std::string_view text);
// Digits only (the empty text too).
bool IsNumber(std::string_view text);
// What the submit button needs: MIN_LENGTH to MAX_LENGTH characters on one line, and a mail
// address or a number.
bool IsValid(std::string_view text);

}  // namespace PaymentAddress
