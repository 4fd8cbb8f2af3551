// The pay actions on a deal opened through the public interface: RULEDEAL's named rule sections
// run one at a time on hand-set funds in the subaccount V1, and each table row checks what every
// tranche's block was paid, the balances after the payment, and that the subaccount, the bond
// value and the period's cash are each lower by exactly what was paid. BLOCKPAY's NEGAM section
// checks that a NEGAM argument's BALANCE_TO target survives the parse and the rule validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/handle/opened_deal.h"
#include "deal/items/symvar_table.h"
#include "payment/rules/rule_interpreter.h"
#include "support/temp_dir.h"

namespace {

const std::string kRuleDirs = std::string(OCMO_TEST_DATA) + "/payment/actions " +
                              std::string(OCMO_TEST_DATA) + "/payment/actions";

// RULEDEAL (and BLOCKPAY): tranches A, B, C of one block each with balances 5,000,000,
// 3,000,000 and 2,000,000.
struct RuleDeal : OpenedDeal {
  explicit RuleDeal(const char *name = "RULEDEAL") : OpenedDeal(name, kRuleDirs) {}

  double &v1() const { return cm_symvar_entry(deal(), 1)->sv_value; }
  // The blocks of A, B, C in that order.
  std::vector<blkp> blocks() const {
    std::vector<blkp> out;
    for (blkp b = deal()->items.cmo_blkp_list; b; b = b->blk_next) out.push_back(b);
    return out;
  }

  // Runs the section in the first payment period on `funds`: the subaccount V1 gives at most
  // the period's bond value, so the period's cash and bond value hold the same funds. 0, or the
  // error's value.
  int run(const char *section, double funds) {
    cmop d = deal();
    cmo_rule_run &run = d->items.rules.run;
    d->curper = 1;
    v1() = run.cmo_bv = run.cmo_deal_cash = funds;
    for (blkp b : blocks()) b->blk_prin_paid = 0.0;
    return ocmo_entry(h, "RULES",
                      [&] { pay_block_princ(d, 0, section, d->items.rules.main->ps_blocks); });
  }
};

TEST(OpenedRules, SectionsPayTheFundsOfTheirSubaccount) {
  struct Step {
    const char *section;
    double funds;
    std::vector<double> paid; // to A, B, C
    const char *why;
  };
  const double a = 5000000, b = 3000000, c = 2000000;
  // After IN_ORDER has paid A 1,000,000, A and B hold 4,000,000 and 3,000,000: CURRENT shares
  // 700,000 by those (4/7, 3/7), where original balances would give 5/8 and 3/8.
  struct Case {
    std::vector<Step> steps;
  } cases[] = {
      {{{"IN_ORDER", 6000000, {a, 1000000, 0}, "SEQUENTIAL pays A down to 0, then B"}}},
      {{{"IN_ORDER", 12000000, {a, b, c}, "funds beyond every balance: all paid, 2,000,000 left"}}},
      {{{"BY_BALANCE", 1000000, {1000000 * a / 10000000, 1000000 * b / 10000000,
                                 1000000 * c / 10000000},
         "PRO_RATA by current balances"}}},
      {{{"IN_ORDER", 1000000, {1000000, 0, 0}, "A first"},
        {"AT_RATIO", 700000, {700000 * 4.0 / 7.0, 700000 * 3.0 / 7.0, 0},
         "CONSTANT_RATIO CURRENT over the current balances of A and B"}}},
      {{{"IN_ORDER", 1000000, {1000000, 0, 0}, "A first"},
        {"AT_DEAL_RATIO", 900000, {900000 * 4.0 / 9.0, 900000 * 3.0 / 9.0, 0},
         "CONSTANT_RATIO CURRENT over the deal's current balance 9,000,000: 200,000 left"}}},
      {{{"IN_ORDER", 1000000, {1000000, 0, 0}, "A first"},
        {"AT_ISSUE_RATIO", 900000, {900000 * a / 10000000, 900000 * b / 10000000, 0},
         "CONSTANT_RATIO over the deal's balance at issue 10,000,000"}}},
  };
  for (const Case &k : cases) {
    RuleDeal d;
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    std::vector<double> balance{a, b, c};
    for (const Step &s : k.steps) {
      ASSERT_EQ(d.run(s.section, s.funds), 0) << s.why << ": " << d.last_error();
      const std::vector<blkp> blocks = d.blocks();
      ASSERT_EQ(blocks.size(), 3u);
      double paid = 0.0;
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(blocks[i]->blk_prin_paid, s.paid[i], 1e-6) << s.why << ", tranche " << i;
        balance[i] -= s.paid[i];
        EXPECT_NEAR(blocks[i]->blk_curbal, balance[i], 1e-6) << s.why << ", tranche " << i;
        paid += blocks[i]->blk_prin_paid;
      }
      const cmo_rule_run &run = d.deal()->items.rules.run;
      for (double left : {d.v1(), run.cmo_bv, run.cmo_deal_cash})
        EXPECT_NEAR(paid + left, s.funds, 1e-9) << s.why << ": each source gave what was paid";
    }
  }
}

// BLOCKPAY's NEGAM section pays A out of V1 with the balance going to B: the 20,000 offsets
// 20,000 of A's 30,000 of interest due, raises B's balance to 3,020,000 and leaves A's as it was.
TEST(OpenedRules, NegamRaisesTheBalanceOfItsTarget) {
  RuleDeal d("BLOCKPAY");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  const std::vector<blkp> blocks = d.blocks();
  ASSERT_EQ(blocks.size(), 3u);
  blocks[0]->blk_int_due = 30000;
  blocks[0]->blk_int_paid = 0;
  ASSERT_EQ(d.run("NEGAM_TO", 20000), 0) << d.last_error();
  EXPECT_NEAR(blocks[0]->blk_curbal, 5000000, 1e-6);
  EXPECT_NEAR(blocks[1]->blk_curbal, 3020000, 1e-6);
  EXPECT_NEAR(blocks[2]->blk_curbal, 2000000, 1e-6);
  EXPECT_NEAR(blocks[0]->blk_int_due, 10000, 1e-6);
  EXPECT_NEAR(blocks[0]->blk_negam_int, -20000, 1e-6);
  EXPECT_NEAR(d.v1(), 0, 1e-9) << "the subaccount gave the 20,000";
}

// A rule the parser refuses stops the open with its message and the rule's deal-file line: the
// first CURRENT CONSTANT_RATIO record of RULEDEAL, changed.
TEST(OpenedRules, RefusedRulesStopTheOpen) {
  std::ifstream in(std::string(OCMO_TEST_DATA) + "/payment/actions/ruledeal.cdi");
  std::stringstream text;
  text << in.rdbuf();
  const std::string good = text.str();
  const std::string line = "PAY: CURRENT CONSTANT_RATIO";
  const size_t at = good.find(line);
  ASSERT_NE(at, std::string::npos);
  const auto lineno = std::count(good.begin(), good.begin() + static_cast<long>(at), '\n') + 1;
  const std::string where = "at line " + std::to_string(lineno) + " of file";
  struct Case {
    const char *rule;
    const char *message;
  } cases[] = {
      {"PAY: CURRENT SEQUENTIAL", "pay: CURRENT valid only in CONSTANT_RATIO"},
      {"PAY: CURRENT PRO_RATA", "pay: CURRENT valid only in CONSTANT_RATIO"},
      {"PAY: SEQUENTIAL", "OVER valid only in CONSTANT_RATIO"},
  };
  for (const Case &c : cases) {
    TempDir dir("ocmo_opened_rules");
    dir.put("ruledeal.cdi", std::string(good).replace(at, line.size(), c.rule));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    OCMO *h = ocmo_deal(&s, dirs.c_str(), "RULEDEAL", 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(h, nullptr) << c.rule;
    const std::string message = s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
    EXPECT_NE(message.find(c.message), std::string::npos) << c.rule << ": " << message;
    EXPECT_NE(message.find(where), std::string::npos) << c.rule << ": " << message;
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
}

} // namespace
