// Copies of the cash-flow assumptions: fresh copies, refreshes with and without a length
// record, the period mode, the borrowed parts and the rate-modification list copy.
#include "deal/runstate/assumptions.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/run_fixture.h"

namespace {

// A source record whose vectors live in the test.
struct Source {
  cfassum r{};
  std::vector<double> speeds, defaults, initdef, delinq, mon0;
  std::vector<int32_t> deftypes;
  cfaratemod_rec rm{};
  std::vector<double> rmv{1, 2};
  cfaratemod_rec *rmlist[2] = {&rm, nullptr};
  explicit Source(int32_t n) {
    speeds.assign(n + 1, 0);
    defaults.assign(n + 1, 0);
    deftypes.assign(n + 1, 0);
    // The chain assigns from right to left and gives entry i the value 10 + i, so a copied value
    // tells its index: entry 3 holds 13. Counts are the last index, which is why the vectors have
    // n + 1 entries.
    for (int32_t i = 0; i <= n; ++i) speeds[i] = defaults[i] = deftypes[i] = 10 + i;
    r.cfa_n_speeds = r.cfa_loss_n_defaults = n;
    r.cfa_vspeeds = speeds.data();
    r.cfa_loss_vdefaults = defaults.data();
    r.cfa_loss_vdeftypes = deftypes.data();
    // Three entries cover indexes 0 to 2, matching the recovery lag of 2 set below; the
    // recovery-month vectors are sized by that lag and not by n.
    initdef = {1, 2, 3};
    r.cfa_loss_recov_lag = 2;
    r.cfa_loss_vinit_defaults = initdef.data();
    mon0 = {4, 5};
    r.cfa_vdelinqmon_rates[0] = mon0.data();
    rm.cfaratemod_nrate = 1;
    rm.cfaratemod_vrate = rmv.data();
    // The record now points into this very object and its vectors. A Source must therefore outlive
    // each use of r, and a copied Source would still point at the first one's list.
    r.cfa_v_addl_ratemodp = rmlist;
    // A nonzero value, so that the clearing of this word in a fresh copy can be seen.
    r.cfa_words2[0] = 77;
  }
};

using Assumptions = RunFixture;

// Passing a null destination asks for a new record. The test tells owned parts from borrowed ones
// by comparing pointers with the source, then frees the copy and checks through the hook that the
// owned blocks were all released.
TEST_F(Assumptions, FreshCopyOwnsItsVectorsAndBorrowsTheMonthlyRates) {
  Source s(3);
  s.r.cfa_loss_vinit_severity = CMO_ZEROVECT;
  cfassum *c = cm_cpymalloc_cfassump_length(deal, nullptr, &s.r, 0, 0, nullptr);
  EXPECT_NE(c->cfa_vspeeds, s.r.cfa_vspeeds);
  EXPECT_EQ(c->cfa_vspeeds[3], 13.0);
  EXPECT_EQ(entries(c->cfa_loss_vdeftypes, 4), 4);
  EXPECT_EQ(c->cfa_vdelinqmon_rates[0], s.mon0.data()) << "borrowed";
  EXPECT_EQ(c->cfa_loss_vinit_severity, CMO_ZEROVECT);
  EXPECT_EQ(c->cfa_words2[0], 0) << "the first final word is cleared";
  ASSERT_NE(c->cfa_v_addl_ratemodp, nullptr);
  EXPECT_NE(c->cfa_v_addl_ratemodp[0], &s.rm);
  EXPECT_EQ(c->cfa_v_addl_ratemodp[0]->cfaratemod_vrate[1], 2.0);
  EXPECT_EQ(c->cfa_v_addl_ratemodp[1], nullptr);
  cm_cfassum_free(deal, &c);
  EXPECT_EQ(c, nullptr);
  EXPECT_TRUE(hook.live.empty()) << "the zero vector and the monthly rates are left alone";
}

// With no counts and no vectors in the source, a refresh has nothing to grow, so the reallocation
// marker in cfa_words1[2] stays 0 and the vectors stay null.
TEST_F(Assumptions, EmptySourceTouchesNoLengthRecord) {
  cfassum empty{};
  cfassum *c = cm_cpymalloc_cfassump_length(deal, nullptr, &empty, 0, 0, nullptr);
  cfassum len{};
  cm_cpymalloc_cfassump_length(deal, c, &empty, 0, 0, &len);
  EXPECT_EQ(len.cfa_words1[2], 0);
  EXPECT_EQ(c->cfa_vspeeds, nullptr);
  cm_cfassum_free(deal, &c);
}

TEST_F(Assumptions, RefreshWithALengthRecordGrowsOnlyWhenNeeded) {
  Source s(3);
  cfassum *c = cm_cpymalloc_cfassump_length(deal, nullptr, &s.r, 0, 0, nullptr);
  // The length record starts as a plain copy of the new record, so it holds the room really
  // allocated: count 3, or 4 entries. It must be kept apart from c, whose own counts follow the
  // latest source and may be smaller than its vectors.
  cfassum len = *c;
  double *speeds = c->cfa_vspeeds;
  const int32_t allocations = hook.allocations;
  Source same(2);
  cm_cpymalloc_cfassump_length(deal, c, &same.r, 0, 0, &len);
  EXPECT_EQ(c->cfa_vspeeds, speeds) << "a smaller count reuses the vector";
  EXPECT_EQ(len.cfa_words1[2], 0) << "no reallocation marker";
  EXPECT_EQ(hook.allocations - allocations, 3) << "only the sub-list copy allocates";
  // Count 6 exceeds the recorded 3, so the vectors are replaced by ones of 6 + 1 = 7 entries, the
  // marker becomes 1 and the last entry reads 10 + 6 = 16.
  Source bigger(6);
  cm_cpymalloc_cfassump_length(deal, c, &bigger.r, 0, 0, &len);
  EXPECT_EQ(len.cfa_words1[2], 1);
  EXPECT_EQ(len.cfa_n_speeds, 6);
  EXPECT_EQ(len.cfa_loss_n_defaults, 6) << "recorded for the group sharing the count";
  EXPECT_EQ(entries(c->cfa_loss_vdeftypes, 4), 7) << "both vectors of the group grew";
  EXPECT_EQ(c->cfa_loss_vdeftypes[6], 16);
  cm_cfassum_free(deal, &c);
}

TEST_F(Assumptions, PeriodModeCopiesOneEntryAndBorrowsTheSubLists) {
  Source s(3);
  cfassum *live = cm_cpymalloc_cfassump_length(deal, nullptr, &s.r, 0, 0, nullptr);
  cfassum len = *live;
  // Overwriting the live vector with -1 makes the entries that a period refresh writes stand out
  // from those it skips.
  for (int32_t i = 0; i <= 3; ++i) live->cfa_vspeeds[i] = -1;
  live->cfa_loss_vinit_defaults[0] = -1;
  // The period refresh replaces this pointer with the source's list, so the record's own list has
  // to be remembered here or it could no longer be released.
  cfaratemod_rec **own_list = live->cfa_v_addl_ratemodp;
  struct Case {
    int32_t period, index;
  } cases[] = {{5, 3}, {2, 2}};
  // A period beyond the vector uses its last entry: period 5 with count 3 lands on index 3 and
  // gives 13, while period 2 lands on index 2 and gives 12.
  for (const Case &c : cases) {
    cm_cpymalloc_cfassump_length(deal, live, &s.r, 1, c.period, &len);
    EXPECT_EQ(live->cfa_vspeeds[c.index], 10 + c.index);
  }
  EXPECT_EQ(live->cfa_vspeeds[1], -1.0) << "other entries are not touched";
  EXPECT_EQ(live->cfa_loss_vinit_defaults[0], 1.0) << "recovery-month vectors are copied whole";
  EXPECT_EQ(live->cfa_v_addl_ratemodp, s.rmlist) << "the sub-list is borrowed";
  // The record's own list goes back before the free; otherwise the free would be handed the list
  // inside the test's Source, and the copied list would be lost.
  live->cfa_v_addl_ratemodp = own_list;
  cm_cfassum_free(deal, &live);
}

// Refreshes that would overflow or leak: without a length record a destination whose count
// shows too little room is reallocated, the caller's own record is refused, and an earlier
// vector whose source vector is gone is freed.
TEST_F(Assumptions, RefreshChecksLengthsAndFreesEarlierVectors) {
  Source s(2);
  cfassum *c = cm_cpymalloc_cfassump_length(deal, nullptr, &s.r, 0, 0, nullptr);
  Source bigger(8);
  // No length record is given, so the destination's own count is the only measure of its room: 2
  // against 8 forces new vectors of 9 entries.
  cm_cpymalloc_cfassump_length(deal, c, &bigger.r, 0, 0, nullptr);
  EXPECT_EQ(entries(c->cfa_vspeeds), 9);
  EXPECT_EQ(c->cfa_vspeeds[8], 18.0);
  // The default count stays 2 while both default vectors are null, so it is the missing vector and
  // not a zero count that makes the refresh drop the earlier one.
  Source fewer(2);
  fewer.r.cfa_loss_vdefaults = nullptr;
  fewer.r.cfa_loss_vdeftypes = nullptr;
  cm_cpymalloc_cfassump_length(deal, c, &fewer.r, 0, 0, nullptr);
  EXPECT_EQ(c->cfa_loss_vdefaults, nullptr);
  cm_cfassum_free(deal, &c);
  EXPECT_TRUE(hook.live.empty()) << "nothing leaked";

  // This vector belongs to the test and has room for indexes 0 and 1 only. The period refresh for
  // month 4 of a five-entry source would write past it, so the call must stop with the error
  // instead of reallocating.
  std::vector<double> mine(2, 0.0);
  cfassum callers{};
  callers.cfa_n_speeds = 1;
  callers.cfa_vspeeds = mine.data();
  Source longer(5);
  EXPECT_NE(d.run([&] { cm_cpymalloc_cfassump_length(deal, &callers, &longer.r, 1, 4, nullptr); }), 0);
  EXPECT_NE(d.msg().find("new_cfassump field cfa_vspeeds is too short"), std::string::npos)
      << d.msg();
}

// The shared zero vector may stand in for a real one only while the recovery lag fits within it. A
// lag of 2000 needs indexes 0 to 2000, so the copy gets its own 2001 zeros.
TEST_F(Assumptions, ZeroVectorRules) {
  Source s(2);
  s.r.cfa_loss_vinit_severity = CMO_ZEROVECT;
  s.r.cfa_loss_recov_lag = 2000; // more than the zero vector holds: a real vector is made
  std::vector<double> init(2001, 1.0), part(2001, 2.0);
  s.r.cfa_loss_vinit_defaults = init.data();
  cfassum *c = cm_cpymalloc_cfassump_length(deal, nullptr, &s.r, 0, 0, nullptr);
  EXPECT_NE(c->cfa_loss_vinit_severity, CMO_ZEROVECT);
  EXPECT_EQ(entries(c->cfa_loss_vinit_severity), 2001);
  EXPECT_EQ(c->cfa_loss_vinit_severity[2000], 0.0);
  cm_cfassum_free(deal, &c);

  // Here the copy first borrows the zero vector and is then refreshed with real severities 5, 6,
  // 7. It must receive a vector of its own, because writing into the shared one would change the
  // zeros for its other users.
  Source z(2);
  z.r.cfa_loss_vinit_severity = CMO_ZEROVECT;
  c = cm_cpymalloc_cfassump_length(deal, nullptr, &z.r, 0, 0, nullptr);
  Source real(2);
  std::vector<double> sev = {5, 6, 7};
  real.r.cfa_loss_vinit_severity = sev.data();
  cm_cpymalloc_cfassump_length(deal, c, &real.r, 0, 0, nullptr);
  ASSERT_NE(c->cfa_loss_vinit_severity, CMO_ZEROVECT) << "the zero vector takes no entries";
  EXPECT_EQ(c->cfa_loss_vinit_severity[2], 7.0);
  cm_cfassum_free(deal, &c);
  EXPECT_TRUE(hook.live.empty());
}

// Two separate refusals: no source at all, and an existing destination whose speed vector is null
// although the source has speeds. Each runs inside d.run, which returns nonzero when the error is
// raised.
TEST_F(Assumptions, MissingSourceAndMissingDestinationVector) {
  EXPECT_NE(d.run([&] { cm_cpymalloc_cfassump_length(deal, nullptr, nullptr, 0, 0, nullptr); }), 0);
  EXPECT_NE(d.msg().find("CM_CPYMALLOC_CFASSUMP:  old_cfassump is NULL "), std::string::npos);
  Source s(2);
  cfassum dst{};
  EXPECT_NE(d.run([&] { cm_cpymalloc_cfassump_length(deal, &dst, &s.r, 0, 0, nullptr); }), 0);
  EXPECT_NE(d.msg().find("CM_CPYMALLOC_CFASSUMP:  new_cfassump field cfa_vspeeds is NULL "),
            std::string::npos)
      << d.msg();
}

// A null destination starts a new list, and a destination with nodes is extended at its tail.
// Although src is passed by address, the second call copies from a again, so the methods end up as
// 1, 2, 1, 2.
TEST_F(Assumptions, RateModificationListAppends) {
  wad_ratemod a{nullptr, 1, 0, 0.5}, b{nullptr, 2, 0, 0.25};
  a.next = &b;
  wad_ratemod *src = &a;
  wad_ratemod *dst = nullptr;
  cm_cpymalloc_wad_ratemod_list(deal, &src, &dst);
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(dst->method, 1);
  ASSERT_NE(dst->next, nullptr);
  EXPECT_EQ(dst->next->method, 2);
  EXPECT_EQ(dst->next->next, nullptr);
  cm_cpymalloc_wad_ratemod_list(deal, &src, &dst);
  EXPECT_EQ(dst->next->next->method, 1) << "appended after the second node";
  while (dst) {
    // The next pointer is read before the release, since the node may not be touched afterwards.
    wad_ratemod *next = dst->next;
    cmo_release(deal, dst);
    dst = next;
  }
}

} // namespace
