// Prefunded loans: the PREFUND and XPREFUND terms by file and collateral age, their rate, their
// refusals, the shift of the loan's terms applied and removed, and the end-of-line finalisation.
#include "parser/features/prefunding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_completion.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/loan_dates.h"
#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

// An update file two months after the deal's issue: collateral age 2.
void update_two_months_on(LoanLine &l) {
  l.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  l.deal.clock.cdu_date = 20240301;
}

TEST(Prefunding, TermsByFileAndAge) {
  struct Case {
    const char *text;
    bool update;        // an update file with collateral age 2
    int from_now;       // XPREFUND
    uint8_t kind;       // pi_gtpm_kind afterwards
    int32_t serv_nmos;  // cmpiserv_prefund_nmos; -1: no servicing record
    int32_t still;      // pi_prefund_mos
    const char *why;
  };
  const Case cases[] = {
      {"3", false, 0, 4, 3, 3, "deal file: all three months to come"},
      {"3", true, 0, 4, 1, 3, "two of the three months are past"},
      {"2", true, 0, 0, -1, 0, "the prefunding has ended"},
      {"3", true, 1, 4, 3, 5, "XPREFUND counts from now: total 5"},
      {"STAGE 3", false, 0, 4, 3, 3, "STAGE is skipped"},
      {"20240415", false, 0, 4, 3, 3, "a date: three months from the issue"},
      {"20240415", true, 1, 4, 1, 3, "a date counts from the issue even after XPREFUND"},
  };
  for (const Case &c : cases) {
    LoanLine l(c.text);
    if (c.update) update_two_months_on(l);
    ASSERT_EQ(l.land([&] { cm_pars_prefund(&l.deal, l.pip, c.from_now, 1, 1); }), 0)
        << c.why << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_gtpm_kind, c.kind) << c.why;
    EXPECT_EQ(l.pip->pi_cmpiservp ? l.pip->pi_cmpiservp->cmpiserv_prefund_nmos : -1, c.serv_nmos)
        << c.why;
    EXPECT_EQ(l.pip->pi_prefund_mos, c.still) << c.why;
  }
}

// The collateral age counts from the deal's issue (20240115) to the latest update file, also
// while an older update file is read; with no latest known, to the update being read. The
// deal file reads 0.
TEST(Prefunding, CollateralAgeToTheLatestUpdate) {
  struct Case {
    uint8_t file_kind;
    int32_t cdu_date, latest;
    int32_t age;
    const char *why;
  } cases[] = {
      {CMO_PARSE_DEAL_FILE, 20240301, 20240601, 0, "the deal file"},
      {CMO_PARSE_UPDATE_FILE, 20240301, 20240301, 2, "the latest update is read"},
      {CMO_PARSE_UPDATE_FILE, 20240301, 20240601, 5, "an older update: the latest counts"},
      {CMO_PARSE_UPDATE_FILE, 20240301, 0, 2, "no latest known"},
  };
  for (const Case &c : cases) {
    LoanLine l("3");
    l.deal.rec_file_kind = c.file_kind;
    l.deal.clock.cdu_date = c.cdu_date;
    l.deal.clock.latest_cdu_date = c.latest;
    EXPECT_EQ(cm_collat_deal_age(&l.deal), c.age) << c.why;
    // PREFUND 3 runs on only while the age is below 3.
    ASSERT_EQ(l.land([&] { cm_pars_prefund(&l.deal, l.pip, 0, 1, 1); }), 0) << l.msg();
    EXPECT_EQ(l.pip->pi_gtpm_kind, c.age < 3 ? CMO_LOAN_KIND_PREFUND : 0) << c.why;
  }
}

// The months to come after a loan age of 2: max(0, total - age).
TEST(Prefunding, MonthsPreExist) {
  LoanLine l;
  l.pip->pi_pars_wala = 2;
  EXPECT_EQ(cm_pi_prefund_nmos_pre_exist(&l.deal, l.pip, 5), 3);
  EXPECT_EQ(cm_pi_prefund_nmos_pre_exist(&l.deal, l.pip, 1), 0);
  l.pip->pi_pars_wala = CMO_PI_UNSET_INT;
  EXPECT_EQ(cm_pi_prefund_nmos_pre_exist(&l.deal, l.pip, 5), 5);
}

TEST(Prefunding, Rate) {
  struct Case {
    const char *text;
    int8_t coupon_type;
    double servfee;
    double rate, net;
  };
  const Case cases[] = {
      {"3 AT 5.0", 1, 0.25, 4.75, 0.0},
      {"3 AT NET 5.0", 1, 0.25, 5.0, 1e-12},
      {"3 AT 5.0", 0, 0.25, 5.0, 0.0},        // no coupon kind: the fee stays in
      {"3 AT 5.0", 1, CMO_PI_UNSET_DBL, 5.0, 0.0}, // no fee given: 0
      {"3 AT 0.1", 1, 0.25, 1e-12, 0.0},       // never below 1e-12
  };
  for (const Case &c : cases) {
    LoanLine l(c.text);
    l.pip->pi_coupon_type = c.coupon_type;
    l.pip->pi_servfee = c.servfee;
    ASSERT_EQ(l.land([&] { cm_pars_prefund(&l.deal, l.pip, 0, 1, 1); }), 0) << l.msg();
    EXPECT_DOUBLE_EQ(l.pip->pi_prefund_rate, c.rate) << c.text;
    EXPECT_DOUBLE_EQ(l.pip->pi_prefund_net, c.net) << c.text;
  }
}

TEST(Prefunding, Refusals) {
  struct Case {
    const char *text;
    int32_t level;
    void (*setup)(LoanLine &);
    const char *message;
  };
  const Case cases[] = {
      {"3", 0, [](LoanLine &l) { l.deal.coll.loan_date_flags = CMO_LOAN_DATE_CONVERTED; },
       "For deal D loan L1 with loan terms in date format PREFUND/XPREFUND set too late. For "
       "proper date conversion PREFUND/XPREFUND should be set before first date format ( or "
       "before REMTERM:WALA field)"},
      {"-2", CMO_ERRCHK_MODERATE, [](LoanLine &) {},
       "For deal D loan L1 negative PREFUND term "},
      {"3", 0, [](LoanLine &l) { l.pip->pi_gtpm_kind = CMO_LOAN_KIND_PREFUND; },
       "PREFUND/XPREFUND keyword repeated for loan L1"},
      {"3", 0,
       [](LoanLine &l) {
         l.pip->pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
         cm_pars_make_loanattrp(&l.deal, l.pip)->la_tba = 1;
       },
       "PREFUND/XPREFUND keyword not allowed for TBA loan L1"},
      {"3", CMO_ERRCHK_SERIOUS, [](LoanLine &l) { l.pip->pi_prefund_mos = 5; },
       "PREFUND/XPREFUND set too late or twice. If referred in the preceding formula, use INIT "
       "there"},
      // An update line of a real-collateral deal dated long before today: LIGHT.
      {"4", CMO_ERRCHK_LIGHT,
       [](LoanLine &l) {
         update_two_months_on(l);
         l.deal.hdr.real_collat = 1;
         l.pip->pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
         l.serv().cmpiserv_prefund_nmos = 1;
       },
       "PREFUND term redefinition not allowed. (from 1 to 4)"},
  };
  for (const Case &c : cases) {
    LoanLine l(c.text, c.level);
    c.setup(l);
    EXPECT_NE(l.land([&] { cm_pars_prefund(&l.deal, l.pip, 0, 1, 1); }), 0) << c.message;
    EXPECT_EQ(l.head(), c.message);
  }
}

// Below their levels the negative term and the redefinition pass: a negative term ends the
// prefunding, the update line of a real-collateral deal takes the new months.
TEST(Prefunding, SkippedChecks) {
  {
    LoanLine l("-2");
    ASSERT_EQ(l.land([&] { cm_pars_prefund(&l.deal, l.pip, 0, 1, 1); }), 0) << l.msg();
    EXPECT_EQ(l.pip->pi_gtpm_kind, 0);
    EXPECT_EQ(l.pip->pi_prefund_mos, 0);
  }
  {
    LoanLine l("4", CMO_ERRCHK_SERIOUS);
    update_two_months_on(l);
    l.deal.hdr.real_collat = 1;
    l.pip->pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
    l.serv().cmpiserv_prefund_nmos = 1;
    ASSERT_EQ(l.land([&] { cm_pars_prefund(&l.deal, l.pip, 0, 1, 1); }), 0) << l.msg();
    EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_prefund_nmos, 2);
  }
}

// After the line: the collateral age 2 plus the servicing record's 1 month less the age 1.
TEST(Prefunding, MonthsStillToRunAfterTheLine) {
  struct Case {
    uint8_t kind;
    int32_t age, expected;
  };
  const Case cases[] = {{CMO_LOAN_KIND_PREFUND, 1, 2}, {CMO_LOAN_KIND_PREFUND, 5, 0},
                        {CMO_LOAN_KIND_PREFUND, CMO_PI_UNSET_INT, 3}, {0, 1, 7}};
  for (const Case &c : cases) {
    LoanLine l;
    update_two_months_on(l);
    l.pip->pi_gtpm_kind = c.kind;
    l.pip->pi_pars_wala = c.age;
    l.pip->pi_prefund_mos = 7;
    l.serv().cmpiserv_prefund_nmos = 1;
    cm_adjust_gtpm_term(&l.deal, l.pip);
    EXPECT_EQ(l.pip->pi_prefund_mos, c.expected) << c.age;
  }
}

// Without reading, the months come from the servicing record (a rebuilt line).
TEST(Prefunding, WithoutReading) {
  LoanLine l("AT 5");
  l.serv().cmpiserv_prefund_nmos = 4;
  ASSERT_EQ(l.land([&] { cm_pars_prefund(&l.deal, l.pip, 0, 0, 1); }), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_gtpm_kind, CMO_LOAN_KIND_PREFUND);
  EXPECT_EQ(l.pip->pi_prefund_mos, 4);
  EXPECT_EQ(l.rest(), "AT 5") << "nothing read";
}

// Applying then removing the shift restores every field; unset fields come back as 0.
TEST(Prefunding, ShiftAppliedAndRemoved) {
  struct Case {
    int32_t p, e; // servicing prefund months, months still to run
    int32_t remterm, bv_remterm, origterm, pars_wala, wala, bv_wala, till, pay_till;
  };
  const int32_t U = CMO_PI_UNSET_INT;
  const Case cases[] = {
      {3, 3, 357, 357, 360, 0, 0, 0, 2, 5},
      {3, 0, 300, 290, 360, 60, 60, 70, 1, 1},
      {0, 4, 300, 300, 360, 60, 60, 60, 6, 6},
      {2, 2, U, U, U, U, U, U, U, U},
  };
  for (const Case &c : cases) {
    LoanLine l;
    pool &p = *l.pip;
    l.serv().cmpiserv_prefund_nmos = c.p;
    p.pi_prefund_mos = c.e;
    p.pi_remterm = c.remterm;
    p.pi_bv_remterm = c.bv_remterm;
    p.pi_origterm = c.origterm;
    p.pi_pars_wala = c.pars_wala;
    p.pi_wala = c.wala;
    p.pi_bv_wala = c.bv_wala;
    p.pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
    p.pi_armp->piarm_ntill_intreset = c.till;
    p.pi_armp->piarm_ntill_pmtreset = c.pay_till;
    cm_adjust_pi_for_prefund(&l.deal, &p, 0);
    if (c.p >= 1) {
      EXPECT_EQ(p.pi_remterm, (c.remterm == U ? 0 : c.remterm) + c.p);
    }
    cm_adjust_pi_for_prefund(&l.deal, &p, 1);
    auto back = [&](int32_t v) { return c.p >= 1 || c.e > 0 ? (v == U ? 0 : v) : v; };
    EXPECT_EQ(p.pi_remterm, c.p >= 1 ? back(c.remterm) : c.remterm);
    EXPECT_EQ(p.pi_bv_remterm, c.p >= 1 ? back(c.bv_remterm) : c.bv_remterm);
    EXPECT_EQ(p.pi_origterm, c.e > 0 ? back(c.origterm) : c.origterm);
    EXPECT_EQ(p.pi_pars_wala, back(c.pars_wala));
    EXPECT_EQ(p.pi_wala, back(c.wala));
    EXPECT_EQ(p.pi_bv_wala, back(c.bv_wala));
    EXPECT_EQ(p.pi_armp->piarm_ntill_intreset, c.p >= 1 ? back(c.till) : c.till);
    EXPECT_EQ(p.pi_armp->piarm_ntill_pmtreset, c.p >= 1 ? back(c.pay_till) : c.pay_till);
  }
}

// A loan bought 10 months on: the interest reset due in 2 months with a 6-month frequency falls
// at 2 - 10 = -8, two periods later at 4 after the purchase, and the shift adds the 10 months
// back. Months without amortisation drop by the months and the collateral age at update start.
TEST(Prefunding, FinaliseMovesToThePurchase) {
  struct Case {
    int32_t p, start_age;
    int32_t till, per, pay_till, pay_per;
    int32_t noamort;
    int32_t till_after, pay_till_after, noamort_after;
    uint8_t amort_type_after;
  };
  const Case cases[] = {
      {10, 0, 2, 6, 12, 12, 24, 14, 12, 14, 5},
      {3, 2, 4, 1, 3, 3, 5, 4, 6, 0, 0},
      {3, 0, -2000000000, 7, 1, 1, 9999, 9, 4, 9996, 5}, // whole periods at once
  };
  for (const Case &c : cases) {
    LoanLine l;
    pool &p = *l.pip;
    l.serv().cmpiserv_prefund_nmos = c.p;
    l.deal.coll.cdu_start_age = c.start_age;
    p.pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
    p.pi_prefund_mos = 0;
    p.pi_remterm = p.pi_bv_remterm = 300;
    p.pi_pars_wala = p.pi_bv_wala = p.pi_wala = 0;
    p.pi_factor = 1.0;
    p.pi_noamort_mos = c.noamort;
    p.pi_amort_type = 5;
    p.pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
    p.pi_armp->piarm_ntill_intreset = c.till;
    p.pi_armp->piarm_intreset_freq = c.per;
    p.pi_armp->piarm_ntill_pmtreset = c.pay_till;
    p.pi_armp->piarm_pmtreset_freq = c.pay_per;
    ASSERT_EQ(l.land([&] { cm_pars_finalize_prefund(&l.deal, &p, 0); }), 0) << l.msg();
    EXPECT_EQ(p.pi_armp->piarm_ntill_intreset, c.till_after) << c.till;
    EXPECT_EQ(p.pi_armp->piarm_ntill_pmtreset, c.pay_till_after) << c.till;
    EXPECT_EQ(p.pi_noamort_mos, c.noamort_after) << c.till;
    EXPECT_EQ(p.pi_amort_type, c.amort_type_after) << c.till;
    EXPECT_EQ(p.pi_remterm, 300 + c.p);
    EXPECT_EQ(p.pi_pars_wala, -c.p);
  }
}

// The yield-maintenance schedule starts at the purchase, q = the prefund months plus the
// collateral age at update start later: periods 0 to 5 restrict 2 2 8 4 5 128 with penalties
// 0 0 0 3 2 1. Shifted by 2, periods 3 to 5 become 1 to 3; shifted by 7 only the last period
// is left; period 0 repeats period 1. A free tail from period 4 moves with the periods; a
// schedule without one keeps none. The shared zero penalties stay shared.
TEST(Prefunding, FinaliseShiftsThePenaltySchedule) {
  const struct Case {
    int32_t p, start_age, free_from;
    bool zero_penalties;
    std::vector<int32_t> flags;
    std::vector<double> penalties;
    int32_t free_after;
  } cases[] = {
      {2, 0, 4, false, {4, 4, 5, 128}, {3, 3, 2, 1}, 2},
      {2, 0, 0, false, {4, 4, 5, 128}, {3, 3, 2, 1}, 0},
      {5, 2, 4, false, {128, 128}, {1, 1}, 1},
      {5, 2, 0, false, {128, 128}, {1, 1}, 0},
      {2, 0, 4, true, {4, 4, 5, 128}, {0, 0, 0, 0}, 2},
  };
  for (const Case &c : cases) {
    LoanLine l;
    pool &p = *l.pip;
    l.serv().cmpiserv_prefund_nmos = c.p;
    l.deal.coll.cdu_start_age = c.start_age;
    p.pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
    p.pi_prefund_mos = 0;
    p.pi_remterm = p.pi_bv_remterm = 300;
    p.pi_pars_wala = p.pi_bv_wala = p.pi_wala = 0;
    p.pi_factor = 1.0;
    ymp *y = p.pi_ymp = cmo_alloc_record<ymp>(&l.deal);
    y->ym_n = 5;
    y->free_from = c.free_from;
    y->ym_flags = cmo_alloc_vector<int32_t>(&l.deal, 6);
    const int32_t flags[] = {2, 2, 8, 4, 5, 128};
    std::copy(std::begin(flags), std::end(flags), y->ym_flags);
    y->ym_penalties = CMO_ZEROVECT;
    if (!c.zero_penalties) {
      y->ym_penalties = cmo_alloc_vector<double>(&l.deal, 6);
      const double pens[] = {0, 0, 0, 3, 2, 1};
      std::copy(std::begin(pens), std::end(pens), y->ym_penalties);
    }
    ASSERT_EQ(l.land([&] { cm_pars_finalize_prefund(&l.deal, &p, 0); }), 0) << l.msg();
    const int32_t n = static_cast<int32_t>(c.flags.size()) - 1;
    ASSERT_EQ(y->ym_n, n) << c.p << "+" << c.start_age;
    for (int32_t i = 0; i <= n; ++i) {
      EXPECT_EQ(y->ym_flags[i], c.flags[i]) << "period " << i;
      EXPECT_EQ(y->ym_penalties[i], c.penalties[i]) << "period " << i;
    }
    EXPECT_EQ(y->free_from, c.free_after) << c.free_from;
    EXPECT_EQ(y->ym_penalties == CMO_ZEROVECT, c.zero_penalties);
  }
}

TEST(Prefunding, FinaliseChecks) {
  struct Case {
    int32_t bv_remterm, bv_wala, reset_per;
    uint8_t tba;
    double factor;
    const char *message; // nullptr: none
  };
  const Case cases[] = {
      {200, 0, 6, 0, 1.0, "For loan L1 remterm must be equal to bv_remterm  for PREFUND loan "},
      {300, 5, 6, 0, 1.0, "For loan L1 age_since_issue must be equal to wala   for PREFUND loan "},
      {300, 0, 0, 0, 1.0,
       "For loan L1 ARM reset earlier than prefund_end_per and resetper=0  for PREFUND loan "},
      {200, 0, 6, 1, 1.0,
       "For loan L1 remterm must be equal to bv_remterm  for TBA loan ( similar to PREFUND ) "},
      {200, 0, 6, 0, 0.0, nullptr}, // a paid-down loan that is not TBA
      {200, 0, 6, 1, 0.0,
       "For loan L1 remterm must be equal to bv_remterm  for TBA loan ( similar to PREFUND ) "},
  };
  for (const Case &c : cases) {
    LoanLine l("", CMO_ERRCHK_SERIOUS);
    pool &p = *l.pip;
    l.serv().cmpiserv_prefund_nmos = 3;
    p.pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
    p.pi_remterm = 300;
    p.pi_bv_remterm = c.bv_remterm;
    p.pi_pars_wala = 0;
    p.pi_bv_wala = c.bv_wala;
    p.pi_factor = c.factor;
    cm_pars_make_loanattrp(&l.deal, &p)->la_tba = c.tba;
    p.pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
    p.pi_armp->piarm_ntill_intreset = 2;
    p.pi_armp->piarm_intreset_freq = c.reset_per;
    p.pi_armp->piarm_ntill_pmtreset = 12;
    p.pi_armp->piarm_pmtreset_freq = 12;
    const int got = l.land([&] { cm_pars_finalize_prefund(&l.deal, &p, 0); });
    if (!c.message) {
      EXPECT_EQ(got, 0) << l.msg();
      continue;
    }
    EXPECT_NE(got, 0);
    EXPECT_EQ(l.head(), c.message);
  }
  // A taken reset report leaves the reset at 0, then the shift adds the 3 months.
  LoanLine l("", CMO_ERRCHK_SERIOUS);
  TakingTrap trap(&l.deal, true);
  pool &p = *l.pip;
  l.serv().cmpiserv_prefund_nmos = 3;
  p.pi_remterm = p.pi_bv_remterm = 300;
  p.pi_pars_wala = p.pi_bv_wala = 0;
  p.pi_factor = 1.0;
  p.pi_armp = cmo_alloc_record<pi_arm>(&l.deal);
  p.pi_armp->piarm_ntill_intreset = 2;
  p.pi_armp->piarm_ntill_pmtreset = 12;
  p.pi_armp->piarm_pmtreset_freq = 12;
  l.land([&] { cm_pars_finalize_prefund(&l.deal, &p, 0); });
  EXPECT_TRUE(trap.took("ARM reset earlier than prefund_end_per"));
  EXPECT_EQ(p.pi_armp->piarm_ntill_intreset, 3);
}

// The per-month amortisation vector of a prefunding loan runs by loan month: the months still to
// wait beyond the loan's age come first as interest-only entries, the old entries follow.
TEST(Prefunding, AmortVectorWaitsForThePurchase) {
  const double io = CMO_AMORT_VECT_IO;
  struct Case {
    int32_t still, wala;
    std::vector<double> after; // months 1 to the new length
    const char *why;
  };
  const Case cases[] = {
      {3, 0, {io, io, io, 20252, -20252}, "three months to wait"},
      {3, 1, {io, io, 20252, -20252}, "the age covers one of them"},
      {3, 3, {20252, -20252}, "the age covers all: unchanged"},
      {3, 7, {20252, -20252}, "an older loan: unchanged"},
      {0, 0, {20252, -20252}, "nothing to wait"},
      {2, CMO_PI_UNSET_INT, {io, io, 20252, -20252}, "an unset age counts as 0"},
  };
  for (const Case &c : cases) {
    LoanLine l;
    cmpiserv &serv = l.serv();
    serv.serv_amort_vect = cmo_alloc_vector<double>(&l.deal, 4);
    serv.serv_amort_vect[1] = 20252;
    serv.serv_amort_vect[2] = -20252;
    serv.serv_amort_vect_len = 2;
    l.pip->pi_prefund_mos = c.still;
    l.pip->pi_wala = c.wala;
    ASSERT_EQ(l.land([&] { cm_expand_amort_mix_sched_for_prefund(&l.deal, l.pip, &serv); }), 0)
        << c.why << ": " << l.msg();
    ASSERT_EQ(serv.serv_amort_vect_len, static_cast<int32_t>(c.after.size())) << c.why;
    for (size_t m = 0; m < c.after.size(); ++m)
      EXPECT_EQ(serv.serv_amort_vect[m + 1], c.after[m]) << c.why << ", month " << m + 1;
  }
  // A loan without a vector keeps none.
  LoanLine l;
  l.pip->pi_prefund_mos = 3;
  l.pip->pi_wala = 0;
  ASSERT_EQ(l.land([&] { cm_expand_amort_mix_sched_for_prefund(&l.deal, l.pip, &l.serv()); }), 0);
  EXPECT_EQ(l.serv().serv_amort_vect, nullptr);
}

// The wait may not take the vector past 1200 months: the loan's terms do not reach so far, and
// the months come from the deal text.
TEST(Prefunding, AmortVectorLimit) {
  struct Case {
    int32_t len, still;
    const char *message; // nullptr: accepted
  };
  const Case cases[] = {
      {1190, 10, nullptr},
      {1190, 11, "For deal D loan L1 PREFUND 11 months take the AMORT vector past 1200 months"},
      {1, 2000000000,
       "For deal D loan L1 PREFUND 2000000000 months take the AMORT vector past 1200 months"},
  };
  for (const Case &c : cases) {
    LoanLine l;
    cmpiserv &serv = l.serv();
    serv.serv_amort_vect = cmo_alloc_vector<double>(&l.deal, c.len + 2);
    std::fill(serv.serv_amort_vect, serv.serv_amort_vect + c.len + 2, 1.0);
    serv.serv_amort_vect_len = c.len;
    l.pip->pi_prefund_mos = c.still;
    l.pip->pi_wala = 0;
    const int got = l.land([&] { cm_expand_amort_mix_sched_for_prefund(&l.deal, l.pip, &serv); });
    if (!c.message) {
      EXPECT_EQ(got, 0) << l.msg();
      EXPECT_EQ(serv.serv_amort_vect_len, c.len + c.still);
      continue;
    }
    EXPECT_NE(got, 0);
    EXPECT_EQ(l.head(), c.message);
    EXPECT_EQ(serv.serv_amort_vect_len, c.len) << "the vector stays as it was";
  }
}

// At the end of the line: a prefunding loan of the deal file bought in 3 months, age 0, gets its
// three waiting months; a loan of another kind keeps its vector.
TEST(Prefunding, FinaliseLengthensTheAmortVector) {
  for (const bool prefunding : {true, false}) {
    LoanLine l;
    pool &p = *l.pip;
    cmpiserv &serv = l.serv();
    serv.cmpiserv_prefund_nmos = prefunding ? 3 : 0;
    p.pi_gtpm_kind = prefunding ? CMO_LOAN_KIND_PREFUND : 0;
    p.pi_prefund_mos = prefunding ? 3 : 0;
    p.pi_remterm = p.pi_bv_remterm = 300;
    p.pi_pars_wala = p.pi_bv_wala = p.pi_wala = 0;
    p.pi_factor = 1.0;
    serv.serv_amort_vect = cmo_alloc_vector<double>(&l.deal, 3);
    serv.serv_amort_vect[1] = 360;
    serv.serv_amort_vect_len = 1;
    ASSERT_EQ(l.land([&] { cm_pars_finalize_prefund(&l.deal, &p, 0); }), 0) << l.msg();
    EXPECT_EQ(p.pi_wala, 0) << "bought 3 months on, then 3 months of prefund: age 0";
    ASSERT_EQ(serv.serv_amort_vect_len, prefunding ? 4 : 1);
    EXPECT_EQ(serv.serv_amort_vect[serv.serv_amort_vect_len], 360);
    if (prefunding) {
      EXPECT_EQ(serv.serv_amort_vect[1], CMO_AMORT_VECT_IO);
    }
  }
}

} // namespace
