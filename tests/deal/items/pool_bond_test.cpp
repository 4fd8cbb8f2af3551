// A pool's bond record and its bond-information block: a copy owns copies of everything the
// block owns, so the member and a cluster's representative can each be freed; the block the
// bond data reader filled moves into the pool; a block freed twice frees nothing the second
// time.
#include <gtest/gtest.h>

#include <cstring>

#include "deal/items/pibond_vects.h"
#include "deal/items/pool_bond.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"

#include "api/ocmo_pibond.h"

namespace {

template <class T> T *owned(std::initializer_list<T> values) {
  auto *v = static_cast<T *>(cm_pibond_calloc(values.size(), sizeof(T)));
  std::copy(values.begin(), values.end(), v);
  return v;
}

// A text in an allocation of `bytes` (a joined text of n entries of width w takes
// n x (w + 1) + 2 bytes).
char *owned_text(const char *text, size_t bytes) {
  auto *v = static_cast<char *>(cm_pibond_calloc(bytes, 1));
  std::strcpy(v, text);
  return v;
}

// A block owning a part of every kind: vectors, a joined text, messages, the schedule record
// and the option-yield record.
pibond *full_block() {
  pibond *p = cm_new_pibond();
  p->pib_coupon = 6.0;
  p->pib_freq = 2;
  p->pib_n_calls = 2;
  p->pib_call_dates = owned<int32_t>({20260115, 20270115});
  p->pib_call_prices = owned<double>({101.0, 100.0});
  p->pib_n_ratings = 2;
  p->pib_ratings = owned_text("AAA  AA+  ", 2 * 6 + 2);
  p->pib_messages = owned_text("No rating info available\n", 26);
  p->pib_sched = static_cast<pibond_sched *>(cm_pibond_calloc(1, sizeof(pibond_sched)));
  p->pib_sched->psch_n_first = 1;
  p->pib_sched->psch_first[2] = owned<double>({7.5});
  cm_pibond_opt(p)->opt_n_call = 1;
  p->pib_opt->opt_call_yields =
      static_cast<double *>(cm_pibond_calloc(PIBOND_OPT_CAPACITY, sizeof(double)));
  p->pib_opt->opt_call_yields[0] = 5.25;
  return p;
}

TEST(PoolBond, CopyOwnsEverythingItsBlockOwns) {
  pi_bond *member = cmo_alloc_record<pi_bond>(nullptr);
  member->bd_coupons_per_year = 2;
  member->pib = full_block();
  pi_bond *copy = cm_copy_pi_bond(nullptr, member);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->pib, nullptr);
  EXPECT_NE(copy->pib, member->pib);
  EXPECT_NE(copy->pib->pib_call_dates, member->pib->pib_call_dates);
  EXPECT_NE(copy->pib->pib_sched, member->pib->pib_sched);
  EXPECT_NE(copy->pib->pib_opt, member->pib->pib_opt);
  EXPECT_EQ(copy->bd_coupons_per_year, 2);
  cm_free_pi_bond(nullptr, member);
  EXPECT_EQ(member, nullptr);
  // Still readable after the member is gone: none of it was the member's.
  const pibond &c = *copy->pib;
  EXPECT_EQ(c.pib_coupon, 6.0);
  EXPECT_EQ(c.pib_call_dates[1], 20270115);
  EXPECT_EQ(c.pib_call_prices[0], 101.0);
  EXPECT_STREQ(c.pib_ratings, "AAA  AA+  ");
  EXPECT_STREQ(c.pib_messages, "No rating info available\n");
  EXPECT_EQ(c.pib_sched->psch_first[2][0], 7.5);
  EXPECT_EQ(c.pib_sched->psch_first[0], nullptr);
  EXPECT_EQ(c.pib_opt->opt_call_yields[0], 5.25);
  cm_free_pi_bond(nullptr, copy);
}

TEST(PoolBond, CopyOfARecordWithoutBlock) {
  pi_bond line{};
  line.bd_initialised = 1;
  pi_bond *copy = cm_copy_pi_bond(nullptr, &line);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pib, nullptr);
  EXPECT_EQ(copy->bd_initialised, 1);
  cm_free_pi_bond(nullptr, copy);
  EXPECT_EQ(cm_copy_pi_bond(nullptr, nullptr), nullptr);
}

TEST(PoolBond, FreeingTheVectorsTwiceFreesNothingTheSecondTime) {
  pibond *p = full_block();
  cm_free_pibond_vects(p);
  EXPECT_EQ(p->pib_call_dates, nullptr);
  EXPECT_EQ(p->pib_ratings, nullptr);
  EXPECT_EQ(p->pib_messages, nullptr);
  EXPECT_EQ(p->pib_sched, nullptr);
  EXPECT_EQ(p->pib_opt, nullptr);
  EXPECT_EQ(p->pib_n_calls, 2) << "counts keep their values";
  EXPECT_EQ(p->pib_coupon, 6.0);
  cm_free_pibond_vects(p);
  cm_free_pibond_vects(nullptr);
  cm_free_pibond(p);
  EXPECT_EQ(p, nullptr);
}

TEST(PoolBond, TakeoverMovesTheReadersBlockIntoThePool) {
  pool *pip = cmo_alloc_record<pool>(nullptr);
  pibond *read = full_block();
  read->pib_freq = 4;
  pibond *slot = read;
  cm_take_pibond(nullptr, pip, slot);
  EXPECT_EQ(slot, nullptr) << "the reader's slot is cleared";
  ASSERT_NE(pip->pi_bondp, nullptr) << "the bond record is made when absent";
  EXPECT_EQ(pip->pi_bondp->pib, read);
  EXPECT_EQ(pip->pi_bondp->bd_coupons_per_year, 4);
  // A second bond replaces the first, which is freed with what it owns.
  slot = cm_new_pibond();
  slot->pib_freq = 12;
  pibond *second = slot;
  cm_take_pibond(nullptr, pip, slot);
  EXPECT_EQ(pip->pi_bondp->pib, second);
  EXPECT_EQ(pip->pi_bondp->bd_coupons_per_year, 12);
  cm_take_pibond(nullptr, pip, slot); // nothing to take
  EXPECT_EQ(pip->pi_bondp->pib, second);
  cm_free_pi_bond(nullptr, pip->pi_bondp);
  cmo_release(nullptr, pip);
}

} // namespace
