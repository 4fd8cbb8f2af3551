// The call player: a recorded session on the plain run fixture played back to the same cash
// flows and statistics; the messages a play sends; the player's refusals of recordings that do
// not nest or cannot be performed; the search for a recorded callback block.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/handle/plain_runs.h"
#include "api/handle/recorded_deal.h"
#include "api/ocmo_bv_coll.h"
#include "api/ocmo_cluster.h"
#include "api/ocmo_collat_utility.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_isr_play.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_stats.h"
#include "api/recorder/call_player.h"
#include "api/recorder/play_messages.h"
#include "api/recorder/play_reading.h"
#include "api/recorder/recording_format.h"
#include "datapipe/datapipe.h"
#include "datapipe/dp_internal.h"
#include "deal/items/pools.h"
#include "support/temp_dir.h"

namespace {

// What the play callback saw: every message as "kind/call", the error texts, and what the
// player's deal held after each call it performed.
struct PlayLog {
  std::vector<std::string> kinds;
  std::vector<std::string> errors;
  int answer_to_start = 0;
  int answer_to_errors = 0;
  std::vector<double> records_after_run;
  double yield_after_stats = 0.0;
  double wal_after_stats = 0.0;
  int pools_after_cluster = 0;
  int pools_after_decluster = 0;
  double l2_after_transact = 0.0;
  std::vector<int> bv_on_after_switch;
};

double pool_balance(const OCMO *h, const char *name) {
  for (const pool *p = h->ocmo_cmop->run.pools; p; p = p->pi_next)
    if (name == std::string(p->pi_pnum)) return p->pi_curbal;
  return -1.0;
}

int pool_count(const OCMO *h) {
  int n = 0;
  for (const pool *p = h->ocmo_cmop->run.pools; p; p = p->pi_next) ++n;
  return n;
}
PlayLog *g_log = nullptr;

int logging_callback(OCMO_ISR_PLAY_MSG *msg, int) {
  PlayLog &log = *g_log;
  log.kinds.push_back(std::to_string(msg->isrmsg_kind) + "/" + std::to_string(msg->isrmsg_call));
  if (msg->isrmsg_kind == OCMO_ISR_PLAY_START) return log.answer_to_start;
  if (msg->isrmsg_kind == OCMO_ISR_PLAY_ERROR) {
    log.errors.push_back(msg->isrmsg_text);
    return log.answer_to_errors;
  }
  OCMO *h = msg->isrmsg_ocmop;
  if (msg->isrmsg_kind == OCMO_ISR_PLAY_AFTER_CALL && h) {
    if (msg->isrmsg_call == 2) log.records_after_run = stored_records(h->ocmo_cmop);
    if (msg->isrmsg_call == 6) log.pools_after_cluster = pool_count(h);
    if (msg->isrmsg_call == 7) log.pools_after_decluster = pool_count(h);
    if (msg->isrmsg_call == 11) log.l2_after_transact = pool_balance(h, "L2");
    if (msg->isrmsg_call == 10) log.bv_on_after_switch.push_back(h->ocmo_cmop->bv.bv_coll_on);
    if (msg->isrmsg_call == 3) {
      log.yield_after_stats = h->ocmot_yield;
      log.wal_after_stats = h->ocmot_wal;
    }
  }
  return 0;
}

int play(PlayLog &log, const char *fn, ocmo_isr_play_fcn fcn = logging_callback) {
  g_log = &log;
  const int status = ocmo_isr_play(fn, fcn);
  g_log = nullptr;
  return status;
}

// Plays a recording of an open, the calls numbered in `calls` and the free, and expects the
// play to end well with the messages before and after each of them.
PlayLog played_session(const std::string &file, const std::vector<int> &calls) {
  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 0) << (log.errors.empty() ? "" : log.errors[0]);
  std::vector<std::string> kinds = {"0/0", "1/1", "2/1"};
  for (int call : calls) {
    kinds.push_back("1/" + std::to_string(call));
    kinds.push_back("2/" + std::to_string(call));
  }
  kinds.insert(kinds.end(), {"1/12", "2/12", "4/0"});
  EXPECT_EQ(log.kinds, kinds);
  return log;
}

// A recording file written through the datapipe with the recorder's format: the three head
// records, then one record per "FUNCTION|KEYWORD|VALUE" text.
void write_recording(const std::string &path, const std::vector<std::string> &records) {
  dpp dp = dp_open_datapipe(path.c_str(), DP_WRITE_WITH_FMT, isr_format_lines, DP_FMT_LINES,
                            nullptr, nullptr);
  ASSERT_NE(dp, nullptr);
  dp_closer closer{dp};
  std::vector<std::string> all = {"||", "ISR_VERSION|1.0|3.4e_p2", "||"};
  all.insert(all.end(), records.begin(), records.end());
  for (const std::string &rec : all) {
    const size_t a = rec.find('|'), b = rec.find('|', a + 1);
    const std::string fields[3] = {rec.substr(0, a), rec.substr(a + 1, b - a - 1),
                                   rec.substr(b + 1)};
    for (int f = 0; f < 3; ++f) dp_set_string_dataval(dp, &dp->vals[f], fields[f].c_str());
    ASSERT_EQ(dp_write_datapipe(dp), 0);
  }
}

std::string read_file_text(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line of the file that holds the text; 0 when none does.
int line_of(const std::string &path, const std::string &text) {
  std::ifstream in(path);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  return 0;
}

std::string at_line(int line, const std::string &fn) {
  return " (error at line " + std::to_string(line) + " in ISR file " + fn + ")";
}

// The records of an open of the plain deal, as the recorder writes them.
std::vector<std::string> open_records(const char *deal) {
  return {"SET|#ocmo_deal_arg_8(0)|NULL", "SET|#ocmo_deal_arg_9(0)|NULL",
          "CALL|ocmo_deal|0x1," + kOpenDirs + "," + deal +
              ",0,0,0,0,#ocmo_deal_arg_8(0),#ocmo_deal_arg_9(0)",
          "END_CALL|ocmo_deal|"};
}

// A session recorded on PLAINRUN (opened, run at 6 CPR, statistics of tranche 1) and played
// back: the player's run leaves the same records in its store, bit for bit, and its statistics
// give the same yield and average life.
TEST(CallPlayer, RecordedSessionPlaysBackToTheSameResults) {
  TempDir tmp("ocmo_call_player_session");
  const std::string file = tmp.path("session.isr");
  std::vector<double> records;
  double yield = 0.0, wal = 0.0;
  {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
    OCMO *h = open_fixture(&s, "PLAINRUN");
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(h->ocmo_run_stage, 4) << handle_last_error(h);
    records = stored_records(h->ocmo_cmop);
    ocmo_stats(h, 1, 100.0, 0, 99.5);
    yield = h->ocmot_yield;
    wal = h->ocmot_wal;
    ocmo_free(&h);
  }
  // The run's records in the file: its settings before the CALL, the speed copy, END_CALL.
  const std::string text = read_file_text(file);
  EXPECT_NE(text.find("\nSET===ocmop->ocmo_cfassum.cfa_vspeeds===0.000000|6.000000===\n"),
            std::string::npos);
  EXPECT_NE(text.find("===0.000000|6.000000===\nCALL===ocmo_cashflows===0x"), std::string::npos);
  EXPECT_NE(text.find("\nEND_CALL===ocmo_cashflows======\n"), std::string::npos);

  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 0) << (log.errors.empty() ? "" : log.errors[0]);
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "1/1", "2/1", "1/2", "2/2", "1/3", "2/3",
                                                 "1/12", "2/12", "4/0"}));
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(same_bits(log.records_after_run, records));
  EXPECT_EQ(log.yield_after_stats, yield);
  EXPECT_EQ(log.wal_after_stats, wal);
  EXPECT_GT(yield, 0.0);
}

// A session on PLAINRUN that switches payment-by-payment mode off before its run: the set-up is
// recorded with the handle and arguments 2 to 5 and its END_CALL, and played back the player's
// run leaves the same records as the recorded one.
TEST(CallPlayer, RecordedModeOffSetUpPlaysBack) {
  TempDir tmp("ocmo_call_player_pmt");
  const std::string file = tmp.path("pmt.isr");
  std::vector<double> records;
  {
    RecordedDeal d(file, "PLAINRUN");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    ocmo_set_pmt_to_pmt_mode(d.h, 3, nullptr, nullptr, OCMOCFS_MEMSTORE, "KeepIndexV");
    EXPECT_EQ(handle_last_error(d.h), "");
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << handle_last_error(d.h);
    records = stored_records(d.h->ocmo_cmop);
  }
  const std::string text = read_file_text(file);
  EXPECT_TRUE(std::regex_search(
      text, std::regex("\nCALL===ocmo_set_pmt_to_pmt_mode===0x[0-9a-f]+,3,[^,]+,[^,]+,-2,[^,=]+===\n"
                       "END_CALL===ocmo_set_pmt_to_pmt_mode======\n")))
      << text;

  const PlayLog log = played_session(file, {5, 2});
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(same_bits(log.records_after_run, records));
}

// A session on PLAINDEAL that clusters its two loans into one pool and puts them back: both
// calls are recorded with their END_CALL records, and played back they regroup the player's deal
// the same way (the cluster settings travel with the open's settings).
TEST(CallPlayer, RecordedClusteringPlaysBack) {
  TempDir tmp("ocmo_call_player_cluster");
  const std::string file = tmp.path("cluster.isr");
  {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
    s.ocmomisc_cluster.cluster_ngrossrates = 1;
    s.ocmomisc_cluster.cluster_nremterms = 1;
    s.ocmomisc_cluster.cluster_nwalas = 1;
    s.ocmomisc_cluster.cluster_nnetrates = 1;
    s.ocmomisc_cluster.cluster_with_details = 1;
    OCMO *h = open_fixture(&s, "PLAINDEAL");
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    ocmo_cluster_pools(h, 2);
    EXPECT_EQ(pool_count(h), 1) << handle_last_error(h);
    ocmo_decluster_pools(h);
    EXPECT_EQ(pool_count(h), 2) << handle_last_error(h);
    ocmo_free(&h);
  }
  const std::string text = read_file_text(file);
  EXPECT_TRUE(std::regex_search(text, std::regex("\nCALL===ocmo_cluster_pools===0x[0-9a-f]+,2===\n"
                                                 "END_CALL===ocmo_cluster_pools======\n")))
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\nCALL===ocmo_decluster_pools===0x[0-9a-f]+===\n"
                                                 "END_CALL===ocmo_decluster_pools======\n")))
      << text;

  const PlayLog log = played_session(file, {6, 7});
  EXPECT_EQ(log.pools_after_cluster, 1);
  EXPECT_EQ(log.pools_after_decluster, 2);
}

// The handle shows the deal's own clustering settings, so that the recording of a clustering
// call writes the settings the call runs with.
TEST(CallPlayer, ClusteringCallRecordsTheDealsClusterSettings) {
  TempDir tmp("ocmo_call_player_cluster_settings");
  const std::string file = tmp.path("cluster.isr");
  {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
    s.ocmomisc_cluster.cluster_ngrossrates = 1;
    s.ocmomisc_cluster.cluster_with_details = 1;
    OCMO *h = open_fixture(&s, "PLAINDEAL");
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    ASSERT_NE(h->ocmo_clusterp, nullptr);
    EXPECT_EQ(h->ocmo_clusterp, h->ocmo_cmop->cluster);
    EXPECT_EQ(h->ocmo_clusterp->cluster_ngrossrates, 1);
    ocmo_cluster_pools(h, 2);
    EXPECT_EQ(handle_last_error(h), "");
    ocmo_free(&h);
  }
  const std::string text = read_file_text(file);
  const size_t call = text.find("\nCALL===ocmo_cluster_pools===");
  const size_t setting = text.find("ocmop->ocmo_clusterp->cluster_ngrossrates");
  ASSERT_NE(setting, std::string::npos) << text;
  EXPECT_LT(setting, call) << "the settings come before the call";
}

// A transaction set applied to CASHDEAL's collateral, recorded and played back: the player
// reads the same CDX file and changes loan L2 the same way.
TEST(CallPlayer, RecordedTransactionSetPlaysBack) {
  TempDir tmp("ocmo_call_player_transact");
  const std::string file = tmp.path("transact.isr");
  const std::string cdx =
      tmp.put("set1.cdx", "TRANS CHANGE DATE 20240115 AMOUNT 3000000 PRICE 100 LOAN_ID L2 REF C\n");
  {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
    OCMO *h = open_fixture(&s, "CASHDEAL");
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    EXPECT_EQ(ocmo_apply_collat_transact_set(h, cdx.c_str(), nullptr, 0, 1, nullptr), 0)
        << handle_last_error(h);
    ocmo_free(&h);
  }
  const std::string text = read_file_text(file);
  EXPECT_NE(text.find("\nCALL===ocmo_apply_collat_transact_set===0x"), std::string::npos) << text;
  EXPECT_NE(text.find("," + cdx + ",0,0,1,0===\n  ===OPEN FILE===" + cdx),
            std::string::npos)
      << text;

  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 0) << (log.errors.empty() ? "" : log.errors[0]);
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "1/1", "2/1", "1/11", "2/11", "1/12",
                                                 "2/12", "4/0"}));
  EXPECT_DOUBLE_EQ(log.l2_after_transact, 3000000.0);
}

// Bond-value collateral switched on and off again on PLAINDEAL: both calls are recorded with
// their END_CALL records, and played back they switch the player's deal the same way.
TEST(CallPlayer, RecordedBondValueSwitchPlaysBack) {
  TempDir tmp("ocmo_call_player_bv");
  const std::string file = tmp.path("bv.isr");
  {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
    OCMO *h = open_fixture(&s, "PLAINDEAL");
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    ocmo_use_bv_coll(h, 999);
    EXPECT_EQ(h->ocmo_cmop->bv.bv_coll_on, 1) << handle_last_error(h);
    ocmo_use_bv_coll(h, 0);
    EXPECT_EQ(h->ocmo_cmop->bv.bv_coll_on, 0) << handle_last_error(h);
    ocmo_free(&h);
  }
  const std::string text = read_file_text(file);
  EXPECT_TRUE(std::regex_search(text, std::regex("\nCALL===ocmo_use_bv_coll===0x[0-9a-f]+,999===\n"
                                                 "END_CALL===ocmo_use_bv_coll======\n")))
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\nCALL===ocmo_use_bv_coll===0x[0-9a-f]+,0===\n"
                                                 "END_CALL===ocmo_use_bv_coll======\n")))
      << text;

  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 0) << (log.errors.empty() ? "" : log.errors[0]);
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "1/1", "2/1", "1/10", "2/10", "1/10",
                                                 "2/10", "1/12", "2/12", "4/0"}));
  EXPECT_EQ(log.bv_on_after_switch, (std::vector<int>{1, 0}));
}

// The caller's index callback of the floating session: a flat 4.0 forecast through the
// handle's forecast record, a recorded call inside the callback block.
void forecast_index(OCMO *h, int32_t index) {
  static double rates[2] = {4.0, 4.0};
  OCMO_INDEX_FCAST *fc = h->ocmo_index_fcastp;
  fc->inf_nindex_rates = 1;
  fc->inf_vindex_rates = rates;
  ocmo_set_index_forecast(h, index);
  fc->inf_nindex_rates = 0;
  fc->inf_vindex_rates = nullptr;
}

// Records a run of the floating deal, which asks for its index, into the file; the run's
// records.
std::vector<double> record_floating_run(const TempDir &tmp, const std::string &file) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
  // The index history the open reads, named by a setting that the recording carries.
  tmp.put("por.idx", "DATE      LIBOR_1MO\n20231201  5.25\n20240101  5.25\n");
  std::string idx_dir = tmp.path("");
  s.ocmomisc_idx_directory = idx_dir.data();
  OCMO *h = open_fixture(&s, "FLOATRUN");
  EXPECT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  if (!h) return {};
  h->ocmo_return_if_error = 1;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, forecast_index, OCMOCFS_MEMSTORE,
                 nullptr);
  EXPECT_EQ(h->ocmo_run_stage, 4) << handle_last_error(h);
  std::vector<double> records = stored_records(h->ocmo_cmop);
  ocmo_free(&h);
  return records;
}

// The recorded callback block, with the forecast call made inside it, answers the player's
// run, which gives the same cash flows.
TEST(CallPlayer, RecordedIndexCallbackAnswersThePlayedRun) {
  TempDir tmp("ocmo_call_player_index");
  const std::string file = tmp.path("float.isr");
  const std::vector<double> records = record_floating_run(tmp, file);
  ASSERT_FALSE(records.empty());
  const std::string text = read_file_text(file);
  EXPECT_NE(text.find("\n  CALLBACK===ocmo_callback_index_fcn==="), std::string::npos) << text;
  EXPECT_NE(text.find("\n    CALL===ocmo_set_index_forecast==="), std::string::npos);

  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 0) << (log.errors.empty() ? "" : log.errors[0]);
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "1/1", "2/1", "1/2", "1/4", "2/4", "2/2",
                                                 "1/12", "2/12", "4/0"}));
  EXPECT_TRUE(same_bits(log.records_after_run, records));
}

// With no recorded block for the index asked for, the missing block is reported at the run's
// CALL, the index takes the flat forecast and the run completes; the next CALL finds the text
// still standing and reports it again at its own line, which ends the play.
TEST(CallPlayer, MissingCallbackBlockIsReportedAgainAtTheNextCall) {
  TempDir tmp("ocmo_call_player_nocallback");
  const std::string file = tmp.path("float.isr");
  ASSERT_FALSE(record_floating_run(tmp, file).empty());
  const std::string text = std::regex_replace(
      read_file_text(file), std::regex(R"((_arg_2\([^)]*\)===)[0-9]+===)"), "$199===");
  {
    std::ofstream out(file);
    out << text;
  }
  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 2);
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "1/1", "2/1", "1/2", "3/0", "2/2", "1/12",
                                                 "3/12", "4/0"}));
  ASSERT_EQ(log.errors.size(), 2u);
  const std::string first = log.errors[0];
  EXPECT_EQ(first.rfind("OCMO_ISR_PLAY: Unable to find matching CALLBACK for for "
                        "CALL=ocmo_cashflows. Looking for: CALLBACK_MATCH=#ocmo_callback_index_"
                        "fcn_arg_2(",
                        0),
            0u)
      << first;
  EXPECT_NE(first.find(", CALLBACK_MATCH=ocmop->ocmo_index_current_subname="), std::string::npos);
  const std::string run_line = at_line(line_of(file, "CALL===ocmo_cashflows"), file);
  EXPECT_EQ(first.substr(first.size() - run_line.size()), run_line);
  EXPECT_EQ(log.errors[1], first + at_line(line_of(file, "CALL===ocmo_free"), file));
}

TEST(CallPlayer, CallbackAndFileRefusals) {
  TempDir tmp("ocmo_call_player_refusals");
  const std::string head_only = tmp.path("head.isr");
  write_recording(head_only, {});
  const std::string missing = tmp.path("none.isr");
  {
    PlayLog log;
    EXPECT_EQ(play(log, head_only.c_str(), nullptr), 3) << "no callback";
    EXPECT_TRUE(log.kinds.empty());
  }
  {
    PlayLog log;
    log.answer_to_start = 1;
    EXPECT_EQ(play(log, missing.c_str()), 1) << "a stop at the start";
    EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "4/0"}));
  }
  {
    PlayLog log;
    EXPECT_EQ(play(log, missing.c_str()), 2);
    EXPECT_EQ(log.errors, std::vector<std::string>{"OCMO_ISR_PLAY: Unable to open ISR file " +
                                                   missing});
    EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "3/0", "4/0"}));
  }
  {
    PlayLog log;
    log.answer_to_errors = 1;
    EXPECT_EQ(play(log, nullptr), 1);
    EXPECT_EQ(log.errors,
              std::vector<std::string>{"OCMO_ISR_PLAY: ISR file name parameter is NULL"});
  }
  {
    PlayLog log;
    EXPECT_EQ(play(log, head_only.c_str()), 0) << "nothing to play";
    EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "4/0"}));
  }
}

// Recordings the player refuses, with each error reported at the line of its command.
TEST(CallPlayer, RefusedRecordings) {
  TempDir tmp("ocmo_call_player_refused");
  std::vector<std::string> ten_calls;
  for (int i = 0; i < 10; ++i) ten_calls.push_back("CALL|ocmo_stats|0");
  for (int i = 0; i < 10; ++i) ten_calls.push_back("END_CALL|ocmo_stats|");
  struct Case {
    const char *name;
    std::vector<std::string> records;
    const char *message;
    const char *line_text; // a record found in the file
    int offset;            // the line of the error's record after that one
    int call;
  };
  const Case cases[] = {
      {"levels", ten_calls, "OCMO_ISR_PLAY: Number of call levels exceeds allowed max=10 ",
       "CALL===ocmo_stats", 9, 0},
      {"sequence", {"SET|ocmop->ocmo_ith_scenario|0", "CALLBACK_MATCH|ocmop->x|1"},
       "OCMO_ISR_PLAY: Incorrect sequence: CALLBACK_MATCH should follow CALLBACK.",
       "ocmo_ith_scenario", 0, 0},
      {"balance", {"CALL|ocmo_stats|0", "SET|ocmop->ocmo_ith_scenario|0"},
       "OCMO_ISR_PLAY: Reading ISR file-improper balance of CALLs and END_CALLs in ISR file ",
       "ocmo_ith_scenario", 0, 0},
      {"end call", {"CALL|ocmo_cashflows|0", "END_CALL|ocmo_stats|"},
       "OCMO_ISR_PLAY: END_CALL=ocmo_stats= does not match CALL=ocmo_cashflows= ",
       "END_CALL===ocmo_stats", 0, 1},
      {"unknown", {"CALL|ocmo_nothing|0", "END_CALL|ocmo_nothing|"},
       "OCMO_ISR_PLAY: Unknown IRS_STEP =CALL=ocmo_nothing= ", "CALL===ocmo_nothing", 0, 1},
      {"count", {"CALL|ocmo_tranchenum|0,B,C", "END_CALL|ocmo_tranchenum|"},
       "OCMO_ISR_PLAY: Incorrect number of parameters=3 ( should be 2)  for CALL=ocmo_tranchenum",
       "CALL===ocmo_tranchenum", 0, 8},
      {"set-up callback", {"CALL|ocmo_set_pmt_to_pmt_mode|0,0,0x9,0,-2,0",
                           "END_CALL|ocmo_set_pmt_to_pmt_mode|"},
       "OCMO_ISR_PLAY: Non NULL parameter 3 (0x9) for CALL=ocmo_set_pmt_to_pmt_mode= is not "
       "supported by ocmo_isr_play(). ",
       "CALL===ocmo_set_pmt_to_pmt_mode", 0, 5},
      {"callback", {"CALL|ocmo_cashflows|0,0,1,1,#ocmo_cashflows_arg_5(0x2),0x9,0,0,0",
                    "END_CALL|ocmo_cashflows|"},
       "OCMO_ISR_PLAY: Non NULL parameter 6 (0x9) for CALL=ocmo_cashflows= is not supported by "
       "ocmo_isr_play(). ",
       "CALL===ocmo_cashflows", 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = tmp.path(std::string(c.name) + ".isr");
    write_recording(file, c.records);
    PlayLog log;
    EXPECT_EQ(play(log, file.c_str()), 2);
    const int line = line_of(file, c.line_text) + c.offset;
    ASSERT_FALSE(log.errors.empty());
    EXPECT_EQ(log.errors[0], c.message + at_line(line, file));
    const std::string error_kind = "3/" + std::to_string(c.call);
    EXPECT_NE(std::find(log.kinds.begin(), log.kinds.end(), error_kind), log.kinds.end())
        << "the error's call number";
    EXPECT_EQ(log.kinds.back(), "4/0");
  }
}

// An open that fails on a parse error: the recording ends the open's call with the reason, and
// the player reports that reason with the line and file of the input where the open stopped,
// then the line of the recorded CALL.
TEST(CallPlayer, FailedOpenReportsItsInputFile) {
  TempDir tmp("ocmo_call_player_failed_open");
  const std::string file = tmp.path("failed.isr");
  std::string reason;
  {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
    ASSERT_EQ(open_fixture(&s, "BADRECORD"), nullptr);
    ASSERT_NE(s.ocmomisc_err_msg1, nullptr);
    reason = s.ocmomisc_err_msg1;
    ocmo_settings_clear_error_area(&s);
  }
  EXPECT_NE(read_file_text(file).find("\n  ===PARSING ERROR===" + reason +
                                      "===\nEND_CALL===ocmo_deal======\n"),
            std::string::npos)
      << read_file_text(file);

  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 2);
  EXPECT_EQ(log.errors, std::vector<std::string>{
                            reason + " (error at line 5 in file " + kOpenDir +
                            "/BADRECORD.CDI)" +
                            at_line(line_of(file, "CALL===ocmo_deal"), file)});
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "1/1", "3/1", "4/0"}));
}

// A second open without a free in between is refused; after a free, an open opens a new deal.
TEST(CallPlayer, OneDealAtATime) {
  TempDir tmp("ocmo_call_player_deals");
  const std::string file = tmp.path("deals.isr");
  std::vector<std::string> records = open_records("PLAINDEAL");
  records.push_back("CALL|ocmo_free|0x2");
  records.push_back("END_CALL|ocmo_free|");
  for (const char *deal : {"PLAINDEAL", "PLAINDEAL"})
    for (const std::string &r : open_records(deal)) records.push_back(r);
  write_recording(file, records);
  OpenSlots slots;
  PlayLog log;
  EXPECT_EQ(play(log, file.c_str()), 2);
  const int third_open = line_of(file, "CALL===ocmo_deal") + 10;
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0],
            "OCMO_ISR_PLAY: Incorrect sequence of calls: ocmo_deal() should be called first or "
            "after ocmo_fee(). OCMO_ISR_PLAY currently is not supporting multiple deals "
            "handling." + at_line(third_open, file));
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"0/0", "1/1", "2/1", "1/12", "2/12", "1/1",
                                                 "2/1", "1/1", "3/1", "4/0"}));
}

// The search for a callback block: a recorded block covers the request when every requested
// entry has a recorded one of the same keyword (up to its "(") and value; without one the
// missing block is reported with the entries looked for, at the running CALL's line.
TEST(CallPlayer, CallbackBlockSearch) {
  isr_play_ctx ctx;
  auto add = [&](int step, const char *keyword, int32_t level, int32_t line) -> isr_cmd & {
    ctx.level = level;
    return isr_add_cmdp(&ctx, ctx.commands, step, keyword, "", line);
  };
  add(ISR_KIND_CALL, "ocmo_cashflows", 0, 10);
  isr_cmd &block = add(ISR_KIND_CALLBACK, "ocmo_callback_index_fcn", 1, 11);
  isr_add_cmdp(&ctx, block.match, ISR_KIND_CALLBACK_MATCH, "#ocmo_callback_index_fcn_arg_2(0x1)",
               "3", 12);
  isr_add_cmdp(&ctx, block.match, ISR_KIND_CALLBACK_MATCH, "ocmop->ocmo_index_current_subname",
               "LIBOR_1MO", 13);
  add(ISR_KIND_END_CALLBACK, "ocmo_callback_index_fcn", 1, 14);
  add(ISR_KIND_END_CALL, "ocmo_cashflows", 0, 15);

  const isr_cmd &recorded = ctx.commands[1];
  struct Case {
    std::vector<std::pair<std::string, std::string>> want;
    int covered;
  };
  const Case cases[] = {
      {{}, 1},
      {{{"#ocmo_callback_index_fcn_arg_2(0x7ffd)", "3"}}, 1},
      {{{"#ocmo_callback_index_fcn_arg_2(0x7ffd)", "3"},
        {"ocmop->ocmo_index_current_subname", "LIBOR_1MO"}}, 1},
      {{{"#ocmo_callback_index_fcn_arg_2(0x7ffd)", "4"}}, 0},
      {{{"ocmop->ocmo_index_current_subname", "libor_1mo"}}, 0},
  };
  for (const Case &c : cases) {
    ctx.match.clear();
    for (const auto &[k, v] : c.want) ctx.match.push_back({ISR_KIND_CALLBACK_MATCH, k, v});
    EXPECT_EQ(isr_lookup_callback_list(&ctx, recorded), c.covered) << c.want.size();
  }

  PlayLog log;
  g_log = &log;
  ctx.callback = logging_callback;
  ctx.msg.isrmsg_fn = "f.isr";
  ctx.start = 1;
  ctx.end = 4;
  ctx.level = 1;
  ctx.match = {{ISR_KIND_CALLBACK_MATCH, "#ocmo_callback_index_fcn_arg_2(0x5)", "7"},
               {ISR_KIND_CALLBACK_MATCH, "ocmop->ocmo_index_current_subname", "NULL"}};
  EXPECT_EQ(isr_process_callback(&ctx, nullptr, &ctx.handle), 2);
  g_log = nullptr;
  EXPECT_EQ(log.errors, std::vector<std::string>{
                            "OCMO_ISR_PLAY: Unable to find matching CALLBACK for for "
                            "CALL=ocmo_cashflows. Looking for: CALLBACK_MATCH=#ocmo_callback_"
                            "index_fcn_arg_2(0x5)=7, CALLBACK_MATCH=ocmop->ocmo_index_current_"
                            "subname=NULL, " + at_line(10, "f.isr")});
  EXPECT_EQ(ctx.start, 1);
  EXPECT_EQ(ctx.end, 4);
}

} // namespace
