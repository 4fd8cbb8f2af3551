// The expense check: expenses used but not defined, and deal-level and group-level expenses
// against the deal's ROOT_LIST structure.
#include "parser/validation/expense_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"

namespace {

// Runs cm_validate_expenses over a table of one-expense deals and compares the outcome with the
// expected message. The fixture owns the expense records and chains them into the deal by raw
// pointers, and it can add a ROOT_LIST class tree with matching groups. Each case gets a fresh
// fixture, builds the optional structure, adds its expense and then runs the check through land,
// which catches a reported error.
struct ExpenseDeal : ItemModel {
  // A deque keeps the addresses of its elements when it grows at the end, which exp_next and the
  // deal's list head rely on; a vector could move them.
  std::deque<cmo_expense> expenses;
  ExpenseDeal() { deal.deal_name = "EXPDEAL"; }
  ~ExpenseDeal() {
    for (cmo_expense &e : expenses) cmo_free_embed_longname(&deal, &e.exp_name);
    // The deque is destroyed before the base destructor runs, so the head must not still point
    // into it.
    deal.items.cmo_expenses = nullptr;
  }
  void add_expense(const char *name, int32_t groupno, bool defined = true) {
    cmo_expense &e = expenses.emplace_back();
    set_name(e.exp_name, name);
    e.exp_groupno = groupno;
    e.exp_defined = defined;
    if (expenses.size() > 1) expenses[expenses.size() - 2].exp_next = &e;
    deal.items.cmo_expenses = &expenses.front();
  }
  // The root class distributes by ROOT_LIST over two subclasses; groups 1 and 2 lie under the
  // root group 0, and group 3 under group 1.
  void make_root_list(bool declared_root_list) {
    classp a = add_class("A", {});
    classp b = add_class("B", {});
    classp root = add_class("ROOT", {}, {a, b});
    root->class_distrib_class = CMO_DISTRIB_ROOTLIST;
    deal.items.cmo_root_classp = root;
    group *g0 = add_group(0);
    for (int32_t no : {1, 2, 3}) {
      group *g = add_group(no);
      g->gp_nparents = 1;
      g->gp_vparents = cmo_alloc_vector<int16_t>(&deal, 1);
      g->gp_vparents[0] = static_cast<int16_t>(no == 3 ? 1 : 0);
    }
    deal.grp.cmo_root_group = g0;
    // Groups 2 and 3 get the same verdict under both kinds, but for different reasons: by parent
    // group under ROOT_LIST, by the count of two subclasses under ROOT.
    deal.grp.cmo_root_kind = declared_root_list ? CMO_ROOT_KIND_ROOT_LIST : CMO_ROOT_KIND_ROOT;
  }
};

} // namespace

TEST(ExpenseChecks, Table) {
  struct Case {
    const char *name;
    int32_t groupno;
    bool defined;
    int root_list; // 0 no ROOT_LIST root class, 1 root group declared ROOT_LIST, 2 ROOT
    std::string message;
    const char *reason;
  };
  const Case cases[] = {
      {"FEE", 0, true, 0, "", "a deal-level expense of an ordinary deal"},
      {"FEE", 0, false, 0, "EXPENSE \"FEE\" used but not fully defined", "never defined"},
      {"FEE", 0, true, 1, "ROOT_LIST deal can't have deal level expenses (\"FEE\")",
       "deal level in a ROOT_LIST deal"},
      {"FEE", 1, true, 0, "Group level expenses only allowed in ROOT_LIST deals (\"FEE\")",
       "group level outside a ROOT_LIST deal"},
      {"FEE", 2, true, 1, "", "a group whose first parent is the root group"},
      {"FEE", 3, true, 1, "Group level expenses only allowed for ROOT_LIST groups (\"FEE\")",
       "group 3 lies under group 1"},
      {"FEE", 2, true, 2, "", "no ROOT_LIST declaration: within the two subclasses"},
      {"FEE", 3, true, 2, "Group level expenses only allowed for ROOT_LIST groups (\"FEE\")",
       "beyond the root class's two subclasses"},
  };
  for (const Case &c : cases) {
    ExpenseDeal d;
    // 0 skips the structure, 1 passes true and 2 passes false.
    if (c.root_list) d.make_root_list(c.root_list == 1);
    d.add_expense(c.name, c.groupno, c.defined);
    const int jump = d.land([&] { cm_validate_expenses(&d.deal); });
    if (c.message.empty()) {
      EXPECT_EQ(jump, 0) << c.reason << ": " << d.msg();
    } else {
      EXPECT_NE(jump, 0) << c.reason;
      // rfind from position 0 can match only at the start, so this is a prefix test and text after
      // the expected message is accepted.
      EXPECT_EQ(d.msg().rfind(c.message, 0), 0u) << c.reason << ": " << d.msg();
    }
  }
}
