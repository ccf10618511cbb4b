// The payment-address check on the inputs a player can paste: an ordinary address, the longest
// one, and hostile texts of runs that make a backtracking e-mail pattern search without end.
// The pattern itself runs beside it on short hostile texts, for scale.
#include <benchmark/benchmark.h>

#include <regex>
#include <string>

#include "ui/PaymentAddress.h"

namespace {

std::string Runs(size_t chars) {
    std::string s = "a@";
    while (s.size() + 2 < chars)
        s += "a.";
    return s + "!";
}

void BM_AddressCheck(benchmark::State& state, std::string text) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PaymentAddress::IsValid(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_AddressCheck, ordinary, std::string("jo.player@example.com"));
BENCHMARK_CAPTURE(BM_AddressCheck, longest, std::string(242, 'a') + "@example.com");
BENCHMARK_CAPTURE(BM_AddressCheck, hostile_254, Runs(254));

// The mail scanner alone on a whole pasted megabyte (the input box stops at 254 characters).
void BM_MailScanHostileMegabyte(benchmark::State& state) {
    std::string text = Runs(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(PaymentAddress::IsMail(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MailScanHostileMegabyte);

// The e-mail pattern through std::regex on hostile texts of growing length.
void BM_RegexHostile(benchmark::State& state) {
    static const std::regex mail(R"(^\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*$)");
    std::string text = Runs(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_match(text, mail));
}
BENCHMARK(BM_RegexHostile)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(254);

}  // namespace

BENCHMARK_MAIN();
