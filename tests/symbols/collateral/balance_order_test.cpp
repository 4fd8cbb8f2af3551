// The balance order of LOAN(), POOL() and ASSET() terms: amounts 1, everything else 0, and
// loan-data items by their balance-order byte, named by text or by number.
#include "symbols/collateral/balance_order.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/loandata_requests.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "util/hash_table.h"
#include "parser/front/arg_types.h"

namespace {

// The code of a pool symbol's name.
int32_t code_of(const char *name) {
  // Codes without a symbol give a null name and are passed over; the first match wins, and -1
  // comes back when none of the codes 0 to 183 has the name.
  for (int32_t code = 0; code <= 183; ++code)
    if (const char *n = cm_pool_symname(code); n && std::string(n) == name) return code;
  return -1;
}

// Members are built in declaration order, so d must stay first: the expression and both loan-data
// items are made on its deal.
struct LoanDataDeal {
  FrontDeal d;
  exprp e = cm_pars_expr_str(&d.deal, "1");
  int32_t noi = cmo_add_loandata_to_hash(&d.deal, "NOI");
  int32_t cusip = cmo_add_loandata_to_hash(&d.deal, "CUSIP");
  // NOI is given balance-order byte 1 here, which is what makes it count as an amount below;
  // CUSIP's byte is left as it was added.
  LoanDataDeal() { d.deal.loandata.entries[noi].ld_bal_order = 1; }
  ~LoanDataDeal() {
    // Released in the destructor body, while d and its ctx still exist.
    free_expr_unlink(e);
    cmo_free_loandata_table(&d.deal);
    Orvexsys_free_hash_table(&d.deal.loandata_names, &d.deal.ctx);
  }
  double order(int32_t code, double arg = 0) {
    return EVAL_BO_cmo_eval_pool_symnames(&d.deal, e, -1, 0, code, &arg);
  }
  // Turns an item's name into the number that order() then takes as the symbol's argument.
  double text(const char *name) { return parseval_qword2num(e, name, 1); }
};

TEST(PoolSymbolBalanceOrder, AmountsRatesAndLoanData) {
  LoanDataDeal t;
  struct Case {
    const char *symbol;
    double expect;
  } cases[] = {
      {"ORIGBAL", 1}, {"CURBAL", 1},     {"ACCUM_DEFERINT", 1}, {"PREV_N_UNITS", 1},
      {"AGE", 0},     {"GROSSRATE", 0},  {"REMTERM", 0},        {"MDR", 0},
      {"NOI", 1},     {"DSCR", 1},       {"PERFBAL", 1},        {"PREV_PERFBAL", 1},
      {"INCOME", 1},  {"EXPENSE", 1},    {"IMPLIED_WRITEDOWN", 1}, {"FORB_RESOLVED", 0},
  };
  for (const Case &c : cases) {
    const int32_t code = code_of(c.symbol);
    ASSERT_GE(code, 0) << c.symbol;
    EXPECT_EQ(t.order(code), c.expect) << c.symbol;
  }
  const int32_t asset_info = code_of("ASSET_INFO");
  const int32_t commercial_op = code_of("COMMERCIAL_OP");
  for (const int32_t code : {asset_info, commercial_op}) {
    EXPECT_EQ(t.order(code, t.text("NOI")), 1.0) << "an amount named by text";
    EXPECT_EQ(t.order(code, t.text("CUSIP")), 0.0) << "not an amount";
    EXPECT_EQ(t.order(code, t.text("UNKNOWN")), 0.0) << "not a loan-data name";
    // noi + 0.7 must be cut down to noi; rounding would name the next item number instead.
    EXPECT_EQ(t.order(code, t.noi + 0.7), 1.0) << "an item number, truncated";
    EXPECT_EQ(t.order(code, -1), 0.0);
    EXPECT_EQ(t.order(code, 99), 0.0) << "no such item";
  }
}

} // namespace
