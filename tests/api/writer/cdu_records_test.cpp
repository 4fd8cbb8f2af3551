// The single records of the update-file writer as exact text: the block record, the collateral
// line of a plain pool, the payment-frequency letters and the legend's options. Each expected
// text is written out by hand from the record's values; the block reader and the collateral
// parser read these forms (the round trip of cdu_writer_test shows it for whole files).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_block_record.h"
#include "api/writer/cdu_legend.h"
#include "api/writer/cdu_write_state.h"
#include "clock/deal_clock.h"
#include "deal/items/amort_info.h"
#include "parser/features/addon_fee.h"
#include "parser/features/prefunding.h"
#include "parser/collateral/arm_line_fixture.h"
#include "parser/lexer/keywords.h"
#include "deal/items/credits.h"
#include "deal/items/pools.h"
#include "deal/items/pool_side_records.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"
#include "deal/record/deal.h"

namespace {

struct Deal {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;
  Deal() {
    h = open_fixture(&settings, "POOLRUN", 1, 20240330);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~Deal() { ocmo_free(&h); }
  Deal(const Deal &) = delete;
  Deal &operator=(const Deal &) = delete;
  std::string last_error() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return "";
    std::free(info->errfile);
    return info->errmsg ? info->errmsg : "";
  }
};

OCMO_WCDUBLK plain_block() {
  OCMO_WCDUBLK b{};
  b.wcdublk_blockno = 4;
  std::strcpy(b.wcdublk_name, "\"A#2\"");
  b.wcdublk_next_deal_paydate = 20240425;
  b.wcdublk_coupon = -1e-10;
  b.wcdublk_couponcap_rate = -1e-10;
  return b;
}

TEST(CduRecords, BlockRecordText) {
  struct Case {
    const char *why;
    void (*set)(OCMO_WCDUBLK &);
    const char *text;
  } cases[] = {
      {"amount mode, no previous amount",
       [](OCMO_WCDUBLK &b) {
         b.wcdublk_amount_mode = 1;
         b.wcdublk_cur_value = 1e6;
       },
       " Block 4 \"A#2\"\n AMT 1000000.000000000000  PREV 1e-20\n  20240425\n"},
      {"amount mode with a previous amount",
       [](OCMO_WCDUBLK &b) {
         b.wcdublk_amount_mode = 1;
         b.wcdublk_cur_value = 1e6;
         b.wcdublk_prev_value = 250000.0;
       },
       " Block 4 \"A#2\"\n AMT 1000000.000000000000  PREV AMT 250000.000000000000\n  20240425\n"},
      {"a factor over a previous factor of 0",
       [](OCMO_WCDUBLK &b) { b.wcdublk_cur_value = 0.5; },
       " Block 4 \"A#2\"\n  0.500000000000  PREV 1e-20\n  20240425\n"},
      {"coupons are trimmed; a zero coupon is written",
       [](OCMO_WCDUBLK &b) {
         b.wcdublk_cur_value = 0.5;
         b.wcdublk_prev_value = 0.75;
         b.wcdublk_coupon = 0.0;
       },
       " Block 4 \"A#2\"\n  0.500000000000  PREV 0.750000000000 COUPON 0\n  20240425\n"},
      {"first block: the comments, and the block's own next pay date",
       [](OCMO_WCDUBLK &b) {
         b.wcdublk_first = 1;
         b.wcdublk_cur_value = 0.9;
         b.wcdublk_prev_value = 1.0;
         b.wcdublk_coupon = 5.25;
         b.wcdublk_next_block_paydate = 20240515;
       },
       " Block 4 \"A#2\"\n  0.900000000000  PREV 1.000000000000 COUPON 5.25   !  Current and "
       "previous factors \n  20240425  20240515     !  Next payment date \n"},
      {"accretion, shortfalls, interest on balance reduction, cap rate and last interest date",
       [](OCMO_WCDUBLK &b) {
         b.wcdublk_cur_value = 0.5;
         b.wcdublk_prev_value = 0.5;
         b.wcdublk_accrete_rate = 6.0;
         b.wcdublk_accreted_value = 0.5 * (1.0 + 0.06 / 12.0);
         std::strcpy(b.wcdublk_extra, " ACCUM_SHORTFALL INTEREST 12.50");
         b.wcdublk_accum_int_on_balred = 3.456;
         b.wcdublk_couponcap_rate = 7.5;
         b.wcdublk_last_intpay_date = 20240325;
         b.wcdublk_next_block_paydate = 99999999;
       },
       " Block 4 \"A#2\"\n  0.500000000000 ACCRETING 6.00000  0.502500000000 ACCUM_SHORTFALL "
       "INTEREST 12.50 ACCUM_INT_ON_BALANCE_REDUCTION 3.46  PREV 0.500000000000 "
       "{#VERCOMP}{3.3h}{COUPONCAPRATE 7.500000000}{ }  LAST_INTPAY_DATE 20240325\n  20240425\n"},
  };
  Deal d;
  ASSERT_NE(d.h, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OCMO_WCDUBLK b = plain_block();
    c.set(b);
    char mem[2000] = {};
    ocmo_write_cdu_1block(d.h, nullptr, mem, &b, 0, 0);
    EXPECT_STREQ(mem, c.text);
  }
}

TEST(CduRecords, BlockStageDescriptionIsRefusedByName) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  OCMO_WCDUBLK b = plain_block();
  int stage = 0;
  b.wcdublk_stage = &stage;
  char mem[2000] = {};
  ocmo_write_cdu_1block(d.h, nullptr, mem, &b, 0, 0);
  EXPECT_NE(d.last_error().find(CMO_MSG_WCDU_STAGE_INFO), std::string::npos) << d.last_error();
}

TEST(CduRecords, FrequencyLetters) {
  const struct {
    int32_t per_year;
    const char *letter;
  } cases[] = {{1, "A"}, {2, "S"}, {4, "Q"}, {6, "B"}, {12, "M"}, {3, "??"}, {0, "??"}};
  for (const auto &c : cases) EXPECT_STREQ(format_freq(c.per_year), c.letter) << c.per_year;
}

TEST(CduRecords, LegendOptions) {
  const cdu_legend a = ocmo_process_legend("FORECASTED_CDU NO_CHECK");
  EXPECT_EQ(a.forecast, 1);
  EXPECT_EQ(a.no_check, 1);
  EXPECT_EQ(a.step + a.cda + a.collat_scaled + a.factor_trunc + a.gnma_tape + a.xrs_frac, 0);
  const cdu_legend b =
      ocmo_process_legend("STEP FACTOR_TRUNC_6 GNMA_TAPE_X COLLAR_DATETIME   200403 more");
  EXPECT_EQ(b.step, 0); // the keyword is " STEP", with its blank
  EXPECT_EQ(b.factor_trunc, 6);
  EXPECT_EQ(b.gnma_tape, 'X');
  EXPECT_EQ(b.collar_word, "200403");
  EXPECT_EQ(ocmo_process_legend("A STEP").step, 1);
  EXPECT_EQ(ocmo_process_legend(nullptr).forecast, 0);
}

// POOLRUN's first pool after its update: L1, FNMA, 6.5 net, factor 0.95, 6 million, fees 0.25
// and 0.25, 358 months left at age 2 of 360.
TEST(CduRecords, PlainPoolLine) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  pool *p = d.h->ocmo_cmop->run.pools;
  ASSERT_NE(p, nullptr);
  char mem[2000] = {};
  ASSERT_EQ(ocmo_write_cdu_1pool(d.h, nullptr, mem, p, nullptr, nullptr, 1, 0, nullptr), 0);
  EXPECT_STREQ(mem, "\nM         L1  FNMA 00 6.5000  0.950000000000   6000000.00 0.2500 0.2500 "
                    "358:2 358:0 360 NO_CHECK");
  // Without a line break of its own, with a status text, and a blank pool number written as
  // the generic one, which the pool keeps.
  std::strcpy(p->pi_pnum, " ");
  ocmo_write_cdu_1pool(d.h, nullptr, mem, p, nullptr, "STATUS", 0, 2, nullptr);
  EXPECT_STREQ(mem, "M     000000  FNMA 00 6.5000  0.950000000000   6000000.00 0.2500 0.2500 "
                    "358:2 358:0 360 STATUS ");
  EXPECT_STREQ(p->pi_pnum, "000000");
}

// A pool kind or feature the writer cannot write yet is refused by name, never left out.
TEST(CduRecords, UnsupportedPoolIsRefusedByName) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  pool *p = d.h->ocmo_cmop->run.pools;
  ASSERT_NE(p, nullptr);
  const struct {
    void (*set)(pool &);
    const char *what;
  } cases[] = {
      {[](pool &q) { q.pi_category = 8; }, "a line kind other than \"M\""},
      {[](pool &q) { q.pi_gtpm_kind = 1; }, "graduated or tiered payments"},
      {[](pool &q) { q.pi_cpr_hist[0] = 6.0f; }, "prepayment history"},
      {[](pool &q) {
         static cmpiserv serv{};
         serv.cmpiserv_init_surv_factor = 0.9;
         q.pi_cmpiservp = &serv;
       },
       "initial survival factors"},
      {[](pool &q) { q.pi_amort_type = CMO_AMORT_SCHEDULE; }, "amortisation schedules or formulas"},
  };
  for (const auto &c : cases) {
    pool saved = *p;
    c.set(*p);
    char mem[2000] = {};
    ocmo_write_cdu_1pool(d.h, nullptr, mem, p, nullptr, nullptr, 1, 0, nullptr);
    *p = saved;
    const std::string expected =
        std::string("Update-file collateral lines with ") + c.what + " are not supported yet";
    EXPECT_NE(d.last_error().find(expected), std::string::npos) << d.last_error();
    EXPECT_STREQ(mem, "");
  }
}

// The master servicing fee of a parsed line is written with the conventions the line gave and
// read back to the same fee, day count and business-day rule. The reader fills missing
// conventions from the servicing fee's day count and the pool's rule, so a plain 30/360 or a
// NONE rule that differs from those is written out by name; otherwise both are left out.
TEST(CduRecords, MasterServicingReadsBackAsItWas) {
  struct Case {
    const char *keyword;
    bool servfee_actual365;   // the servicing fee counts days ACTUAL365
    int8_t pool_businessday;  // the pool's own business-day rule
    const char *written;
  } cases[] = {
      {"MASTER_SERV 0.25", false, 0, " MASTER_SERV 0.25"},
      {"MASTER_SERV ACTUAL360 FOLLOWING 0.3", false, 0, " MASTER_SERV ACTUAL360 FOLLOWING 0.3"},
      {"MASTER_SERV 30360 NONE 0.2", true, BD_FOLLOWING, " MASTER_SERV 30360 NONE 0.2"},
      {"MASTER_SERV 0.2", true, BD_FOLLOWING, " MASTER_SERV ACTUAL365 FOLLOWING 0.2"},
  };
  Deal d;
  ASSERT_NE(d.h, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword);
    auto read = [&](ArmLine &l) {
      l.pip->pi_businessday = c.pool_businessday;
      if (c.servfee_actual365) {
        cmpiserv *s = cm_malloc_piservp(&l.deal, l.pip);
        s->cmpiserv_daycount_servfee = std::make_unique<daycount>();
        s->cmpiserv_daycount_servfee->method = DC_ACTUAL365;
      }
      return l.run(CMO_PK_MODE_FULL);
    };
    ArmLine first(c.keyword);
    ASSERT_EQ(read(first), 0) << first.msg();
    char mem[4000] = {};
    ocmo_write_cdu_1pool(d.h, nullptr, mem, first.pip, nullptr, nullptr, 0, 2, nullptr);
    const std::string line = mem;
    const size_t at = line.find(" MASTER_SERV");
    ASSERT_NE(at, std::string::npos) << line << d.last_error();
    EXPECT_EQ(line.substr(at), c.written);
    ArmLine again(line.substr(at).c_str());
    ASSERT_EQ(read(again), 0) << again.msg();
    const cmpiserv &was = *first.pip->pi_cmpiservp, &now = *again.pip->pi_cmpiservp;
    EXPECT_DOUBLE_EQ(now.cmpiserv_master_serv, was.cmpiserv_master_serv);
    const auto method = [](const cmpiserv &s) {
      return s.cmpiserv_daycount_mast ? int{s.cmpiserv_daycount_mast->method} : -1;
    };
    EXPECT_EQ(method(now), method(was));
    EXPECT_EQ(now.cmpiserv_mast_bdconv, was.cmpiserv_mast_bdconv);
  }
}

// A master servicing rule whose day number or components the record does not keep, and a day
// count by vector, are refused by name: written without them the line would read back wrong.
TEST(CduRecords, MasterServicingConventionsTheRecordCannotGiveBackAreRefused) {
  const struct {
    int8_t bdconv;
    uint8_t method;
    const char *what;
  } cases[] = {
      {BD_OFFSET, DC_ACTUAL360, "master servicing business-day rules with a day number or components"},
      {BD_COMBINATION, DC_ACTUAL360, "master servicing business-day rules with a day number or components"},
      {BD_FOLLOWING, DC_VECTOR, "master servicing day counts by vector or BOND"},
  };
  Deal d;
  ASSERT_NE(d.h, nullptr);
  pool *p = d.h->ocmo_cmop->run.pools;
  ASSERT_NE(p, nullptr);
  for (const auto &c : cases) {
    cmpiserv serv{};
    serv.cmpiserv_master_serv = 0.25;
    serv.cmpiserv_mast_bdconv = c.bdconv;
    serv.cmpiserv_daycount_mast = std::make_unique<daycount>();
    serv.cmpiserv_daycount_mast->method = c.method;
    const pool saved = *p;
    p->pi_cmpiservp = &serv;
    char mem[2000] = {};
    ocmo_write_cdu_1pool(d.h, nullptr, mem, p, nullptr, nullptr, 1, 0, nullptr);
    *p = saved;
    const std::string expected =
        std::string("Update-file collateral lines with ") + c.what + " are not supported yet";
    EXPECT_NE(d.last_error().find(expected), std::string::npos) << d.last_error();
    EXPECT_STREQ(mem, "");
  }
}

// The hook of the amortisation cases: an interest-only amount of 1500 and, when asked, an
// interest schedule.
bool g_want_interest_schedule = false;
int amort_hook(char *tag, void *pointer, void *) {
  if (std::strcmp(tag, "AMORT_IO_AMT:") == 0) *static_cast<double *>(pointer) = 1500.0;
  if (std::strcmp(tag, "ASK_INTSCHED:") == 0 && g_want_interest_schedule)
    *static_cast<int32_t *>(pointer) = 1;
  return 0;
}

// The AMORT keyword by amortisation type, after the terms and before the check marker; with
// the hook's interest-only amount the level-payment types take the IO_AMT form.
TEST(CduRecords, AmortisationKeyword) {
  const struct {
    uint8_t type;
    int32_t io_months;
    ocmo_cdu_hook_fcn hook;
    const char *tail; // the line after the terms
  } cases[] = {
      {CMO_AMORT_REGULAR, 0, nullptr, "358:2 358:0 360 NO_CHECK"},
      {CMO_AMORT_REGULAR, 0, amort_hook, "358:2 358:0 360 AMORT IO_AMT 1500.00 LEVEL_PMT NO_CHECK"},
      {CMO_AMORT_NONE, 60, nullptr, "358:2 358:0 360 AMORT NONE FOR 60 NO_CHECK"},
      {CMO_AMORT_NONE, 999, nullptr, "358:2 358:0 360 AMORT NONE NO_CHECK"},
      {CMO_AMORT_MINPMT, 0, nullptr, "358:2 358:0 360 AMORT MINPMT NO_CHECK"},
      {CMO_AMORT_LEVEL_PRINC, 24, amort_hook,
       "358:2 358:0 360 AMORT NONE FOR 24 LEVEL_PRINC NO_CHECK"},
      {CMO_AMORT_LEVEL_PRINC, 0, amort_hook,
       "358:2 358:0 360 AMORT IO_AMT 1500.00 LEVEL_PRINC NO_CHECK"},
      {CMO_AMORT_LEVEL_PRINC, 0, nullptr, "358:2 358:0 360 AMORT LEVEL_PRINC NO_CHECK"},
  };
  Deal d;
  ASSERT_NE(d.h, nullptr);
  pool *p = d.h->ocmo_cmop->run.pools;
  ASSERT_NE(p, nullptr);
  const pool saved = *p;
  for (const auto &c : cases) {
    p->pi_amort_type = c.type;
    p->pi_noamort_mos = c.io_months;
    char mem[2000] = {};
    ASSERT_EQ(ocmo_write_cdu_1pool(d.h, nullptr, mem, p, nullptr, nullptr, 1, 0, c.hook), 0)
        << d.last_error();
    const std::string line = mem;
    EXPECT_EQ(line.substr(line.find("358:2")), c.tail);
    // The collateral parser's keyword pass reads the type and the interest-only months back.
    const std::string keywords = line.substr(line.find(" 360 ") + 5);
    ArmLine back(keywords.c_str());
    ASSERT_EQ(back.run(), 0) << back.msg() << "\n" << keywords;
    EXPECT_EQ(back.pip->pi_amort_type, c.type) << keywords;
    if (c.io_months > 0 && c.io_months != 999) {
      EXPECT_EQ(back.pip->pi_noamort_mos, c.io_months) << keywords;
    }
  }
  // An interest schedule that the hook asks for is refused by name.
  p->pi_amort_type = CMO_AMORT_NONE;
  g_want_interest_schedule = true;
  char mem[2000] = {};
  ocmo_write_cdu_1pool(d.h, nullptr, mem, p, nullptr, nullptr, 1, 0, amort_hook);
  g_want_interest_schedule = false;
  *p = saved;
  EXPECT_NE(d.last_error().find("Update-file collateral lines with interest schedules "
                                "(ASK_INTSCHED) are not supported yet"),
            std::string::npos)
      << d.last_error();
}

// An ARM chain of two records on POOLRUN's first pool (6.5 net, fee 0.25, age 2): six-month
// LIBOR with a periodic floor under its cap, a payment cap, an initial periodic cap and a teaser,
// then a second record from month 60.
struct ArmChain {
  pi_arm first{}, second{};
  ArmChain() {
    for (pi_arm *a : {&first, &second}) {
      a->piarm_index_code = kLibor6mo;
      std::strcpy(a->piarm_index_name, "NONAME");
      a->piarm_index_mult = 1.0;
      a->piarm_ntill_intreset = a->piarm_ntill_pmtreset = 3;
      a->piarm_intreset_freq = a->piarm_pmtreset_freq = 6;
      a->piarm_reset_cap = a->piarm_reset_floor = 1.0;
    }
    first.piarm_stage_start = 1; // the first record starts with the loan, as parsed
    first.piarm_margin = 2.75;
    first.piarm_life_cap = 12.0;
    first.piarm_reset_floor = 0.5;
    first.piarm_pmt_cap = 7.5;
    first.piarm_init_percap = 2.0;
    first.piarm_teaser = 1;
    first.piarm_next = &second;
    second.piarm_stage_start = 60;
    second.piarm_margin = 2.5;
    second.piarm_life_cap = 11.0;
  }
};

// The written ARM terms of the pool's line: the text from " ARM" (or " STEPUP") to the end.
std::string arm_text(Deal &d, pi_arm *arm) {
  char mem[4000] = {};
  EXPECT_EQ(ocmo_write_cdu_1pool(d.h, nullptr, mem, d.h->ocmo_cmop->run.pools, arm, nullptr, 0,
                                 2, nullptr),
            0)
      << d.last_error();
  const std::string line = mem;
  size_t at = line.find(" ARM ");
  if (at == std::string::npos) at = line.find(" STEPUP ");
  return at == std::string::npos ? line : line.substr(at);
}

// The positional ARM statement with its keywords, the NEXTARM record, and the forms that
// replace them: the gross line adds the fee to margins and life caps, a sub-pool split ends the
// chain, a step-up record gives its coupon and month.
TEST(CduRecords, AdjustableRateTerms) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  pool *p = d.h->ocmo_cmop->run.pools;
  ASSERT_NE(p, nullptr);
  const std::string first = " ARM LIBOR_6MO 2.75 3 6 3 6 12 1 : 0.5 0 0 0 PMTCAP 7.5 INIT_PERCAP 2"
                            " TEASER";
  {
    ArmChain c;
    EXPECT_EQ(arm_text(d, &c.first), first + " NEXTARM 60 LIBOR_6MO 2.5 3 6 3 6 11 1 0 0 0");
  }
  {
    ArmChain c;
    const pool saved = *p;
    p->pi_coupon_type = 1; // a pool marked gross: rates carry the 0.25 fee
    const std::string text = arm_text(d, &c.first);
    *p = saved;
    EXPECT_EQ(text, " ARM LIBOR_6MO 3 3 6 3 6 12.25 1 : 0.5 0 0 0 PMTCAP 7.5 INIT_PERCAP 2 TEASER"
                    " NEXTARM 60 LIBOR_6MO 2.75 3 6 3 6 11.25 1 0 0 0");
  }
  {
    ArmChain c;
    pi_arm_rounding rule{0.125, 1, 3, nullptr}; // INDEX, ROUND
    c.first.piarm_rounding = &rule;
    c.first.piarm_rounding_kind = 4;
    c.first.piarm_orig_rate = 7.0; // written net of the 0.25 fee
    c.first.piarm_index_val1 = 5.25;
    c.first.piarm_recast = 60;
    c.first.piarm_init_recast = 12;
    c.first.piarm_negam_limit_action = 1;
    c.first.piarm_next = nullptr;
    EXPECT_EQ(arm_text(d, &c.first),
              " ARM LIBOR_6MO 2.75 3 6 3 6 12 1 : 0.5 0 0 0 PMTCAP 7.5 ROUNDING ( INDEX, ROUND, "
              "0.125000000 ) ROUNDRATE 4 ORIGRATE 6.75 INDEXVAL 5.250000000 INIT_PERCAP 2 TEASER "
              "INIT_RECAST 12 RECAST 60 NEGAM_LIMIT_ACTION IO");
  }
  {
    ArmChain c; // a ROUNDRATE code without rules is the record's rounding kind; it was lost
    c.first.piarm_round_rate = 2;
    c.first.piarm_next = nullptr;
    EXPECT_EQ(arm_text(d, &c.first),
              " ARM LIBOR_6MO 2.75 3 6 3 6 12 1 : 0.5 0 0 0 PMTCAP 7.5 ROUNDRATE 2 INIT_PERCAP 2"
              " TEASER");
  }
  {
    ArmChain c; // a rounding rule without a target is refused, not written half
    pi_arm_rounding rule{0.125, 0, 3, nullptr};
    c.first.piarm_rounding = &rule;
    c.first.piarm_rounding_kind = 4;
    char mem[4000] = {};
    ocmo_write_cdu_1pool(d.h, nullptr, mem, p, &c.first, nullptr, 0, 2, nullptr);
    EXPECT_NE(d.last_error().find("ARM rounding rule of target 0 and method 3 cannot be written"),
              std::string::npos)
        << d.last_error();
  }
  {
    ArmChain c;
    c.first.piarm_subpool_frac = 0.4;
    c.first.piarm_subpool_wac = 6.5;
    c.first.piarm_subpool_servfee = 0.25;
    EXPECT_EQ(arm_text(d, &c.first),
              first + " SUBPOOL 0.400000000000 6.500000000 0.250000000")
        << "no NEXTARM after a sub-pool split";
  }
  {
    pi_arm step{};
    step.piarm_index_code = -1;
    step.piarm_reset_cap = 7.5;
    step.piarm_ntill_pmtreset = 24;
    EXPECT_EQ(arm_text(d, &step), " STEPUP 7.50000 25 ");
  }
  {
    ArmChain c;
    cmpiserv stage{};
    c.second.piarm_cmpiservp = &stage; // a servicing stage: a NEXTSTAGE record at the end
    char mem[4000] = {};
    ocmo_write_cdu_1pool(d.h, nullptr, mem, p, &c.first, nullptr, 0, 2, nullptr);
    c.second.piarm_cmpiservp = nullptr;
    const std::string line = mem;
    EXPECT_EQ(line.find("NEXTARM"), std::string::npos) << line;
    const std::string tail = " NEXTSTAGE 60 ARM LIBOR_6MO 2.5 3 6 3 6 11 1 0 0 0";
    ASSERT_GE(line.size(), tail.size()) << d.last_error();
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  }
}

// The collateral parser reads the written chain back into the same terms.
TEST(CduRecords, AdjustableRateTermsReadBack) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  ArmChain c;
  const std::string text = arm_text(d, &c.first);
  ArmLine l(text.c_str());
  ASSERT_EQ(l.run(), 0) << l.msg() << "\n" << text;
  const pi_arm *written[] = {&c.first, &c.second};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const pi_arm *a = l.arm(n);
    ASSERT_NE(a, nullptr);
    const pi_arm &w = *written[n];
    EXPECT_EQ(a->piarm_index_code, w.piarm_index_code);
    EXPECT_EQ(a->piarm_stage_start, w.piarm_stage_start);
    EXPECT_EQ(a->piarm_ntill_intreset, w.piarm_ntill_intreset);
    EXPECT_EQ(a->piarm_intreset_freq, w.piarm_intreset_freq);
    EXPECT_EQ(a->piarm_ntill_pmtreset, w.piarm_ntill_pmtreset);
    EXPECT_EQ(a->piarm_pmtreset_freq, w.piarm_pmtreset_freq);
    EXPECT_DOUBLE_EQ(a->piarm_margin, w.piarm_margin);
    EXPECT_DOUBLE_EQ(a->piarm_life_cap, w.piarm_life_cap);
    EXPECT_DOUBLE_EQ(a->piarm_reset_cap, w.piarm_reset_cap);
    EXPECT_DOUBLE_EQ(a->piarm_life_floor, w.piarm_life_floor);
    EXPECT_DOUBLE_EQ(a->piarm_max_negam, w.piarm_max_negam);
    EXPECT_EQ(a->piarm_lookback, w.piarm_lookback);
    EXPECT_EQ(a->piarm_teaser, w.piarm_teaser);
    EXPECT_DOUBLE_EQ(a->piarm_init_percap, w.piarm_init_percap);
    EXPECT_DOUBLE_EQ(a->piarm_pmt_cap, w.piarm_pmt_cap);
  }
  EXPECT_DOUBLE_EQ(l.arm(0)->piarm_reset_floor, 0.5);
  EXPECT_EQ(l.arm(2), nullptr);
}

// A parsed ARM line with a trustee fee (0.15) is written and its written terms are read back:
// every record of the chain, both later NEXTARM records included, and the next rates (the first
// record's and a later one's) come back as the first reading left them, so writing and reading
// again changes nothing. The next and original rates are read gross in a whole-loan deal and net
// elsewhere, on gross and on net lines alike; category 8 writes its lines gross but reads both
// rates net.
TEST(CduRecords, ArmChainOfAParsedLineReadsBackAsItWas) {
  struct Case {
    const char *why;
    uint8_t category;
    const char *coupon; // the line's coupon and fees; the written line states the same
  } cases[] = {
      {"net line", 0, "SERVFEE 0.5 TRUSTEE 0.15"},
      {"gross line", 0, "WAC 7 SERVFEE 0.5 TRUSTEE 0.15"},
      {"gross line of a whole-loan deal", CMO_CATEGORY_WL, "WAC 7 SERVFEE 0.5 TRUSTEE 0.15"},
      {"gross line of a deal of category 8", 8, "WAC 7 SERVFEE 0.5 TRUSTEE 0.15"},
  };
  const std::string arm = " ARM LIBOR_6MO 2.75 3 6 3 6 12 1 3 0 0 NEXTRATE 5.5 ORIGRATE 6"
                          " NEXTARM 60 LIBOR_6MO 2.5 3 6 3 6 11 1 2 0 0 NEXTRATE 6.25"
                          " NEXTARM 120 LIBOR_6MO 2.25 3 6 3 6 10 1 1 0 0";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Deal d;
    ASSERT_NE(d.h, nullptr);
    d.h->ocmo_deal_category = c.category;
    // One full reading of the line's keywords, its completion included.
    auto read = [&](ArmLine &l) {
      l.deal.run.deal_category = c.category;
      l.pip->pi_origbal = 100000.0;
      l.pip->pi_factor = 1.0;
      l.pip->pi_remterm = 300;
      l.pip->pi_origterm = 360;
      return l.run(CMO_PK_MODE_FULL);
    };
    ArmLine first((c.coupon + arm).c_str());
    ASSERT_EQ(read(first), 0) << first.msg();
    ASSERT_NE(first.arm(2), nullptr);
    char mem[4000] = {};
    ASSERT_EQ(ocmo_write_cdu_1pool(d.h, nullptr, mem, first.pip, first.pip->pi_armp, nullptr, 0,
                                   2, nullptr),
              0)
        << d.last_error();
    const std::string line = mem;
    const size_t at = line.find(" ARM ");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_NE(line.find(" TRUSTEE 0.15 "), std::string::npos) << line;
    ArmLine again((c.coupon + line.substr(at)).c_str());
    ASSERT_EQ(read(again), 0) << again.msg() << "\n" << line;
    EXPECT_NEAR(again.pip->pi_wac, first.pip->pi_wac, 1e-12) << line;
    EXPECT_NEAR(again.pip->pi_servfee, first.pip->pi_servfee, 1e-12) << line;
    for (int n = 0; n < 3; ++n) {
      SCOPED_TRACE(n);
      const pi_arm &was = *first.arm(n);
      const pi_arm *now = again.arm(n);
      ASSERT_NE(now, nullptr) << line;
      EXPECT_NEAR(now->piarm_margin, was.piarm_margin, 1e-9) << line;
      EXPECT_NEAR(now->piarm_life_cap, was.piarm_life_cap, 1e-9) << line;
      EXPECT_NEAR(now->piarm_life_floor, was.piarm_life_floor, 1e-9) << line;
      EXPECT_NEAR(now->piarm_reset_cap, was.piarm_reset_cap, 1e-9) << line;
      EXPECT_NEAR(now->piarm_next_rate, was.piarm_next_rate, 1e-9) << line;
      EXPECT_EQ(now->piarm_stage_start, was.piarm_stage_start) << line;
    }
    EXPECT_NEAR(again.arm()->piarm_orig_rate, first.arm()->piarm_orig_rate, 1e-9) << line;
    EXPECT_EQ(again.arm(3), nullptr);
  }
}

// A parsed ARM line with servicing stages is written and read back: the stages come back as
// NEXTSTAGE records (never as NEXTARM, which the reader cannot mix with them) with their terms,
// their own payment frequencies and, for a loan with conventions by stage, their day counts and
// business-day rules. A later stage would otherwise take the frequency and conventions of the
// stage before it, so the second stage's monthly payments and plain 30/360 must be written too.
TEST(CduRecords, ServicingStagesReadBackAsTheyWere) {
  struct Case {
    const char *why;
    const char *stages;
  } cases[] = {
      {"own frequencies", " NEXTSTAGE 60 ARM LIBOR_6MO 2.5 3 6 3 6 11 1 2 0 0 FREQ Q"
                          " NEXTSTAGE 120 ARM LIBOR_6MO 2.25 3 6 3 6 10 1 1 0 0 FREQ M"},
      {"own conventions", " NEXTSTAGE 60 ARM LIBOR_6MO 2.5 3 6 3 6 11 1 2 0 0"
                          " DAYCOUNT ACTUAL360 OFFSET 2"
                          " NEXTSTAGE 120 ARM LIBOR_6MO 2.25 3 6 3 6 10 1 1 0 0 DAYCOUNT 30360 NONE"},
  };
  const std::string head = "WAC 7 SERVFEE 0.5 FREQ S ARM LIBOR_6MO 2.75 3 6 3 6 12 1 3 0 0";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Deal d;
    ASSERT_NE(d.h, nullptr);
    auto read = [&](ArmLine &l) {
      l.deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/holidays/";
      l.pip->pi_origbal = 100000.0;
      l.pip->pi_factor = 1.0;
      l.pip->pi_remterm = 300;
      l.pip->pi_origterm = 360;
      return l.run(CMO_PK_MODE_FULL);
    };
    ArmLine first((head + c.stages).c_str());
    ASSERT_EQ(read(first), 0) << first.msg();
    ASSERT_NE(first.arm(2), nullptr);
    char mem[4000] = {};
    ocmo_write_cdu_1pool(d.h, nullptr, mem, first.pip, first.pip->pi_armp, nullptr, 0, 2, nullptr);
    const std::string line = mem;
    const size_t at = line.find(" ARM ");
    ASSERT_NE(at, std::string::npos) << line << d.last_error();
    EXPECT_EQ(line.find("NEXTARM"), std::string::npos) << line;
    ArmLine again(("WAC 7 SERVFEE 0.5 FREQ S" + line.substr(at)).c_str());
    ASSERT_EQ(read(again), 0) << again.msg() << "\n" << line;
    const uint32_t marks = CMO_SERV_NEXTSTAGE | CMO_SERV_STAGE_CONVENTIONS;
    EXPECT_EQ(again.pip->pi_cmpiservp->cmpiserv_flags & marks,
              first.pip->pi_cmpiservp->cmpiserv_flags & marks);
    for (int n = 1; n < 3; ++n) {
      SCOPED_TRACE(n);
      const pi_arm &was = *first.arm(n);
      const pi_arm *now = again.arm(n);
      ASSERT_NE(now, nullptr) << line;
      EXPECT_EQ(now->piarm_stage_start, was.piarm_stage_start) << line;
      EXPECT_NEAR(now->piarm_margin, was.piarm_margin, 1e-9) << line;
      EXPECT_NEAR(now->piarm_life_cap, was.piarm_life_cap, 1e-9) << line;
      EXPECT_NEAR(now->piarm_reset_cap, was.piarm_reset_cap, 1e-9) << line;
      ASSERT_NE(was.piarm_cmpiservp, nullptr);
      ASSERT_NE(now->piarm_cmpiservp, nullptr) << line;
      const cmpiserv &sw = *was.piarm_cmpiservp, &sn = *now->piarm_cmpiservp;
      EXPECT_EQ(sn.cmpiserv_pmts_per_year, sw.cmpiserv_pmts_per_year) << line;
      const auto method = [](const cmpiserv &s) {
        return s.cmpiserv_daycount ? int{s.cmpiserv_daycount->method} : -1;
      };
      const auto rule = [](const cmpiserv &s) {
        const businessday *bd = s.cmpiserv_businessday.get();
        return bd ? bd->convention * 100 + bd->count : -1;
      };
      EXPECT_EQ(method(sn), method(sw)) << line;
      EXPECT_EQ(rule(sn), rule(sw)) << line;
    }
    EXPECT_EQ(again.arm(3), nullptr);
  }
}

// Stages the writer cannot give back whole are refused by name: the stages of a loan without
// ARM terms, and a stage's margin formula or combined business-day rule.
TEST(CduRecords, ServicingStagesTheWriterCannotGiveBackAreRefused) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  const struct {
    const char *text;
    const char *what;
  } cases[] = {
      {"WAC 7 SERVFEE 0.5 NEXTSTAGE 60 FREQ Q", "servicing stages without ARM terms (NEXTSTAGE records)"},
  };
  for (const auto &c : cases) {
    ArmLine l(c.text);
    l.pip->pi_origbal = 100000.0;
    l.pip->pi_factor = 1.0;
    l.pip->pi_remterm = 300;
    l.pip->pi_origterm = 360;
    ASSERT_EQ(l.run(CMO_PK_MODE_FULL), 0) << l.msg();
    char mem[4000] = {};
    ocmo_write_cdu_1pool(d.h, nullptr, mem, l.pip, l.pip->pi_armp, nullptr, 0, 2, nullptr);
    const std::string expected =
        std::string("Update-file collateral lines with ") + c.what + " are not supported yet";
    EXPECT_NE(d.last_error().find(expected), std::string::npos) << d.last_error();
    EXPECT_STREQ(mem, "");
  }
}

// The next payment date of the block records: the month after the update on the deal's pay
// day, which a clock segment's own pay day or the deal's pay day gives, not the day of a first
// pay date off the regular day.
TEST(CduRecords, NextPaymentDateTakesTheDealsPayDay) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.h->ocmo_cmop;
  deal_clock_info *segment = cm_get_deal_clock_info(deal, 1);
  const struct {
    int32_t first_paydate;
    int8_t deal_payday;
    uint8_t segment_payday;
    int32_t expected;
  } cases[] = {
      {20240125, 0, 0, 20240425},  // only the first pay date gives a day
      {20240118, 25, 0, 20240425}, // a short first period: the deal's pay day
      {20240125, 25, 15, 20240415}, // the clock segment's own pay day
  };
  const int32_t saved_first = deal->clock.first_paydate;
  const int8_t saved_payday = deal->deal_payday;
  const uint8_t saved_segment = segment->dci_paydd;
  for (const auto &c : cases) {
    deal->clock.first_paydate = c.first_paydate;
    deal->deal_payday = c.deal_payday;
    segment->dci_paydd = c.segment_payday;
    EXPECT_EQ(cm_wcdu_next_paydate(deal, 20240301), c.expected) << c.first_paydate;
  }
  deal->clock.first_paydate = saved_first;
  deal->deal_payday = saved_payday;
  segment->dci_paydd = saved_segment;
}

// The pool's rates and terms that the conversion for writing touches.
struct ConvertedState {
  double wac, servfee, gdi_servfee, margin, life_cap, life_floor, next_rate;
  int32_t remterm, wala, origterm;
  bool operator==(const ConvertedState &) const = default;
};
ConvertedState converted_state(const pool &p) {
  const pi_arm *a = p.pi_armp;
  return {p.pi_wac,
          p.pi_servfee,
          p.pi_gdi_servfee,
          a ? a->piarm_margin : 0.0,
          a ? a->piarm_life_cap : 0.0,
          a ? a->piarm_life_floor : 0.0,
          a ? a->piarm_next_rate : 0.0,
          p.pi_remterm,
          p.pi_wala,
          p.pi_origterm};
}

// A loan with a trustee fee of 0.1 as its line leaves it (6.4 net, fees 0.35, the fee taken off
// the coupon) is written with the coupon and fees its line stated, 6.5 and 0.25. Its ARM record
// (margin 2.75, life cap 12, life floor 0.5, next rate 7) is written with the fee back on the
// margin and limits; on a gross line the written rates are the same as before the fee was
// taken off, but for the next rate, which this deal reads net of the whole fee and which is
// written as it stands. Each write leaves the pool as it was, so writing it again gives the same text.
TEST(CduRecords, AddOnFeeIsPutBackForTheLine) {
  struct Case {
    const char *why;
    bool arm;
    int8_t coupon_type;
    const char *text;
  } cases[] = {
      {"net line", false, 0,
       "M         L1  FNMA 00 6.5000  0.950000000000   6000000.00 0.2500 0.2500 358:2 358:0 360 "
       "TRUSTEE 0.1"},
      {"gross line with an ARM record", true, 1,
       "M         L1  FNMA 00 WAC  6.750 0.950000000000   6000000.00 0.2500 0.2500 358:2 358:0 "
       "360 TRUSTEE 0.1 ARM LIBOR_6MO 3.1 3 6 3 6 12.35 1 : 0.5 0.85 0 0 PMTCAP 7.5 NEXTRATE 7 "
       "INIT_PERCAP 2 TEASER"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Deal d;
    ASSERT_NE(d.h, nullptr);
    cmop deal = d.h->ocmo_cmop;
    pool *p = deal->run.pools;
    ASSERT_NE(p, nullptr);
    cmpiserv serv{};
    serv.cmpiserv_trustee = 0.1;
    ArmChain chain;
    chain.first.piarm_next = nullptr;
    chain.first.piarm_life_floor = 0.5;
    chain.first.piarm_next_rate = 7.0;
    const pool saved = *p;
    p->pi_cmpiservp = &serv;
    p->pi_coupon_type = c.coupon_type;
    if (c.arm) p->pi_armp = &chain.first;
    cm_pars_adjust_pi_addonfee(deal, p, 0.1, CMO_ADDONFEE_APPLY); // as the line's completion
    const ConvertedState parsed = converted_state(*p);
    std::string texts[2];
    for (std::string &text : texts) {
      char mem[4000] = {};
      EXPECT_EQ(ocmo_write_cdu_1pool(d.h, nullptr, mem, p, p->pi_armp, nullptr, 0, 2, nullptr), 0);
      text = mem;
      EXPECT_EQ(converted_state(*p), parsed) << "the pool is left as the deal holds it";
    }
    *p = saved;
    EXPECT_EQ(texts[0], c.text) << d.last_error();
    EXPECT_EQ(texts[1], texts[0]);
  }
}

// A write that a pool's feature refuses leaves the pool converted back as well: here a
// prefunded loan (its terms shifted by 4 months) that the writer cannot write yet.
TEST(CduRecords, RefusedLineLeavesThePoolAsItWas) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.h->ocmo_cmop;
  pool *p = deal->run.pools;
  ASSERT_NE(p, nullptr);
  cmpiserv serv{};
  serv.cmpiserv_trustee = 0.1;
  serv.cmpiserv_prefund_nmos = 4;
  const pool saved = *p;
  p->pi_cmpiservp = &serv;
  p->pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
  p->pi_prefund_mos = 4;
  cm_pars_adjust_pi_addonfee(deal, p, 0.1, CMO_ADDONFEE_APPLY);
  const ConvertedState parsed = converted_state(*p);
  char mem[2000] = {};
  ocmo_write_cdu_1pool(d.h, nullptr, mem, p, nullptr, nullptr, 1, 0, nullptr);
  const ConvertedState after = converted_state(*p);
  *p = saved;
  EXPECT_NE(d.last_error().find("Update-file collateral lines with prefunding are not supported "
                                "yet"),
            std::string::npos)
      << d.last_error();
  EXPECT_EQ(after, parsed);
}

// Credit-enhancement records: the kind names, amounts with cents, and claim buckets behind the
// 3.3g gate: an amount at the "not given" mark (1e-20) or below is left out, a bucket with
// nothing to say is left out whole, and a bucket with both amounts gives them one after the
// other in the same gate.
TEST(CduRecords, CreditRecordText) {
  cmo_claim_bucket both, interest_only, neither;
  char senior[] = "Senior", junior[] = "Junior", quiet[] = "Quiet";
  both.cbt_name = senior;
  both.cbt_accum_deferclaim = 250.0;
  both.cbt_accum_deferclaim_int = 3.0;
  interest_only.cbt_name = junior;
  interest_only.cbt_accum_deferclaim = 0.0;
  interest_only.cbt_accum_deferclaim_int = 12.5;
  neither.cbt_name = quiet; // both amounts stay at the "not given" mark
  struct Case {
    OCMO_WCDUCRED cred;
    const char *text;
  } cases[] = {
      {{0, "RF", 95000.0, 4000.0, nullptr},
       "  RESERVE_FUND RF STARTING_BALANCE 95000.00 TOTAL_PAYOUT_ACCUM 4000.00\n"},
      {{1, "LOC1", 1234.5, 0.0, nullptr},
       "  LETTER_OF_CREDIT LOC1 STARTING_BALANCE 1234.50 TOTAL_PAYOUT_ACCUM 0.00\n"},
      {{2, "FG", 0.0, 1500.0, &interest_only},
       "  FINANCIAL_GUARANTY FG STARTING_BALANCE 0.00 TOTAL_PAYOUT_ACCUM 1500.00 "
       "{#VERCOMP}{3.3g}{CLAIM_BUCKET \"Junior\" ACCUM_DEFERCLAIM_INT 12.50}{}\n"},
      {{2, "FG", 0.0, 0.0, &neither}, "  FINANCIAL_GUARANTY FG STARTING_BALANCE 0.00 "
                                       "TOTAL_PAYOUT_ACCUM 0.00\n"},
      {{2, "FG", 0.0, 0.0, &both},
       "  FINANCIAL_GUARANTY FG STARTING_BALANCE 0.00 TOTAL_PAYOUT_ACCUM 0.00 "
       "{#VERCOMP}{3.3g}{CLAIM_BUCKET \"Senior\" ACCUM_DEFERCLAIM 250.00   ACCUM_DEFERCLAIM_INT "
       "3.00}{}\n"},
  };
  Deal d;
  ASSERT_NE(d.h, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    OCMO_WCDUCRED cred = c.cred;
    char mem[2000] = {};
    ocmo_write_cdu_1credit(d.h, nullptr, mem, &cred, 0, 0);
    EXPECT_EQ(d.last_error(), "");
    EXPECT_STREQ(mem, c.text);
  }
  // Claim buckets in chain order, each with its own gate.
  interest_only.cbt_next = &neither;
  both.cbt_next = &interest_only;
  OCMO_WCDUCRED chain{2, "FG", 0.0, 0.0, &both};
  char mem[2000] = {};
  ocmo_write_cdu_1credit(d.h, nullptr, mem, &chain, 0, 0);
  EXPECT_STREQ(mem, "  FINANCIAL_GUARANTY FG STARTING_BALANCE 0.00 TOTAL_PAYOUT_ACCUM 0.00 "
                    "{#VERCOMP}{3.3g}{CLAIM_BUCKET \"Senior\" ACCUM_DEFERCLAIM 250.00   "
                    "ACCUM_DEFERCLAIM_INT 3.00}{} {#VERCOMP}{3.3g}{CLAIM_BUCKET \"Junior\" "
                    "ACCUM_DEFERCLAIM_INT 12.50}{}\n");
}

// A kind the record does not know, or no name, is refused rather than written as a line the
// reader would misread.
TEST(CduRecords, CreditRecordRefusesUnknownKinds) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  OCMO_WCDUCRED cases[] = {{3, "X", 0, 0, nullptr}, {-1, "X", 0, 0, nullptr},
                           {0, nullptr, 0, 0, nullptr}};
  for (OCMO_WCDUCRED &cred : cases) {
    char mem[200] = {};
    ocmo_write_cdu_1credit(d.h, nullptr, mem, &cred, 0, 0);
    EXPECT_NE(d.last_error().find("cannot be written"), std::string::npos) << d.last_error();
    EXPECT_STREQ(mem, "");
  }
}

} // namespace
