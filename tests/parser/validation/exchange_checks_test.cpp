// The exchange checks after parsing, on a hand-built deal: ordinary tranches O1 (group 1) and O2
// (group 2), EXCHANGE tranches X1 (group 1) and X2 (group 2), and the DEFINE EXCHANGE records a
// case adds. Each case sets up what it needs and expects the reports it makes, in order.
#include "parser/validation/exchange_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/item_model.h"
#include "parser/define/define_exchange.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kO1 = 1, kO2 = 2, kX1 = 3, kX2 = 4;

struct ExchangeDeal : ItemModel {
  std::deque<cmo_exchange> records;
  std::vector<classp> top_classes;
  trp o1, o2, x1, x2;

  explicit ExchangeDeal(int32_t level) : ItemModel("", level) {
    add_group(0);
    add_group(1);
    add_group(2);
    o1 = add_tranche(kO1, "O1", 1, 1);
    o2 = add_tranche(kO2, "O2", 1, 2);
    x1 = add_tranche(kX1, "X1", 1, 1);
    x2 = add_tranche(kX2, "X2", 1, 2);
    x1->t_kind = x2->t_kind = CMO_TK_EXCHANGE;
  }
  ~ExchangeDeal() {
    deal.pseudo.cmo_exchange_list = nullptr;
    deal.items.cmo_vtop_classes = nullptr;
    deal.parent = nullptr;
  }
  ExchangeDeal(const ExchangeDeal &) = delete;
  ExchangeDeal &operator=(const ExchangeDeal &) = delete;

  // DEFINE EXCHANGE <exchange side> = <original side>, at the tail of the deal's list.
  cmo_exchange &define(std::vector<int32_t> exchange_side, std::vector<int32_t> originals,
                       int32_t kind = CMO_EXCHANGE_PLAIN) {
    cmo_exchange &x = records.emplace_back();
    x.xd_vleft = std::move(exchange_side);
    x.xd_vright = std::move(originals);
    x.xd_kind = kind;
    if (records.size() > 1) records[records.size() - 2].xd_next = &x;
    deal.pseudo.cmo_exchange_list = &records.front();
    return x;
  }
  // COMBINE_CLASSES: a class of the blocks `left` combining a class of the blocks `right`.
  void combine(std::initializer_list<int32_t> left, std::initializer_list<int32_t> right) {
    classp r = add_class("R", right);
    classp l = add_class("L", left);
    class_subs.emplace_back(std::vector<classp>{r});
    l->class_ncombine = 1;
    l->class_vcombine = class_subs.back().data();
    top_classes = {l, nullptr};
    deal.items.cmo_vtop_classes = top_classes.data();
    deal.items.cmo_ntop_classes = 1;
  }
  // A further block of the tranche, in the group.
  void link_extra_block(trp t, int16_t groupno) {
    block &b = blocks.emplace_back();
    b.blk_no = static_cast<int32_t>(blocks.size());
    b.blk_trp = t;
    b.blk_groupno = groupno;
    trblk &l = links.emplace_back();
    l.blk_no = b.blk_no;
    l.blk = &b;
    l.next = t->t_blocks;
    t->t_blocks = &l;
    ++t->t_nblocks;
  }
  // Groups 1 and 2 INDEPENDENT of each other.
  void independent_groups() {
    deal.grp.has_independent_groups = 1;
    for (size_t i = 1; i < 3; ++i) {
      group &g = groups[i];
      g.gp_vassoc = cmo_alloc_vector<int16_t>(&deal, 1);
      g.gp_vassoc[0] = static_cast<int16_t>(i);
      g.gp_nassoc = 1;
    }
  }
  std::vector<std::string> check() {
    TakingTrap trap(&deal, true);
    cm_validate_exchanges(&deal);
    return trap.messages;
  }
};

std::string text(const char *format, const char *name) {
  char b[256];
  std::snprintf(b, sizeof b, format, name);
  return b;
}

const char kCusip[] = "12345ABC7";

struct Case {
  const char *why;
  int32_t level;
  std::function<void(ExchangeDeal &)> set;
  std::vector<std::string> expected;
};

void run(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    ExchangeDeal d(c.level);
    c.set(d);
    EXPECT_EQ(d.check(), c.expected) << c.why;
  }
}

} // namespace

// Each statement's exchange tranches: their type (fatal at every level), the stated maturity of
// a GMC tranche (level 12), the other side of the statement (level 1); REFI statements and child
// deals are not checked.
TEST(ExchangeChecks, StatementsAgainstTheirTranches) {
  auto gmc = [](int32_t matur, int32_t stated, const char *type) {
    return [=](ExchangeDeal &d) {
      d.define({kX1}, {kO1}).xd_date = matur;
      d.x1->t_legal_maturity = stated;
      d.x1->t_type = const_cast<char *>(type);
    };
  };
  const std::string gmc_late = text(CMO_MSG_XCH_GMC_MATURITY, "X1");
  run({
      {"an ordinary tranche on the exchange side", CMO_ERRCHK_FATAL,
       [](ExchangeDeal &d) { d.define({kO2}, {kO1}); },
       {text(CMO_MSG_XCH_NOT_EXCHANGE, "O2")}},
      {"a REFI statement is left out", CMO_ERRCHK_EXTENDED,
       [](ExchangeDeal &d) { d.define({kO2, kO1}, {kO1}, CMO_EXCHANGE_REFI); },
       {}},
      {"a child deal is not checked", CMO_ERRCHK_EXTENDED,
       [](ExchangeDeal &d) {
         d.define({kO2, kX1}, {kX1});
         d.deal.parent = &d.deal;
       },
       {}},
      {"a GMC tranche stated to mature before MATURDATE", CMO_ERRCHK_EXTENDED,
       gmc(20300101, 20290101, "GMC_PAC"), {gmc_late}},
      {"the same below level 12", CMO_ERRCHK_MODERATE, gmc(20300101, 20290101, "GMC_PAC"), {}},
      {"not a GMC tranche", CMO_ERRCHK_EXTENDED, gmc(20300101, 20290101, "PAC"), {}},
      {"stated maturity after MATURDATE", CMO_ERRCHK_EXTENDED, gmc(20300101, 20310101, "GMC"), {}},
      {"no stated maturity", CMO_ERRCHK_EXTENDED, gmc(20300101, 0, "GMC"), {}},
      {"no MATURDATE", CMO_ERRCHK_EXTENDED, gmc(0, 20290101, "GMC"), {}},
      {"an exchange tranche on both sides", CMO_ERRCHK_SERIOUS,
       [](ExchangeDeal &d) { d.define({kX1}, {kO1, kX1}); },
       {text(CMO_MSG_XCH_BOTH_SIDES, "X1")}},
      {"both sides below level 1: only the type check", CMO_ERRCHK_FATAL,
       [](ExchangeDeal &d) { d.define({kX1}, {kO1, kX1}); },
       {}},
      {"every exchange tranche of every statement, in order", CMO_ERRCHK_SERIOUS,
       [](ExchangeDeal &d) {
         d.define({kX1, kO1}, {kX1});
         d.define({kX2}, {kX2, kO2});
       },
       {text(CMO_MSG_XCH_BOTH_SIDES, "X1"), text(CMO_MSG_XCH_NOT_EXCHANGE, "O1"),
        text(CMO_MSG_XCH_BOTH_SIDES, "X2")}},
  });
}

// With INDEPENDENT groups an exchange tranche needs one original whose blocks share a group
// relation with its own; without them every pair is related.
TEST(ExchangeChecks, GroupsOfTheOriginalTranches) {
  const std::string unrelated = text(CMO_MSG_XCH_GROUPS, "X1");
  run({
      {"independent groups only", CMO_ERRCHK_SERIOUS,
       [](ExchangeDeal &d) {
         d.independent_groups();
         d.define({kX1}, {kO2});
       },
       {unrelated}},
      {"one original in the same group is enough", CMO_ERRCHK_SERIOUS,
       [](ExchangeDeal &d) {
         d.independent_groups();
         d.define({kX1}, {kO2, kO1});
       },
       {}},
      {"a second block in a related group", CMO_ERRCHK_SERIOUS,
       [](ExchangeDeal &d) {
         d.independent_groups();
         d.define({kX1}, {kO2});
         d.link_extra_block(d.o2, 1);
       },
       {}},
      {"no INDEPENDENT groups declared", CMO_ERRCHK_SERIOUS,
       [](ExchangeDeal &d) { d.define({kX1}, {kO2}); },
       {}},
      {"not checked below level 1", CMO_ERRCHK_FATAL,
       [](ExchangeDeal &d) {
         d.independent_groups();
         d.define({kX1}, {kO2});
       },
       {}},
  });
}

// The exchange tranches against COMBINE_CLASSES (level 12), and an EXCHANGE tranche with a CUSIP
// that neither a statement nor a COMBINE_CLASSES class names (level 1), unless it is only
// modelled.
TEST(ExchangeChecks, CombinedClassesAndUndefinedExchangeTranches) {
  const std::string undefined = text(CMO_MSG_XCH_NOT_DEFINED, "X2");
  auto cusip = [](const char *type = nullptr, int8_t modeling = 0) {
    return [=](ExchangeDeal &d) {
      std::strcpy(d.x2->t_cusip, kCusip);
      d.x2->t_type = const_cast<char *>(type);
      d.x2->t_modeling = modeling;
    };
  };
  run({
      {"an exchange tranche in the combining class", CMO_ERRCHK_EXTENDED,
       [](ExchangeDeal &d) {
         d.define({kX1}, {kO1});
         d.combine({2}, {3});
       },
       {text(CMO_MSG_XCH_COMBINE_RIGHT, "X1")}},
      {"an exchange tranche in the combined class, once a combining class", CMO_ERRCHK_EXTENDED,
       [](ExchangeDeal &d) {
         d.define({kX1}, {kO1});
         d.combine({3}, {2});
       },
       {text(CMO_MSG_XCH_COMBINE_LEFT, "X1")}},
      {"COMBINE_CLASSES below level 12", CMO_ERRCHK_MODERATE,
       [](ExchangeDeal &d) {
         d.define({kX1}, {kO1});
         d.combine({3}, {3});
       },
       {}},
      {"an EXCHANGE tranche with a CUSIP in no statement", CMO_ERRCHK_SERIOUS, cusip(),
       {undefined}},
      {"the same below level 1", CMO_ERRCHK_FATAL, cusip(), {}},
      {"no CUSIP", CMO_ERRCHK_SERIOUS, [](ExchangeDeal &) {}, {}},
      {"a CUSIP of another length", CMO_ERRCHK_SERIOUS,
       [](ExchangeDeal &d) { std::strcpy(d.x2->t_cusip, "12345ABC"); },
       {}},
      {"MODELING in the type", CMO_ERRCHK_SERIOUS, cusip("PAC_MODELING"), {}},
      {"declared with MODELING", CMO_ERRCHK_SERIOUS, cusip(nullptr, 3), {}},
      {"named in a statement", CMO_ERRCHK_SERIOUS,
       [&](ExchangeDeal &d) {
         cusip()(d);
         d.define({kX2}, {kO2});
       },
       {}},
      {"in the combining class only", CMO_ERRCHK_SERIOUS,
       [&](ExchangeDeal &d) {
         cusip()(d);
         d.combine({2}, {4});
       },
       {}},
      {"in the combined class only", CMO_ERRCHK_SERIOUS,
       [&](ExchangeDeal &d) {
         cusip()(d);
         d.combine({4}, {2});
       },
       {}},
  });
}
