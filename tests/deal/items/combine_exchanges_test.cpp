// The exchange of a COMBINE_CLASSES class on a small hand-built item model: the two sides with
// their shares, the kind given or derived, the record kept on the class, a subclass asking for
// its parent's, and the extended checks of the pair.
#include "deal/items/combine_exchanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/dealrefs.h"
#include "deal/items/exchanges.h"
#include "deal/items/item_model.h"
#include "deal/runstate/currencies.h"
#include "support/taking_trap.h"

namespace {

// Tranches A (block 1), B (block 2) and M (blocks 3 and 4); classes A and B of their tranches'
// blocks and K of M's blocks; K combines what the test gives it.
struct ExchangeDeal : ItemModel {
  trp ta = add_tranche(1, "A", 1);
  trp tb = add_tranche(2, "B", 1);
  trp tm = add_tranche(3, "M", 2);
  classp a = add_class("A", {1});
  classp b = add_class("B", {2});
  classp k = add_class("K", {3, 4});
  std::vector<classp> combined;
  std::vector<double> combine_pct;
  std::vector<double> member_pct;

  explicit ExchangeDeal(int32_t level = 0) : ItemModel("", level) {}

  void combine(std::vector<classp> members, uint8_t type) {
    combined = std::move(members);
    k->class_vcombine = combined.data();
    k->class_ncombine = static_cast<int16_t>(combined.size());
    k->class_combine_type = type;
  }
  cmo_exchange *get(classp c) {
    cmo_exchange *x = nullptr;
    EXPECT_EQ(land([&] { x = cm_get_exchange_from_combine_class(&deal, c); }), 0) << msg();
    return x;
  }
};

} // namespace

// K = M exchangeable for A and B: the right side holds the combined classes' tranches with their
// COMBINE_CLASSES percentages, the left side K's own tranche once (two blocks) with the
// percentage of its first block; the record stays on the class.
TEST(CombineExchanges, SidesAndShares) {
  ExchangeDeal d;
  d.combine({d.a, d.b}, CMO_COMBINE_MACR);
  d.combine_pct = {0.4, 0.6};
  d.k->class_vcombine_pct = d.combine_pct.data();
  d.member_pct = {0.5, 0.25};
  d.k->class_vmember_pct = d.member_pct.data();
  d.k->class_wrapped = 2;
  cmo_exchange *x = d.get(d.k);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->xd_vright, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(x->xd_vright_share, (std::vector<double>{0.4, 0.6}));
  EXPECT_EQ(x->xd_vleft, (std::vector<int32_t>{3}));
  EXPECT_EQ(x->xd_vleft_share, (std::vector<double>{0.5})) << "the first block's percentage";
  EXPECT_EQ(x->xd_kind, CMO_COMBINE_MACR);
  EXPECT_EQ(x->xd_wrapped, 2);
  EXPECT_EQ(d.k->class_exchange, x);
  EXPECT_EQ(d.get(d.k), x) << "built once";
  d.k->class_vcombine_pct = nullptr;
  d.k->class_vmember_pct = nullptr;
}

// A class that combines nothing asks its parent; at the top of a tree there is none.
TEST(CombineExchanges, SubclassesTakeTheirParentsExchange) {
  ExchangeDeal d;
  classp top = d.add_class("TOP", {}, {d.a});
  std::vector<classp> combined{d.b};
  top->class_vcombine = combined.data();
  top->class_ncombine = 1;
  cmo_exchange *x = d.get(d.a);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x, top->class_exchange);
  EXPECT_EQ(x->xd_vleft, (std::vector<int32_t>{1})) << "a class of classes: its subclasses' tranches";
  EXPECT_EQ(d.get(d.b), nullptr);
}

// Without a type on the CLASS record the kind comes from the first tranches of the two sides,
// and the class takes it.
TEST(CombineExchanges, DerivedKinds) {
  currency_rec usd{}, eur{};
  struct Case {
    bool two_right;
    currency_rec *right_currency, *left_currency;
    uint8_t right_freq, left_freq;
    int32_t kind;
    const char *reason;
  } cases[] = {
      {false, nullptr, nullptr, 1, 1, 0, "one tranche each, same frequency"},
      {false, nullptr, nullptr, 1, 3, 4, "one tranche each, different frequencies"},
      {false, &eur, nullptr, 1, 3, 2, "different currencies decide first"},
      {false, &usd, nullptr, 1, 1, 0, "no currency of its own is the deal's"},
      {true, nullptr, nullptr, 1, 3, 0, "two tranches on the right"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    ExchangeDeal d;
    d.deal.run.deal_currency = &usd;
    d.combine(c.two_right ? std::vector<classp>{d.a, d.b} : std::vector<classp>{d.a}, 0);
    d.ta->t_currency = c.right_currency;
    d.tm->t_currency = c.left_currency;
    d.blk(1)->blk_cur_stage->stage_freq = c.right_freq;
    d.blk(3)->blk_cur_stage->stage_freq = c.left_freq;
    cmo_exchange *x = d.get(d.k);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->xd_kind, c.kind);
    EXPECT_EQ(d.k->class_combine_type, c.kind);
    d.deal.run.deal_currency = nullptr;
  }
}

// A member percentage of exactly 0 is refused; taken by a trap, the exchange is still built.
TEST(CombineExchanges, ZeroShareIsRefused) {
  ExchangeDeal d;
  d.combine({d.a}, CMO_COMBINE_MACR);
  d.member_pct = {0.0, 0.0};
  d.k->class_vmember_pct = d.member_pct.data();
  EXPECT_NE(d.land([&] { cm_get_exchange_from_combine_class(&d.deal, d.k); }), 0);
  EXPECT_NE(d.msg().find(CMO_MSG_XD_ZERO_SHARE), std::string::npos) << d.msg();
  ExchangeDeal taken;
  taken.combine({taken.a}, CMO_COMBINE_MACR);
  taken.member_pct = {0.0, 0.0};
  taken.k->class_vmember_pct = taken.member_pct.data();
  TakingTrap trap(&taken.deal);
  cmo_exchange *x = taken.get(taken.k);
  EXPECT_TRUE(trap.took(CMO_MSG_XD_ZERO_SHARE));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->xd_vleft, (std::vector<int32_t>{3}));
  d.k->class_vmember_pct = nullptr;
  taken.k->class_vmember_pct = nullptr;
}

// The extended checks: each reported at level 12 and not below.
TEST(CombineExchanges, ExtendedChecks) {
  enum Setup { kMacrMissingBlock, kRefi, kChildPair, kChildPairSame };
  struct Case {
    Setup setup;
    const char *message; // empty: nothing reported
  } cases[] = {
      {kMacrMissingBlock,
       "MACR COMBINE_CLASSES exchange must contain all blocks of tranches being exchanged.  "
       "Exchange K does not contain all blocks of M."},
      {kRefi, " Class K from COMBINE_CLASSES could not have tranche A used in REFI EXCHANGE"},
      {kChildPair, "Exchange pair A - M must have identical CREDIT_SUPPORT_FROM_CHILD_DEAL "
                   "declarations"},
      {kChildPairSame, ""},
  };
  for (const Case &c : cases) {
    for (int32_t level : {12, 11}) {
      SCOPED_TRACE(std::string(c.message) + " at " + std::to_string(level));
      ExchangeDeal d(level);
      d.combine({d.a}, c.setup == kMacrMissingBlock ? CMO_COMBINE_MACR : CMO_COMBINE_FIXFLT);
      if (c.setup == kMacrMissingBlock) d.k->class_nblocks = 1; // K holds block 3, not 4
      cmo_exchange refi;
      refi.xd_kind = CMO_EXCHANGE_REFI;
      refi.xd_vright = {1};
      if (c.setup == kRefi) d.deal.pseudo.cmo_exchange_list = &refi;
      cmo_dealref child;
      char name_a[] = "X1", name_m[] = "X1";
      if (c.setup == kChildPair || c.setup == kChildPairSame) {
        d.ta->t_cs_childref = &child;
        d.ta->t_cs_childref_trname = name_a;
      }
      if (c.setup == kChildPairSame) {
        d.tm->t_cs_childref = &child;
        d.tm->t_cs_childref_trname = name_m;
      }
      TakingTrap trap(&d.deal, true);
      ASSERT_NE(d.get(d.k), nullptr);
      if (*c.message && level >= 12) EXPECT_TRUE(trap.took(c.message)) << d.msg();
      else EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
      d.deal.pseudo.cmo_exchange_list = nullptr;
      d.ta->t_cs_childref = d.tm->t_cs_childref = nullptr;
      d.ta->t_cs_childref_trname = d.tm->t_cs_childref_trname = nullptr;
    }
  }
}
