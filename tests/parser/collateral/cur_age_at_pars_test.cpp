// A loan's age at parse: its age (or book-value age) less a prefunded loan's months, an unset age
// read as 0; a pool backed by a child deal is as old as the child deal is at the parent's start.
#include "parser/collateral/cur_age_at_pars.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/collateral/keyword_line_fixture.h"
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

// A pool without a link takes the book-value age when the deal runs on book values, less the
// months of a prefunded loan; the own-name marker (re-securitised collateral without its child
// deal) takes the age on its line as it stands, an unset one stored as 0.
TEST(CurAgeAtPars, OwnNameMarkerTakesTheLinesAge) {
  constexpr uint8_t kPrefunded = 4;
  const struct {
    bool marker;
    int32_t wala, want;
    const char *why;
  } cases[] = {
      {false, 40, 7 - 3, "no link: book-value age less the prefunded months"},
      {true, 40, 40, "the marker: the line's age, no book value, no prefunding"},
      {true, CMO_PI_UNSET_INT, 0, "the marker with an unset age"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    KeywordLine l("");
    l.deal.run.bondval_terms = 1;
    l.pip->pi_wala = c.wala;
    l.pip->pi_bv_wala = 7;
    l.pip->pi_gtpm_kind = kPrefunded;
    l.pip->pi_prefund_mos = 3;
    if (c.marker) l.pip->pi_cmop = reinterpret_cast<cmo *>(l.pip->pi_pnum);
    EXPECT_EQ(cm_cur_age_at_pars(&l.deal, l.pip), c.want);
    if (c.marker) {
      EXPECT_EQ(l.pip->pi_wala, c.want) << "an unset age is stored as read";
    }
    l.pip->pi_cmop = nullptr;
  }
}

} // namespace
