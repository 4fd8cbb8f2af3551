// Payment stages and the next pay date: the servicing record in force, the variable-frequency
// test, the remaining-term shift of NEXT_PAYDATE and FIRST_PAYDATE with its checks, and the
// default pool category.
#include "parser/features/payment_stages.h"

#include <gtest/gtest.h>

#include "deal/items/amort_info.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/features/arm_stages.h"
#include "parser/lexer/cursor_fixture.h"
#include "parser/driver/deal_header.h"
#include "parser/lexer/keywords.h"

namespace {

struct LoanDeal : Cursor {
  pool *pip = nullptr;
  explicit LoanDeal(int32_t per_year, int32_t remterm, int32_t level = 0) : Cursor("", level) {
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "L1");
    pip->pi_remterm = pip->pi_bv_remterm = remterm;
    pip->pi_origterm = remterm + 20;
    pip->pi_wala = 20;
    pip->pi_balloon = CMO_PI_UNSET_INT;
    cm_malloc_piservp(&deal, pip);
    pip->pi_cmpiservp->cmpiserv_pmts_per_year = per_year;
  }
  ~LoanDeal() { cm_free_pip(&deal, pip); }
  // A stage starting at `start` with its own servicing record of that frequency (0: none).
  pi_arm *add_stage(pi_arm *&chain, int32_t start, int32_t per_year) {
    pi_arm **slot = &chain;
    while (*slot) slot = &(*slot)->piarm_next;
    *slot = cmo_alloc_record<pi_arm>(&deal);
    (*slot)->piarm_stage_start = start;
    if (per_year) {
      (*slot)->piarm_cmpiservp = cmo_alloc_record<cmpiserv>(&deal);
      (*slot)->piarm_cmpiservp->cmpiserv_pmts_per_year = per_year;
    }
    return *slot;
  }
};

// The pool's own ARM chain: its first record is the loan itself, later stages replace the
// record once they have started; a started stage without a record gives none.
TEST(PaymentStages, ServicingRecordInForce) {
  LoanDeal d(12, 100);
  cmpiserv *own = d.pip->pi_cmpiservp;
  pi_arm *first = d.add_stage(d.pip->pi_armp, 0, 2);
  pi_arm *second = d.add_stage(d.pip->pi_armp, 12, 4);
  d.add_stage(d.pip->pi_armp, 36, 0);
  struct Case {
    int32_t period;
    cmpiserv *want;
  } cases[] = {{0, own}, {11, own}, {12, second->piarm_cmpiservp}, {35, second->piarm_cmpiservp},
               {36, nullptr}};
  for (const Case &c : cases)
    EXPECT_EQ(cmo_current_pi_stage_cmpiservp(&d.deal, d.pip, c.period), c.want) << c.period;
  EXPECT_NE(first->piarm_cmpiservp, nullptr) << "the first stage of the own chain is skipped";
}

// Stages on the internal block (NEXTSTAGE without ARM) count from their first record on.
TEST(PaymentStages, InternalStageChain) {
  LoanDeal d(12, 100);
  pi_internal *block = cm_pi_private_internal(&d.deal, d.pip);
  pi_arm *stage = d.add_stage(block->pint_stages, 0, 4);
  EXPECT_EQ(cmo_current_pi_stage_cmpiservp(&d.deal, d.pip, 0), stage->piarm_cmpiservp);
}

TEST(PaymentStages, VariableFrequency) {
  struct Case {
    bool flag;
    int32_t own, stage;
    int want;
    const char *why;
  } cases[] = {
      {true, 12, 4, 1, "a quarterly stage of a monthly loan"},
      {true, 12, 12, 0, "the same frequency"},
      {true, 0, 12, 0, "an unset own frequency counts as 12"},
      {true, 0, 2, 1, "against 12"},
      {true, 4, 0, 0, "a stage without frequency"},
      {false, 12, 4, 0, "without the variable-frequency flag"},
  };
  for (const Case &c : cases) {
    LoanDeal d(c.own, 100);
    if (c.flag) d.pip->pi_cmpiservp->cmpiserv_flags |= CMO_SERV_VAR_FREQ;
    d.add_stage(d.pip->pi_armp, 0, 0);
    pi_arm *s = d.add_stage(d.pip->pi_armp, 12, 1);
    s->piarm_cmpiservp->cmpiserv_pmts_per_year = c.stage;
    EXPECT_EQ(cmo_loan_has_var_freq(&d.deal, d.pip), c.want) << c.why;
  }
}

// A quarterly loan with 10 months left has its next payment in 1 month; NEXT_PAYDATE 3 shifts
// every term by 2, and the loan without a balloon month first gets remaining term + age as its
// balloon (derived code 5).
TEST(PaymentStages, NextPaydateShiftsTheTerms) {
  struct Case {
    int32_t months;
    int32_t remterm, origterm, balloon;
    int32_t nextpay_mos; // kept on the servicing record
    const char *why;
  } cases[] = {
      {3, 12, 32, 30, 0, "d = 3 - 1"},
      {7, 10, 30, 30, 7, "beyond the interval: kept on the record, brought to 1: no shift"},
      {2, 11, 31, 30, 0, "d = 1"},
  };
  for (const Case &c : cases) {
    LoanDeal d(4, 10);
    ASSERT_EQ(d.land([&] { cm_process_parsed_next_paydate(&d.deal, d.pip, c.months, 0, 0); }), 0)
        << d.msg();
    EXPECT_EQ(d.pip->pi_remterm, c.remterm) << c.why;
    EXPECT_EQ(d.pip->pi_bv_remterm, c.remterm) << c.why;
    EXPECT_EQ(d.pip->pi_origterm, c.origterm) << c.why;
    EXPECT_EQ(d.pip->pi_balloon, c.balloon) << c.why;
    EXPECT_EQ(d.pip->pi_balloon_sched, CMO_BALLOON_SCHED_DERIVED) << c.why;
    EXPECT_EQ(d.pip->pi_cmpiservp->cmpiserv_nextpay_mos, c.nextpay_mos) << c.why;
    const bool shifted = c.remterm != 10; // only a shift raises the deal's maxima
    EXPECT_EQ(d.deal.coll.max_remterm, shifted ? c.remterm : 0) << c.why;
    EXPECT_EQ(d.deal.coll.max_origterm, shifted ? c.origterm : 0) << c.why;
  }
}

// FIRST_PAYDATE leaves a loan without a balloon month without one; months beyond the interval
// go to the servicing record (and mark it active).
TEST(PaymentStages, FirstPaydateAndLongMonths) {
  LoanDeal d(4, 10);
  ASSERT_EQ(d.land([&] { cm_process_parsed_next_paydate(&d.deal, d.pip, 5, 0, 1); }), 0);
  EXPECT_EQ(d.pip->pi_balloon, 0);
  EXPECT_EQ(d.pip->pi_cmpiservp->cmpiserv_firstpay_mos, 5);
  EXPECT_EQ(d.pip->pi_cmpiservp->cmpiserv_nextpay_mos, 0);
  EXPECT_TRUE(d.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);
  EXPECT_EQ(d.pip->pi_remterm, 11) << "5 is brought to 2; 10 months left gives 1 now";
}

// NEXT_PAYDATE range checks at EXTENDED: 1 to 2 f for a loan that is not TBA; a TBA loan is not
// checked; in a reinvestment section the keyword is refused.
TEST(PaymentStages, NextPaydateChecks) {
  struct Case {
    int32_t per_year, months, level;
    bool tba, reinv;
    const char *message; // nullptr: none
  } cases[] = {
      {4, 0, 12, false, false, "NEXT_PAYDATE must be between 1 and 6"},
      {4, 7, 12, false, false, "NEXT_PAYDATE must be between 1 and 6"},
      {4, 6, 12, false, false, nullptr},
      {4, 0, 10, false, false, nullptr},
      {12, 0, 12, false, false, "NEXT_PAYDATE must be between 1 and 2"},
      {4, 0, 12, true, false, nullptr},
      {4, 2, 12, false, true, "NEXT_PAYDATE is not allowed for TBA loan (L1) "},
  };
  for (const Case &c : cases) {
    LoanDeal d(c.per_year, 10, c.level);
    if (c.tba) cm_pars_make_loanattrp(&d.deal, d.pip)->la_tba = 1;
    d.deal.coll.reading_reinv = c.reinv;
    const int jump = d.land([&] { cm_process_parsed_next_paydate(&d.deal, d.pip, c.months, 0, 0); });
    if (c.message) {
      EXPECT_NE(jump, 0) << c.message;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    } else {
      EXPECT_EQ(jump, 0) << d.msg();
    }
  }
}

// A NEXT_PAYDATE written as a date is out of range with the dates of month 1 and of the limit:
// months from the deal's issue (20240115) mapped through the collateral pay dates (day 25) to
// the loan's own pay day; a loan day after the 25th pays in the month before.
TEST(PaymentStages, NextPaydateRangeAsDates) {
  struct Case {
    int32_t loan_day;
    const char *message;
  } cases[] = {
      {1, "NEXT_PAYDATE must be between 20240201 and 20240701"},
      {28, "NEXT_PAYDATE must be between 20240128 and 20240628"},
  };
  for (const Case &c : cases) {
    LoanDeal d(4, 10, CMO_ERRCHK_EXTENDED);
    d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    d.deal.hdr.deal_file_settle_date = 20240115;
    d.deal.clock.coll_payday = 25;
    d.deal.deal_payday = 25; // the deal pays on its collateral's day: no month between them
    cm_pars_make_loanattrp(&d.deal, d.pip)->la_payday = c.loan_day;
    const int jump =
        d.land([&] { cm_process_parsed_next_paydate(&d.deal, d.pip, 8, 20240901, 0); });
    EXPECT_NE(jump, 0) << c.message;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// The stage chain that NEXTSTAGE without ARM builds is the one that the servicing record in
// force, the variable-frequency test and the per-period callback condition all read.
TEST(PaymentStages, OneStageChainForEveryReader) {
  LoanDeal d(4, 100);
  d.pip->pi_cmpiservp->cmpiserv_flags |= CMO_SERV_VAR_FREQ;
  pi_arm *first = cm_malloc_pi_armp(&d.deal, d.pip, 1, CMO_ARM_MODE_NEXTSTAGE);
  pi_arm *second = cm_malloc_pi_armp(&d.deal, d.pip, 1, CMO_ARM_MODE_NEXTSTAGE);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->piarm_stage_start = 24;
  second->piarm_stage_start = 60;
  cm_malloc_arm_piservp(&d.deal, first);
  first->piarm_cmpiservp->cmpiserv_pmts_per_year = 4;
  cm_malloc_arm_piservp(&d.deal, second);
  second->piarm_cmpiservp->cmpiserv_pmts_per_year = 2;
  EXPECT_EQ(d.pip->pi_armp, nullptr) << "no ARM terms: nothing on the pool's own chain";
  struct Case {
    int32_t month;
    const cmpiserv *want;
  } cases[] = {{23, d.pip->pi_cmpiservp},
               {24, first->piarm_cmpiservp},
               {59, first->piarm_cmpiservp},
               {60, second->piarm_cmpiservp}};
  for (const Case &c : cases)
    EXPECT_EQ(cmo_current_pi_stage_cmpiservp(&d.deal, d.pip, c.month), c.want) << c.month;
  EXPECT_EQ(cmo_loan_has_var_freq(&d.deal, d.pip), 1) << "the semi-annual stage of a quarterly loan";
  mb block{};
  int32_t needed = 0;
  cm_check_to_setup_mb_user_1per_fcn(&d.deal, d.pip, &block, &needed);
  EXPECT_EQ(needed, 1) << "a loan with stages is modelled period by period";
}

// NEXT_PAYDATE equal to the interval of a monthly loan leaves the servicing record untouched;
// a TBA loan keeps the larger months already on its record.
TEST(PaymentStages, MonthlyAndTba) {
  LoanDeal monthly(12, 10);
  cm_process_parsed_next_paydate(&monthly.deal, monthly.pip, 1, 0, 0);
  EXPECT_EQ(monthly.pip->pi_cmpiservp->cmpiserv_nextpay_mos, 0);
  EXPECT_EQ(monthly.pip->pi_remterm, 10);
  LoanDeal tba(4, 10);
  cm_pars_make_loanattrp(&tba.deal, tba.pip)->la_tba = 1;
  tba.pip->pi_cmpiservp->cmpiserv_nextpay_mos = 8;
  cm_process_parsed_next_paydate(&tba.deal, tba.pip, 4, 0, 0);
  EXPECT_EQ(tba.pip->pi_cmpiservp->cmpiserv_nextpay_mos, 8);
}

// The run-time state: its first term is saved once and its term shifted.
TEST(PaymentStages, RunTimeShift) {
  LoanDeal d(4, 10);
  cm_run_term_state state;
  state.remterm = 10;
  cmo_adjust_remterm_by_nextpay(&d.deal, d.pip, &state, 3, 3, 0);
  EXPECT_EQ(state.remterm, 12);
  EXPECT_EQ(state.first_remterm, 10);
  cmo_adjust_remterm_by_nextpay(&d.deal, d.pip, &state, 2, 3, 0);
  EXPECT_EQ(state.remterm, 14);
  EXPECT_EQ(state.first_remterm, 10);
  EXPECT_EQ(d.pip->pi_remterm, 10) << "the pool's own terms stay";
}

// An off-cycle quarterly loan of remaining term 10 (next payment in 1 month) that NEXT_PAYDATE
// puts 3 months away: the term grows by 2 and the amortisation info record keeps the 2, which
// a run-time shift takes off first. Asked for 2 months the run then starts from 10 (1 month
// away) and moves by 1, to 11; from 12 it would have moved by 2. A loan that is not off-cycle
// records nothing.
TEST(PaymentStages, OffCycleLoanKeepsItsParsedShift) {
  for (const bool off_cycle : {true, false}) {
    LoanDeal d(4, 10);
    if (off_cycle) d.pip->pi_cmpiservp->cmpiserv_flags |= CMO_SERV_OFF_CYCLE;
    cmo_adjust_remterm_by_nextpay(&d.deal, d.pip, nullptr, 3, 3, 0);
    EXPECT_EQ(d.pip->pi_remterm, 12);
    const amort_info *a = d.pip->pi_cmpiservp->cmpiserv_amortp;
    if (!off_cycle) {
      EXPECT_TRUE(!a || a->nextpay_shift == 0) << "not off-cycle: no shift kept";
      continue;
    }
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->nextpay_shift, 2);
    cm_run_term_state state;
    state.remterm = static_cast<int16_t>(d.pip->pi_remterm);
    cmo_adjust_remterm_by_nextpay(&d.deal, d.pip, &state, 2, 3, 0);
    EXPECT_EQ(state.remterm, 11);
  }
}

int32_t index_in(const char *const *list, const char *name) {
  for (int32_t i = 0; list[i]; ++i)
    if (std::string(list[i]) == name) return i;
  return -1;
}

TEST(PaymentStages, DefaultCategory) {
  struct Case {
    const char *deal_category;
    const char *asset_key; // nullptr: no asset type
    const char *want;
  } cases[] = {
      {"AGENCY", nullptr, "POOL"},     {"MBSPOOL", nullptr, "POOL"},
      {"SWAP", nullptr, "SWAP"},       {"BOND", nullptr, "HIYLD"},
      {"DEBENTURE", nullptr, "REF"},   {"COVERED_BOND", nullptr, "LOAN"},
      {"AGENCY_REPERFORMING", nullptr, "LOAN"},
      {"WL", "CDO", "HIYLD"},          {"WL", "CLN", "REF"},
      {"WL", "CREDITCARD", "TRUST"},   {"WL", "AIRPLANE", "LEASE"},
      {"WL", "HEALTHRECEIVABLES", "RECEIV"}, {"WL", "AGRICULTURE", "POOL"},
      {"WL", "AUTOLOAN", "LOAN"},      {"WL", "ILS", "LOAN"},
      {"WL", nullptr, "LOAN"},
  };
  for (const Case &c : cases) {
    LoanDeal d(12, 10);
    d.deal.deal_category = static_cast<uint8_t>(index_in(cmo_category_list, c.deal_category));
    if (c.asset_key) d.deal.hdr.asset_types.push_back(index_in(cmo_assetkey_list, c.asset_key));
    int8_t got = -1;
    ASSERT_EQ(d.land([&] { got = cm_assgn_default_pi_category(&d.deal); }), 0) << d.msg();
    EXPECT_STREQ(pool_category_namelist[got], c.want) << c.deal_category << " " << c.asset_key;
  }
}

TEST(PaymentStages, UnknownCategories) {
  LoanDeal d(12, 10);
  d.deal.deal_category = 99;
  EXPECT_NE(d.land([&] { cm_assgn_default_pi_category(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown deal_category"), std::string::npos);
  d.deal.deal_category = CMO_CATEGORY_WL;
  d.deal.hdr.asset_types.push_back(999);
  EXPECT_NE(d.land([&] { cm_assgn_default_pi_category(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("unknown assetback_type"), std::string::npos);
}

} // namespace
