// The conversion of raw POOLPIPE pool records into the master pool list record: a deal's
// collateral file read end to end, an override record laid over it, and the rules of single
// stages (prefixes, interest-only terms, coupons, treatments, delinquency, accrual days).
#include "pooldata/convert/rpi_to_mpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "api/ocmo_addl_info.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "pooldata/requests/pool_requests.h"
#include "support/temp_dir.h"
#include "util/calendar.h"

namespace {

std::string convert_dir() { return std::string(OCMO_TEST_DATA) + "/pooldata/convert"; }

int32_t month(int32_t year, int32_t mm) { return year * 12 + mm - 1; }

constexpr int32_t kAsofDate = 20050315;
const int32_t kAsofMonth = month(2005, 3);

// A request of the deal's collateral file (request kind 37, agency 11).
struct deal_request {
  test_connection c;
  std::string dir = convert_dir();
  std::string pool;
  int32_t get(const std::string &number) {
    pool = number;
    c->mpl_deal_name = "DEAL";
    c->mpl_asof_date = kAsofDate;
    return pool_get_data(c.m, nullptr, 37, MPL_RFC, dir.c_str(), pool.data(), 0);
  }
};

TEST(RawPoolToMasterList, ADealPoolIsConvertedStageByStage) {
  deal_request r;
  ASSERT_EQ(r.get("L1001"), POOL_READ) << r.c.msg();
  const mpl *m = r.c.m;
  // Identity and dates.
  EXPECT_EQ(m->mpl_asof_month, kAsofMonth);
  EXPECT_EQ(m->mpl_issue_month, month(2004, 1));
  EXPECT_EQ(m->mpl_issue_given, 1);
  EXPECT_EQ(m->mpl_matur_month, month(2034, 1));
  EXPECT_STREQ(m->mpl_cusip, "123456AB7");
  EXPECT_STREQ(m->mpl_prefix, "XY");
  EXPECT_STREQ(m->mpl_state, "CA");
  // Given flags: CURNET is derived from CURWAC - CURSERV, so it does not count as given.
  const int32_t flags[8] = {1, 1, 0, 1, 0, 1, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m->mpl_given_flags[i], flags[i]) << "entry " << i;
  EXPECT_EQ(m->mpl_issuedate_given, 1);
  // Balances, terms and coupons.
  EXPECT_DOUBLE_EQ(m->mpl_factor_base, 250000.0);
  EXPECT_DOUBLE_EQ(m->mpl_origbal, 250000.0);
  EXPECT_DOUBLE_EQ(m->mpl_origwac, 6.5);
  EXPECT_DOUBLE_EQ(m->mpl_curwac, 6.25);
  EXPECT_DOUBLE_EQ(m->mpl_curserv, 0.25);
  EXPECT_DOUBLE_EQ(m->mpl_curnet, 6.25 - 0.25);
  EXPECT_DOUBLE_EQ(m->mpl_netcpn, 6.25 - 0.25);
  EXPECT_EQ(m->mpl_amortterm, 360);
  EXPECT_EQ(m->mpl_amortterm_pi, 360);
  EXPECT_EQ(m->mpl_curwam_pi, 340);
  EXPECT_DOUBLE_EQ(m->mpl_curpmt, 1580.17);
  EXPECT_EQ(m->mpl_paymfreq, 4);
  // Interest-only term: WAMTAM 59.6 rounds to 60, then the age read from the file is added.
  EXPECT_EQ(m->mpl_ioperiod_orig, 60);
  EXPECT_EQ(m->mpl_ioperiod, 60 + 20);
  EXPECT_EQ(m->mpl_nmon2nextpay, 3);
  // Forbearance and modification: a modified loan's term runs from issue to maturity.
  EXPECT_DOUBLE_EQ(m->mpl_forbearance_amount, 1500.0);
  EXPECT_EQ(m->mpl_forbearance_treatment, 2);
  EXPECT_EQ(m->mpl_loanmod, 1);
  EXPECT_EQ(m->mpl_loanmod_kind, 2);
  EXPECT_EQ(m->mpl_origterm, month(2034, 1) - month(2004, 1));
  // Keyword values and texts taken over.
  EXPECT_EQ(m->mpl_asset_type, 1);
  EXPECT_EQ(m->mpl_daycount, 1);
  ASSERT_NE(m->mpl_poolname, nullptr);
  EXPECT_STREQ(m->mpl_poolname, "FIRST LOAN");
  ASSERT_NE(m->mpl_amortsched, nullptr);
  EXPECT_STREQ(m->mpl_amortsched, "0 100");
  // Ages: an absent age at issue is 0 for agencies above 9, so the age runs from the issue.
  EXPECT_EQ(m->mpl_curwala, kAsofMonth - month(2004, 1));
  EXPECT_EQ(m->mpl_curwala_pi, kAsofMonth - month(2004, 1));
  // Factors from the balances; a given CURWAM marks the remaining term.
  EXPECT_DOUBLE_EQ(m->mpl_factors[0], 200000.0 / 250000.0);
  EXPECT_DOUBLE_EQ(m->mpl_factors[1], 202000.0 / 250000.0);
  EXPECT_GE(m->mpl_n_factors, 2);
  EXPECT_EQ(m->mpl_curwam, -1);
  EXPECT_DOUBLE_EQ(m->mpl_mastfee_rate, 0.0);
  // Delinquency: code D, two months, a paying loan.
  ASSERT_NE(m->mpl_wlrec, nullptr);
  EXPECT_EQ(m->mpl_wlrec->wl_present, 1);
  EXPECT_EQ(m->mpl_wlrec->wl_mos_delinq, 2);
  EXPECT_EQ(m->mpl_wlrec->wl_loan_state, 2);
  EXPECT_DOUBLE_EQ(m->mpl_wlrec->wl_balance, 200000.0);
  // Attributes, cut to their widths.
  EXPECT_DOUBLE_EQ(m->mpl_orig_ltv, 80.0);
  EXPECT_STREQ(m->mpl_zip, "94105-1234");
  EXPECT_STREQ(m->mpl_occupancy, "PRIMA");
  // Accrual days: 75 days over three months of a quarterly pool, the latest month first.
  const double days[5] = {1.0, 15.0, 30.0, 30.0, 0.0};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(m->mpl_accrue_ndays[i], days[i]) << "entry " << i;
}

TEST(RawPoolToMasterList, APoolOfTwoRecordsAndTheNextRequestStartAfresh) {
  deal_request fresh;
  ASSERT_EQ(fresh.get("L1002"), POOL_READ) << fresh.c.msg();
  // Without a current net coupon the original one fills both.
  EXPECT_DOUBLE_EQ(fresh.c->mpl_curnet, 6.75);
  EXPECT_DOUBLE_EQ(fresh.c->mpl_netcpn, 6.75);
  deal_request r;
  ASSERT_EQ(r.get("L1001"), POOL_READ) << r.c.msg();
  ASSERT_EQ(r.get("L1002"), POOL_READ) << r.c.msg();
  const mpl *m = r.c.m;
  EXPECT_STREQ(m->mpl_state, "NY");
  EXPECT_STREQ(m->mpl_zip, "10001");
  EXPECT_DOUBLE_EQ(m->mpl_orig_ltv, 55.5); // from the pool's second record
  EXPECT_DOUBLE_EQ(m->mpl_factors[0], 0.5);
  EXPECT_DOUBLE_EQ(m->mpl_curnet, 6.75);
  EXPECT_DOUBLE_EQ(m->mpl_orignet, 6.75);
  EXPECT_EQ(m->mpl_asset_type, 0);
  EXPECT_EQ(m->mpl_curwala, kAsofMonth - month(2003, 6));
  // Nothing of the first pool is left over.
  EXPECT_EQ(m->mpl_wlrec, nullptr);
  EXPECT_EQ(m->mpl_amortsched, nullptr);
  EXPECT_EQ(m->mpl_forbearance_treatment, 0);
  EXPECT_EQ(m->mpl_loanmod, 0);
  EXPECT_DOUBLE_EQ(m->mpl_accrue_ndays[0], 0.0);
  EXPECT_EQ(r.get("L9999"), POOL_NOT_FOUND);
}

TEST(RawPoolToMasterList, AnOverrideRecordChangesOnlyWhatItHolds) {
  deal_request r;
  ASSERT_EQ(r.get("L1001"), POOL_READ) << r.c.msg();
  mpl *m = r.c.m;
  m->mpl_prepamt = 0.02; // a fraction of the old face
  PpReader ovr(convert_dir() + "/deal.ovr");
  ASSERT_NE(ovr.pp, nullptr) << ovr.msgs.all();
  std::string number = "L1001";
  ASSERT_EQ(ovr.read(PP_READ_BY_NUMBER, number), 0);
  ASSERT_EQ(pool_rpi_to_mpl_maybe_ovr(m, ovr.r(), 1), 0) << r.c.msg();
  // A new face: fractions of the old face keep their money value.
  EXPECT_DOUBLE_EQ(m->mpl_factor_base, 500000.0);
  EXPECT_DOUBLE_EQ(m->mpl_origbal, 500000.0);
  EXPECT_DOUBLE_EQ(m->mpl_factors[0], 200000.0 / 500000.0);
  EXPECT_DOUBLE_EQ(m->mpl_prepamt, 0.02 * 250000.0 / 500000.0);
  // The status record keeps its balance in money.
  ASSERT_NE(m->mpl_wlrec, nullptr);
  EXPECT_DOUBLE_EQ(m->mpl_wlrec->wl_balance, 200000.0);
  EXPECT_EQ(m->mpl_wlrec->wl_loan_state, 2);
  // The coupon given changes; what the record leaves empty stays.
  EXPECT_DOUBLE_EQ(m->mpl_curwac, 6.0);
  EXPECT_DOUBLE_EQ(m->mpl_curserv, 0.25);
  EXPECT_DOUBLE_EQ(m->mpl_curnet, 6.0);
  EXPECT_STREQ(m->mpl_state, "CA");
  EXPECT_STREQ(m->mpl_poolname, "FIRST LOAN");
  EXPECT_STREQ(m->mpl_cusip, "123456AB7");
  EXPECT_EQ(m->mpl_ioperiod, 80);
  EXPECT_EQ(m->mpl_curwam, -1);
}

// One pool of a small POOLPIPE file, converted into a connection prepared by the case.
struct single_pool {
  TempDir dir{"ocmo_rpi_to_mpl"};
  test_connection c;
  std::string poolnum = "A12345";
  std::unique_ptr<PpReader> reader;
  int32_t convert(const std::vector<PpField> &fields, const std::string &row,
                  const std::function<void(mpl *)> &setup = {}, int32_t override_flag = 0) {
    dir.put("pool.pp", pp_file_text(fields, {row}));
    reader = std::make_unique<PpReader>((dir.dir / "pool.pp").string());
    if (!reader->pp || reader->next() != 0) return -1;
    c->mpl_poolnum = poolnum.data();
    c->mpl_asof_date = kAsofDate;
    c->mpl_asof_month = kAsofMonth;
    c->mpl_request_kind = 37;
    c->mpl_agency = MPL_RFC;
    if (setup) setup(c.m);
    return pool_rpi_to_mpl_maybe_ovr(c.m, reader->r(), override_flag);
  }
};

TEST(RawPoolToMasterList, FhlmcPrefixesComeFromTheirPoolNumbers) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"POOLTYPE", "CHAR", 4},
                                       {"PAYMENT_DELAY", "INT", 4}};
  const struct {
    const char *poolnum;
    const char *delay;
    const char *prefix;
  } cases[] = {
      {"A12345", "0", "GO"},  {"361234", "0", "36"},   {"361234", "45", "GO"},
      {"A123456", "0", "PT"}, {"361234", "30", "PT"},
  };
  for (const auto &k : cases) {
    single_pool p;
    p.poolnum = k.poolnum;
    const std::string row = std::string(k.poolnum) + "|PT|" + k.delay;
    ASSERT_EQ(p.convert(fields, row, [](mpl *m) { m->mpl_agency = MPL_FHLMC; }), 0);
    EXPECT_STREQ(p.c->mpl_prefix, k.prefix) << k.poolnum << " delay " << k.delay;
  }
}

TEST(RawPoolToMasterList, InterestOnlyTermsFromWamtam) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"WAMTAM", "FLOAT", 8},
                                       {"CURWALA", "INT", 4}};
  const struct {
    int32_t agency;
    const char *row;
    int32_t orig, io;
  } cases[] = {
      {MPL_FHLMC, "A12345|59.6|12", 59, 71}, // FHLMC counts one month less
      {MPL_RFC, "A12345|59.4|12", 59, 71},
      {MPL_RFC, "A12345|59.5|", 60, 60 + 999}, // no age given: the cleaned age 999 is added
  };
  for (const auto &k : cases) {
    single_pool p;
    ASSERT_EQ(p.convert(fields, k.row, [&](mpl *m) {
      m->mpl_agency = k.agency;
      m->mpl_curwala_pi = 999;
    }), 0);
    EXPECT_EQ(p.c->mpl_ioperiod_orig, k.orig) << k.row;
    EXPECT_EQ(p.c->mpl_ioperiod, k.io) << k.row;
    EXPECT_EQ(p.c->mpl_given_flags[1], 1) << k.row;
  }
}

TEST(RawPoolToMasterList, NetCouponsDerivedFromTheOtherRates) {
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8}, {"CURWAC", "FLOAT", 8}, {"CURSERV", "FLOAT", 8},
      {"CURNET", "FLOAT", 8}};
  const struct {
    int32_t kind;
    const char *row;
    int32_t allow_neg;
    double curnet; // 0: left as cleaned
    double curserv;
  } cases[] = {
      // A negative servicing spread counts as absent unless allowed; kind 8 then takes the
      // connection's spread, other kinds leave the net coupon.
      {8, "A12345|7.5|-0.25|", 0, 7.5 - 0.5, 0.5},
      {37, "A12345|7.5|-0.25|", 0, 0.0, 0.5},
      {37, "A12345|7.5|-0.25|", 1, 7.75, -0.25},
      // Kind 8 with only the spread: the connection's net coupon moves by the change of spread.
      {8, "A12345||0.75|", 0, 6.0 + 0.5 - 0.75, 0.75},
      // Given net and spread give the gross coupon; given gross and net give the spread.
      {37, "A12345||0.5|6.0", 0, 6.0, 0.5},
      {37, "A12345|6.8||6.0", 0, 6.0, 6.8 - 6.0},
  };
  for (const auto &k : cases) {
    single_pool p;
    ASSERT_EQ(p.convert(fields, k.row, [&](mpl *m) {
      m->mpl_request_kind = k.kind;
      m->mpl_inherit_term_info = 2; // no collateral description to inherit
      m->mpl_allow_neg_curserv = k.allow_neg;
      m->mpl_curserv = 0.5;
      m->mpl_netcpn = 6.0;
    }), 0) << p.c.msg();
    if (k.curnet != 0.0 || k.kind == 37) {
      EXPECT_DOUBLE_EQ(p.c->mpl_curnet, k.curnet) << k.row;
    }
    EXPECT_DOUBLE_EQ(p.c->mpl_curserv, k.curserv) << k.row;
  }
  single_pool gross;
  ASSERT_EQ(gross.convert(fields, "A12345||0.5|6.0"), 0);
  EXPECT_DOUBLE_EQ(gross.c->mpl_curwac, 6.5);
}

TEST(RawPoolToMasterList, InvalidTreatmentsStopTheConversion) {
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8}, {"FORBEARANCE_TREATMENT", "CHAR", 12},
      {"FORBEARANCE2_AMOUNT", "FLOAT", 10}, {"FORBEARANCE2_TREATMENT", "CHAR", 12},
      {"ADDL_FORBEARANCE_METHOD", "CHAR", 12}, {"LOANMOD", "INT", 4}};
  single_pool p;
  ASSERT_EQ(p.convert(fields, "A12345|AS_LOSS|250.0|LOSS||1"), 1);
  EXPECT_EQ(p.c->mpl_forbearance_treatment, 1);
  EXPECT_DOUBLE_EQ(p.c->mpl_forbearance2_amount, 250.0);
  EXPECT_EQ(p.c->mpl_msg_flag, 1);
  EXPECT_EQ(p.c.msg(), "ERROR: Invalid value for FORBEARANCE2_TREATMENT on pool A12345: LOSS");
  EXPECT_EQ(p.c->mpl_loanmod, 0); // nothing after the failing text ran
  single_pool q;
  ASSERT_EQ(q.convert(fields, "A12345|||AS_NONPBAL|WRONG|1"), 1);
  EXPECT_EQ(q.c->mpl_forbearance2_treatment, 2);
  EXPECT_EQ(q.c.msg(), "ERROR: Invalid value for ADDL_FORBEARANCE_METHOD on pool A12345: WRONG");
  // A treatment text far longer than the working buffer is cut, never written past it.
  single_pool r;
  const std::string huge(3000, 'X');
  ASSERT_EQ(r.convert({{"POOLNUM", "CHAR", 8}, {"FORBEARANCE_TREATMENT", "CHAR", 3000}},
                      "A12345|" + huge), 1);
  EXPECT_EQ(r.c.msg().size(), 1999u);
}

TEST(RawPoolToMasterList, DelinquencyCodesGiveLoanStates) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"ORIGBAL", "FLOAT", 10},
                                       {"CURBAL", "FLOAT", 10}, {"DELINQ", "CHAR", 1},
                                       {"MOSDELINQ", "INT", 4},  {"LASTPAYDT", "YYYYMMDD", 8}};
  const struct {
    const char *row;
    int32_t state;  // -1: no status record
    int32_t months;
  } cases[] = {
      {"A12345|1000|800|D|0|", -1, 0}, {"A12345|1000|800|D|1|", 1, 1},
      {"A12345|1000|800|D|2|", 2, 2},  {"A12345|1000|800|D|5|", 3, 5},
      {"A12345|1000|800|B||", 9, 1},   {"A12345|1000|800|F|4|", 4, 4},
      {"A12345|1000|800|M|4|", 11, 0}, {"A12345|1000|800|O|4|", 10, 0},
      {"A12345|1000|800|R|4|", 5, 4},  {"A12345|1000|800|Z|4|", -1, 0},
      // Months from the last payment: as-of March 2005, paid in November 2004.
      {"A12345|1000|800|D||20041110", 3, kAsofMonth - month(2004, 11) - 1},
      // Paid off: F is foreclosed, U is written off, D drops the record.
      {"A12345|1000|0|F|1|", 6, 1},    {"A12345|1000|0|U|1|", 8, 1},
      {"A12345|1000|0|D|1|", -1, 0},
  };
  for (const auto &k : cases) {
    single_pool p;
    ASSERT_EQ(p.convert(fields, k.row), 0) << k.row;
    const mpl_wl_status *s = p.c->mpl_wlrec;
    if (k.state < 0) {
      EXPECT_EQ(s, nullptr) << k.row;
      continue;
    }
    ASSERT_NE(s, nullptr) << k.row;
    EXPECT_EQ(s->wl_loan_state, k.state) << k.row;
    EXPECT_EQ(s->wl_mos_delinq, k.months) << k.row;
    EXPECT_EQ(p.c->mpl_given_flags[0], 1) << k.row;
  }
}

TEST(RawPoolToMasterList, AccrualDaysAndKeywordValues) {
  const std::vector<PpField> fields = {
      {"POOLNUM", "CHAR", 8},  {"PAYMFREQ", "INT", 4},  {"NMON2NEXTPAY", "INT", 4},
      {"NEXTPAY_ACCRUE_NDAYS", "INT", 4}, {"ASSETTYPE", "CHAR", 10},
      {"DAYCOUNTNAME", "CHAR", 16}, {"PREMOD_FIX_FLT", "CHAR", 6}};
  const struct {
    const char *row;
    double days[4];
    int32_t asset_type, daycount, loanmod_kind;
  } cases[] = {
      {"A12345|4|3|75|SWAP|ACTUALACTUAL|FIX", {1.0, 15.0, 30.0, 30.0}, 8, 3, 1},
      {"A12345|4|3|90|swap|NOSUCHCOUNT|fix", {0.0, 0.0, 0.0, 0.0}, 0, 0, 0},
      {"A12345|12|0|31|BOND||", {1.0, 31.0, 0.0, 0.0}, 5, 0, 0},
      // Without a payment frequency a period is one month: the next month takes every day.
      {"A12345|0|2|45|EQUITY|VECTOR|", {1.0, 0.0, 45.0, 0.0}, 10, 7, 0},
  };
  for (const auto &k : cases) {
    single_pool p;
    ASSERT_EQ(p.convert(fields, k.row), 0) << k.row;
    for (int i = 0; i < 4; ++i)
      EXPECT_DOUBLE_EQ(p.c->mpl_accrue_ndays[i], k.days[i]) << k.row << " entry " << i;
    EXPECT_EQ(p.c->mpl_asset_type, k.asset_type) << k.row;
    EXPECT_EQ(p.c->mpl_daycount, k.daycount) << k.row;
    EXPECT_EQ(p.c->mpl_loanmod_kind, k.loanmod_kind) << k.row;
  }
}

TEST(RawPoolToMasterList, UnbuiltPathsAreRefused) {
  single_pool kind8;
  EXPECT_THROW(kind8.convert({{"POOLNUM", "CHAR", 8}}, "A12345",
                             [](mpl *m) { m->mpl_request_kind = 8; }),
               std::runtime_error);
}

// The requesting deal's asset family and class: whole-loan deals of class 9 keep no state with
// the records of their ONX base file; classes 7, 16 and 28 have records of their own on the
// deal, which the conversion does not fill yet; other deals convert as without a deal.
TEST(RawPoolToMasterList, DealAssetClasses) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"STATE", "CHAR", 2},
                                       {"RM_TYPE", "CHAR", 8}};
  struct Case {
    int32_t family;
    uint8_t asset_class;
    int32_t kind, override_flag;
    bool addl_info;
    const char *state;   // null: refused
    const char *refusal;
  } cases[] = {
      {2, 9, 3, 0, false, "", nullptr},
      {2, 9, 3, 1, false, "CA", nullptr},
      {2, 9, 37, 0, false, "CA", nullptr},
      {1, 9, 3, 0, false, "CA", nullptr},
      {2, 3, 3, 0, true, "CA", nullptr},
      {2, 16, 3, 0, false, nullptr, "The whole-business records of POOLPIPE pools"},
      {2, 7, 3, 0, true, nullptr, "The student-loan records of POOLPIPE pools"},
      {2, 7, 3, 0, false, "CA", nullptr},
      {2, 28, 3, 0, true, nullptr, "The reverse-mortgage records of POOLPIPE pools"},
  };
  OCMO_ADDL_INFO addl{};
  for (const Case &k : cases) {
    OCMO handle{};
    handle.ocmo_asset_family = k.family;
    handle.ocmo_asset_class = k.asset_class;
    if (k.addl_info) handle.ocmo_addl_infop = &addl;
    single_pool p;
    const auto setup = [&](mpl *m) {
      m->mpl_ocmop = &handle;
      m->mpl_request_kind = k.kind;
    };
    const std::string why = std::to_string(k.family) + "/" + std::to_string(k.asset_class);
    if (!k.state) {
      try {
        p.convert(fields, "A12345|CA|HECM", setup, k.override_flag);
        ADD_FAILURE() << why;
      } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), std::string(k.refusal) + " is not supported yet") << why;
      }
      continue;
    }
    ASSERT_EQ(p.convert(fields, "A12345|CA|HECM", setup, k.override_flag), 0) << why;
    EXPECT_STREQ(p.c->mpl_state, k.state) << why << " kind " << k.kind;
  }
}

} // namespace
