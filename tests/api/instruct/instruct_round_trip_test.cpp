// A deal opened from the INSTRUCT callbacks alone: the body, tranche, schedule and pool writers'
// text is read by the deal parser as a deal file would be, so the opened deal holds what the
// callbacks gave, and runs to the same cash flows as the deal file that says the same; a
// caller's pool lines read on it follow the callback's pools.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/handle/plain_runs.h"
#include "api/ocmo_parser.h"
#include "api/ocmo_parser_release.h"
#include "deal/items/block_records.h"
#include "deal/items/collat_fields.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/record/index_registry.h"
#include "instruct_records.h"

namespace {

// Whether the deal's index values come from the caller's INSTRUCT index function.
bool g_index_fcn = false;

double index_fcn(OCMO *, int32_t, const char *, int32_t, int32_t, int32_t) { return 5.25; }

// The deal of the callbacks: three sequential tranches over two level-pay pools, one schedule.
int32_t body_fcn(OCMO *, INSTRUCT_BODY_INFO **out) {
  auto *b = instruct_new<INSTRUCT_BODY_INFO>();
  b->ibd_dealer = instruct_text("Acme");
  b->ibd_deal_size = 10000000.0;
  b->ibd_issue_date = 20240101;
  b->ibd_settle_date = 20240130;
  b->ibd_optredeem = instruct_text("none");
  b->ibd_payrules =
      instruct_text("PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"A\" , \"B\" , \"C\" )");
  b->ibd_factor_date = 20240101;
  b->ibd_delay = 1;
  *out = b;
  return 0;
}

// Changes tranche A's record before the callback hands it over; none by default.
std::function<void(INSTRUCT_TRBLK_INFO &)> g_shape_a;

int32_t trblk_fcn(OCMO *, INSTRUCT_TRBLK_INFO **out) {
  const struct {
    const char *name;
    double balance, coupon;
  } rows[] = {{"A", 5000000.0, 5.0}, {"B", 3000000.0, 5.25}, {"C", 2000000.0, 5.5}};
  INSTRUCT_TRBLK_INFO **tail = out;
  for (const auto &r : rows) {
    INSTRUCT_TRBLK_INFO *t = instruct_tranche(r.name, instruct_block(r.balance, r.coupon));
    t->itr_type = instruct_text("SEN_SEQ");
    if (g_shape_a && *r.name == 'A') g_shape_a(*t);
    *tail = t;
    tail = &t->itr_next;
  }
  return 0;
}

// Whether the schedule callback hands back no schedule.
bool g_no_schedules = false;

int32_t sched_fcn(OCMO *, INSTRUCT_SCHED_INFO **out) {
  if (g_no_schedules) return 0;
  *out = instruct_schedule("PAC1", 3);
  (*out)->isa_values_ok = (*out)->isa_trigger = 1;
  return 0;
}

INSTRUCT_POOL_INFO *level_pool(const char *name, double wac, double balance, int32_t term) {
  auto *p = instruct_new<INSTRUCT_POOL_INFO>();
  instruct_name(p->ipi_name, sizeof p->ipi_name, name);
  instruct_name(p->ipi_type, sizeof p->ipi_type, "00");
  p->ipi_factor = 1.0;
  p->ipi_wac = wac;
  p->ipi_balance = balance;
  p->ipi_orig_term = p->ipi_rem_term = term;
  return p;
}

// When set, L1 is an ARM loan of two records: LIBOR_6MO (index 2) + 2.75 with ROUNDRATE 2, a
// first reset in month 9 and two index values behind the record's pointer, and from month 60
// on 0.5 x LIBOR_6MO + 2.5 recast every 12 months; neither names a sub-series.
bool g_arm_pool = false;
// When set, L1 is instead a one-record ARM loan split as a sub-pool: 40% of the line at a 7.0
// coupon and a 0.5 servicing fee.
bool g_subpool = false;

INSTRUCT_ARM_INFO *arm_record(int32_t start, double mult, double margin, double life_cap) {
  auto *a = instruct_new<INSTRUCT_ARM_INFO>();
  a->iarm_stage_start = start;
  a->iarm_index = 2;
  a->iarm_index_mult = mult;
  a->iarm_margin = margin;
  a->iarm_ntill_intreset = a->iarm_ntill_pmtreset = 3;
  a->iarm_intreset_freq = a->iarm_pmtreset_freq = 6;
  a->iarm_life_cap = life_cap;
  a->iarm_reset_cap = 1.0;
  a->iarm_life_floor = 2.0;
  a->iarm_pmt_cap = 7.5;
  return a;
}

int32_t collat_fcn(OCMO *, INSTRUCT_POOL_INFO **out, int32_t, int32_t, int32_t, int32_t) {
  *out = level_pool("L1", 6.5, 6000000.0, 360);
  (*out)->ipi_next = level_pool("L2", 6.0, 4000000.0, 300);
  if (g_arm_pool) {
    INSTRUCT_ARM_INFO *first = arm_record(0, 0.0, 2.75, 12.0);
    first->iarm_round_rate = 2;
    first->iarm_init_resetper = 9;
    first->iarm_indexval = instruct_new<INSTRUCT_ARM_INDEXVAL>();
    first->iarm_indexval->iav_first = 5.25;
    first->iarm_indexval->iav_second = 5.5;
    first->iarm_next = arm_record(60, 0.5, 2.5, 11.0);
    first->iarm_next->iarm_recast = 12;
    (*out)->ipi_armp = first;
  }
  if (g_subpool) {
    INSTRUCT_ARM_INFO *split = arm_record(0, 0.0, 2.75, 12.0);
    split->iarm_subpool_frac = 0.4;
    split->iarm_subpool_wac = 7.0;
    split->iarm_subpool_servfee = 0.5;
    (*out)->ipi_armp = split;
  }
  return 0;
}

OCMOMISC instruct_settings(bool callbacks) {
  OCMOMISC s = quiet_settings();
  if (!callbacks) return s;
  s.ocmomisc_instruct_body_fcn = reinterpret_cast<ocmo_callback_fcn>(&body_fcn);
  s.ocmomisc_instruct_trblk_fcn = reinterpret_cast<ocmo_callback_fcn>(&trblk_fcn);
  s.ocmomisc_instruct_sched_fcn = reinterpret_cast<ocmo_callback_fcn>(&sched_fcn);
  s.ocmomisc_instruct_collat_fcn = reinterpret_cast<ocmo_callback_fcn>(&collat_fcn);
  if (g_index_fcn) s.ocmomisc_instruct_index_fcn = reinterpret_cast<ocmo_callback_fcn>(&index_fcn);
  return s;
}

// A deal opened with the open's own handler table, the one real callers get.
// With `callbacks` false, the deal file of that name.
struct InstructDeal {
  OCMOMISC settings;
  OCMO *h = nullptr;
  explicit InstructDeal(const char *name = "IDEAL", bool callbacks = true)
      : settings(instruct_settings(callbacks)) {
    cm_install_engine_services();
    const std::string dir = std::string(OCMO_TEST_DATA) + "/api/instruct";
    const std::string dirs = dir + " " + dir;
    h = ocmo_deal(&settings, dirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~InstructDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
  }
  std::vector<double> run_records(double cpr) {
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return stored_records(h->ocmo_cmop);
  }
  std::string error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
};

} // namespace

TEST(InstructRoundTrip, TheOpenedDealHoldsWhatTheCallbacksGave) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr) << d.error();
  cmop deal = d.h->ocmo_cmop;
  std::vector<std::string> names;
  for (int32_t i = 1; i <= d.h->ocmo_ntranches; ++i) names.push_back(d.h->ocmo_tranche_names[i]);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
  struct Block {
    double balance, coupon;
    int32_t delay, next;
    bool operator==(const Block &) const = default;
  };
  std::vector<Block> blocks;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    blocks.push_back({b->blk_origbal, b->blk_origcpn, b->blk_delay,
                      b->blk_base_stage.stage_nextpay});
  EXPECT_EQ(blocks, (std::vector<Block>{{5000000.0, 5.0, 24, 20240225},
                                        {3000000.0, 5.25, 24, 20240225},
                                        {2000000.0, 5.5, 24, 20240225}}));
  ASSERT_EQ(deal->items.n_schedules, 1) << "the placeholder schedule is not kept";
  const schedp s = deal->items.schedules;
  EXPECT_STREQ(cm_longname(&s->s_name), "PAC1");
  EXPECT_EQ(s->s_dates, (std::vector<int32_t>{20240125, 20240225, 20240325}));
  EXPECT_EQ(s->s_values, (std::vector<double>{1000.0, 2000.0, 3000.0}));
  EXPECT_EQ(s->s_trigger, 1);
  EXPECT_EQ(s->s_values_kind, 1) << "VALUES OK";
  struct Pool {
    std::string name;
    double wac, balance;
    int32_t remterm;
    bool operator==(const Pool &) const = default;
  };
  std::vector<Pool> pools;
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    pools.push_back({p->pi_pnum, p->pi_wac, p->pi_origbal, p->pi_remterm});
  EXPECT_EQ(pools, (std::vector<Pool>{{"L1", 6.5, 6000000.0, 360}, {"L2", 6.0, 4000000.0, 300}}));
}

// The callback's ARM records become the pool's ARM chain: the first record's terms, and the
// later one as a NEXTARM stage from its start month with its multiplier. The index function
// gives the index's rates.
TEST(InstructRoundTrip, ArmRecordsBecomeThePoolsArmChain) {
  g_arm_pool = g_index_fcn = true;
  InstructDeal d;
  g_arm_pool = g_index_fcn = false;
  ASSERT_NE(d.h, nullptr) << d.error();
  const pool *l1 = d.h->ocmo_cmop->run.pools;
  ASSERT_NE(l1, nullptr);
  const pi_arm *first = l1->pi_armp;
  ASSERT_NE(first, nullptr);
  const pi_arm *second = first->piarm_next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->piarm_next, nullptr);
  struct Terms {
    int32_t index, next_reset, reset_freq;
    double margin, life_cap, reset_cap, life_floor;
    bool operator==(const Terms &) const = default;
  };
  auto terms = [](const pi_arm &a) {
    return Terms{a.piarm_index_code, a.piarm_ntill_intreset, a.piarm_intreset_freq,
                 a.piarm_margin, a.piarm_life_cap, a.piarm_reset_cap, a.piarm_life_floor};
  };
  EXPECT_EQ(terms(*first), (Terms{2, 3, 6, 2.75, 12.0, 1.0, 2.0}));
  EXPECT_EQ(terms(*second), (Terms{2, 3, 6, 2.5, 11.0, 1.0, 2.0}));
  EXPECT_DOUBLE_EQ(first->piarm_pmt_cap, 7.5);
  EXPECT_EQ(second->piarm_stage_start, 60);
  EXPECT_DOUBLE_EQ(second->piarm_index_mult, 0.5);
  EXPECT_EQ(first->piarm_round_rate, 2) << "a word after the rate words";
  EXPECT_EQ(first->piarm_init_resetper, 9);
  EXPECT_DOUBLE_EQ(first->piarm_index_val1, 5.25) << "the block behind the pointer";
  EXPECT_DOUBLE_EQ(first->piarm_index_val2, 5.5);
  EXPECT_EQ(second->piarm_recast, 12);
  EXPECT_DOUBLE_EQ(second->piarm_index_val1, 0.0) << "a record without the block";
  EXPECT_EQ(l1->pi_next->pi_armp, nullptr);
}

// The sub-pool split of the record's last three doubles reaches the pool: the line stands for
// 40% of its balance at the split's coupon and fee.
TEST(InstructRoundTrip, ArmRecordsSubPoolSplitReachesThePool) {
  g_subpool = g_index_fcn = true;
  InstructDeal d;
  g_subpool = g_index_fcn = false;
  ASSERT_NE(d.h, nullptr) << d.error();
  const pool *l1 = d.h->ocmo_cmop->run.pools;
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l1->pi_armp, nullptr);
  EXPECT_DOUBLE_EQ(l1->pi_armp->piarm_subpool_frac, 0.4);
  EXPECT_DOUBLE_EQ(l1->pi_armp->piarm_subpool_servfee, 0.5);
  EXPECT_DOUBLE_EQ(l1->pi_servfee, 0.5);
  EXPECT_DOUBLE_EQ(l1->pi_origbal, 0.4 * 6000000.0);
}

// A schedule callback with nothing to hand back: the placeholder schedule is passed over and the
// records after it are the dispatcher's as before.
TEST(InstructRoundTrip, NoSchedulesLeaveThePlaceholderOut) {
  g_no_schedules = true;
  InstructDeal d;
  g_no_schedules = false;
  ASSERT_NE(d.h, nullptr) << d.error();
  EXPECT_EQ(d.h->ocmo_cmop->items.n_schedules, 0);
  EXPECT_EQ(d.h->ocmo_ntranches, 3);
  int32_t pools = 0;
  for (const pool *p = d.h->ocmo_cmop->run.pools; p; p = p->pi_next) ++pools;
  EXPECT_EQ(pools, 2);
}

// The deal of the callbacks and the deal file that says the same run to the same records, bit
// for bit.
TEST(InstructRoundTrip, RunsAsTheDealFileThatSaysTheSame) {
  InstructDeal from_callbacks;
  InstructDeal from_file("INSTRPLN", false);
  ASSERT_NE(from_callbacks.h, nullptr) << from_callbacks.error();
  ASSERT_NE(from_file.h, nullptr) << from_file.error();
  for (double cpr : {0.0, 6.0, 25.0}) {
    SCOPED_TRACE(cpr);
    const std::vector<double> got = from_callbacks.run_records(cpr);
    const std::vector<double> want = from_file.run_records(cpr);
    EXPECT_GT(largest_balance(want), 0.0);
    EXPECT_TRUE(same_bits(got, want));
  }
}

namespace {

// Index 1 of the environment.
constexpr const char *kIndexName = "LIBOR_3MO";

// Tranche A's shape for one open; a floater's index values come from the index function.
struct ShapeScope {
  explicit ShapeScope(std::function<void(INSTRUCT_TRBLK_INFO &)> f) {
    g_shape_a = std::move(f);
    g_index_fcn = true;
  }
  ~ShapeScope() {
    g_shape_a = nullptr;
    g_index_fcn = false;
  }
};

void floater(INSTRUCT_BLK_INFO &b) {
  b.iblk_float = 1;
  b.iblk_index = 1;
  b.iblk_index_mult = 1.0;
  b.iblk_index_margin = 0.5;
  b.iblk_n_capflrs = 1;
  b.iblk_capflrs[0].icf_cap = 9.0;
  b.iblk_capflrs[0].icf_floor = 1.5;
}

} // namespace

// Block terms of the tranche records come back from the parse as the callback gave them.
TEST(InstructRoundTrip, BlockTermsSurviveTheParse) {
  struct Case {
    const char *what;
    std::function<void(INSTRUCT_BLK_INFO &)> shape;
    std::function<void(const block &)> check;
  };
  const Case cases[] = {
      {"quarterly payments",
       [](INSTRUCT_BLK_INFO &b) { b.iblk_pay_per_year = 4; },
       [](const block &b) { EXPECT_EQ(b.blk_base_stage.stage_freq, 3); }},
      {"a floater's cap and floor",
       [](INSTRUCT_BLK_INFO &b) { floater(b); },
       [](const block &b) {
         ASSERT_EQ(b.blk_n_capflr, 1);
         EXPECT_EQ(b.blk_float, 1);
         EXPECT_EQ(b.blk_capflr[0].capflr_cap, 9.0);
         EXPECT_EQ(b.blk_capflr[0].capflr_floor, 1.5);
         EXPECT_EQ(b.blk_base_stage.stage_margin.value, 0.5);
       }},
      {"a cap relative to the previous coupon stays the cap",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b);
         b.iblk_capflrs[0].icf_cap_prev = 1;
         b.iblk_capflrs[0].icf_cap_step = 0.5;
         b.iblk_capflrs[0].icf_cap = 12.0;
       },
       [](const block &b) {
         ASSERT_EQ(b.blk_n_capflr, 1);
         const capflr_entry &e = b.blk_capflr[0];
         EXPECT_EQ(e.capflr_cap_prev, 1);
         EXPECT_EQ(e.capflr_cap_step, 0.5);
         EXPECT_EQ(e.capflr_cap, 12.0);
         EXPECT_EQ(e.capflr_floor_prev, 0);
         EXPECT_EQ(e.capflr_floor, 1.5);
       }},
      {"a floor relative to the previous coupon stays the floor",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b);
         b.iblk_capflrs[0].icf_floor_prev = 1;
         b.iblk_capflrs[0].icf_floor_step = -1.0;
         b.iblk_capflrs[0].icf_floor = 3.0;
       },
       [](const block &b) {
         ASSERT_EQ(b.blk_n_capflr, 1);
         const capflr_entry &e = b.blk_capflr[0];
         EXPECT_EQ(e.capflr_floor_prev, 1);
         EXPECT_EQ(e.capflr_floor_step, -1.0);
         EXPECT_EQ(e.capflr_floor, 3.0);
         EXPECT_EQ(e.capflr_cap, 9.0);
       }},
      {"dated cap/floor rows",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b);
         b.iblk_n_capflrs = 2;
         b.iblk_capflrs[0].icf_date = 20240101;
         b.iblk_capflrs[1] = b.iblk_capflrs[0];
         b.iblk_capflrs[1].icf_date = 20250101;
         b.iblk_capflrs[1].icf_cap = 10.0;
       },
       [](const block &b) {
         ASSERT_EQ(b.blk_n_capflr, 2);
         EXPECT_EQ(b.blk_capflr[1].capflr_date, 20250101);
         EXPECT_EQ(b.blk_capflr[1].capflr_cap, 10.0);
       }},
      {"a floater without rows has no limits",
       [](INSTRUCT_BLK_INFO &b) {
         floater(b);
         b.iblk_n_capflrs = 0;
       },
       [](const block &b) {
         ASSERT_EQ(b.blk_n_capflr, 1);
         EXPECT_EQ(b.blk_capflr[0].capflr_floor, CMO_NO_FLOOR);
         EXPECT_EQ(b.blk_capflr[0].capflr_cap, CMO_NO_CEILING);
       }},
      {"day count",
       [](INSTRUCT_BLK_INFO &b) { b.iblk_daycount = 2; },
       [](const block &b) { EXPECT_EQ(b.blk_daycount_method, 2); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ShapeScope scope([&](INSTRUCT_TRBLK_INFO &t) { c.shape(*t.itr_blkp); });
    InstructDeal d;
    if (!d.h) {
      ADD_FAILURE() << d.error();
      continue;
    }
    EXPECT_STREQ(cm_env_index_name(d.h->ocmo_cmop, 1), kIndexName);
    c.check(*d.h->ocmo_cmop->items.cmo_blkp_list);
  }
}

// A caller's pool lines read through the parser access on a deal of the callbacks: the section
// reads the collateral callback's pools first, as the deal's own section did, then the caller's
// lines; the deal keeps its own two pools and both lists are released.
TEST(InstructRoundTrip, CallerPoolLinesFollowTheCallbacksPools) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr) << d.error();
  cmop deal = d.h->ocmo_cmop;
  const pool *own = deal->run.pools;
  const std::string lines = std::string(OCMO_TEST_DATA) + "/api/parser/pools.txt";
  const int32_t p = ocmo_parser_open(d.h, lines.c_str(), 16384, nullptr);
  ASSERT_GE(p, 0);
  void *result = ocmo_parser(d.h, p, nullptr, const_cast<char *>("POOL_LIST"), 0, 0);
  ASSERT_NE(result, nullptr) << ocmo_errinfo(d.h);
  void *list = nullptr;
  std::memcpy(&list, result, sizeof list);
  std::vector<std::string> names;
  for (const pool *q = static_cast<const pool *>(list); q; q = q->pi_next)
    names.push_back(q->pi_pnum);
  EXPECT_EQ(names, (std::vector<std::string>{"L1", "L2", "P1", "P2"}));
  EXPECT_EQ(deal->run.pools, own);
  EXPECT_EQ(ocmo_parser_free(d.h, "POOL_LIST", &list), 0);
  EXPECT_EQ(ocmo_parser_close(d.h, p), 0);
}
