// Items a caller adds to a parsed deal through request 236 (a DRF_SUPER_SEN_X tranche, a DRF_SUB
// expense) and takes away again: the check-only call, the limits, the refusals, the pay records
// hooked after the management expenses with their waterfall-report records, and the removal
// that gives the deal back as parsed. A refused name makes nothing even when an error trap takes
// the refusal.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_forecast.h"
#include "api/ocmo_speeds.h"
#include "deal/items/added_entities.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
#include "deal/items/record_vectors.h"
#include "deal/items/waterfall_records.h"
#include "payment/actions/dispatcher.h"
#include "payment/forecasts/added_items.h"
#include "parser/lexer/item_names.h"
#include "parser/tranches/expense_records.h"
#include "payment/rules/clause_args.h"
#include "support/taking_trap.h"

namespace {

const std::string kDirs = std::string(OCMO_TEST_DATA) + "/payment/forecasts " +
                          std::string(OCMO_TEST_DATA) + "/payment/forecasts";

struct AddlDeal : OpenedDeal {
  explicit AddlDeal(const char *name = "ADDLITEMS", int32_t max_tranches = 2,
                    int32_t max_expenses = 2)
      : OpenedDeal(name, kDirs) {
    if (!h) return;
    deal()->cmo_lasting::altu->altu_max_n_addl_items[0] = max_tranches;
    deal()->cmo_lasting::altu->altu_max_n_addl_items[1] = max_expenses;
  }
  OCMO_ADDL_INFO &info() { return *cm_addlinfo_record_of(h); }
  // Request 236 with sub-code `no` and the name; the request's return. Only the inputs are set:
  // the results of the request before stay the library's, which reuses their buffers.
  int ask(int no, const char *name = nullptr) {
    OCMO_ADDL_INFO &i = info();
    i.inpval_int = 0;
    i.inpval_ptr = nullptr;
    i.inpval_date = 0;
    i.inpval_dbl = 0.0;
    i.inpval_pip = nullptr;
    i.inpval_str = const_cast<char *>(name);
    return ocmo_addl_info(h, OCMOADDLINFO_SET_ADDL_ENTITY, no);
  }
  std::string text() const {
    const char *t = h->ocmo_addl_infop ? h->ocmo_addl_infop->retval_ptr : nullptr;
    return t ? t : "";
  }
  std::string msg() const {
    const char *m = h->ocmo_addl_infop ? h->ocmo_addl_infop->retval_msg : nullptr;
    const std::string s = m ? m : "";
    return s.substr(0, std::min(s.find('\n'), s.find(", (at time ")));
  }
  payrule *first_rule() const { return deal()->items.rules.main->ps_blocks; }
};

// The pay types of the rule's PAY records, in order.
std::vector<int> pay_types(const payrule *r) {
  std::vector<int> types;
  for (const prp *p = r->pb_pay; p; p = p->pr_next) types.push_back(p->pr_subtype);
  return types;
}

int count_actions(cmop deal) {
  int n = 0;
  for (const wtrap *w = deal->items.rules.wtr.actions; w; w = w->next) ++n;
  return n;
}

// What removal must give back.
struct Snapshot {
  int32_t ntranches, nblocks, max_expno;
  int16_t nclasses;
  int32_t root_nsub;
  int16_t root_nblocks;
  std::vector<int> pays;
  int actions;
  int32_t n_actions;
  int32_t handle_tranches;
  explicit Snapshot(const AddlDeal &d)
      : ntranches(d.deal()->items.cmo_ntranches), nblocks(d.deal()->items.cmo_nblocks),
        max_expno(d.deal()->items.cmo_max_expno), nclasses(d.deal()->items.cmo_nclasses),
        root_nsub(d.deal()->items.cmo_root_classp->class_nsub),
        root_nblocks(d.deal()->items.cmo_root_classp->class_nblocks),
        pays(pay_types(d.first_rule())), actions(count_actions(d.deal())),
        n_actions(d.deal()->items.rules.wtr.n_actions), handle_tranches(d.h->ocmo_max_trancheno) {}
  void expect_same(const AddlDeal &d) const {
    const Snapshot now(d);
    EXPECT_EQ(now.ntranches, ntranches);
    EXPECT_EQ(now.nblocks, nblocks);
    EXPECT_EQ(now.max_expno, max_expno);
    EXPECT_EQ(now.nclasses, nclasses);
    EXPECT_EQ(now.root_nsub, root_nsub);
    EXPECT_EQ(now.root_nblocks, root_nblocks);
    EXPECT_EQ(now.pays, pays);
    EXPECT_EQ(now.actions, actions);
    EXPECT_EQ(now.n_actions, n_actions);
    EXPECT_EQ(now.handle_tranches, handle_tranches);
  }
};

TEST(AddedItems, NameLessCallOnlyChecksThatTheItemCanBeAdded) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const Snapshot before(d);
  for (int no : {SET_ADDL_ENTITY_TRANCHE_NEW, SET_ADDL_ENTITY_EXPENSE_NEW}) {
    SCOPED_TRACE(no);
    ASSERT_EQ(d.ask(no), 0) << d.msg();
    EXPECT_EQ(d.info().retval_int, 1);
    EXPECT_EQ(d.text(), "");
  }
  before.expect_same(d);
  EXPECT_EQ(d.deal()->items.cmo_addlx_list, nullptr);
}

TEST(AddedItems, TrancheAndExpenseAreMadeAndHookedAfterTheManagementFees) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const int32_t ntranches = d.deal()->items.cmo_ntranches;
  const int32_t max_expno = d.deal()->items.cmo_max_expno;
  const int actions = count_actions(d.deal());

  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, ntranches + 1) << d.text();
  trp t = get_tranche_trp_choice(d.deal(), "SUPER");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->t_trno, ntranches + 1);
  EXPECT_EQ(d.h->ocmo_max_trancheno, ntranches + 1) << "the handle shows the new tranche";
  EXPECT_STREQ(d.h->ocmo_tranche_names[t->t_trno], "SUPER");
  const classp root = d.deal()->items.cmo_root_classp;
  ASSERT_GT(root->class_nsub, 0);
  const classp sub = root->class_vsub[root->class_nsub - 1];
  EXPECT_STREQ(cm_longname(&sub->class_name), "SUPER");
  EXPECT_EQ(sub->class_parent, root);

  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_EXPENSE_NEW, "JUNIORFEE"), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, max_expno + 1) << d.text();
  const expp e = cm_expno_expp(d.deal(), max_expno + 1, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->exp_created_after_parsing, 1);
  EXPECT_EQ(d.deal()->items.cmo_n_addl_tranches, 1);
  EXPECT_EQ(d.deal()->items.cmo_n_addl_expenses, 1);

  // One record after the first SENFEE payment only, one after the SUBFEE payment.
  EXPECT_EQ(pay_types(d.first_rule()),
            (std::vector<int>{CMO_PAY_EXPENSE, CMO_PAY_XDRF_ADDLX, CMO_PAY_EXPENSE, CMO_PAY_EXPENSE,
                              CMO_PAY_XDRF_ADDLX}));
  const prp *fee = d.first_rule()->pb_pay;
  const prp *hook = fee->pr_next;
  const auto *item = static_cast<const cmo_addlx *>(cm_clause_section(hook, 0)->pra_objp);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->addlx_kind, CMO_ADDLX_TRANCHE);
  EXPECT_EQ(item->addlx_entity, t);
  ASSERT_NE(item->addlx_rules, nullptr);
  // The item's own rules: interest, interest shortfall and the balance by the forecast schedule.
  int n_rules = 0;
  for (const prp *p = item->addlx_rules->ps_blocks->pb_pay; p; p = p->pr_next) {
    ++n_rules;
    EXPECT_EQ(p->pr_lineno, -1);
  }
  EXPECT_EQ(n_rules, 3);

  // The report records follow the fee's, from its source to the item, sharing its from list.
  ASSERT_NE(fee->pr_wtrap, nullptr);
  ASSERT_NE(hook->pr_wtrap, nullptr);
  EXPECT_EQ(fee->pr_wtrap->next, hook->pr_wtrap);
  EXPECT_STREQ(hook->pr_wtrap->from_text, fee->pr_wtrap->from_text);
  EXPECT_STREQ(hook->pr_wtrap->to_text, "SUPER");
  EXPECT_STREQ(hook->pr_wtrap->what_text, "Interest/Principal");
  EXPECT_EQ(hook->pr_wtrap->borrowed_list, CMO_WTRAP_TAG_ADDLX);
  EXPECT_EQ(hook->pr_wtrap->from_list, fee->pr_wtrap->from_list);
  EXPECT_EQ(hook->pr_wtrap->recno, fee->pr_wtrap->recno);
  const prp *expense_hook = hook->pr_next->pr_next->pr_next;
  ASSERT_NE(expense_hook->pr_wtrap, nullptr);
  EXPECT_STREQ(expense_hook->pr_wtrap->to_text, "JUNIORFEE");
  EXPECT_STREQ(expense_hook->pr_wtrap->what_text, "");
  EXPECT_EQ(count_actions(d.deal()), actions + 2);
}

TEST(AddedItems, LimitsCountOnlyItemsMadeWithAName) {
  const struct {
    int no;
    const char *message;
  } cases[] = {
      {SET_ADDL_ENTITY_TRANCHE_NEW, "altu_max_n_addl_items[ALTU_ADDL_ITEM_TRANCHE] exceeded"},
      {SET_ADDL_ENTITY_EXPENSE_NEW, "altu_max_n_addl_items[ALTU_ADDL_ITEM_EXPENSE] exceeded"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.no);
    AddlDeal d("ADDLITEMS", 1, 1);
    ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
    ASSERT_EQ(d.ask(c.no), 0);
    EXPECT_EQ(d.info().retval_int, 1) << "a check does not count";
    ASSERT_EQ(d.ask(c.no, "ONE"), 0);
    EXPECT_GT(d.info().retval_int, 1) << d.text();
    ASSERT_EQ(d.ask(c.no, "TWO"), 0);
    EXPECT_EQ(d.info().retval_int, 0);
    EXPECT_EQ(d.text().substr(0, std::string(c.message).size()), c.message);
  }
}

TEST(AddedItems, RefusalsComeBackAsResultZeroWithTheReason) {
  const struct {
    const char *deal;
    int no;
    const char *name;
    const char *message;
  } cases[] = {
      {"CDORESET", SET_ADDL_ENTITY_TRANCHE_NEW, "X", "deal has no SEN_MGT expense"},
      {"CDORESET", SET_ADDL_ENTITY_EXPENSE_NEW, nullptr, "deal has no SUB_MGT expense"},
      {"ADDLITEMS", SET_ADDL_ENTITY_TRANCHE_NEW, "A",
       "failed to create addl tranche \"A\" - name already used"},
      {"ADDLITEMS", SET_ADDL_ENTITY_EXPENSE_NEW, "SENFEE",
       "failed to create addl expense \"SENFEE\" - name already used"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    AddlDeal d(c.deal);
    ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
    const Snapshot before(d);
    ASSERT_EQ(d.ask(c.no, c.name), 0) << d.msg();
    EXPECT_EQ(d.info().retval_int, 0);
    EXPECT_EQ(d.text().substr(0, std::string(c.message).size()), c.message);
    before.expect_same(d);
  }
}

// Names that would change what the generated records say (a quote, a control character), or
// that the tranche reader takes for a tranche the deal has (R, the residual), and a name a class
// of the deal holds (its CLASS record would fail after the TRANCHE record was read), with the
// refusal's message.
const struct refused_name {
  int no;
  const char *name;
  const char *message;
} kRefusedNames[] = {
    {SET_ADDL_ENTITY_TRANCHE_NEW, "X\" SEN_FLT PY_BASIS PRINC_BAL PAID_DOWN_WHEN (0);\n!\nTRANCHE \"Y",
     "failed to create addl tranche - name must not hold '\"' or control characters"},
    {SET_ADDL_ENTITY_TRANCHE_NEW, "X\nY",
     "failed to create addl tranche - name must not hold '\"' or control characters"},
    {SET_ADDL_ENTITY_TRANCHE_NEW, "X\x7fY",
     "failed to create addl tranche - name must not hold '\"' or control characters"},
    {SET_ADDL_ENTITY_EXPENSE_NEW, "FEE\" PAY_BY MONTHLY_RULES = (0);\n!\nEXPENSE \"FEE2",
     "failed to create addl expense - name must not hold '\"' or control characters"},
    {SET_ADDL_ENTITY_EXPENSE_NEW, "FEE\tB",
     "failed to create addl expense - name must not hold '\"' or control characters"},
    {SET_ADDL_ENTITY_TRANCHE_NEW, "R", "failed to create addl tranche \"R\" - name already used"},
    {SET_ADDL_ENTITY_TRANCHE_NEW, "ROOT", "failed to create addl tranche \"ROOT\" - name already used"},
};

// The deal, its rules and the handle are as they were, and no added item is recorded.
void expect_nothing_added(const AddlDeal &d, const Snapshot &before) {
  before.expect_same(d);
  EXPECT_EQ(d.deal()->items.cmo_addlx_list, nullptr);
  EXPECT_EQ(d.deal()->items.cmo_n_addl_tranches + d.deal()->items.cmo_n_addl_expenses, 0);
}

// Each of the names is refused, and the deal, its rules and the handle stay as they were.
TEST(AddedItems, NamesThatWouldChangeTheGeneratedRecordsOrAnExistingTrancheAreRefused) {
  for (const refused_name &c : kRefusedNames) {
    SCOPED_TRACE(c.name);
    AddlDeal d;
    ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
    const Snapshot before(d);
    const trp residual = d.deal()->items.cmo_trp_list;
    const int32_t residual_blocks = residual->t_nblocks;
    ASSERT_EQ(d.ask(c.no, c.name), 0) << d.msg();
    EXPECT_EQ(d.info().retval_int, 0);
    EXPECT_EQ(d.text().substr(0, std::string(c.message).size()), c.message);
    expect_nothing_added(d, before);
    EXPECT_EQ(residual->t_nblocks, residual_blocks);
  }
}

// A deal error trap that takes the refusal of a name makes the error routine come back: the add
// must still stop there, so that no TRANCHE, CLASS, EXPENSE or PAY record is generated with the
// name pasted into it, and the deal, its rules and the handle stay as they were.
TEST(AddedItems, ARefusedNameTakenByAnErrorTrapMakesNothing) {
  for (const refused_name &c : kRefusedNames) {
    SCOPED_TRACE(c.name);
    AddlDeal d;
    ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
    const Snapshot before(d);
    {
      TakingTrap trap(d.deal());
      d.ask(c.no, c.name);
      EXPECT_TRUE(trap.took(c.message));
    }
    EXPECT_EQ(d.info().retval_int, 0);
    expect_nothing_added(d, before);
  }
}

// A failed add is taken back whole: the TRANCHE record read before the CLASS record failed, its
// block, the CLASS record's pseudo class and the item record leave the deal; the vectors and the
// handle's per-tranche arrays keep the deal's count, and the next add gets the next number.
TEST(AddedItems, FailedAddLeavesNothingBehind) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const Snapshot before(d);
  const int16_t pseudo = d.deal()->items.cmo_npseudo_classes;
  // The class limit is lowered so far that the root cannot take the new class: the add fails
  // after the TRANCHE and CLASS records were read.
  int32_t &limit = d.deal()->items.cmo_class_limit;
  const int32_t kept_limit = limit;
  limit = -1;
  const int32_t ntranches = d.deal()->items.cmo_ntranches;
  const int32_t nvtranches = d.deal()->items.cmo_nvtranches;
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  limit = kept_limit;
  EXPECT_EQ(d.info().retval_int, 0);
  EXPECT_NE(d.text(), "");
  before.expect_same(d);
  EXPECT_EQ(get_tranche_trp_choice(d.deal(), "SUPER"), nullptr);
  EXPECT_EQ(get_class_classp_choice(d.deal(), "SUPER"), nullptr);
  EXPECT_EQ(d.deal()->items.cmo_addlx_list, nullptr);
  EXPECT_EQ(d.deal()->items.cmo_npseudo_classes, pseudo);
  EXPECT_EQ(d.deal()->items.cmo_nvtranches, nvtranches);
  ASSERT_NE(d.h->ocmo_tranche_names, nullptr) << "the handle's arrays are filled again";
  EXPECT_EQ(d.deal()->items.cmo_n_addl_tranches, 0);

  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, ntranches + 1) << d.text();
  EXPECT_EQ(d.h->ocmo_max_trancheno, ntranches + 1);
  EXPECT_EQ(d.h->ocmo_nblocks, d.deal()->items.cmo_nblocks);
  EXPECT_STREQ(d.h->ocmo_tranche_names[ntranches + 1], "SUPER");
}

TEST(AddedItems, RequestChecks) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  EXPECT_EQ(d.ask(7), 1);
  EXPECT_EQ(d.msg(), "OCMOADDLINFO_SET_ADDL_ENTITY: incorrect addl_info_no");
  d.info() = OCMO_ADDL_INFO{};
  d.info().inpval_int = 5;
  EXPECT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_SET_ADDL_ENTITY, SET_ADDL_ENTITY_TRANCHE_NEW), 1);
  EXPECT_EQ(d.msg(), "inpval_int must be 0");
  EXPECT_EQ(d.ask(SET_ADDL_ENTITY_REMOVE, "X"), 1);
  EXPECT_EQ(d.msg(), "inpval_str must be 0");
  // A new subset group needs a name and its pools before the missing service is reached.
  EXPECT_EQ(d.ask(SET_ADDL_ENTITY_GROUP_NEW, "G"), 1);
  EXPECT_EQ(d.msg(), "inpval_ptr can't be NULL");
  EXPECT_EQ(d.ask(SET_ADDL_ENTITY_GROUP_NEW), 1);
  EXPECT_EQ(d.msg(), "inpval_str can't be NULL");
  pool *pools[] = {d.deal()->run.pools, nullptr};
  d.info() = OCMO_ADDL_INFO{};
  d.info().inpval_str = const_cast<char *>("G");
  d.info().inpval_ptr = pools;
  EXPECT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_SET_ADDL_ENTITY, SET_ADDL_ENTITY_GROUP_NEW), 1);
  EXPECT_EQ(d.msg(), "Additional subset groups cmo_add_addl_subset_group is not supported yet");
  std::string message;
  EXPECT_EQ(cm_add_addl_item(d.deal(), 3, "X", &message), 0);
  EXPECT_EQ(message.substr(0, 23), "addl_type not supported");
}

TEST(AddedItems, RemovalGivesTheDealBackAsParsedAndRunsAfterIt) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const Snapshot parsed(d);
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  ASSERT_GT(d.info().retval_int, 1) << d.text();
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_EXPENSE_NEW, "JUNIORFEE"), 0) << d.msg();
  ASSERT_GT(d.info().retval_int, 1) << d.text();
  // A run with the items: without a forecast entry their rules do not run yet.
  double speeds[2] = {0.0, 6.0}; // speeds by period from 1
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_NOWHERE, nullptr);
  EXPECT_EQ(d.last_error(), "");

  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_REMOVE), 0) << d.msg();
  parsed.expect_same(d);
  EXPECT_EQ(get_tranche_trp_choice(d.deal(), "SUPER"), nullptr);
  EXPECT_EQ(cm_name_expp(d.deal(), "JUNIORFEE", 0, nullptr), nullptr);
  EXPECT_EQ(d.deal()->items.cmo_addlx_list, nullptr);
  EXPECT_EQ(d.deal()->items.cmo_n_addl_tranches, 0);
  EXPECT_EQ(d.h->ocmo_run_stage, 1);
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_REMOVE), 0) << "a second removal changes nothing";
  parsed.expect_same(d);

  // The items can be made again, and the deal runs after their removal.
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, parsed.ntranches + 1) << d.text();
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_REMOVE), 0) << d.msg();
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_NOWHERE, nullptr);
  EXPECT_EQ(d.last_error(), "");
}

// Request 230 with the one modification in a reset of the month (June 2025 by default); its
// answer (retval_int), -1 when the request failed.
int32_t reset(AddlDeal &d, ocmodrf_mod m, int32_t month = 20250600) {
  ocmodrf_mod *mods[] = {&m};
  ocmodrf rec{month, 1, mods};
  OCMO_ADDL_INFO &i = d.info();
  i = OCMO_ADDL_INFO{};
  i.inpval_ptr = &rec;
  return ocmo_addl_info(d.h, OCMOADDLINFO_DRS_FCAST, 0) == 0 ? i.retval_int : -1;
}

ocmodrf_mod schedule_of(int32_t trno, double balance, std::vector<double> &sched) {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_TRANCHE, {}};
  m.u.ocmodrf_mod_tranche = {trno, balance, OCMODRFM_TR_COUPON_TYPE_CURRENT, -1e-20, -999,
                             -1e-20, -1e-20, static_cast<int32_t>(sched.size()),
                             sched.empty() ? nullptr : sched.data()};
  return m;
}

ocmodrf_mod payments_of(int32_t expno, std::vector<double> &payments) {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_EXPENSE, {}};
  m.u.ocmodrf_mod_expense.ocmodrfm_expense_expno = expno;
  m.u.ocmodrf_mod_expense.ocmodrfm_expense_n_payments = static_cast<int32_t>(payments.size());
  m.u.ocmodrf_mod_expense.ocmodrfm_expense_v_payments = payments.data();
  return m;
}

// A reset forecast gives an added tranche its balance schedule and an added expense its
// payments, once each; parsed items take neither, and removing the forecasts unbinds the items.
TEST(AddedItems, ForecastsBindTheAddedItemsOnce) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  const int32_t trno = d.info().retval_int;
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_EXPENSE_NEW, "JUNIORFEE"), 0) << d.msg();
  const int32_t expno = d.info().retval_int;
  ASSERT_GT(trno, 1);
  ASSERT_GT(expno, 1);

  const struct {
    const char *name;
    int32_t trno;
    double balance;
    std::vector<double> sched;
    const char *message;
  } refused[] = {
      {"parsed tranche", 1, 1000.0, {1000.0, 0.0},
       "ocmodrfm_tr_n_balance_sched/ocmodrfm_tr_v_balance_sched only allowed for "
       "ADDL_TRANCHE_DRF_SUPER_SEN_X"},
      {"first entry", trno, 1000.0, {900.0, 0.0},
       "ocmodrfm_tr_v_balance_sched[0] must match ocmodrfm_tr_balance"},
      {"rising", trno, 1000.0, {1000.0, 400.0, 500.0, 0.0},
       "ocmodrfm_tr_v_balance_sched[2] must be <= ocmodrfm_tr_v_balance_sched[1]"},
      {"last entry", trno, 1000.0, {1000.0, 400.0},
       "ocmodrfm_tr_v_balance_sched[ocmodrfm_tr_n_balance_sched-1] must be zero"},
  };
  for (auto c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reset(d, schedule_of(c.trno, c.balance, c.sched)), 0);
    EXPECT_EQ(d.msg(), c.message);
  }
  std::vector<double> payments = {100.0, 100.0};
  EXPECT_EQ(reset(d, payments_of(1, payments)), 0);
  EXPECT_EQ(d.msg(), "ocmodrfm_expense_v_payments only supported on expense created after parsing");

  std::vector<double> sched = {1000.0, 500.0, 0.0};
  ASSERT_EQ(reset(d, schedule_of(trno, 1000.0, sched)), 1) << d.msg();
  ASSERT_EQ(reset(d, payments_of(expno, payments), 20250700), 1) << d.msg();
  const cmo_addlx *tranche_item = d.deal()->items.cmo_addlx_list;
  ASSERT_NE(tranche_item, nullptr);
  const cmo_addlx *expense_item = tranche_item->addlx_next;
  ASSERT_NE(expense_item, nullptr);
  ASSERT_NE(tranche_item->addlx_drfp, nullptr);
  ASSERT_NE(tranche_item->addlx_mod, nullptr);
  EXPECT_EQ(tranche_item->addlx_mod->ocmodrfm_tr_n_balance_sched, 3);
  EXPECT_NE(expense_item->addlx_drfp, nullptr);

  EXPECT_EQ(reset(d, schedule_of(trno, 1000.0, sched), 20250800), 0);
  EXPECT_EQ(d.msg(), "addl TRANCHE can only be modified once");
  EXPECT_EQ(reset(d, payments_of(expno, payments), 20250800), 0);
  EXPECT_EQ(d.msg(), "addl EXPENSE can only be modified once");

  d.info() = OCMO_ADDL_INFO{};
  ASSERT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  EXPECT_EQ(tranche_item->addlx_drfp, nullptr);
  EXPECT_EQ(tranche_item->addlx_mod, nullptr);
  EXPECT_EQ(expense_item->addlx_drfp, nullptr);
}

// The added tranche reset to 1000 in June 2025 with the schedule 1000, 500, 0: its rules run
// from the period after the reset and pay its balance down to the schedule, 500 a period.
TEST(AddedItems, AddedTranchePaysDownToItsSchedule) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  const int32_t trno = d.info().retval_int;
  ASSERT_GT(trno, 1) << d.text();
  std::vector<double> sched = {1000.0, 500.0, 0.0};
  ASSERT_EQ(reset(d, schedule_of(trno, 1000.0, sched)), 1) << d.msg();
  const trp t = get_tranche_trp_choice(d.deal(), "SUPER");
  ASSERT_NE(t, nullptr);
  std::map<int32_t, double> balance;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t) {
    balance[deal->curdate / 100] = cmo_link_blockp(deal, t->t_blocks)->blk_curbal;
  });
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_DOUBLE_EQ(balance[202505], 0.0);
  EXPECT_DOUBLE_EQ(balance[202506], 1000.0);
  EXPECT_DOUBLE_EQ(balance[202507], 500.0);
  EXPECT_DOUBLE_EQ(balance[202508], 0.0);
  EXPECT_DOUBLE_EQ(balance[202509], 0.0);
}

// The added expense given the payments 150 and 250 from June 2025: it is due and paid 150 in
// June and 250 in July through its own rule, nothing before or after.
TEST(AddedItems, AddedExpensePaysItsForecastPayments) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_EXPENSE_NEW, "JUNIORFEE"), 0) << d.msg();
  const int32_t expno = d.info().retval_int;
  ASSERT_GT(expno, 1) << d.text();
  std::vector<double> payments = {150.0, 250.0};
  ASSERT_EQ(reset(d, payments_of(expno, payments)), 1) << d.msg();
  const expp e = cm_expno_expp(d.deal(), expno, 0);
  ASSERT_NE(e, nullptr);
  std::map<int32_t, double> paid;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t) { paid[deal->curdate / 100] = e->exp_paid; });
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_DOUBLE_EQ(paid[202505], 0.0);
  EXPECT_DOUBLE_EQ(paid[202506], 150.0);
  EXPECT_DOUBLE_EQ(paid[202507], 250.0);
  EXPECT_DOUBLE_EQ(paid[202508], 0.0);
}

// A SEN_MGT payment with the CLASS modifier is passed over: the pay record goes after the next
// one without it.
TEST(AddedItems, ClassModifiedFeePaymentGetsNoPayRecord) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  prp *first_fee = d.first_rule()->pb_pay;
  first_fee->pr_class = 1;
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  ASSERT_GT(d.info().retval_int, 1) << d.text();
  EXPECT_EQ(pay_types(d.first_rule()), (std::vector<int>{CMO_PAY_EXPENSE, CMO_PAY_EXPENSE,
                                                         CMO_PAY_XDRF_ADDLX, CMO_PAY_EXPENSE}));
  first_fee->pr_class = 0;
}

// Request 182 with sub-operation 0 removes the added items too, after its own input checks.
TEST(AddedItems, GroupRequestRemovesTheAddedItems) {
  AddlDeal d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const Snapshot parsed(d);
  ASSERT_EQ(d.ask(SET_ADDL_ENTITY_TRANCHE_NEW, "SUPER"), 0) << d.msg();
  const struct {
    int no;
    const char *str;
    bool pools;
    const char *message;
  } refused[] = {
      {SET_ADDL_GROUP_REMOVE, "X", false,
       "OCMOADDLINFO_SET_ADDL_GROUP/SET_ADDL_GROUP_REMOVE: inpval_str must be NULL"},
      {7, nullptr, false, "OCMOADDLINFO_SET_ADDL_GROUP: incorrect addl_info_no "},
      {SET_ADDL_GROUP_NEW, nullptr, true,
       "OCMOADDLINFO_SET_ADDL_GROUP/SET_ADDL_GROUP_NEW: inpval_str can't be NULL"},
      {SET_ADDL_GROUP_NEW, "G", false,
       "OCMOADDLINFO_SET_ADDL_GROUP/SET_ADDL_GROUP_NEW: inpval_ptr can't be NULL"},
      {SET_ADDL_GROUP_NEW, "G", true,
       "Additional subset groups cmo_add_addl_subset_group is not supported yet"},
  };
  pool *pools[] = {d.deal()->run.pools, nullptr};
  for (const auto &c : refused) {
    SCOPED_TRACE(c.message);
    d.info() = OCMO_ADDL_INFO{};
    d.info().inpval_str = const_cast<char *>(c.str);
    if (c.pools) d.info().inpval_ptr = pools;
    EXPECT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_SET_ADDL_GROUP, c.no), 1);
    EXPECT_EQ(d.msg(), c.message);
  }
  ASSERT_NE(get_tranche_trp_choice(d.deal(), "SUPER"), nullptr);
  d.info() = OCMO_ADDL_INFO{};
  ASSERT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_SET_ADDL_GROUP, SET_ADDL_GROUP_REMOVE), 0) << d.msg();
  parsed.expect_same(d);
  EXPECT_EQ(get_tranche_trp_choice(d.deal(), "SUPER"), nullptr);
}

} // namespace
