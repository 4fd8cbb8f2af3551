// The payment-rule validation of a deal opened through the public interface: a plain deal with
// interest and principal rules opens, its tranche names become block numbers and every block's
// principal is marked paid; a changed deal ends with the message of the check it breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/rule_block_fixture.h"
#include "parser/validation/rule_validation.h"
#include "api/ocmo.h"
#include "deal/items/blocks.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "support/temp_dir.h"

namespace {

std::string text(const char *t) { return t ? t : "(null)"; }

// The built-in handlers with the real rule validation; the deal-information driver and the
// clustering service still stand aside as in the open tests.
struct RuleOpenSlots {
  cm_drive_slots table = cm_drive_builtin_slots();
  void (*saved_cluster)(cmop, int32_t, int32_t) = nullptr;
  RuleOpenSlots() {
    table.stage[CM_STAGE_PROCESS_DEAL_INFO] = [](cmop) {};
    ocmo_set_open_drive_slots(&table);
    cm_install_engine_services();
    saved_cluster = cm_engine_services_table().cluster_collat;
    cm_engine_services_table().cluster_collat = [](cmop, int32_t, int32_t) {};
  }
  ~RuleOpenSlots() {
    cm_engine_services_table().cluster_collat = saved_cluster;
    ocmo_set_open_drive_slots(nullptr);
  }
  RuleOpenSlots(const RuleOpenSlots &) = delete;
  RuleOpenSlots &operator=(const RuleOpenSlots &) = delete;
};

const std::string kHead = "! RULES.CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n";
// Tranche A has two blocks (1 and 2), B and C one each (3 and 4).
const std::string kTranches =
    "TRANCHE \"A\" SEN_SEQ\nBLOCK 3000000 AT 5 DELAY 24 NEXT 20240325\nBLOCK 2000000 AT 5\n"
    "TRANCHE \"B\" SEN_SEQ\nBLOCK 3000000 AT 5.25\nTRANCHE \"C\" SEN_SEQ\nBLOCK 2000000 AT 5.5\n";
const std::string kCollat = "GROUP 0\nCOLLATERAL\nGNMA 20240101 1 0\n"
                            "M L1 FNMA 00 6.5 1 6000000 0.25 0.25 360 360\n"
                            "M L2 FNMA 00 6.0 1 4000000 0.25 0.25 300 300\n";

std::string rules(const std::string &interest, const std::string &principal) {
  return "PAYMENT_RULES\n---- INTEREST\n" + interest + "\n---- PRINCIPAL\n" + principal + "\n";
}

const std::string kPlainRules =
    rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")");

struct Opened {
  TempDir dir{"ocmo_rule_validation"};
  RuleOpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  explicit Opened(const std::string &deal_text) {
    dir.put("rules.cdi", deal_text);
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&settings, dirs.c_str(), "RULES", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Opened() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
  }
  std::string message() const { return text(settings.ocmomisc_err_msg1); }
  cmop deal() const { return h ? h->ocmo_cmop : nullptr; }
};

// The concurrent rules: PROPORTION segments rearranged with their schedule and pay segments,
// and the clean-up lists of the blocks a rule pays last.
constexpr uint8_t BALANCE_SCHED = 1, PROPORTION = 5;

std::vector<int32_t> first_items(const prp *r) {
  std::vector<int32_t> items;
  for (int32_t i = 0; i < r->pr_nsegs; ++i) items.push_back(r->pr_segs[i]->pra_code);
  return items;
}

TEST(ConcurrentRules, LargestProportionMovesToTheFront) {
  struct Case {
    const char *what;
    std::vector<double> shares;
    std::vector<int32_t> schedules;
    int32_t modifier;
    std::vector<int32_t> pay_after; // first items of the pay segments afterwards
  } cases[] = {
      {"30; 50; 50: the later 50 wins", {30, 50, 50}, {1, 2, 3}, CMO_PRK_ENFORCE, {4, 3, 1}},
      {"30; 70 with schedule 0 there: nothing moves", {30, 70}, {1, 0}, CMO_PRK_ENFORCE, {1, 3}},
      {"without ENFORCE: nothing moves", {30, 70}, {1, 2}, 0, {1, 3}},
  };
  for (const Case &c : cases) {
    RuleBlockDeal d;
    RuleRecordBuilder::Segments prop_segs, sched_segs, pay_segs;
    const int32_t pay_blocks[] = {1, 3, 4};
    for (size_t i = 0; i < c.shares.size(); ++i) {
      prop_segs.push_back({{PRA_CODE_AMOUNT}});
      sched_segs.push_back({{c.schedules[i]}, {pay_blocks[i]}});
      pay_segs.push_back({{pay_blocks[i]}});
    }
    prp *prop = d.record(PROPORTION, prop_segs);
    for (size_t i = 0; i < c.shares.size(); ++i) prop->pr_segs[i]->pra_amount = c.shares[i];
    prp *sched = d.record(BALANCE_SCHED, sched_segs);
    prp *pay = d.record(CMO_PAY_CONCURRENT, pay_segs);
    pay->pr_kind = c.modifier;
    rearrange_conc_rules(&d.deal, d.block(pay, nullptr, RuleBlockDeal::chain({prop, sched})));
    EXPECT_EQ(first_items(pay), c.pay_after) << c.what;
    // The three records stay aligned: each schedule segment still names its pay block.
    for (int32_t i = 0; i < pay->pr_nsegs; ++i)
      EXPECT_EQ(sched->pr_segs[i]->pra_next->pra_code, pay->pr_segs[i]->pra_code) << c.what;
  }
}

// The block numbers of a record's clean-up list, front first; the list is released.
std::vector<int32_t> take_cleanup(cmop deal, prp *r) {
  std::vector<int32_t> blocks;
  while (prcleanup *c = r->pr_cleanup) {
    blocks.push_back(*static_cast<int32_t *>(c->block));
    r->pr_cleanup = c->next;
    orvexsys_free(c->block, 0, cmo_ctx(deal));
    cmo_free_record(deal, c);
  }
  return blocks;
}

TEST(ConcurrentRules, CleanupListsNameTheBlocksPaidLast) {
  constexpr int32_t HOLD = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD;
  RuleBlockDeal d;
  prp *conc = d.record(CMO_PAY_CONCURRENT, {{{3}}, {{4}}});
  conc->pr_kind = CMO_PRK_ENFORCE;
  payrule *first = d.block(conc);
  first->pb_next = d.block(d.record(CMO_PAY_SEQUENTIAL, {{{4}}}));
  alter_enforce_conc_rules(&d.deal, first);
  EXPECT_EQ(take_cleanup(&d.deal, conc), std::vector<int32_t>{3})
      << "block 4 is paid again by a later block";
  prp *held = d.record(CMO_PAY_CONCURRENT, {{{3}}, {{HOLD}, {PRA_CODE_SYMVAR_FIRST + 1}, {1}}});
  held->pr_kind = CMO_PRK_ENFORCE;
  alter_enforce_conc_rules(&d.deal, d.block(held));
  EXPECT_TRUE(take_cleanup(&d.deal, held).empty()) << "a HOLD leaves the rule without a list";
  prp *twice = d.record(CMO_PAY_RATIO, {{{PRA_CODE_AMOUNT}, {1}}, {{PRA_CODE_AMOUNT}, {1}}});
  alter_enforce_conc_rules(&d.deal, d.block(twice));
  EXPECT_EQ(take_cleanup(&d.deal, twice), (std::vector<int32_t>{1, 1}));
}

// The block numbers of the first PAY record of the n-th rule block.
std::vector<int32_t> pay_items(cmop deal, int n) {
  const payrule *b = deal->items.rules.main->ps_blocks;
  for (; b && n > 0; --n) b = b->pb_next;
  std::vector<int32_t> items;
  for (const prap *a = b && b->pb_pay ? b->pb_pay->pr_segs[0] : nullptr; a; a = a->pra_next)
    items.push_back(a->pra_code);
  return items;
}

TEST(RuleValidation, PlainDealOpensWithItsRulesResolved) {
  Opened o(kHead + kTranches + kCollat + kPlainRules);
  ASSERT_NE(o.h, nullptr) << o.message();
  const cmop deal = o.deal();
  EXPECT_EQ(deal->cmo_no_payrules, 0);
  // A's two blocks take A's place in both rules; B and C follow unchanged.
  EXPECT_EQ(pay_items(deal, 0), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(pay_items(deal, 1), (std::vector<int32_t>{1, 2, 3, 4}));
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    EXPECT_EQ(b->blk_princ_paid_by_rules, 1) << "block " << b->blk_no;
  // Without a class tree a block without FROM rules gets no default source.
  EXPECT_EQ(deal->items.rules.main->ps_blocks->pb_from, nullptr);
}

TEST(RuleValidation, ChangedDealsEndWithTheirMessage) {
  struct Case {
    const char *why;
    std::string rules;
    const char *message;
  } cases[] = {
      {"block 4 (C) never paid principal",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\", \"B\")"),
       "Block declared, but its principal never paid by rules. C"},
      {"an unknown tranche",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\", \"Z\", \"C\")"),
       "Bad tranche name in pay rule argument Z "},
      {"a block component past the tranche's blocks",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")",
             "PAY: SEQUENTIAL(\"A#3\", \"A\", \"B\", \"C\")"),
       "Bad block component index number A#3"},
      {"semicolons in a sequential rule",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\"; \"B\", \"C\")"),
       "Rule doesn't allow semicolons."},
      {"a concurrent rule of one segment",
       rules("PAY: INTEREST CONCURRENT_PAY(\"A\", \"B\", \"C\")",
             "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")"),
       "Rule requires at least one semicolon."},
      {"a goto to a label that no block has",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")\nGOTO LATER",
             "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")"),
       "For \"goto:\" rule label: LATER not found "},
  };
  for (const Case &c : cases) {
    Opened o(kHead + kTranches + kCollat + c.rules);
    EXPECT_EQ(o.h, nullptr) << c.why;
    EXPECT_NE(o.message().find(c.message), std::string::npos) << c.why << ": " << o.message();
  }
}

} // namespace
