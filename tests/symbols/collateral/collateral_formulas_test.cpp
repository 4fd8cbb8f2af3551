// A deal's formulas that name LOAN, POOL, ASSET, COLL and CURMONTH parse to codes and evaluate
// through the deal's callbacks to values worked out by hand for a loan in its second period.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "expr/second_instance.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "symbols/collateral/coll_slots.h"
#include "symbols/collateral/loan_fixture.h"
#include "support/taking_trap.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

double principal(cmop, int32_t code, int32_t g, int32_t lag, mb *) {
  return lag == 0 ? 10.0 * g + code : -1.0;
}
const cmo_coll_slots kSlots = [] {
  cmo_coll_slots s{};
  s.cm_coll_p_misc_mb = principal;
  return s;
}();

struct FormulaDeal : LoanDeal {
  FormulaDeal() {
    for (int32_t g = 0; g <= 2; ++g) cm_setup_group(&deal, g);
    deal.syms.coll_slots = &kSlots;
    deal.run.pools = pip;
    deal.clock.collatper = 3;
    pip->pi_wala = 4;
    pip->pi_pct = 100;
    work.fx.w_balance = 500;
    d.wad_perf_frac = 1;
    vect(&mb::mb_vinterest, {0, 12});
    run(1);
  }
  ~FormulaDeal() {
    deal.run.pools = nullptr;
  }
  double eval(const char *text, std::string *written = nullptr) {
    set(text);
    exprp e = cm_pars_expr_full(&deal, nullptr, nullptr, 1, 0, 1);
    parseval_set_sysp(e, &deal, &deal.ctx);
    // The parse sets the groups it names up afresh; the run then gives group 1 its bond value.
    deal.v_groups[1]->run.GP_vbondvals[3] = 250;
    double v = -1;
    EXPECT_EQ(land([&] { v = cm_eval_expr(&deal, e); }), 0) << text << ": " << msg();
    if (written) {
      char out[EXPR_HOST_TEXT_SIZE] = {};
      cm_write_expr(&deal, e, out, sizeof out);
      *written = out;
    }
    free_expr_unlink(e);
    return v;
  }
};

TEST(CollateralFormulas, ParseToCodesAndEvaluateInALoanContext) {
  FormulaDeal f;
  std::string written;
  EXPECT_DOUBLE_EQ(f.eval("LOAN(\"CURBAL\") * 2 + POOL(\"INT\")", &written), 1012);
  EXPECT_EQ(written, "((LOAN(4) * 2) + POOL(16))");
  EXPECT_DOUBLE_EQ(f.eval("COLL(\"BV\", 1)", &written), 250);
  EXPECT_EQ(written, "COLL(2,1)");
  EXPECT_DOUBLE_EQ(f.eval("COLL(\"BV\", 1) + 2 * LOAN(\"CURBAL\")"), 1250);
  EXPECT_DOUBLE_EQ(f.eval("COLL(\"PRINC\", \"LAGMON_0\", 1, 2)"), 12 + 22);
  EXPECT_DOUBLE_EQ(f.eval("CURMONTH"), 5) << "age 4 at parse, first projected period";
  f.deal.syms.contributed_cf = 1;
  f.serv->cmpiserv_ref_kind = 2; // SHORT
  EXPECT_DOUBLE_EQ(f.eval("ASSET(CONTRIBUTED_AMT, \"CURBAL\")"), -500);
}

// While the deal file is parsed, COLL records what its items need and refuses a LAGMON after an
// item that takes none (at MODERATE); the value is still read.
TEST(CollateralFormulas, ParseRecordsUsageAndRefusesLagmonWhereNotAllowed) {
  FormulaDeal f;
  f.err()->errchk_level = CMO_ERRCHK_MODERATE;
  TakingTrap trap(&f.deal, true);
  f.eval("COLL(\"N_UNITS\", 1)");
  EXPECT_EQ(f.deal.items.coll_need_flags & 0x8000, 0x8000u);
  EXPECT_FALSE(trap.took("LAGMON cannot be used"));
  EXPECT_DOUBLE_EQ(f.eval("COLL(\"BV\", \"LAGMON_1\", 1)"), 250);
  EXPECT_TRUE(trap.took("LAGMON cannot be used within COLL(\"BV\",...)"));
}

} // namespace
