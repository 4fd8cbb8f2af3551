// The pool and loan requests against the loans of POOLSET: the day count at a date or period,
// the arrearage, student-loan and reverse-mortgage records (read, and made on request), the
// prefunding shift, pool periods as collateral periods, the placeholder, the arrearage setter,
// the checks of the requests whose services are not built (fractions to a date, splits,
// standardized-variable vectors, product types, override assets) and loan-value variables.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_pool_records.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/items/student_loan.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "util/deal_daycount.h"

namespace {

struct LoanDeal : RequestDeal {
  LoanDeal() : RequestDeal("POOLSET") { pip = d.deal()->run.pools; }
  int ask_pool(int type, int no = 0) {
    info().inpval_pip = pip;
    return ask(type, no);
  }
  pool *pip;
};

TEST(PoolRequests, PlaceholderAndMissingPool) {
  LoanDeal t;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_PI_PLACEHOLDER), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  t.pip = nullptr;
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_PI_PLACEHOLDER), 1);
  EXPECT_EQ(t.msg(), " requires ocmo_addl_infop->inpval_pip != NULL (147)");
}

// The loan's own method, or for VECTOR the method of the period (its last one past the vector's
// end); the name for the named codes.
TEST(PoolRequests, LoanDaycount) {
  LoanDeal t;
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_LOAN_DAYCOUNT, 0), 1);
  EXPECT_EQ(t.msg(), " LOAN_DAYCOUNT requires ocmo_addl_infop->inpval_date or period(last "
                     "parameter) != 0)");
  t.pip->pi_daycount = 2;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_LOAN_DAYCOUNT, 1), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 2);
  EXPECT_STREQ(t.info().retval_ptr, "ACTUAL365");

  t.pip->pi_daycount = 7;
  cmpiserv *s = cm_get_piserv(t.d.deal(), t.pip);
  s->cmpiserv_daycount = std::make_unique<daycount>();
  s->cmpiserv_daycount->method = 7;
  s->cmpiserv_daycount->vector = {0, 1, 3};
  s->cmpiserv_daycount->last = 2;
  struct Case {
    int period, code;
    const char *name;
  } cases[] = {{1, 1, "ACTUAL360"}, {2, 3, "ACTUALACTUAL"}, {9, 3, "ACTUALACTUAL"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.period);
    ASSERT_EQ(t.ask_pool(OCMOADDLINFO_LOAN_DAYCOUNT, c.period), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.code);
    EXPECT_STREQ(t.info().retval_ptr, c.name);
  }
}

TEST(PoolRequests, ArrearageAndStudentLoanRecords) {
  LoanDeal t;
  cm_free_cmpiserv(t.d.deal(), t.pip->pi_cmpiservp); // a loan without servicing record
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_GET_PIARR_INFO), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_STUDENTLOAN_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  EXPECT_EQ(t.pip->pi_cmpiservp, nullptr) << "asking makes nothing";

  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_STUDENTLOAN_INFO, 1), 0);
  ASSERT_NE(t.pip->pi_cmpiservp, nullptr);
  EXPECT_EQ(t.info().retval_ptr2, t.pip->pi_cmpiservp->cmpiserv_pistlp);
  EXPECT_NE(t.info().retval_ptr2, nullptr);
  EXPECT_TRUE(t.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);
  const void *made = t.info().retval_ptr2;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_STUDENTLOAN_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, made);

  cmpiserv_arrearage *arr = cmo_alloc_record<cmpiserv_arrearage>(t.d.deal());
  t.pip->pi_cmpiservp->cmpiserv_arrearagep = arr;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_GET_PIARR_INFO), 0);
  EXPECT_EQ(t.info().retval_ptr2, arr);
}

// The reverse-mortgage record, and with 1511 its initial-period extension; made on request.
TEST(PoolRequests, ReverseMortgageRecords) {
  LoanDeal t;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  ASSERT_EQ(
      t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, OCMOADDLINFO_INPVAL_REVERSE_MORTGAGE_EXT), 0);
  const pirml *r = t.pip->pi_cmpiservp ? t.pip->pi_cmpiservp->cmpiserv_pirmlp : nullptr;
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->pirml_initp, nullptr);
  EXPECT_EQ(t.info().retval_ptr2, r->pirml_initp);
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, r);
  ASSERT_EQ(
      t.ask_pool(OCMOADDLINFO_REVERSE_MORTGAGE_INFO, OCMOADDLINFO_INPVAL_REVERSE_MORTGAGE_EXT), 0);
  EXPECT_EQ(t.info().retval_ptr2, r->pirml_initp);
}

// Only a prefunded loan is shifted: on with 0, off again with 1.
TEST(PoolRequests, PrefundingShift) {
  LoanDeal t;
  const int32_t remterm = t.pip->pi_remterm;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_ADJUST_PI_FOR_PREFUND, 0), 0);
  EXPECT_EQ(t.pip->pi_remterm, remterm) << "not prefunded";
  t.pip->pi_gtpm_kind = 4;
  cm_get_piserv(t.d.deal(), t.pip)->cmpiserv_prefund_nmos = 3;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_ADJUST_PI_FOR_PREFUND, 0), 0);
  EXPECT_EQ(t.pip->pi_remterm, remterm + 3);
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_ADJUST_PI_FOR_PREFUND, 1), 0);
  EXPECT_EQ(t.pip->pi_remterm, remterm);
}

// Setting the arrearage makes the servicing and arrearage records first, so that a NULL record
// is refused with both in place; the record then takes the caller's fields.
TEST(PoolRequests, SetArrearage) {
  LoanDeal t;
  cm_free_cmpiserv(t.d.deal(), t.pip->pi_cmpiservp);
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_SET_PIARR_INFO), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_SET_PIARR_INFO: NULL inpval_ptr value passed.  Should point "
                     "to PI_ARREARAGE_INFO structure");
  ASSERT_NE(t.pip->pi_cmpiservp, nullptr);
  EXPECT_TRUE(t.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_INFO);
  const cmpiserv_arrearage *arr = t.pip->pi_cmpiservp->cmpiserv_arrearagep;
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(arr->arr_curbal, 0.0);
  EXPECT_EQ(arr->arr_remterm, 0);

  PI_ARREARAGE_INFO in{1500.0, 120.5, 99.25, 36};
  t.info().inpval_ptr = &in;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_SET_PIARR_INFO), 0) << t.msg();
  EXPECT_EQ(t.pip->pi_cmpiservp->cmpiserv_arrearagep, arr) << "the record is kept";
  EXPECT_EQ(arr->arr_curbal, 1500.0);
  EXPECT_EQ(arr->arr_curpmt, 120.5);
  EXPECT_EQ(arr->arr_orig_pi, 99.25);
  EXPECT_EQ(arr->arr_remterm, 36);
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_GET_PIARR_INFO), 0);
  EXPECT_EQ(t.info().retval_ptr2, arr);
}

// The partial-period fractions need a date (the message names the code), then the accrual.
TEST(PoolRequests, PartialPeriodFractionsNeedADate) {
  for (int type : {OCMOADDLINFO_LOAN_GROSSINT_FRACPER, OCMOADDLINFO_LOAN_SERVFEE_FRACPER,
                   OCMOADDLINFO_LOAN_ADDL_SERVFEE_FRACPER}) {
    SCOPED_TRACE(type);
    LoanDeal t;
    EXPECT_EQ(t.ask_pool(type), 1);
    EXPECT_EQ(t.msg(),
              " requires ocmo_addl_infop->inpval_date  != 0 (" + std::to_string(type) + ")");
    t.info().inpval_date = 20240315;
    EXPECT_EQ(t.ask_pool(type), 1);
    EXPECT_EQ(t.msg(), "Partial-period fractions of a loan cm_calc_gross_serv_fracpers is not "
                       "supported yet");
  }
}

// The checks of a split and of its merge back, in their order; what passes them waits for the
// split itself.
TEST(PoolRequests, SplitChecks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    int no;
    std::vector<double> fractions;
    bool null_ptr;
    int32_t n; // inpval_int; -1: the count of the fractions
    const char *message;
  } cases[] = {
      {"parts", 0, {0.5, 0.25, 0.25}, false, -1,
       "Splitting a pool cm_split_pip is not supported yet"},
      {"no parts", 0, {}, true, 0, "Splitting a pool cm_split_pip is not supported yet"},
      {"sum above 1", 0, {0.5, 0.6}, false, -1, "inpval_ptr[0 - 2] values do not add up to 1.0"},
      {"sum just off", 0, {0.5, 0.5 - 1e-9}, false, -1,
       "inpval_ptr[0 - 2] values do not add up to 1.0"},
      {"negative first", 0, {-0.1, 1.1}, false, -1, "bad inpval_ptr[0] value"},
      {"above 1 second", 0, {0.0, 1.5}, false, -1, "bad inpval_ptr[1] value"},
      {"NaN", 0, {0.5, nan}, false, -1, "bad inpval_ptr[1] value"},
      {"no fractions", 0, {}, true, 2, "bad inpval_ptr"},
      {"merge with a count", 1, {}, true, 1, "inpval_int must be 0"},
      {"merge with fractions", 1, {1.0}, false, 0, "inpval_ptr must be NULL"},
      {"merge", 1, {}, true, 0, "Merging a split pool cm_reverse_split_pip is not supported yet"},
      {"bad mode", 2, {}, true, 0, "addl_info_no must be 0, 1"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoanDeal t;
    t.info().inpval_int = c.n < 0 ? static_cast<int32_t>(c.fractions.size()) : c.n;
    t.info().inpval_ptr = c.null_ptr ? nullptr : c.fractions.data();
    EXPECT_EQ(t.ask_pool(OCMOADDLINFO_SPLIT_PI, c.no), 1);
    EXPECT_EQ(t.msg(), c.message);
  }
}

// Attaching needs a pool and a record; dropping from every pool waits for the vectors.
TEST(PoolRequests, StandardizedVariableVectorChecks) {
  int record = 0;
  struct Case {
    const char *name;
    int no;
    bool with_pool, with_record;
    const char *message;
  } cases[] = {
      {"bad mode", 2, true, true, "addl_info_no must be 0, 1"},
      {"attach without pool", 0, false, true,
       " requires ocmo_addl_infop->inpval_pip != NULL (164)"},
      {"attach without record", 0, true, false, "bad inpval_ptr"},
      {"attach", 0, true, true,
       "Standardized-variable vectors of pools cm_access_pi_standardvar_vect is not supported "
       "yet"},
      {"drop from every pool", 1, false, false,
       "Standardized-variable vectors of pools cm_access_pi_standardvar_vect is not supported "
       "yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoanDeal t;
    if (!c.with_pool) t.pip = nullptr;
    t.info().inpval_ptr = c.with_record ? &record : nullptr;
    EXPECT_EQ(t.ask_pool(OCMOADDLINFO_PI_STDVAR_VECT, c.no), 1);
    EXPECT_EQ(t.msg(), c.message);
  }
}

// The variable number is checked before the pool; a variable that is not a loan value answers
// kind 0 with the value unset, with or without a pool.
TEST(PoolRequests, SymbolVariableValue) {
  LoanDeal t;
  const int32_t n = t.d.deal()->symtab.n_symvars;
  for (int no : {-1, n}) {
    SCOPED_TRACE(no);
    t.pip = nullptr;
    EXPECT_EQ(t.ask_pool(OCMOADDLINFO_PI_SYMVAR_VALUE, no), 1);
    EXPECT_EQ(t.msg(), "Invalid symvar num passed - " + std::to_string(no));
    EXPECT_EQ(t.info().retval_int, 0);
  }
  if (n == 0) return;
  for (pool *pip : {static_cast<pool *>(nullptr), t.d.deal()->run.pools}) {
    t.pip = pip;
    ASSERT_EQ(t.ask_pool(OCMOADDLINFO_PI_SYMVAR_VALUE, 0), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, 0);
    EXPECT_EQ(t.info().retval_dbl, OCMOADDLINFO_RETVAL_DBL_NA);
  }
}

// Product types serve loans of whole-loan, home-equity and agency credit deals and of deals
// without a country; structured collateral and other deals are refused.
TEST(PoolRequests, ProductTypeAdmission) {
  const char *const kServed = "Loan product types cm_calc_loan_product_type is not supported yet";
  const char *const kOtherDeal = "only WL and HE and AGENCY_CREDIT deals supported";
  struct Case {
    const char *name;
    const char *country;
    uint8_t category;
    int32_t asset; // -1: no asset type
    bool structured;
    const char *message;
  } cases[] = {
      {"no country", "", 5, -1, false, kServed},
      {"WL whole loans", "GBR", 2, 0, false, kServed},
      {"WL home equity", "GBR", 2, 3, false, kServed},
      {"agency credit", "GBR", 8, -1, false, kServed},
      {"WL auto loans", "GBR", 2, 2, false, kOtherDeal},
      {"WL without asset type", "GBR", 2, -1, false, kOtherDeal},
      {"bond deal", "GBR", 5, 0, false, kOtherDeal},
      {"structured collateral", "", 2, 0, true, "not supported for structured collateral"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoanDeal t;
    cmop deal = t.d.deal();
    std::snprintf(deal->cmo_country_code, sizeof deal->cmo_country_code, "%s", c.country);
    deal->run.deal_category = c.category;
    deal->hdr.asset_types.clear();
    if (c.asset >= 0) deal->hdr.asset_types.push_back(c.asset);
    cmo *const saved = t.pip->pi_cmop;
    if (c.structured) t.pip->pi_cmop = deal;
    EXPECT_EQ(t.ask_pool(OCMOADDLINFO_LOAN_PRODUCT_TYPE, 0), 1);
    EXPECT_EQ(t.msg(), c.message);
    t.pip->pi_cmop = saved;
  }
}

// Override-asset information is refused while the deal is being opened; a flag answers 0.
TEST(PoolRequests, OverrideAssetInformation) {
  LoanDeal t;
  const int32_t stage = t.d.h->ocmo_run_stage;
  t.d.h->ocmo_run_stage = 0;
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_OVRD_ASSET_CF_INFO, 0), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_OVRD_ASSET_CF_INFO could not be called within parsing "
                     "callback function");
  t.d.h->ocmo_run_stage = stage;
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_OVRD_ASSET_CF_INFO, 1), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_OVRD_ASSET_CF_INFO, 0), 1);
  EXPECT_EQ(t.msg(), "Override-asset cash-flow information cm_get_pi_ovrd_asset_cf_info is not "
                     "supported yet");
  EXPECT_EQ(t.ask_pool(OCMOADDLINFO_ASSET_PIK_INFO), 1);
  EXPECT_EQ(t.msg(), "Pay-in-kind information of an asset cm_get_pip_asset_pik_info is not "
                     "supported yet");
  ASSERT_EQ(t.ask_pool(OCMOADDLINFO_PI_PLACEHOLDER), 0) << "the next request works";
}

} // namespace
