// The waterfall report's set-up on a hand-built deal with the report switched on: ledgers for
// the deal's collection account, class 1 (split into sub-ledgers V1 and V2) and NOTIONAL V3;
// rule blocks paying from the collection accounts, from nowhere, with an action override, with
// NO_RECORD and with a write-down. Each record is checked field by field; then one changed rule
// per message, at the check level and below it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deal/items/credits.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/rule_block_fixture.h"
#include "parser/validation/waterfall_setup.h"
#include "parser/validation/waterfall_texts.h"

namespace {

// Record types, action codes and WHAT values are separate number ranges that overlap: 4 is FROM
// SUBACCOUNT, PAY pro rata and LEDGER_INITIALIZE, and 2 is both sequential pay and interest. What
// a number means depends on the slot of the block it is put in, or on the field it sets, so a
// constant must not be moved between slots.
enum : int32_t {
  kSubjectSubaccount = 7, kFromSubaccount = 4, kFromClass = 6, kFromCashAccount = 9, kFromNowhere = 10,
  kPaySequential = 2, kPayProRata = 4, kPayCashAccount = 17, kPayNowhere = 19,
  kSplit = 0, kCombine = 1, kRestart = 3, kInitialize = 4,
  kWhatPrincipal = 0, kWhatBalance = 1, kWhatInterest = 2, kWhatLossInterest = 3,
  kWhatEntirety = 12, kWhatMoreInterest = 20, kWhatIntshort = 25,
};
// The refusal table runs at 10, where its messages are raised, and at 9, where they are not.
constexpr int32_t kModerate = 10;
constexpr int32_t kAmount = PRA_CODE_AMOUNT;
// Turns a variable number into a rule argument. Only arguments carry this offset: ledgers and
// pr_var hold the plain number, so V2 is var(2) in a rule but 2 in a ledger lookup.
constexpr int32_t var(int32_t n) { return PRA_CODE_SYMVAR_FIRST + n; }

// A std::string must not be built from a null pointer. The "(none)" also keeps a missing text
// apart from an empty one, so an expected "" demands a text that is there and empty.
std::string text(const char *t) { return t ? t : "(none)"; }

// A deal ready for cm_setup_waterfall_report. A test adds blocks, chains them with rules(), runs
// the set-up and reads the actions back with chain(). What the set-up hangs on the deal is
// released in the destructor.
struct WaterfallDeal : RuleBlockDeal {
  paysect main;
  std::vector<prp *> appended; // records the set-up put behind action rules

  explicit WaterfallDeal(int32_t level = kModerate) : RuleBlockDeal(level) {
    cm_add_builtin_symvars(&deal);
    deal.items.rules.wtr.report_enabled = 1;
    deal.items.rules.main = &main;
    add_class("SEN", {1, 2});
    wtrledger *coll = ledger(CMO_LEDGER_COLLECTION, 0, "Collection Acct");
    wtrledger *cls = ledger(CMO_LEDGER_CLASS, 1, "Senior Ledger");
    for (int32_t v : {1, 2}) {
      wtrledger *sub = ledger(CMO_LEDGER_SUBACCOUNT, v, ("Sub V" + std::to_string(v)).c_str());
      // The starting state is unsplit: the class ledger is active and V1 and V2 are not. A split
      // turns this round, and several tests set the flags by hand to start from the other state.
      sub->inactive = 1;
      // The link is kept in both directions, and the order of subledgers is the order in which a
      // split makes its actions: V1, then V2.
      sub->class_ledger = cls;
      cls->subledgers.push_back(sub);
    }
    ledger(CMO_LEDGER_NOTIONAL, 3, "Notional V3");
    (void)coll;
  }
  // A ledger split puts records of its own behind the action rule, and these are released here.
  // The body runs before the members and the base class are destroyed, so the blocks and the deal
  // still exist.
  ~WaterfallDeal() {
    for (payrule &b : rule_blocks)
      for (prp **r = &b.pb_calc; *r; r = &(*r)->pr_next)
        if ((*r)->pr_marker == '!') {
          // Everything behind the first '!' record of a block counts as made by the set-up. A test
          // must therefore not chain a record of its own behind an action rule in the same block.
          // The link is cut first so that nobody can reach the freed records through the rule.
          prp *extra = (*r)->pr_next;
          (*r)->pr_next = nullptr;
          while (extra) {
            // The link has to be read before the record holding it is freed.
            prp *next = extra->pr_next;
            cmo_free_record(&deal, extra);
            extra = next;
          }
          break;
        }
    cm_free_waterfall_report(&deal);
  }
  wtrledger *ledger(int32_t kind, int32_t number, const char *name) {
    auto l = std::make_unique<wtrledger>();
    l->kind = kind;
    l->number = number;
    l->name = name;
    // The deal owns the ledger. The list holds pointers, so the address returned here stays valid
    // when later ledgers make the list grow.
    deal.items.rules.wtr.ledgers.push_back(std::move(l));
    return deal.items.rules.wtr.ledgers.back().get();
  }
  // Chains the blocks as the deal's main section.
  void rules(std::initializer_list<payrule *> chained) {
    // tail is the place where the next block pointer goes: for {a, b}, a lands in ps_blocks and b
    // in a->pb_next. An empty list leaves the section as it was, and the last block's pb_next is
    // not touched.
    payrule **tail = &main.ps_blocks;
    for (payrule *b : chained) {
      *tail = b;
      tail = &b->pb_next;
    }
  }
  // The line number is worth choosing with care: it is what a report action carries as recno and
  // what the messages name.
  prp *pay(int32_t type, int8_t what, const Segments &args_, int32_t line) {
    prp *r = record(type, args_, line);
    r->pr_paywhat = what;
    return r;
  }
  prp *action(int32_t code, const Segments &args_, int32_t line) {
    prp *r = record(code, args_, line);
    // The '!' marks an action rule, and the destructor finds the records to free by it.
    r->pr_marker = '!';
    return r;
  }
  // Copies the pointers in list order, so that action number n is at index n - 1. The deal keeps
  // the actions. This name hides the base class's chain, which is why tests write
  // RuleBlockDeal::chain to link records.
  std::vector<wtrap *> chain() const {
    std::vector<wtrap *> out;
    for (wtrap *a = deal.items.rules.wtr.actions; a; a = a->next) out.push_back(a);
    return out;
  }
};

// The fields in which the expected actions differ. Those that are the same for every action tested
// are checked in expect_action itself.
struct Expected {
  int32_t number;
  const char *from, *to, *what;
  int32_t recno;
  std::vector<std::pair<int32_t, int32_t>> list; // kind, number
};

void expect_action(const wtrap *a, const Expected &e) {
  // A failed ASSERT leaves this helper only and the calling test goes on, so callers check the
  // size of the chain before they index it.
  ASSERT_NE(a, nullptr) << e.number;
  EXPECT_EQ(a->number, e.number);
  EXPECT_EQ(text(a->from_text), e.from) << e.number;
  EXPECT_EQ(text(a->to_text), e.to) << e.number;
  EXPECT_EQ(text(a->what_text), e.what) << e.number;
  EXPECT_EQ(a->as_text, nullptr) << e.number;
  EXPECT_EQ(a->recno, e.recno) << e.number;
  EXPECT_EQ(a->borrowed_list, 0);
  EXPECT_EQ(a->amounts, nullptr);
  std::vector<std::pair<int32_t, int32_t>> list;
  // The list is compared in order, so the same sources in another order would fail.
  for (const wtrf *f = a->from_list; f; f = f->next) list.emplace_back(f->kind, f->number);
  EXPECT_EQ(list, e.list) << e.number;
}

// Blocks: 1 collection account -> A#1, B interest; 2 group 2's collection (no ledger) -> the
// deal's collection account; 3 a write-down block; 4 from nowhere -> B with WHAT overridden;
// 5 NO_RECORD; 6 principal of C; 7 balance of A#2 (both as "Principal"); 8 MORE_INTEREST.
TEST(WaterfallSetup, TheFixtureGetsItsRecordsFieldByField) {
  WaterfallDeal d;
  // PAY arguments number the blocks of the tranches: 1 and 2 are A#1 and A#2, 3 is B and 4 is C.
  // Hence {1, 3} reads "A#1,B" in the report.
  payrule *b1 = d.block(d.pay(kPaySequential, kWhatInterest, {{1, 3}}, 41),
                        d.record(kFromCashAccount, {{kAmount}}, 40));
  // The number after the amount code is the group. Group 2 has no ledger here, so the action is
  // from "Group 2 Collection" and its list names group 2.
  payrule *b2 = d.block(d.pay(kPayCashAccount, kWhatPrincipal, {{0}}, 51),
                        d.record(kFromCashAccount, {{kAmount, 2}}, 50));
  payrule *b3 = d.block(d.pay(kPaySequential, kWhatLossInterest, {{1}}, 61),
                        d.record(kFromNowhere, {{kAmount}}, 60));
  b3->pb_writedown_pay = 1;
  payrule *b4 = d.block(d.pay(kPaySequential, kWhatMoreInterest, {{3}}, 71),
                        d.record(kFromNowhere, {{kAmount}}, 70));
  prlabel what_only, no_record;
  char extra[] = "Extra Interest", empty[] = "";
  // Only the WHAT text is overridden: from and to still come from the rules, as "External" and
  // "B".
  what_only.lb_what = extra;
  b4->pb_label = &what_only;
  payrule *b5 = d.block(d.pay(kPaySequential, kWhatInterest, {{1}}, 81),
                        d.record(kFromNowhere, {{kAmount}}, 80));
  no_record.lb_from = no_record.lb_to = empty;
  b5->pb_label = &no_record;
  // Three PAY records under one FROM. Each gets an action of its own, numbers 6 to 8, with the
  // same source list.
  payrule *b6 = d.block(RuleBlockDeal::chain({d.pay(kPayProRata, kWhatPrincipal, {{4}}, 91),
                                              d.pay(kPayProRata, kWhatBalance, {{2}}, 92),
                                              d.pay(kPayProRata, kWhatIntshort, {{4}}, 93)}),
                        d.record(kFromCashAccount, {{kAmount}}, 90));
  d.rules({b1, b2, b3, b4, b5, b6});
  TakingTrap trap(&d.deal, true);
  cm_setup_waterfall_report(&d.deal);
  EXPECT_TRUE(trap.messages.empty()) << first_message(trap);

  const std::vector<wtrap *> got = d.chain();
  const std::vector<std::pair<int32_t, int32_t>> group0{{CMO_WTRF_GROUP, 0}};
  // The first two actions are made before any rule is read, so they have record number 0 and no
  // source list. From 3 on, recno is the line of the PAY record (41), not that of its FROM (40).
  // The blocks left out use up no number: block 2 gives action 4 and block 4 gives action 5.
  const Expected expected[] = {
      {1, "Collat", "Collection Acct", "", 0, {}},
      {2, "Int on Cash", "Collection Acct", "", 0, {}},
      {3, "Collection Acct", "A#1,B", "Interest", 41, group0},
      {4, "Group 2 Collection", "Collection Acct", "", 51, {{CMO_WTRF_GROUP, 2}}},
      {5, "External", "B", "Extra Interest", 71, {}},
      {6, "Collection Acct", "C", "Principal", 91, group0},
      {7, "Collection Acct", "A#2", "Principal", 92, group0},
      {8, "Collection Acct", "C", "Interest Shortfall", 93, group0},
  };
  // Must stop the test on a mismatch, as the loop indexes both lists with one counter.
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) expect_action(got[i], expected[i]);
  EXPECT_EQ(d.deal.items.rules.wtr.n_actions, 8);

  // The link also runs from the rule to its action, so a PAY record leads straight to it. Action 3
  // is at index 2.
  EXPECT_EQ(b1->pb_pay->pr_wtrap, got[2]);
  EXPECT_EQ(b2->pb_pay->pr_wtrap, got[3]);
  EXPECT_EQ(b3->pb_pay->pr_wtrap, nullptr); // write-down blocks are not reported
  EXPECT_EQ(b4->pb_pay->pr_wtrap, got[4]);
  EXPECT_EQ(b5->pb_pay->pr_wtrap, nullptr); // NO_RECORD
  // The implicit actions have no rule to hang on and are looked up by kind. A kind that was not
  // set up gives null.
  EXPECT_EQ(cm_access_impwtr_action(&d.deal, CMO_IMPWTR_COLLAT, 0, nullptr), got[0]);
  EXPECT_EQ(cm_access_impwtr_action(&d.deal, CMO_IMPWTR_INT_ON_CASH, 0, nullptr), got[1]);
  EXPECT_EQ(cm_access_impwtr_action(&d.deal, CMO_IMPWTR_CALL, 0, nullptr), nullptr);
  ASSERT_NE(d.deal.items.rules.wtr.window, nullptr);
  // A successful set-up makes the window with its own report switch off and no period range, while
  // the deal's switch stays on.
  EXPECT_EQ(d.deal.items.rules.wtr.window->ocmowtrc_report_on, 0);
  EXPECT_EQ(d.deal.items.rules.wtr.window->ocmowtrc_first_per, 0);
  EXPECT_EQ(d.deal.items.rules.wtr.window->ocmowtrc_last_per, 0);
  EXPECT_EQ(d.deal.items.rules.wtr.report_enabled, 1);
}

TEST(WaterfallSetup, ForbiddenReinvestmentLeavesOutTheInterestOnCash) {
  WaterfallDeal d;
  // With mode 1 the second implicit action is missing, and looking it up gives null. With no rules
  // chained, "Collat" is the whole report.
  d.deal.hdr.cmo_cf_reinv_mode = 1;
  d.rules({});
  cm_setup_waterfall_report(&d.deal);
  const std::vector<wtrap *> got = d.chain();
  ASSERT_EQ(got.size(), 1u);
  expect_action(got[0], {1, "Collat", "Collection Acct", "", 0, {}});
  EXPECT_EQ(cm_access_impwtr_action(&d.deal, CMO_IMPWTR_INT_ON_CASH, 0, nullptr), nullptr);
}

// Splitting class 1 moves its ledger into the sub-ledgers (one record behind the action rule
// each); a FROM CLASS then takes the sub-ledgers a SUBACCOUNT subject rule names.
TEST(WaterfallSetup, ALedgerSplitActsOnEachSubledgerAndTheClassPaysFromThem) {
  WaterfallDeal d;
  payrule *split = d.block(nullptr);
  split->pb_calc = d.action(kSplit, {{1}}, 100);
  // The split before this block has made the class ledger inactive, so FROM CLASS 1 must be paid
  // out of sub-ledgers. The subject rule names V2 and leaves V1 out. Without a subject rule the
  // same payment is refused, as in the table below.
  payrule *from_class = d.block(d.pay(kPaySequential, kWhatInterest, {{3}}, 111),
                                d.record(kFromClass, {{1}}, 110),
                                d.record(kSubjectSubaccount, {{var(2)}}, 112));
  d.rules({split, from_class});
  TakingTrap trap(&d.deal, true);
  cm_setup_waterfall_report(&d.deal);
  EXPECT_TRUE(trap.messages.empty()) << first_message(trap);
  const std::vector<wtrap *> got = d.chain();
  // Two implicit actions, one for each sub-ledger of the split, and one for the PAY.
  ASSERT_EQ(got.size(), 5u);
  expect_action(got[2], {3, "Senior Ledger", "Sub V1", "", 100, {}});
  expect_action(got[3], {4, "Senior Ledger", "Sub V2", "", 100, {}});
  expect_action(got[4], {5, "Sub V2", "B", "Interest", 111, {{CMO_WTRF_SUBACCOUNT, 2}}});
  // The split rule stays at the head of the list. The records behind it follow the sub-ledger
  // order, and each holds the variable number and the action of its sub-ledger.
  const prp *behind = split->pb_calc->pr_next;
  ASSERT_NE(behind, nullptr);
  EXPECT_EQ(behind->pr_var, 1);
  EXPECT_EQ(behind->pr_wtrap, got[2]);
  ASSERT_NE(behind->pr_next, nullptr);
  EXPECT_EQ(behind->pr_next->pr_var, 2);
  EXPECT_EQ(behind->pr_next->pr_wtrap, got[3]);
  // The split has swapped the active sides: the class ledger is off and its sub-ledgers are on.
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_CLASS, 1)->inactive, 1);
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_SUBACCOUNT, 1)->inactive, 0);
}

TEST(WaterfallSetup, RestartBetweenTwoSplitsLetsTheSecondPassAndKeepsTheSubledgersActive) {
  WaterfallDeal d;
  // Without the restart in the middle, the second split is refused as duplicated. The restart
  // makes no action itself, which is why the chain ends at six.
  payrule *first = d.block(nullptr), *restart = d.block(nullptr), *second = d.block(nullptr);
  first->pb_calc = d.action(kSplit, {{1}}, 100);
  restart->pb_calc = d.action(kRestart, {{1}}, 101);
  second->pb_calc = d.action(kSplit, {{1}}, 102);
  d.rules({first, restart, second});
  TakingTrap trap(&d.deal, true);
  cm_setup_waterfall_report(&d.deal);
  EXPECT_TRUE(trap.messages.empty()) << first_message(trap);
  EXPECT_EQ(d.chain().size(), 6u); // two implicit, two per split
  EXPECT_EQ(cm_get_ledger_p(&d.deal, CMO_LEDGER_SUBACCOUNT, 2)->inactive, 0);
  EXPECT_NE(d.deal.items.rules.wtr.window, nullptr);
}

TEST(WaterfallSetup, InitializeMakesAnActionFromNowhereIntoTheNotionalLedger) {
  WaterfallDeal d;
  payrule *init = d.block(nullptr);
  // One action is enough here, so it hangs on the action rule itself, whereas a split puts records
  // behind its rule.
  init->pb_calc = d.action(kInitialize, {{var(3)}}, 120);
  d.rules({init});
  cm_setup_waterfall_report(&d.deal);
  const std::vector<wtrap *> got = d.chain();
  ASSERT_EQ(got.size(), 3u);
  expect_action(got[2], {3, "", "Notional V3", "", 120, {}});
  EXPECT_EQ(init->pb_calc->pr_wtrap, got[2]);
}

// One changed rule per message. At MODERATE the message is raised and the set-up stops without
// a window (a failing PAY record or ledger action also clears the switch); below it nothing is
// said and the result is the same.
TEST(WaterfallSetup, EachRefusedRuleStopsTheSetUpWithItsMessage) {
  // The builders are plain function pointers, so their lambdas can capture nothing and work
  // through the deal they are given.
  struct Case {
    const char *message;
    bool clears_switch;
    void (*build)(WaterfallDeal &);
  };
  const Case cases[] = {
      {"pay: CLASS ENTIRETY cannot be used with the Waterfall Report at line 131", true,
       [](WaterfallDeal &d) {
         d.rules({d.block(d.pay(kPaySequential, kWhatEntirety, {{1}}, 131),
                          d.record(kFromCashAccount, {{kAmount}}, 130))});
       }},
      {"multiple from: rules not allowed near line 140", true,
       [](WaterfallDeal &d) {
         // With two FROM records in a block, the message names the line of the first, 140, not
         // that of the PAY.
         d.rules({d.block(d.pay(kPaySequential, kWhatInterest, {{1}}, 142),
                          RuleBlockDeal::chain({d.record(kFromCashAccount, {{kAmount}}, 140),
                                                d.record(kFromNowhere, {{kAmount}}, 141)}))});
       }},
      {"pay rule at line 151 needs explicit from: rule", true,
       [](WaterfallDeal &d) { d.rules({d.block(d.pay(kPayNowhere, kWhatInterest, {{1}}, 151))}); }},
      {"from: SUBACCOUNT at line 160 must have a ledger", true,
       [](WaterfallDeal &d) {
         // V5 has no ledger: the fixture gives ledgers to V1, V2 and V3 only.
         d.rules({d.block(d.pay(kPayNowhere, kWhatInterest, {{1}}, 161),
                          d.record(kFromSubaccount, {{var(5)}}, 160))});
       }},
      {"Trying to pay from/to ledger \"Senior Ledger\" attached to class \"SEN\" when its "
       "subledgers are active at line 171",
       true,
       [](WaterfallDeal &d) {
         // Puts the class in its split state by hand, without a split rule. pr_class then makes
         // the payment go to class 1 as a whole, so the to side is refused and the PAY line is
         // named.
         cm_get_ledger_p(&d.deal, CMO_LEDGER_CLASS, 1)->inactive = 1;
         prp *pay = d.pay(kPaySequential, kWhatInterest, {{1}}, 171);
         pay->pr_class = 1;
         d.rules({d.block(pay, d.record(kFromCashAccount, {{kAmount}}, 170))});
       }},
      {"Trying to pay from/to ledger \"Senior Ledger\" attached to class \"SEN\" when its "
       "subledgers are active at line 180",
       true,
       [](WaterfallDeal &d) {
         // The same refusal on the from side, so the line named is that of the FROM, 180.
         cm_get_ledger_p(&d.deal, CMO_LEDGER_CLASS, 1)->inactive = 1; // no subject rule names V1/V2
         d.rules({d.block(d.pay(kPaySequential, kWhatInterest, {{3}}, 181),
                          d.record(kFromClass, {{1}}, 180))});
       }},
      {"Ledger \"Collection Acct\" is not active at line 190", true,
       [](WaterfallDeal &d) {
         cm_get_ledger_p(&d.deal, CMO_LEDGER_COLLECTION, 0)->inactive = 1;
         d.rules({d.block(d.pay(kPaySequential, kWhatInterest, {{3}}, 191),
                          d.record(kFromCashAccount, {{kAmount}}, 190))});
       }},
      {"action: LEDGER_SPLIT duplicated at line 201", true,
       [](WaterfallDeal &d) {
         payrule *a = d.block(nullptr), *b = d.block(nullptr);
         a->pb_calc = d.action(kSplit, {{1}}, 200);
         b->pb_calc = d.action(kSplit, {{1}}, 201);
         d.rules({a, b});
       }},
      {"action: LEDGER_COMBINE duplicated at line 210", true,
       [](WaterfallDeal &d) {
         // The fixture starts unsplit, so there is nothing to combine and even a first
         // LEDGER_COMBINE counts as a duplicate.
         payrule *a = d.block(nullptr);
         a->pb_calc = d.action(kCombine, {{1}}, 210);
         d.rules({a});
       }},
      {"action: LEDGER_SPLIT need a ledger class at line 220", true,
       [](WaterfallDeal &d) {
         payrule *a = d.block(nullptr);
         // Class 1 is the only class with a ledger.
         a->pb_calc = d.action(kSplit, {{2}}, 220);
         d.rules({a});
       }},
      {"action: LEDGER_INITIALIZE needs a NOTIONAL ledger to be initialized at line 230", true,
       [](WaterfallDeal &d) {
         payrule *a = d.block(nullptr);
         // V1 has a ledger, but it is a sub-ledger and not a NOTIONAL one; V3 would pass.
         a->pb_calc = d.action(kInitialize, {{var(1)}}, 230);
         d.rules({a});
       }},
      {"calculate: statement not allowed on active subaccount ledger V1 at line 240; its value "
       "must be changed through a recordable action",
       false,
       [](WaterfallDeal &d) {
         cm_get_ledger_p(&d.deal, CMO_LEDGER_SUBACCOUNT, 1)->inactive = 0;
         payrule *a = d.block(nullptr);
         a->pb_calc = d.record(0, {}, 240);
         a->pb_calc->pr_marker = 'V'; // CALCULATE: V1 = ...
         a->pb_calc->pr_var = 1;
         d.rules({a});
       }},
  };
  for (const Case &c : cases) {
    for (int32_t level : {kModerate, kModerate - 1}) {
      // A new deal for each case and level, because the builder and the set-up both change it: a
      // switch cleared at level 10 would spoil the run at 9.
      WaterfallDeal d(level);
      c.build(d);
      TakingTrap trap(&d.deal, true);
      cm_setup_waterfall_report(&d.deal);
      if (level == kModerate) {
        // Exactly one message shows that the set-up stopped at the first refusal. It also guards
        // the access to messages[0].
        ASSERT_EQ(trap.messages.size(), 1u) << c.message;
        EXPECT_NE(trap.messages[0].find(c.message), std::string::npos) << trap.messages[0];
      } else {
        EXPECT_TRUE(trap.messages.empty()) << c.message << ": " << first_message(trap);
      }
      // Checked at both levels, because silence below the check level does not mean that the
      // set-up went through.
      EXPECT_EQ(d.deal.items.rules.wtr.window, nullptr) << c.message;
      EXPECT_EQ(d.deal.items.rules.wtr.report_enabled, c.clears_switch ? 0 : 1) << c.message;
    }
  }
}

// Only a CALCULATE whose target is an active sub-ledger is refused: one on an inactive
// sub-ledger, one on a variable without ledger, and a SET record pass.
TEST(WaterfallSetup, CalculatesOutsideActiveSubledgersPass) {
  const struct {
    char marker;
    int32_t var;
    bool v1_active;
  } cases[] = {{'V', 1, false}, {'V', 5, true}, {'S', 1, true}};
  for (const auto &c : cases) {
    WaterfallDeal d;
    cm_get_ledger_p(&d.deal, CMO_LEDGER_SUBACCOUNT, 1)->inactive = c.v1_active ? 0 : 1;
    payrule *b = d.block(nullptr);
    b->pb_calc = d.record(0, {}, 250);
    b->pb_calc->pr_marker = c.marker;
    b->pb_calc->pr_var = c.var;
    d.rules({b});
    TakingTrap trap(&d.deal, true);
    cm_setup_waterfall_report(&d.deal);
    EXPECT_TRUE(trap.messages.empty()) << c.marker << c.var << ": " << first_message(trap);
    // The window is the proof that the set-up reached its end; an empty trap alone would not show
    // that.
    EXPECT_NE(d.deal.items.rules.wtr.window, nullptr);
  }
}

// A credit enhancement number outside the deal's is fatal at every level; when a trap takes the
// error the set-up stops there, clears the switch and makes no window.
TEST(WaterfallSetup, ABadCreditEnhancementNumberStopsTheSetUpWhenTheErrorComesBack) {
  for (int32_t level : {0, kModerate}) {
    WaterfallDeal d(level);
    d.rules({d.block(d.pay(kPaySequential, kWhatInterest, {{1}}, 261),
                     d.record(7, {{5}}, 260))}); // FROM CREDIT_ENHANCEMENT(5), no such one
    TakingTrap trap(&d.deal);
    cm_setup_waterfall_report(&d.deal);
    EXPECT_TRUE(trap.took("Bad credit_enhancement #")) << first_message(trap);
    EXPECT_EQ(d.deal.items.rules.wtr.window, nullptr);
    EXPECT_EQ(d.deal.items.rules.wtr.report_enabled, 0);
    // Actions already made are not taken back when the set-up stops; they stay in the chain until
    // the report is freed.
    EXPECT_EQ(d.chain().size(), 2u); // the collections made before the rules
  }
}

// From and to texts have room for 199 characters: a long list is cut there.
TEST(WaterfallTexts, ListTextsAreCutAt199Characters) {
  // Forty names need 90 + 300 characters and 39 commas, 429 in all, well over the room.
  std::string list;
  for (int i = 0; i < 40; ++i) cm_wtr_append_name(list, "TRANCHE_" + std::to_string(i));
  EXPECT_EQ(list.size(), CMO_WTR_TEXT_ROOM);
  EXPECT_EQ(list.substr(0, 20), "TRANCHE_0,TRANCHE_1,");
  std::string one(250, 'X');
  std::string single;
  // A single name can overflow as well and is cut in the same way. Once the text is full, a
  // further name changes nothing, not even by a comma.
  cm_wtr_append_name(single, one);
  EXPECT_EQ(single, std::string(199, 'X'));
  cm_wtr_append_name(single, "MORE");
  EXPECT_EQ(single, std::string(199, 'X'));
}

TEST(WaterfallSetup, ACreditEnhancementOnlyOnInterestShortfallsGetsInterestActionsInPassZero) {
  WaterfallDeal d;
  TakingTrap trap(&d.deal);
  cmo_credit credit;
  uint8_t types[] = {CMO_ON_TRANCHE, CMO_ON_TRANCHE};
  // These are tranche numbers, giving A and B, unlike the block numbers in the PAY rules.
  int32_t numbers[] = {1, 2};
  credit.cr_n_on = 2;
  credit.cr_on_types = types;
  credit.cr_on_numbers = numbers;
  credit.cr_covers_shortfalls[0] = 1;
  // Pass 1 must leave the chain empty, so the actions found later can only come from pass 0. The
  // full set-up is not run here, so no implicit actions stand before them.
  EXPECT_EQ(cm_setup_possible_cred_wtrap(&d.deal, &credit, 1), 0);
  EXPECT_TRUE(d.chain().empty());
  EXPECT_TRUE(trap.messages.empty());
  // Pass 0 asks the credit enhancement's amount, whose service this program has not installed.
  EXPECT_EQ(cm_setup_possible_cred_wtrap(&d.deal, &credit, 0), 0);
  EXPECT_TRUE(trap.took("Amount of a credit enhancement cm_credit_available is not supported yet"));
  // The error about the amount does not stop the pass: both tranches still get their action.
  const std::vector<wtrap *> got = d.chain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(text(got[0]->to_text), "A");
  EXPECT_EQ(text(got[1]->to_text), "B");
  EXPECT_EQ(text(got[0]->what_text), "Interest");
  // Two slots for each tranche covered, with the interest action in the first: tranche i, counted
  // from 0, has it at 2 * i. The second slot stays null when there is no action for it.
  ASSERT_EQ(credit.cr_wtr_actions.size(), 4u);
  EXPECT_EQ(credit.cr_wtr_actions[0], got[0]);
  EXPECT_EQ(credit.cr_wtr_actions[2], got[1]);
  EXPECT_EQ(credit.cr_wtr_actions[1], nullptr);
  // The arrays are locals declared after credit and so are gone before it is destroyed. The
  // pointers are cleared so that it does not end its life pointing at them.
  credit.cr_on_types = nullptr;
  credit.cr_on_numbers = nullptr;
}

} // namespace
