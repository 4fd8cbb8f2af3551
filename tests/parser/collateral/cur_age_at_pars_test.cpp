// A loan's age at parse: its age (or book-value age) less a prefunded loan's months, an unset age
// read as 0; a pool backed by a child deal is as old as the child deal is at the parent's start.
#include "parser/collateral/cur_age_at_pars.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reremic_parent.h"

namespace {

pool *child_pool(cmop deal) {
  pool *pip = deal->run.pools;
  while (pip && !pip->pi_cmop) pip = pip->pi_next;
  return pip;
}

// KIDDEAL issued a year before its parent: its dates moved back by twelve months.
std::string year_older_kid() {
  std::string text = kid_deal::kText;
  for (const auto &[from, to] : {std::pair<std::string, std::string>{"20240101", "20230101"},
                                 {"20240130", "20230130"},
                                 {"20240325", "20230325"}}) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// The parent and the child of the same issue: the child is at its period 0 at the parent's start,
// like the parent; a child issued twelve months earlier is twelve periods older. The pool's own
// age on the line does not count.
TEST(CurAgeAtPars, ChildBackedPoolTakesTheChildsPeriod) {
  const struct Case {
    std::string kid;
    int32_t want;
    const char *why;
  } cases[] = {
      {kid_deal::kText, 0, "issued with the parent"},
      {year_older_kid(), 12, "issued a year earlier"},
  };
  for (const Case &c : cases) {
    ReremicParent p("C KIDDEAL FNMA A 300000", "", c.kid);
    ASSERT_NE(p.h, nullptr) << p.error();
    pool *pip = child_pool(p.deal());
    ASSERT_NE(pip, nullptr);
    pip->pi_wala = 40;
    EXPECT_EQ(cm_cur_age_at_pars(p.deal(), pip), c.want) << c.why;
  }
}

} // namespace
