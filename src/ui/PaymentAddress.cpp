/*
 * Decides whether a typed payment address may be submitted. IsValid turns away line breaks and bad
 * lengths, then asks IsMail and IsNumber; IsMail splits the text at its only '@' and has each half
 * scanned by IsJoinedWords.
 */
#include "ui/PaymentAddress.h"

namespace PaymentAddress {

namespace {

bool IsWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Word runs joined by single separators from `seps`, nothing else. Counts how many of the
// separators were `must` (when given).
bool IsJoinedWords(std::string_view s, std::string_view seps, char must, size_t* mustCount) {
    if (s.empty()) return false;
    // True right after a word character. "a.b" passes, "a..b" fails at the second dot and "a."
    // fails at the end.
    bool afterWord = false;
    for (char c : s) {
        if (IsWord(c)) {
            afterWord = true;
        } else if (seps.find(c) != std::string_view::npos && afterWord) {
            afterWord = false;
            if (mustCount && c == must) ++*mustCount;
        } else {
            return false;
        }
    }
    return afterWord;
}

}  // namespace

size_t CharCount(std::string_view text) {
    size_t n = 0;
    // Continuation bytes (10xxxxxx) are skipped, so a two-byte "é" counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool IsMail(std::string_view text) {
    size_t at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
        return false;
    size_t dots = 0;
    return IsJoinedWords(text.substr(0, at), "-+.", 0, nullptr) &&
           IsJoinedWords(text.substr(at + 1), "-.", '.', &dots) && dots > 0;
}

bool IsNumber(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsValid(std::string_view text) {
    if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos)
        return false;
    size_t n = CharCount(text);
    // Must come before IsNumber, which accepts the empty text.
    if (n < MIN_LENGTH || n > MAX_LENGTH) return false;
    return IsMail(text) || IsNumber(text);
}

}  // namespace PaymentAddress
