// Allocation of a deal record and its set-up from the settings record.
#include "deal/record/deal_alloc.h"
#include "util/alt_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "deal/record/teardown.h"
#include "deal/threads/thread_control.h"
#include "deal/record/opened_deal.h"
#include "util/case_files.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Fails the n-th allocation made through the record allocator (1-based); 0 fails none.
int g_fail_at = 0;
// Counts calls within one attempt. The failing test zeroes it before each attempt, so g_fail_at
// always counts from the start of that attempt.
int g_calls = 0;
// The count goes up before the comparison, so the first call is number 1 and a g_fail_at of 0
// never matches. Only one call per attempt is refused; calls after it are served again, so the
// release path runs against a working allocator.
void *failing_allocator(int32_t size) {
  if (++g_calls == g_fail_at) return nullptr;
  return orvexsys_sizemalloc_exact(size, nullptr, nullptr);
}

// Atomic because the allocator runs on whichever thread is making a deal, not on the thread that
// installed it.
std::atomic<int> g_counted{0};
void *counting_allocator(int32_t size) {
  ++g_counted;
  return orvexsys_sizemalloc_exact(size, nullptr, nullptr);
}

// The record allocator is changed while another thread makes deals: each deal is made whole by
// one allocator or the other.
TEST(CmoAllocateCmop, AllocatorChangedWhileAnotherThreadMakesDeals) {
  // A failed ASSERT inside the lambda returns from the lambda only: it ends the maker's loop, and
  // the test itself still goes on to the join. Each deal is released before the next is made, so
  // at most one is alive at a time.
  std::thread maker([] {
    for (int k = 0; k < 100; ++k) {
      cmop deal = cmo_allocate_cmop();
      ASSERT_NE(deal, nullptr);
      cmo_ifini(&deal);
    }
  });
  // Even k installs the counting allocator and odd k passes NULL, so the last pass, k = 99, leaves
  // NULL installed. Nothing keeps the two loops in step; the switch may fall at any point of a
  // deal being made.
  for (int k = 0; k < 100; ++k) cmo_set_record_allocator(k % 2 ? nullptr : counting_allocator);
  // The join has to come before the test returns, since destroying a std::thread that is still
  // joinable ends the whole program.
  maker.join();
  cmo_set_record_allocator(nullptr);
}

TEST(CmoAllocateCmop, MakesSideRecordsErrorRecordAndContext) {
  cmop deal = cmo_allocate_cmop();
  ASSERT_NE(deal, nullptr);
  EXPECT_NE(deal->errp, nullptr);
  EXPECT_EQ(deal->errp->error_set, 0);
  EXPECT_EQ(deal->ctx.errfcn, &cmo_orvexsys_errdie);
  EXPECT_EQ(deal->ctx.errarg, deal);
  EXPECT_EQ(deal->ctx.hooks, nullptr);
  EXPECT_EQ(deal->matriarch, deal) << "the top deal is its own top deal";
  EXPECT_NE(deal->rec_buf, nullptr);
  EXPECT_NE(deal->prdebug, nullptr);
  EXPECT_NE(deal->sysvar_counts, nullptr);
  EXPECT_NE(deal->stdvar_slots, nullptr);
  EXPECT_NE(deal->cdotest_flags, nullptr);
  EXPECT_NE(deal->cdotest_triggers, nullptr);
  ASSERT_NE(deal->loandata_names, nullptr);
  EXPECT_EQ(deal->loandata_names->owns_keys, 1);
  EXPECT_EQ(deal->loandata_names->nbits, 9) << "entry 13 of cmo_hash_table_bits";
  ASSERT_NE(deal->symvar_names, nullptr);
  EXPECT_EQ(deal->symvar_names->owns_keys, 0);
  cmo_ifini(&deal);
  EXPECT_EQ(deal, nullptr);
}

// Every allocation that can fail before the record has its context is failed in turn: the result
// is NULL and nothing is left behind (the leak checker watches).
TEST(CmoAllocateCmop, AFailedAllocationReleasesWhatWasMade) {
  // With eight allocations to refuse, attempts 1 to 8 return NULL and the ninth yields a deal,
  // which ends the loop with failures at 8. An allocation added to or taken from the early part of
  // cmo_allocate_cmop changes that number.
  cmo_set_record_allocator(failing_allocator);
  int failures = 0;
  for (g_fail_at = 1;; ++g_fail_at) {
    g_calls = 0;
    cmop deal = cmo_allocate_cmop();
    // The successful attempt also owns a whole deal, so it is released before leaving the loop;
    // otherwise the leak checker would report this test's own deal.
    if (deal) {
      cmo_ifini(&deal);
      break;
    }
    ++failures;
  }
  // The allocator setting outlives the test, so NULL is put back here; a later test would
  // otherwise make its deals through failing_allocator.
  cmo_set_record_allocator(nullptr);
  EXPECT_EQ(failures, 8) << "the record, six side records and the error record";
}

TEST(CmSetupCmop, HistoryUseBySettlementMode) {
  struct Case {
    int32_t open_mode, use_hist, settle;
    // hist and as_read differ in just one row: a use of -3 gives 0 for use_hist but 999 for
    // use_hist_as_read, with the unlimited mark set. For -999 both become 999. In the two pricing
    // rows the settle date passed in, 20240115, is stored as 0 and no_settlement is 1.
    int32_t hist, as_read, mark, deal_settle, hist_settle, no_settlement;
    const char *reason;
  } cases[] = {
      {0, 5, 20240115, 0, 0, 0, 0, 0, 1, "pricing mode clears a positive history use"},
      {5, -999, 20240115, 999, 999, 1, 0, 0, 1, "mode 5 prices too; -999 is unlimited"},
      {1, 1000, 20240115, 0, 0, 0, 20240115, 20240115, 0, "1000 keeps the settle as history date"},
      {1, -999, 20240115, 999, 999, 1, 20240115, 0, 0, "-999: 999 and the unlimited mark"},
      {1, -3, 20240115, 0, 999, 1, 20240115, 0, 0, "another negative value: 0 and the mark"},
      {2, 12, 20240115, 12, 12, 0, 20240115, 0, 0, "a seasoned open keeps other values"},
  };
  // Settings and deal are made anew for each row, so a value left by one open mode cannot make the
  // next row pass.
  for (const Case &c : cases) {
    OCMOMISC s = zero_settings();
    s.ocmomisc_use_hist = c.use_hist;
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s, "/cdi /cdu", c.open_mode, c.settle), 0) << d.msg();
    EXPECT_EQ(d.deal->use_hist, c.hist) << c.reason;
    EXPECT_EQ(d.deal->use_hist_as_read, c.as_read) << c.reason;
    EXPECT_EQ(d.deal->unlimited_hist, c.mark) << c.reason;
    EXPECT_EQ(d.deal->settle_date, c.deal_settle) << c.reason;
    EXPECT_EQ(d.deal->hist_settle_date, c.hist_settle) << c.reason;
    EXPECT_EQ(d.deal->no_settlement, c.no_settlement) << c.reason;
  }
}

TEST(CmSetupCmop, CopiesSettingsAndSetsConstants) {
  OCMOMISC s = zero_settings();
  s.ocmomisc_error_checking_level = 0x1ff; // low byte 0xff: -1 once sign-extended
  s.ocmomisc_hide_errmsgs = 1;
  // Only a yes or no survives from this value and the next: 7 is stored as collat_tranche7 = 1,
  // and 2 as closing_sched_flag = 1.
  s.ocmomisc_make_collat_tranche = 7;
  s.ocmomisc_closing_sched_case = 2;
  // The negative second entry shows that it is ignored, not added: 4 and -2 must give 4, where a
  // plain sum would give 2.
  s.ocmomisc_alteruse.altu_max_n_addl_items[0] = 4;
  s.ocmomisc_alteruse.altu_max_n_addl_items[1] = -2;
  // The sign is dropped: -3 reaches both topdeal_only and topdeal_only_mark as 3.
  s.ocmomisc_alteruse.altu_pars_topdeal_only = -3;
  s.ocmomisc_alteruse.altu_ppmdl_dirpath = const_cast<char *>("/models");
  s.ocmomisc_alteropt.alto_dont_optimize_rules = 0x101;
  // Wider than a byte on purpose: cut to its low byte it would read back as 0xbf, so the check for
  // 0x3bf proves the whole value is carried over, unlike the byte field above, where 0x101 becomes
  // 1.
  s.ocmomisc_altercollat.altc_include_prepaypenalty = 0x3bf;
  s.ocmomisc_idx_directory = const_cast<char *>("/idx");
  s.ocmomisc_isr_fn = nullptr;
  // Set-up stores the address of s in the deal. Declared after s, the deal is destroyed before it,
  // so that pointer stays valid for the deal's whole life.
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  cmop deal = d.deal;
  EXPECT_EQ(deal->errp->errchk_level, -1) << "the sign-extended low byte";
  EXPECT_EQ(deal->errp->hide_errmsgs, 1);
  EXPECT_EQ(deal->collat_tranche7, 1);
  EXPECT_EQ(deal->closing_sched_flag, 1);
  EXPECT_EQ(deal->max_n_addl_items, 4) << "only positive entries count";
  EXPECT_EQ(deal->topdeal_only, 3);
  EXPECT_EQ(deal->topdeal_only_mark, 3);
  EXPECT_EQ(deal->dont_optimize_rules, 1) << "bytes keep the low byte";
  EXPECT_EQ(deal->include_prepaypenalty, 0x3bf);
  EXPECT_STREQ(deal->idx_directory, "/idx");
  ASSERT_NE(deal->altu, nullptr);
  EXPECT_STREQ(deal->altu->altu_ppmdl_dirpath, "/models");
  EXPECT_NE(deal->altu->altu_ppmdl_dirpath, s.ocmomisc_alteruse.altu_ppmdl_dirpath)
      << "the copy owns its text";
  EXPECT_EQ(deal->switch_pair[0], 1);
  EXPECT_EQ(deal->switch_pair[1], 1);
  EXPECT_EQ(deal->unit_value, 1.0);
  EXPECT_EQ(deal->vect_len, 3);
  EXPECT_EQ(deal->run_switch, 1);
  EXPECT_EQ(deal->n_onevects, 1);
  EXPECT_NE(deal->onevect1, nullptr);
  EXPECT_EQ(deal->balloonext_refs[0], &global_dummy_balloon_extension);
  EXPECT_EQ(deal->ocmop, &d.handle);
  EXPECT_EQ(deal->ocmomiscp, &s);
  EXPECT_EQ(deal->deal_name, "TESTDEAL");
  EXPECT_STREQ(deal->cdi_dir, "/cdi");
  EXPECT_STREQ(deal->cdu_dir, "/cdu");
  EXPECT_EQ(deal->conv.idl_dir, "/cdi/") << "reference tables are read from the deal-file directory";
  EXPECT_GT(deal->ref_date, 19000101);
}

TEST(CmIdlDirectory, EndsWithASeparator) {
  // A '/' is added only where the text does not already end in '/' or ':', so "/db/cdi" gains one
  // while "/db/cdi/" and "C:" stay as they are. Empty and NULL both give an empty text, not "/",
  // which would name the root directory.
  const struct {
    const char *cdi_dir;
    const char *idl_dir;
  } cases[] = {
      {"/db/cdi", "/db/cdi/"}, {"/db/cdi/", "/db/cdi/"}, {"C:", "C:"}, {"", ""}, {nullptr, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(cm_idl_directory(c.cdi_dir), c.idl_dir) << (c.cdi_dir ? c.cdi_dir : "(null)");
}

TEST(CmSetupCmop, DefaultsOnlyForARecordNotSetUp) {
  // Both rows start from the same zeroed settings and differ only in setup_kind. With 0 a zero
  // field means "not given" and is replaced; with 1 the same zero is taken as the caller's choice.
  struct Case {
    int32_t setup_kind;
    double explode_min;
    int32_t lookback;
    const char *reason;
  } cases[] = {
      {0, 500.0, 999, "a record not prepared gets the defaults"},
      {1, 0.0, 0, "a prepared record keeps its zeros"},
  };
  for (const Case &c : cases) {
    OCMOMISC s = zero_settings();
    s.ocmomisc_setup_kind = c.setup_kind;
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s), 0) << d.msg();
    EXPECT_EQ(d.deal->alteropt->alto_explode_contribution_min, c.explode_min) << c.reason;
    EXPECT_EQ(d.deal->altu->altu_limit_hist_lookback, c.lookback) << c.reason;
  }
}

TEST(CmSetupCmop, VectorSizeOverride) {
  // A negative value normally means extra room: -50 leaves the override at 0 and gives an extra of
  // 50. The exception is -9988, which passes through unchanged as an override. No row sets both
  // results.
  struct Case {
    int32_t given, override_, extra;
  } cases[] = {{600, 600, 0}, {-9988, -9988, 0}, {-50, 0, 50}, {0, 0, 0}};
  for (const Case &c : cases) {
    OCMOMISC s = zero_settings();
    s.ocmomisc_override_max_cf_vectsize = c.given;
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s), 0);
    EXPECT_EQ(d.deal->vectsize_override, c.override_) << c.given;
    EXPECT_EQ(d.deal->vectsize_extra, c.extra) << c.given;
  }
}

TEST(CmSetupCmop, ChildDealAccess) {
  // 128 acts as a modifier bit on top of the plain value. 130 is 128 + 2 and gives the same access
  // as 2, while 129 (128 + 1) and 128 alone raise the error. The unmatched value 5 falls back to
  // the same access as 0.
  struct Case {
    int32_t given;
    int access; // -1: the modifier error
  } cases[] = {{0, 1}, {1, 3}, {2, 2}, {5, 1}, {130, 2}, {129, -1}, {128, -1}};
  for (const Case &c : cases) {
    OCMOMISC s = zero_settings();
    s.ocmomisc_alteruse.altu_allow_child_cf_access = c.given;
    OpenedDeal d;
    // The return code is kept rather than asserted at once, since two of the rows are meant to
    // fail.
    const int rc = d.setup(&s);
    if (c.access < 0) {
      EXPECT_EQ(rc, CMO_JUMP_RUNTIME) << c.given;
      EXPECT_THAT(d.msg(), HasSubstr(" ALTU_ALLOW_CHILD_SCEN_CF modifier could apply only to "
                                     "ALTU_ALLOW_CHILD_DEAL_DATA_FROM"));
    } else {
      ASSERT_EQ(rc, 0) << c.given;
      EXPECT_EQ(d.deal->child_access, c.access) << c.given;
    }
  }
}

// Each error leaves set-up; the half-built deal is torn down by the fixture (leak-checked).
TEST(CmSetupCmop, SetupErrors) {
  // The texts live outside the table because the lambdas capture them by reference and hand set-up
  // pointers into them; they must outlast every deal made in the loop.
  std::string exact(16384, 'x');
  std::string almost(16383, 'x');
  double rates[2] = {5.0, 6.0};
  struct Case {
    std::function<void(OCMOMISC &)> prepare;
    // The gross-rate count goes to set-up as an argument of its own, apart from the settings
    // record, which is how one row can give it in both places.
    int32_t ngross;
    const char *message; // NULL: no error
    const char *reason;
  } cases[] = {
      {[&](OCMOMISC &s) { s.ocmomisc_merge_into_cdi = exact.data(); }, 0,
       "Length of OCMOMISC field ocmomisc_merge_into_cdi 16384 exceeds allowed maximum 16384",
       "16384 characters are too many"},
      {[&](OCMOMISC &s) { s.ocmomisc_merge_into_cdi = almost.data(); }, 0, nullptr,
       "16383 characters are accepted"},
      {[&](OCMOMISC &s) {
         // This is the very text refused in the first row, so a return code of 0 shows that the
         // switch keeps the length check from applying.
         s.ocmomisc_merge_into_cdi = exact.data();
         s.ocmomisc_trading_accuracy_not_required = 66;
       },
       0, nullptr, "no merge text with the trading-accuracy switch 'B'"},
      {[](OCMOMISC &s) { s.ocmomisc_cluster.cluster_ngrossrates = 1; }, 2,
       "Can't set ngrossrates in both ocmomisc and ocmo_deal", "gross rates given twice"},
      {[](OCMOMISC &s) { s.ocmomisc_alteruse.altu_base_cdi_path = const_cast<char *>("/b"); }, 0,
       " setting OCMOMISC field altu_base_cdu_path required when altu_base_cdi_path is used",
       "a base deal-file path needs a base update-file path"},
      {[](OCMOMISC &s) { s.ocmomisc_alteruse.altu_base_cdu_path = const_cast<char *>("/b"); }, 0,
       " setting OCMOMISC field altu_base_cdi_path required when altu_base_cdu_path is used",
       "and the other way round"},
      {[](OCMOMISC &s) {
         s.ocmomisc_instruct_out_fn = const_cast<char *>("/nonexistent-dir/instruct.out");
       },
       0, "Unable to open file", "the INSTRUCT file cannot be opened"},
      {[](OCMOMISC &s) {
         // The thread count on its own would succeed; the lone base path supplies the error, so
         // the fixture's teardown meets a deal that has thread control but never finished set-up.
         s.ocmomisc_alteruse.altu_v_max_threads[0] = 3;
         s.ocmomisc_alteruse.altu_base_cdu_path = const_cast<char *>("/b");
       },
       0, " setting OCMOMISC field altu_base_cdi_path required",
       "a threaded deal's control block goes with the half-built deal"},
  };
  for (const Case &c : cases) {
    OCMOMISC s = zero_settings();
    c.prepare(s);
    OpenedDeal d;
    const int rc = d.setup(&s, "/cdi /cdu", 1, 20240115, c.ngross, rates);
    if (c.message) {
      EXPECT_EQ(rc, CMO_JUMP_RUNTIME) << c.reason;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.reason;
    } else {
      EXPECT_EQ(rc, 0) << c.reason << ": " << d.msg();
    }
  }
}

// The same errors taken by an error trap: set-up goes on without what was refused, and keeps
// nothing the check was there to stop (a too-long merge text, a base deal-file path without its
// update-file partner, which would leave no update-file directory at all).
TEST(CmSetupCmop, SetupErrorsTakenByATrap) {
  // Two faults share one settings record. Without a trap the first would end set-up and the second
  // would never be seen.
  std::string exact(16384, 'x');
  OCMOMISC s = zero_settings();
  s.ocmomisc_merge_into_cdi = exact.data();
  s.ocmomisc_alteruse.altu_base_cdi_path = const_cast<char *>("/b");
  OpenedDeal d;
  // The trap goes on before set-up runs, which works because the fixture already holds an
  // allocated deal by then.
  TakingTrap trap(d.deal);
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  EXPECT_TRUE(trap.took("ocmomisc_merge_into_cdi 16384 exceeds allowed maximum 16384"));
  EXPECT_EQ(d.deal->merge_text, nullptr);
  EXPECT_TRUE(trap.took("altu_base_cdu_path required when altu_base_cdi_path is used"));
  ASSERT_NE(d.deal->cdi_dir, nullptr);
  ASSERT_NE(d.deal->cdu_dir, nullptr);
  EXPECT_STRNE(d.deal->cdi_dir, "/b") << "the split directories stay";
}

TEST(CmSetupCmop, ClusterListsAndBasePaths) {
  double rates[2] = {5.0, 6.0};
  OCMOMISC s = zero_settings();
  s.ocmomisc_alteruse.altu_base_cdi_path = const_cast<char *>("/base/cdi");
  s.ocmomisc_alteruse.altu_base_cdu_path = const_cast<char *>("/base/cdu");
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s, "/cdi /cdu", 1, 20240115, 2, rates), 0) << d.msg();
  EXPECT_EQ(d.deal->cluster->cluster_ngrossrates, 2);
  // The pointers themselves are compared: the deal refers to the caller's rates array and does not
  // copy it, so the array must outlive the deal.
  EXPECT_EQ(d.deal->cluster->cluster_vgrossrates, rates);
  EXPECT_EQ(s.ocmomisc_cluster.cluster_ngrossrates, 0) << "the caller's record is not changed";
  EXPECT_STREQ(d.deal->cdi_dir, "/base/cdi");
  EXPECT_STREQ(d.deal->cdu_dir, "/base/cdu");
  // The reference-table directory follows the base path, not the "/cdi" passed to set-up, so it
  // has to be worked out after the base paths have replaced the split ones.
  EXPECT_EQ(d.deal->conv.idl_dir, "/base/cdi/");
}

TEST(CmSetupCmop, OverrideUpdatePaths) {
  char a[] = "A=/abs/path";
  char r[] = "R=sub";
  char r_alone[] = "R";
  char other[] = "X=whatever";
  char colon[] = "A=:";
  // The array ends with NULL, which is how its length is known. Entry i lands in slot i + 1 of the
  // deal's list, because slot 0 is taken by the base directory.
  char *overrides[] = {a, r, r_alone, other, colon, nullptr};
  OCMOMISC s = zero_settings();
  s.ocmomisc_alteruse.altu_override_cdu_paths = overrides;
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s, "/cdi /data/cdu/"), 0) << d.msg();
  char **list = d.deal->alt_path_list;
  ASSERT_NE(list, nullptr);
  // Only slot 0 changes case: unless paths are case sensitive the pattern is upper-cased, while
  // the replacements built from the same base, such as "/data/cdu/sub", keep the case they were
  // given.
  const std::string base = ocmo_use_case_sensitive_path == 1 ? "/data/cdu" : "/DATA/CDU";
  EXPECT_EQ(list[0], base) << "the base loses one trailing '/' (and is the pattern)";
  EXPECT_STREQ(list[1], "/abs/path");
  EXPECT_STREQ(list[2], "/data/cdu/sub");
  EXPECT_STREQ(list[3], "/data/cdu") << "R alone resolves to the base";
  EXPECT_STREQ(list[4], "") << "another first letter gives an empty entry";
  EXPECT_STREQ(list[5], "./:") << "a directory named \":\" is not the packed conditional form";
  EXPECT_EQ(list[6], nullptr);
  ASSERT_NE(d.deal->alt_paths, nullptr);
  // The pattern is the same pointer as slot 0, not a copy, so the list must not be freed while
  // alt_paths is still in use.
  EXPECT_EQ(d.deal->alt_paths->patterns[0], list[0]);
  // Every replacement builds its candidate within its own text.
  const std::string path = list[0] + std::string("/2403/DEAL.CDU");
  // list + 1 skips the base, so i runs from 0 to 4 over the five replacements, including the empty
  // one and "./:".
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_NE(
        orvexsys_alt_path_one(d.deal->alt_paths, path.c_str(), list[0], list + 1, i, &d.deal->ctx),
        nullptr)
        << i;
}

TEST(CmSetupCmop, TreasuryCurveNodes) {
  // Six points are present at 0. A value of 8 adds the 1-year point, and 14, which is 8 + 4 + 2,
  // also adds the 3-year and 7-year points. New points go in by term, so terms keep rising
  // although the index numbers beside them do not.
  struct Case {
    int32_t yldcrv_nodes;
    std::vector<int32_t> indexes;
    std::vector<double> terms;
  } cases[] = {
      {0, {4, 13, 12, 6, 8, 15}, {0.25, 0.5, 2, 5, 10, 30}},
      {14, {4, 13, 5, 12, 11, 6, 7, 8, 15}, {0.25, 0.5, 1, 2, 3, 5, 7, 10, 30}},
      {8, {4, 13, 5, 12, 6, 8, 15}, {0.25, 0.5, 1, 2, 5, 10, 30}},
  };
  for (const Case &c : cases) {
    OCMOMISC s = zero_settings();
    s.ocmomisc_alteruse.altu_yldcrv_nodes = c.yldcrv_nodes;
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s), 0);
    const ratecrv *curve = d.deal->treas_curve;
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->capacity, 10);
    EXPECT_EQ(curve->name, nullptr);
    // An ASSERT, because the loop below uses npoints to read the expected vectors and would run
    // past their end if the curve had more points.
    ASSERT_EQ(curve->npoints, static_cast<int32_t>(c.indexes.size())) << c.yldcrv_nodes;
    for (int32_t i = 0; i < curve->npoints; ++i) {
      EXPECT_EQ(curve->indexes[i], c.indexes[i]) << c.yldcrv_nodes << " point " << i;
      EXPECT_EQ(curve->terms[i], c.terms[i]) << c.yldcrv_nodes << " point " << i;
    }
    EXPECT_EQ(d.deal->envp->ratecrvs[0], curve) << "the curve sits in the environment's list";
    EXPECT_EQ(d.deal->cmo_nindex_info, 25);
  }
}

TEST(CmSetupCmop, ThreadControlBlockOnlyWithCountsAndNoRecording) {
  // Two conditions meet here: some count is non-zero, and no recording file is named. The third
  // row sets only the third count, so looking at the first alone would not be enough.
  struct Case {
    int32_t counts[4];
    const char *isr_fn;
    bool ctrl;
    const char *reason;
  } cases[] = {
      {{0, 0, 0, 0}, nullptr, false, "no counts: no control block"},
      {{4, 0, 0, 0}, "calls.isr", false, "a recorded deal never gets threads"},
      {{0, 0, 2, 0}, nullptr, true, "any count asks for threads"},
  };
  for (const Case &c : cases) {
    OCMOMISC s = zero_settings();
    std::copy(std::begin(c.counts), std::end(c.counts), s.ocmomisc_alteruse.altu_v_max_threads);
    s.ocmomisc_isr_fn = const_cast<char *>(c.isr_fn);
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s), 0) << d.msg();
    EXPECT_EQ(d.deal->thctrl != nullptr, c.ctrl) << c.reason;
    // The context's hooks follow the control block: both are there or neither is, also when a
    // recording file cancels a thread count of 4.
    EXPECT_EQ(d.deal->ctx.hooks != nullptr, c.ctrl) << c.reason;
    if (c.isr_fn) {
      EXPECT_EQ(d.deal->isr_filename, c.isr_fn) << c.reason;
    }
  }
}

TEST(CmSetupCmop, InstructOutputFileIsOpenedAndClosed) {
  const auto path = std::filesystem::temp_directory_path() / "deal_alloc_instruct.out";
  const std::string name = path.string();
  OCMOMISC s = zero_settings();
  s.ocmomisc_instruct_out_fn = const_cast<char *>(name.c_str());
  {
    // The inner scope ends the deal before the file is looked at, so the handle is closed by then.
    // Teardown closes the file but leaves it on disk, and some platforms refuse to remove a file
    // that is still open.
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s), 0) << d.msg();
    EXPECT_NE(d.deal->instruct_out_fp, nullptr);
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

} // namespace
