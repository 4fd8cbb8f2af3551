// The tranche cash-flow store: what a write keeps, what a read gives back plain, scaled and
// extended, the single-tranche mode, the period bookkeeping and the slot errors.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/taking_trap.h"

namespace {

// Tranches 0 and 1 regular, 2 collateral of kind 4, 3 collateral of kind 100, every vector
// wanted and student-loan collateral: the formats keep every regular field for all tranches,
// the collateral fields for 2..3 and the student-loan status fields 94..105 for 2..3.
struct FullStore : StoreDeal {
  // The wanted vectors and the student-loan flag are set before build, so they are in place when
  // the store is made. Periods run up to 10; SlotErrors relies on 11 being the first one refused.
  FullStore() : StoreDeal("RRCN") {
    want_all();
    deal.store.has_stl = 1;
    deal.clock.startper = 1;
    build(4, 10);
  }
  // Writes field f = f + 1 as the record of the tranche and period.
  void write_numbered(int32_t trno, int32_t period) {
    // Adding 1 keeps field 0 from being written as zero, so a zero read back can only mean a field
    // that was not kept, and any other value tells which field it came from.
    for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) deal.store.dskio_rec[f] = f + 1;
    cm_write_tranche(&deal, trno, period);
  }
  // Returns a copy, because reads and writes share the one record buffer in the deal and the next
  // call overwrites it. That lets a test hold a plain and a scaled read side by side.
  std::vector<double> read(int32_t trno, int32_t period, double scale = 1.0, int32_t extend = 0) {
    cm_read_tranche_extended(&deal, trno, period, scale, extend);
    return {std::begin(deal.store.dskio_rec), std::end(deal.store.dskio_rec)};
  }
};

// The fields a regular tranche without price/yield formula or coupon cap keeps: its own column
// (0..35, 37, 38, 85..90, 93); fields 91 and 92 are kept only for tranches that have them.
std::set<int32_t> regular_kept() {
  // Adds up to 45 fields: 36 from the first range, 3 single ones and 6 from 85 to 90.
  std::set<int32_t> kept;
  for (int32_t f = 0; f <= 35; ++f) kept.insert(f);
  for (int32_t f : {37, 38, 93}) kept.insert(f);
  for (int32_t f = 85; f <= 90; ++f) kept.insert(f);
  return kept;
}

TEST(TrancheStore, KeptFieldsReadBackOthersReadZero) {
  std::set<int32_t> collat_kept;
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f)
    if (f != 71 && f != 91 && f != 92 && f != 106 && f != 107) collat_kept.insert(f);
  struct Case {
    int32_t trno;
    std::set<int32_t> kept;
    const char *why;
  } cases[] = {
      {1, regular_kept(), "regular tranche: no collateral or student-loan fields"},
      {2, collat_kept, "collateral: all but the spare field 71, fields 91, 92 and 106, 107"},
  };
  for (const Case &c : cases) {
    FullStore d;
    d.write_numbered(c.trno, 3);
    // The write left f + 1 in the shared buffer, so the read has to zero the fields that were not
    // kept; otherwise their old values would still show here.
    const std::vector<double> got = d.read(c.trno, 3);
    for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f)
      EXPECT_EQ(got[f], c.kept.count(f) ? f + 1 : 0.0) << c.why << ", field " << f;
  }
}

TEST(TrancheStore, ScaleLeavesRatesDaysAndFlags) {
  struct Case {
    int32_t trno;
    bool field19_scaled;
    const char *why;
  } cases[] = {
      {1, true, "regular: field 19 is INTSHORTLOST, an amount"},
      {2, false, "collateral of kind 4: field 19 is the gross margin, a rate"},
      {3, true, "collateral of kind 100: field 19 is scaled"},
  };
  // These fields ignore the scale for each kind tested; only field 19 depends on the kind of
  // tranche. Fields a tranche does not keep read zero either way.
  const std::set<int32_t> unscaled = {22, 23, 86, 89, 90, 92};
  for (const Case &c : cases) {
    FullStore d;
    d.write_numbered(c.trno, 4);
    const std::vector<double> plain = d.read(c.trno, 4);
    const std::vector<double> got = d.read(c.trno, 4, 0.5);
    for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
      const bool keep = unscaled.count(f) || (f == 19 && !c.field19_scaled);
      // Halving small whole numbers is exact in binary, so strict equality holds: field 0 reads
      // 1.0 plain and 0.5 scaled.
      EXPECT_EQ(got[f], keep ? plain[f] : plain[f] * 0.5) << c.why << ", field " << f;
    }
  }
}

TEST(TrancheStore, ExtendedReadKeepsOnlyTheAccumulators) {
  struct Case {
    int32_t trno;
    std::set<int32_t> kept;
    const char *why;
  } cases[] = {
      {1, {9, 18, 29, 31, 34, 35, 87}, "regular: shortfall, writedown, cap, deferred claims"},
      {2, {9, 28, 50, 63}, "collateral: loss, deferred interest, writedown, forbearance"},
  };
  for (const Case &c : cases) {
    FullStore d;
    d.write_numbered(c.trno, 2);
    // Makes sure period 5 below really lies past the last stored period; without that the extended
    // read would not be exercised.
    ASSERT_EQ(d.deal.store.last_stored_per, 2);
    for (double v : d.read(c.trno, 5)) EXPECT_EQ(v, 0.0) << c.why << ": past the end, no extend";
    // Same period as the read before, now with extend on: the accumulators carry on from the
    // record of period 2, so field 9 gives 10.0, while flows such as field 0 stay zero.
    const std::vector<double> got = d.read(c.trno, 5, 1.0, 1);
    for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f)
      EXPECT_EQ(got[f], c.kept.count(f) ? f + 1 : 0.0) << c.why << ", field " << f;
  }
}

TEST(TrancheStore, LastStoredPeriodOnlyGrowsFromTheUserVectorStart) {
  struct Case {
    int32_t before, uservect_start, period, after;
    const char *why;
  } cases[] = {
      {7, 0, 5, 7, "an earlier period leaves it"},
      {7, 0, 9, 9, "a later period moves it"},
      {0, 4, 3, 0, "a period before the user vectors start never moves it"},
  };
  for (const Case &c : cases) {
    FullStore d;
    // Set by hand after the store is built, so each case starts from a known last period. In the
    // third row period 3 is later than 0 but comes before the user vector start of 4, so the value
    // stays 0.
    d.deal.store.last_stored_per = c.before;
    d.deal.store.init_start_uservect_per = c.uservect_start;
    d.write_numbered(1, c.period);
    EXPECT_EQ(d.deal.store.last_stored_per, c.after) << c.why;
  }
}

// The store is built for one tranche although the deal has four, and the mode is set before build.
// What is written for tranche 2 comes back when tranche 3 is asked for, so the number passed to
// the read does not select the record.
TEST(TrancheStore, SingleTrancheModeReadsTheSingleTranche) {
  StoreDeal d("RRRR");
  d.want_all();
  d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_SINGLE;
  d.deal.store.single_trno = 2;
  d.build(1, 5);
  d.deal.store.dskio_rec[DSKIOFLD_PRINCIPAL] = 125.0;
  d.deal.store.dskio_rec[DSKIOFLD_COUPON] = 4.5;
  cm_write_tranche(&d.deal, 2, 1);
  cm_read_tranche_extended(&d.deal, 3, 1, 1.0, 0);
  EXPECT_EQ(d.deal.store.dskio_rec[DSKIOFLD_PRINCIPAL], 125.0);
  EXPECT_EQ(d.deal.store.dskio_rec[DSKIOFLD_COUPON], 4.5);
}

TEST(TrancheStore, NoScenarioRecordWritesNothingAndReadsZero) {
  StoreDeal d("RR");
  // A leftover value in the buffer: the read at the end must clear it, even with extend on, rather
  // than leave it standing. No build is called, so the deal has no scenario record.
  d.deal.store.dskio_rec[0] = 7.0;
  cm_write_tranche(&d.deal, 1, 1);
  EXPECT_EQ(d.deal.store.last_stored_per, 0);
  cm_read_tranche_extended(&d.deal, 1, 0, 1.0, 1);
  EXPECT_EQ(d.deal.store.dskio_rec[0], 0.0);
}

TEST(TrancheStore, SlotErrors) {
  struct Case {
    int32_t trno, period;
    bool drop_storage;
    const char *message;
  } cases[] = {
      {1, -1, false, "READ/WRITE TRANCHE: Illegal coup (-1)"},
      {1, 11, false, "READ/WRITE TRANCHE: Illegal coup (11)"},
      {-1, 2, false, "READ/WRITE TRANCHE: Illegal tranche (-1)"},
      {1, 2, true, "READ/WRITE TRANCHE: Disk mode with paging no longer supported"},
  };
  // Write and read must refuse a bad slot with the same message, so each case tries both on one
  // deal.
  for (const Case &c : cases) {
    FullStore d;
    // Emptying the format's storage leaves the scenario record in place but with nothing behind
    // it, which gives the paging message although tranche and period are valid.
    if (c.drop_storage) d.deal.store.v_scen_dskiop[0]->scen_fmts->fmt_store.clear();
    const std::string msg = d.run([&] { d.write_numbered(c.trno, c.period); });
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    const std::string read_msg = d.run([&] { cm_read_tranche_extended(&d.deal, c.trno, c.period, 1.0, 0); });
    EXPECT_NE(read_msg.find(c.message), std::string::npos) << read_msg;
  }
}

// With the trap taking the errors, control returns to the code after each one, so the write itself
// has to stop before it touches a slot.
TEST(TrancheStore, TakenSlotErrorsStoreNothingAndGoOn) {
  FullStore d;
  TakingTrap trap(&d.deal);
  d.write_numbered(1, -1);
  d.write_numbered(-1, 2);
  EXPECT_TRUE(trap.took("Illegal coup"));
  EXPECT_TRUE(trap.took("Illegal tranche"));
  // Pairs the good tranche of the first call with the good period of the second. The refused
  // writes left f + 1 in the buffer, so zeros here also show that the read replaced it.
  for (double v : d.read(1, 2)) EXPECT_EQ(v, 0.0);
}

} // namespace
