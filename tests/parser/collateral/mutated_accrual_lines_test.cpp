// Mutated accrual, payment-date, loan-feature and derivative lines: random cuts and byte changes
// of good lines end in a message or in success, never in a crash or a leak (the sanitizer build
// runs this). Seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/line_deal_fixture.h"

namespace {

// Each seed is copied, damaged by up to three random edits and parsed in a deal built fresh for
// that run, so no state passes between mutants. One generator serves all seeds of a test in order,
// so adding or moving a seed changes the mutants of those after it.
const char *const kKeywordLines[] = {
    "FIRST_ACCRUAL_DAYS DEAL 28 ORIG_BALLOON 120",
    "FIRST_ACCRUAL_DAYS 30 ACCRUAL_START_DATE 20240115",
    "FIRSTN_ACCRUAL_DAYS DEAL 30 31 30",
    "NEXT_PAYDATE 3 FIRST_PAYDATE 2 BUSINESS_CENTER LONDON BUSINESS_CENTER NYC",
    "CURRENCY USD AT 1.25 FIRST_ACCRUEDINT_DAYS_AT_PRICING 4",
    "ACCRETED_FACTOR 0.8 24",
    "ADDRESS \"1 Main St\" CITY \"Springfield\" LOAN_ATTR ; XPREFUND 3",
    "LOAN_ATTR BOGUS 1 XEND PHASEVAL (#V, 1)",
};

const char *const kSwapLines[] = {
    "D S1 CDS ( 1000000 2 60:12 COVERS INTSHORT FIXED_CAP ACCUM_AMT 5 FUNDED ) REF_PNUM P1 "
    "REF_PCT 50",
    "D S2 TRS ( 2000000 2 60 HEDGE COVERS LOSS BY_RULES WRITEDOWN ) REF_ASSET P1",
    "D S3 CPS ( 2 60:6 ) REF_PNUM P1 REF_PCT 25",
};

std::string mutate(std::mt19937 &rng, std::string text) {
  std::uniform_int_distribution<int> kind(0, 2);
  std::uniform_int_distribution<size_t> at(0, text.size());
  // Printable bytes only: no NUL can enter and shorten the text where it is passed on as a C
  // string.
  std::uniform_int_distribution<int> byte(32, 126);
  for (int n = 0; n < 3; ++n) {
    // Earlier edits may have changed the length `at` was built for; after a cut from 40 to 10
    // bytes, a draw of 25 gives 25 % 11 = 3. A pos equal to the size makes an insert append.
    const size_t pos = at(rng) % (text.size() + 1);
    switch (kind(rng)) {
    case 0: text.resize(pos); break;                                   // cut short
    case 1: if (pos < text.size()) text[pos] = static_cast<char>(byte(rng)); break;
    default: text.insert(pos, 1, static_cast<char>(byte(rng))); break;  // a byte more
    }
    if (text.empty()) break;
  }
  return text;
}

TEST(MutatedAccrualLines, KeywordRuns) {
  std::mt19937 rng(27);
  for (const char *line : kKeywordLines)
    for (int i = 0; i < 60; ++i) {
      const std::string text = mutate(rng, line);
      for (int32_t level : {0, 12}) {
        KeywordLine l(text.c_str(), level);
        l.deal.accept_currency = 1;
        l.run(i % 2 ? CMO_PK_MODE_PLAIN : CMO_PK_MODE_UNTIL_WORD);
      }
    }
}

TEST(MutatedAccrualLines, SwapLines) {
  std::mt19937 rng(208);
  for (const char *line : kSwapLines)
    for (int i = 0; i < 60; ++i) {
      const std::string text = mutate(rng, line);
      LineDeal d(text, i % 2 ? 12 : 0);
      // The pool that REF_PNUM P1 and REF_ASSET P1 in the seeds name.
      pool *ref = cm_new_pip(&d.deal);
      std::snprintf(ref->pi_pnum, sizeof ref->pi_pnum, "P1");
      ref->pi_origbal = 4000000.0;
      ref->pi_factor = 0.5;
      d.deal.run.pools = ref;
      // The result is ignored, since a stop with a message is as good as success; either way
      // control returns here for the cleanup.
      d.parse();
      // Unhooked before it is freed, because the deal outlives ref until the end of this pass.
      d.deal.run.pools = nullptr;
      cm_free_pip(&d.deal, ref);
    }
}

} // namespace
