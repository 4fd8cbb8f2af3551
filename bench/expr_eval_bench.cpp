// Evaluation speed of a parsed formula of twelve nodes (arithmetic, a comparison, an IF and two
// host symbols) beside the same formula written as C++ that reads its symbols through the same
// host callback and keeps the evaluator's tolerance and safe-division rules, so the compiler
// cannot fold it. The evaluator is meant to stay within 20 times the compiled code.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "expr/parseval.h"

namespace {

const char *const kSymbols[] = {"X", "Y", nullptr};
const char kFormula[] = "IF X > 100 THEN X * 0.25 + Y ELSE Y / 2";

struct host {
  double values[2];
  int32_t turn; // changes the inputs between calls so that nothing is constant
};

double symbol(void *cbarg, int32_t symno, int32_t) {
  auto *h = static_cast<host *>(cbarg);
  return h->values[symno] + (h->turn & 7);
}

// The callback as the compiled code reaches it: through a pointer the optimiser cannot see into.
expr_sym_callback volatile g_symbol = symbol;

// The evaluator's rules, written out: the tolerance snap of sums and differences and the guarded
// division.
constexpr double kTol = 1e-12;
inline double snap(double d, double a) { return std::fabs(d) < std::fabs(a) * kTol ? 0.0 : d; }
inline double plus(double a, double b) {
  if (b == 0) return a;
  const double s = a + b;
  return s > 0.1 ? s : snap(s, a);
}
inline double mult(double a, double b) { return a == 0 ? 0.0 : a * b; }
inline double divide(double a, double b) {
  if (a == 0) return 0.0;
  const double ab = std::fabs(b);
  return (ab >= 1 || ab * 1e32 > std::fabs(a)) ? a / b : 0.0;
}

double compiled_formula(host *h) {
  expr_sym_callback cb = g_symbol;
  if (snap(cb(h, 0, 0) - 100, cb(h, 0, 0)) > 0) return plus(mult(cb(h, 0, 0), 0.25), cb(h, 1, 0));
  return divide(cb(h, 1, 0), 2);
}

exprp parse_formula() {
  char msg[2001];
  int32_t pos = 0;
  exprp e = pars_expr_full(kFormula, kSymbols, nullptr, msg, &pos, kFormula, nullptr, nullptr);
  if (!e) {
    std::fprintf(stderr, "parse failed: %s\n", msg);
    std::abort();
  }
  return e;
}

void BM_ParsedFormula(benchmark::State &state) {
  exprp e = parse_formula();
  host h{{150, 40}, 0};
  for (auto _ : state) {
    ++h.turn;
    h.values[0] = (h.turn & 1) ? 150 : 50;
    benchmark::DoNotOptimize(eval_expr_full(&h, e, symbol, nullptr, 0, nullptr, nullptr, 0.0));
  }
  free_expr_unlink(e);
}
BENCHMARK(BM_ParsedFormula);

void BM_CompiledFormula(benchmark::State &state) {
  host h{{150, 40}, 0};
  for (auto _ : state) {
    ++h.turn;
    h.values[0] = (h.turn & 1) ? 150 : 50;
    benchmark::DoNotOptimize(compiled_formula(&h));
  }
}
BENCHMARK(BM_CompiledFormula);

// Both ways must agree, or the comparison means nothing.
void BM_SameResults(benchmark::State &state) {
  exprp e = parse_formula();
  host h{{150, 40}, 0};
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) {
      h.turn = i;
      h.values[0] = (i & 1) ? 150 : 50;
      const double parsed = eval_expr_full(&h, e, symbol, nullptr, 0, nullptr, nullptr, 0.0);
      if (parsed != compiled_formula(&h)) state.SkipWithError("the two evaluations differ");
    }
  }
  free_expr_unlink(e);
}
BENCHMARK(BM_SameResults)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
