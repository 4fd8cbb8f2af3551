// The student-loan record and its status timeline: the record's defaults, the order of the
// status-change list, the normalisation of NMON_TO_STATUS entries into a timeline that ends in
// repayment, the months other statuses interrupt repayment, and forcing a loan into repayment
// with its restore.
#include "parser/features/student_loan_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

using entries = std::vector<std::pair<int32_t, int32_t>>; // (status, period)

constexpr int32_t S = CMO_STL_SCHOOL, G = CMO_STL_GRACE, D = CMO_STL_DEFERRAL,
                  F = CMO_STL_FORBEARANCE, R = CMO_STL_REPAY, I = CMO_STL_IN_IBR,
                  P = CMO_STL_POST_IBR;

struct StlLoan : LoanLine {
  pistl *s = nullptr;
  explicit StlLoan(int32_t remterm, int32_t level = 0) : LoanLine("", level) {
    pip->pi_remterm = remterm;
    pip->pi_factor = 1.0;
    s = cm_malloc_pistlp(&deal, pip);
  }
  void add(const entries &list) {
    for (const auto &[status, period] : list)
      cm_addto_stl_status_change_list(&deal, &s->pistl_wstl, period, status);
  }
  entries list() const {
    entries out;
    for (const stl_status_change *e = s->pistl_wstl.status_changes; e; e = e->next)
      out.emplace_back(e->status, e->period);
    return out;
  }
};

// A new record on a loan with remaining term 300; an unset remaining term gives term 0.
TEST(StudentLoanRecord, Defaults) {
  StlLoan l(300);
  ASSERT_NE(l.s, nullptr);
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_pistlp, l.s);
  EXPECT_EQ(l.s->pistl_repay_term, 300);
  EXPECT_EQ(l.s->pistl_status, CMO_STL_REPAY);
  EXPECT_DOUBLE_EQ(l.s->pistl_ibr_pmt_frac, 1.0);
  ASSERT_NE(l.s->pistl_bpp, nullptr);
  EXPECT_EQ(l.s->pistl_bpp->programs.size(), 1u);
  const int32_t deferred[CMO_STL_NSTATUS] = {1, 1, 1, 1, 0, 0, 0};
  for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i) {
    EXPECT_DOUBLE_EQ(l.s->pistl_ratecap[i], 999.0) << i;
    EXPECT_EQ(l.s->pistl_indextype[i], -1) << i;
    EXPECT_EQ(l.s->pistl_sap_indextype[i], -1) << i;
    EXPECT_EQ(l.s->pistl_int_defer[i], deferred[i]) << i;
    EXPECT_EQ(l.s->pistl_prn_defer[i], deferred[i]) << i;
  }
  StlLoan unset(-999);
  EXPECT_EQ(unset.s->pistl_repay_term, 0);
}

// Entries go after every entry of a period not greater: equal periods keep their arrival order.
TEST(StudentLoanRecord, StatusChangesInPeriodOrder) {
  StlLoan l(300);
  l.add({{G, 12}, {S, 6}, {R, 12}, {D, 0}});
  EXPECT_EQ(l.list(), (entries{{D, 0}, {S, 6}, {G, 12}, {R, 12}}));
}

// The normalisation, errors taken and skipped: the surviving timeline, the derived months to
// repayment and repayment term, and the message raised first.
TEST(StudentLoanTimeline, Normalises) {
  struct Case {
    const char *label;
    int32_t status, ffelp, nmon_to_repay, remterm;
    entries in;
    entries out;
    int32_t to_repay, repay_term;
    const char *message; // the first message raised; "" none
  } cases[] = {
      {"school with months to repayment", S, 0, 24, 144, {}, {{R, 24}}, 24, 120, ""},
      {"equal periods: the earlier entry goes", S, 0, 0, 144, {{G, 6}, {D, 6}}, {{R, 6}}, 6, 138,
       CMO_MSG_STL_EQUAL_PERIODS},
      {"entries after repayment are cut", S, 0, 0, 144, {{S, 6}, {R, 12}, {G, 20}},
       {{S, 6}, {R, 12}}, 12, 132, CMO_MSG_STL_REPAY_LAST},
      {"IN_IBR of a non-FFELP loan is repayment", S, 0, 0, 144, {{I, 10}}, {{R, 10}}, 10, 134, ""},
      {"repayment entry of a repaying loan goes", R, 0, 0, 144, {{I, 10}}, {}, 0, 144, ""},
      {"past the remaining term", S, 0, 0, 100, {{G, 10}, {D, 120}, {R, 130}}, {{R, 100}}, 100, 0,
       "NMON_TO_STATUS (120) longer than remterm (100)"},
      {"same status twice merges", S, 0, 0, 144, {{G, 3}, {G, 5}, {R, 9}}, {{G, 3}, {R, 9}}, 9,
       135, ""},
      {"last entry becomes repayment", S, 0, 0, 144, {{G, 3}, {D, 9}}, {{G, 3}, {R, 9}}, 9, 135,
       ""},
      {"months to repayment added after the entries", S, 0, 30, 144, {{G, 3}}, {{G, 3}, {R, 30}},
       30, 114, ""},
      {"no entries and no months to repayment", G, 0, 0, 144, {}, {{R, 1}}, 1, 143,
       CMO_MSG_STL_REPAY_LAST},
      {"FFELP IBR ends the timeline", S, 1, 0, 144, {{S, 2}, {I, 10}, {P, 20}},
       {{S, 2}, {I, 10}, {P, 20}}, 10, 134, ""},
      {"repaying loan with forbearance", R, 0, 0, 144, {{F, 12}, {R, 18}}, {{F, 12}, {R, 18}}, 0,
       138, ""},
      {"months since repayment began", R, 0, -6, 144, {}, {}, -6, 150, ""},
  };
  for (const Case &c : cases) {
    StlLoan l(c.remterm, CMO_ERRCHK_SERIOUS);
    l.s->pistl_status = c.status;
    l.s->pistl_ffelp = c.ffelp;
    l.s->pistl_nmon_to_repay = c.nmon_to_repay;
    l.add(c.in);
    TakingTrap trap(&l.deal, true);
    cm_check_stl_nmon_to_status(&l.deal, l.pip, nullptr, 0, 1);
    EXPECT_EQ(l.list(), c.out) << c.label;
    EXPECT_EQ(l.s->pistl_nmon_to_repay, c.to_repay) << c.label;
    EXPECT_EQ(l.s->pistl_repay_term, c.repay_term) << c.label;
    if (*c.message) {
      ASSERT_FALSE(trap.messages.empty()) << c.label;
      EXPECT_NE(trap.messages.front().find(c.message), std::string::npos)
          << c.label << ": " << trap.messages.front();
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.label << ": " << trap.messages.front();
    }
  }
}

// The months until each status: the first entry of a status; IN_IBR gives the REPAY month too.
TEST(StudentLoanTimeline, MonthsToEachStatus) {
  StlLoan l(144);
  l.s->pistl_status = S;
  l.s->pistl_ffelp = 1;
  l.add({{G, 4}, {D, 8}, {I, 10}, {P, 20}});
  cm_check_stl_nmon_to_status(&l.deal, l.pip, nullptr, 0, 1);
  const int32_t months[CMO_STL_NSTATUS] = {0, 4, 8, 0, 10, 10, 20};
  for (int32_t i = 0; i < CMO_STL_NSTATUS; ++i) EXPECT_EQ(l.s->pistl_nmon_to_status[i], months[i]) << i;
}

// How a problem is reported: FATAL by default, into the caller's buffer (stopping at once), or
// not at all when quiet; the remaining-term message is raised whatever the mode.
TEST(StudentLoanTimeline, ReportModes) {
  struct Case {
    entries in;
    const char *message;
  } cases[] = {
      {{{G, 6}, {D, 6}}, CMO_MSG_STL_EQUAL_PERIODS},
      {{{P, 5}}, CMO_MSG_STL_POST_IBR_ORDER},
      {{{I, 5}, {P, 8}, {G, 10}}, CMO_MSG_STL_AFTER_POST_IBR},
      {{{I, 5}, {G, 8}}, CMO_MSG_STL_AFTER_IN_IBR},
  };
  for (const Case &c : cases) {
    {
      StlLoan l(144);
      l.s->pistl_status = S;
      l.s->pistl_ffelp = 1;
      l.add(c.in);
      EXPECT_NE(l.land([&] { cm_check_stl_nmon_to_status(&l.deal, l.pip, nullptr, 0, 1); }), 0);
      EXPECT_EQ(l.head(), c.message);
    }
    {
      StlLoan l(144);
      l.s->pistl_status = S;
      l.s->pistl_ffelp = 1;
      l.add(c.in);
      std::string buffer;
      EXPECT_EQ(l.land([&] { cm_check_stl_nmon_to_status(&l.deal, l.pip, &buffer, 0, 1); }), 0);
      EXPECT_EQ(buffer, c.message);
    }
    {
      StlLoan l(144);
      l.s->pistl_status = S;
      l.s->pistl_ffelp = 1;
      l.add(c.in);
      EXPECT_EQ(l.land([&] { cm_check_stl_nmon_to_status(&l.deal, l.pip, nullptr, 1, 1); }), 0)
          << c.message << ": " << l.msg();
    }
  }
  StlLoan l(100, CMO_ERRCHK_SERIOUS);
  l.s->pistl_status = S;
  l.add({{R, 130}});
  std::string buffer;
  EXPECT_NE(l.land([&] { cm_check_stl_nmon_to_status(&l.deal, l.pip, &buffer, 1, 1); }), 0);
  EXPECT_EQ(l.head(), "For deal D loan L1 NMON_TO_STATUS (130) longer than remterm (100)");
  // Without the term check, or on a paid-down loan, the entry stays or is cut without a word.
  StlLoan unchecked(100, CMO_ERRCHK_SERIOUS);
  unchecked.s->pistl_status = S;
  unchecked.add({{R, 130}});
  EXPECT_EQ(unchecked.land([&] { cm_check_stl_nmon_to_status(&unchecked.deal, unchecked.pip, nullptr, 0, 0); }), 0);
  EXPECT_EQ(unchecked.list(), (entries{{R, 130}}));
  StlLoan paid(100, CMO_ERRCHK_SERIOUS);
  paid.pip->pi_factor = 0.0;
  paid.s->pistl_status = S;
  paid.add({{R, 130}});
  EXPECT_EQ(paid.land([&] { cm_check_stl_nmon_to_status(&paid.deal, paid.pip, nullptr, 0, 1); }), 0);
  EXPECT_EQ(paid.list(), (entries{{R, 100}}));
}

TEST(StudentLoanTimeline, InterruptedRepaymentMonths) {
  struct Case {
    entries in;
    int32_t from, to, months;
  } cases[] = {
      {{{R, 0}, {F, 12}, {R, 18}}, 0, 30, 6},
      {{{R, 0}, {F, 12}}, 0, 30, 18},         // the last entry counts to the upper month
      {{{F, 2}, {R, 5}, {D, 8}, {R, 10}}, 4, 30, 2}, // entries before the lower month skipped
      {{{G, 0}, {I, 5}, {F, 10}}, 0, 30, 5},  // IN_IBR ends the count
      {{{F, 12}, {R, 18}}, 0, 12, 0},         // stops at the upper month
      {{}, 0, 30, 0},
  };
  for (const Case &c : cases) {
    StlLoan l(144);
    l.add(c.in);
    EXPECT_EQ(cm_interupted_repay_pers(&l.deal, &l.s->pistl_wstl, c.from, c.to), c.months)
        << c.from << ".." << c.to;
  }
}

// Forcing a school loan into repayment capitalises its accrued interest into the factor and
// starts repayment now; the restore brings everything back, once.
TEST(StudentLoanTimeline, ForceRepaymentAndRestore) {
  struct Case {
    double origbal, factor_after;
    int no_extend;
    int32_t remterm_after;
  } cases[] = {
      {10000.0, 0.95, 0, 123},
      {0.0, 500.9, 0, 123},    // no positive original balance: the amount itself
      {10000.0, 0.95, 1, 144}, // the setting keeps the maturity
  };
  for (const Case &c : cases) {
    StlLoan l(144);
    l.deal.settings.stl_interim_status_no_extend_maturity = static_cast<uint8_t>(c.no_extend);
    l.pip->pi_origbal = c.origbal;
    l.pip->pi_factor = 0.9;
    l.pip->pi_cmpiservp->cmpiserv_prefund_nmos = 3;
    l.s->pistl_status = S;
    l.s->pistl_nmon_to_repay = 24;
    l.s->pistl_repay_term = 120;
    l.s->pistl_accruedint = 500.0;
    l.s->pistl_nmon_to_intcap = 7;
    l.add({{G, 12}, {R, 24}});
    l.s->pistl_nmon_to_status[G] = 12;
    cm_set_pi_stl_status_to_repay(&l.deal, l.pip, 0);
    EXPECT_EQ(l.s->pistl_status, R);
    EXPECT_TRUE(l.list().empty());
    EXPECT_EQ(l.s->pistl_nmon_to_status[G], 0);
    EXPECT_EQ(l.pip->pi_remterm, c.remterm_after);
    EXPECT_NEAR(l.pip->pi_factor, c.factor_after, 1e-12);
    EXPECT_EQ(l.s->pistl_nmon_to_repay, 0);
    EXPECT_EQ(l.s->pistl_nmon_to_intcap, 0);
    EXPECT_DOUBLE_EQ(l.s->pistl_accruedint, 0.0);
    EXPECT_EQ(l.s->pistl_force_reset, 99);
    // A loan already repaying is left alone.
    cm_set_pi_stl_status_to_repay(&l.deal, l.pip, 0);
    EXPECT_EQ(l.s->pistl_savedp->status, S);

    cm_set_pi_stl_status_to_repay(&l.deal, l.pip, 1);
    EXPECT_EQ(l.s->pistl_status, S);
    EXPECT_EQ(l.list(), (entries{{G, 12}, {R, 24}}));
    EXPECT_EQ(l.s->pistl_nmon_to_status[G], 12);
    EXPECT_EQ(l.pip->pi_remterm, 144);
    EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.9);
    EXPECT_EQ(l.s->pistl_nmon_to_repay, 24);
    EXPECT_EQ(l.s->pistl_nmon_to_intcap, 7);
    EXPECT_DOUBLE_EQ(l.s->pistl_accruedint, 500.0);
    EXPECT_EQ(l.s->pistl_force_reset, 0);
    EXPECT_EQ(l.s->pistl_savedp->status, -1);
    // A second restore finds nothing saved.
    l.s->pistl_status = G;
    cm_save_stl_info(&l.deal, l.pip, 1);
    EXPECT_EQ(l.s->pistl_status, G);
    EXPECT_EQ(l.list().size(), 2u);
  }
}

} // namespace
