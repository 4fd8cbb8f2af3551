// The whole-file update writer through the public interface. The round trip is the main check:
// a fixture deal is opened at its latest update, its update file is written with ocmo_write_cdu,
// and the deal is opened again from a directory that holds only its deal file and the written
// update: blocks, reported tranche factors and coupons, and the pools' factors, balances, coupons,
// fees and terms must come back as they were. The frame's own lines, the temporary-file rule and
// the refusals are checked on the written text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_dist_tables.h"
#include "api/writer/cdu_sink.h"
#include "deal/items/abssum_records.h"
#include "deal/items/blocks.h"
#include "deal/items/credits.h"
#include "deal/items/definevar.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/pools.h"
#include "deal/items/section_records.h"
#include "deal/items/triggers.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/records/miscvars_record.h"
#include "symbols/collateral/credit_values.h"
#include "symbols/functions/trigger_eval.h"

namespace fs = std::filesystem;

namespace {

// A deal opened from the given directories at a settlement after its March 2024 update.
struct Deal {
  OpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  // `pseudo`: the deal gets its credit, expense and collateral pseudo tranches.
  Deal(const char *name, const std::string &dir, bool pseudo = false) {
    settings.ocmomisc_make_collat_tranche = pseudo;
    const std::string dirs = dir + " " + dir;
    h = ocmo_deal(&settings, dirs.c_str(), name, 1, 20240330, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~Deal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings); // a failed open's texts are the record's
  }
  Deal(const Deal &) = delete;
  Deal &operator=(const Deal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  std::string message() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  std::string last_error() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return "";
    std::free(info->errfile);
    return info->errmsg ? info->errmsg : "";
  }
};

// A fresh directory holding a copy of the fixture's deal file; removed at the end. Its name is
// in lower case: the library lower-cases the names of the files it opens.
struct TempDir {
  fs::path path;
  explicit TempDir(const char *deal_file, const std::string &source = kOpenDir) {
    static int serial = 0;
    path = fs::temp_directory_path() /
           ("cdu_writer_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(path);
    fs::copy_file(fs::path(source) / deal_file, path / deal_file);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string read_file(const fs::path &p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hook of the tests: suppresses the distribution tables and records the tags it saw.
std::vector<std::string> g_tags;
int nodistr_hook(char *tag, void *pointer, void *) {
  g_tags.emplace_back(tag);
  if (std::string(tag) == "NODISTR:") *static_cast<int32_t *>(pointer) = 1;
  return 0;
}

struct Block {
  int32_t no;
  double curbal, origbal, prev_factor, coupon;
};
std::vector<Block> blocks_of(cmop deal) {
  std::vector<Block> v;
  for (block *b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    v.push_back({b->blk_no, b->blk_curbal, b->blk_origbal, b->blk_cdi_factor, b->blk_curcpn});
  return v;
}

struct Pool {
  std::string pnum;
  double factor, origbal, wac, servfee;
  int32_t remterm, wala, origterm, groupno;
};
std::vector<Pool> pools_of(cmop deal) {
  std::vector<Pool> v;
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    v.push_back({p->pi_pnum, p->pi_factor, p->pi_origbal, p->pi_wac, p->pi_servfee, p->pi_remterm,
                 p->pi_wala, p->pi_origterm, p->pi_groupno});
  return v;
}

// Writes the deal's update into dir (the deal's name, lower-cased, under 2403/) and opens it
// again from there; checks that the two agree.
void round_trip(const char *name, const char *deal_file, const std::string &source = kOpenDir) {
  SCOPED_TRACE(name);
  Deal first(name, source);
  ASSERT_NE(first.h, nullptr) << first.message();
  ASSERT_EQ(first.deal()->clock.cur_cdu_date, 20240301);
  TempDir dir(deal_file, source);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << first.last_error();
  const fs::path written = dir.path / "2403" / (fs::path(deal_file).stem().string() + ".cdu");
  ASSERT_TRUE(fs::exists(written));
  const std::string text = read_file(written);
  Deal again(name, dir.path.string());
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  EXPECT_EQ(again.deal()->clock.latest_cdu_date, 20240301) << text;

  const std::vector<Block> b1 = blocks_of(first.deal()), b2 = blocks_of(again.deal());
  ASSERT_EQ(b1.size(), b2.size());
  for (size_t i = 0; i < b1.size(); ++i) {
    SCOPED_TRACE(b1[i].no);
    EXPECT_NEAR(b2[i].curbal, b1[i].curbal, 1e-6);
    EXPECT_DOUBLE_EQ(b2[i].origbal, b1[i].origbal);
    EXPECT_NEAR(b2[i].prev_factor, b1[i].prev_factor, 1e-12);
    EXPECT_DOUBLE_EQ(b2[i].coupon, b1[i].coupon);
  }
  for (trp t = first.deal()->items.cmo_trp_list; t; t = t->t_next) {
    trp u = again.deal()->items.cmo_vtranches[t->t_trno];
    SCOPED_TRACE(t->t_trno);
    EXPECT_STREQ(u->t_cusip, t->t_cusip);
    EXPECT_DOUBLE_EQ(u->t_rep_coupon, t->t_rep_coupon);
    // A reported amount comes back as the factor it stands for.
    const double f1 = t->t_rep_balance > 0 ? t->t_rep_balance / t->t_origbal : t->t_alt_factor;
    const double f2 = u->t_rep_balance > 0 ? u->t_rep_balance / u->t_origbal : u->t_alt_factor;
    EXPECT_NEAR(f2, f1, 1e-12);
  }
  const std::vector<Pool> p1 = pools_of(first.deal()), p2 = pools_of(again.deal());
  ASSERT_EQ(p1.size(), p2.size()) << text;
  for (size_t i = 0; i < p1.size(); ++i) {
    SCOPED_TRACE(p1[i].pnum);
    EXPECT_EQ(p2[i].pnum, p1[i].pnum);
    EXPECT_NEAR(p2[i].factor, p1[i].factor, 1e-12);
    EXPECT_DOUBLE_EQ(p2[i].origbal, p1[i].origbal);
    EXPECT_NEAR(p2[i].wac, p1[i].wac, 1e-9);
    EXPECT_NEAR(p2[i].servfee, p1[i].servfee, 1e-9);
    EXPECT_EQ(p2[i].remterm, p1[i].remterm);
    EXPECT_EQ(p2[i].wala, p1[i].wala);
    EXPECT_EQ(p2[i].origterm, p1[i].origterm);
    EXPECT_EQ(p2[i].groupno, p1[i].groupno);
  }
}

// POOLRUN's update reports tranches A and B by TRANCHE FACTOR records and replaces the pools;
// KNOWNRUN's only rolls tranche A to factor 0.9 and keeps the deal file's pools; PASSTHRU has no
// update file at all: opened at a settlement in March 2024, it is written as of that month.
TEST(CduWriter, RoundTripThroughTheUpdateReader) {
  round_trip("POOLRUN", "poolrun.cdi");
  round_trip("KNOWNRUN", "knownrun.cdi");
  round_trip("PASSTHRU", "passthru.cdi", std::string(OCMO_TEST_DATA) + "/e2e");
}

// The frame's lines: the first line with version 8, the as-of line with the collateral pay and
// generation dates, the legend comment, the balance lines computed from the fixture (tranche A
// 5 million at the reported 0.9, B 3 million reported as $3,000,000; blocks A 4.5, B 3 and C 2
// million; pools L1 6 million at 0.95 and L2 4 million at 0.9), and the footer last.
TEST(CduWriter, FrameLinesAndBalances) {
  Deal d("POOLRUN", kOpenDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  TempDir dir("poolrun.cdi");
  g_tags.clear();
  ASSERT_EQ(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), "MY NOTE", nullptr, nodistr_hook), 0)
      << d.last_error();
  const std::string text = read_file(dir.path / "2403" / "poolrun.cdu");
  EXPECT_EQ(text.rfind("! POOLRUN.CDU  Version 8 \nas of 20240301 ", 0), 0) << text;
  EXPECT_NE(text.find("!! MY NOTE\n!\n"), std::string::npos);
  const double deal_bal = 5e6 * 0.9 + 3e6;
  const double block_bal = 4.5e6 + 3e6 + 2e6;
  const double collat = 6e6 * 0.95 + 4e6 * 0.9;
  char line[200];
  std::snprintf(line, sizeof line, "!  Outstanding deal balance = $%.2f\n", deal_bal);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  std::snprintf(line, sizeof line, "!  Outstanding blocks balance = $%.2f\n", block_bal);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  std::snprintf(line, sizeof line, "! Outstanding Collateral balance = $%.2f  (2 pools)\n", collat);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  std::snprintf(line, sizeof line, "!  (in $):       %.0f    %.0f    %.0f\n", deal_bal, block_bal,
                collat);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // Both reported tranches agree with their blocks: no variance, and the plain-percentage form
  // names the largest (0 %) tranche, the first checked.
  EXPECT_NE(text.find("!\n! CDU variance = $0.00 MAX_TRANCHE_PCT A 0.000000\n"
                      " CDU VARIANCE 0.00 OK MAX_TRANCHE_PCT \"A\" 0.000000\n"),
            std::string::npos)
      << text;
  for (const char *tag : {"PARTIAL_CDU:", "CKEY:", "NODISTR:", "WCDUBLKP:", "CONTEXSEN:",
                          "COLLAT:", "CDU_DEAL_COMMENT_STR:"})
    EXPECT_NE(std::find(g_tags.begin(), g_tags.end(), tag), g_tags.end()) << tag;
}

// The coupon-cap rate of a block record is the block's own cap rate, written only while the deal
// tracks coupon caps and the rate is positive; the rate an update file reported is not written
// back in its place.
TEST(CduWriter, CouponCapRateIsTheBlocksOwn) {
  const struct {
    uint8_t tracks;
    double own, reported;
    const char *expect; // the keyword text, or nullptr when none is written
    const char *reason;
  } cases[] = {
      {1, 7.25, 9.5, "{COUPONCAPRATE 7.250000000}", "the block's own rate, not the reported"},
      {1, 0.0, 9.5, nullptr, "no own rate: none, whatever was reported"},
      {0, 7.25, 9.5, nullptr, "the deal tracks no coupon caps"},
  };
  for (const auto &c : cases) {
    Deal d("POOLRUN", kOpenDir);
    ASSERT_NE(d.h, nullptr) << d.message();
    d.deal()->store.has_cpcap_tranches = c.tracks;
    block *b = d.deal()->items.cmo_blkp_list;
    b->b_cap_coupon = c.own;
    b->blk_cdu_couponcap_rate = c.reported;
    TempDir dir("poolrun.cdi");
    ASSERT_EQ(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
        << d.last_error();
    const std::string text = read_file(dir.path / "2403" / "poolrun.cdu");
    if (c.expect)
      EXPECT_NE(text.find(c.expect), std::string::npos) << c.reason << "\n" << text;
    else
      EXPECT_EQ(text.find("COUPONCAPRATE"), std::string::npos) << c.reason << "\n" << text;
  }
}

// The tranche variance check: tranche A's block is moved off its reported balance (0.9 of 5
// million) by the table's amount. A difference under ten dollars counts to the cent, a larger
// one as it stands; the percentage is of the reported balance. A hook that empties the
// "TR_VARIANCE:" message of tranche A takes it out, and tranche B (at its reported balance)
// is left with the largest percentage, 0.
int drop_a_hook(char *tag, void *pointer, void *third) {
  if (std::string(tag) == "TR_VARIANCE:1") *static_cast<char *>(pointer) = '\0';
  return nodistr_hook(tag, pointer, third);
}
TEST(CduWriter, TrancheVarianceCheck) {
  const struct {
    double delta;
    ocmo_cdu_hook_fcn hook;
    double counted; // the variance the footer shows
    const char *tranche;
  } cases[] = {{3.456, nodistr_hook, 3.46, "A"},
               {12.5, nodistr_hook, 12.5, "A"},
               {3.456, drop_a_hook, 0.0, "B"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.delta);
    Deal d("POOLRUN", kOpenDir);
    ASSERT_NE(d.h, nullptr) << d.message();
    block *a = d.deal()->items.cmo_blkp_list;
    a->blk_curbal += c.delta;
    TempDir dir("poolrun.cdi");
    ASSERT_EQ(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), nullptr, nullptr, c.hook), 0)
        << d.last_error();
    const std::string text = read_file(dir.path / "2403" / "poolrun.cdu");
    const double pct = c.counted / (0.9 * 5e6) * 100.0;
    char footer[200];
    std::snprintf(footer, sizeof footer, "! CDU variance = $%.2f MAX_TRANCHE_PCT %s %f\n",
                  c.counted, c.tranche, pct);
    EXPECT_NE(text.find(footer), std::string::npos) << text;
  }
}

// A hook that answers "CONTEXSEN:" with a text puts it, as a COLLAT_CONTEXSEN comment, before
// each pool line of its group and closes the line with a "!" line; the buffer it gets holds a
// NUL and the group number.
std::string g_context_group;
int context_hook(char *tag, void *pointer, void *third) {
  if (std::string(tag) == "CONTEXSEN:") {
    char *buffer = static_cast<char *>(pointer);
    g_context_group = buffer + 1;
    std::strcpy(buffer, "IFDEF #SOMETHING");
  }
  return nodistr_hook(tag, pointer, third);
}
TEST(CduWriter, ContextPrefixOfPoolLines) {
  Deal d("POOLRUN", kOpenDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  FILE *fp = std::tmpfile();
  ASSERT_EQ(ocmo_write_cdu(d.h, fp, nullptr, nullptr, nullptr, context_hook), 0) << d.last_error();
  std::rewind(fp);
  std::string text;
  for (int c; (c = std::fgetc(fp)) != EOF;) text += static_cast<char>(c);
  std::fclose(fp);
  EXPECT_EQ(g_context_group, "0");
  EXPECT_NE(text.find("\n! COLLAT_CONTEXSEN IFDEF #SOMETHING _\nM         L1  FNMA 00 6.5000"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("358:2 358:0 360\n!\n! COLLAT_CONTEXSEN IFDEF #SOMETHING _\nM         L2"),
            std::string::npos)
      << text;
}

// A caller's stream: the writer writes into it and leaves it open; no file is made.
TEST(CduWriter, CallerStreamStaysOpen) {
  Deal d("KNOWNRUN", kOpenDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  FILE *fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(ocmo_write_cdu(d.h, fp, "/nonexistent/dir", nullptr, nullptr, nodistr_hook), 0)
      << d.last_error();
  EXPECT_EQ(std::fputs("more\n", fp) >= 0, true);
  std::rewind(fp);
  char first[64] = {};
  ASSERT_NE(std::fgets(first, sizeof first, fp), nullptr);
  EXPECT_STREQ(first, "! KNOWNRUN.CDU  Version 8 \n");
  std::fclose(fp);
  EXPECT_FALSE(fs::exists("/nonexistent/dir"));
}

// A write that fails part-way leaves no update file, neither the new one nor a temporary one,
// and an earlier file of the month stays as it was. Without the hook the distribution tables
// are written, whose statistics need the cash flows that this deal has not run.
TEST(CduWriter, FailedWriteLeavesNoFile) {
  Deal d("POOLRUN", kOpenDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  TempDir dir("poolrun.cdi");
  fs::create_directory(dir.path / "2403");
  { std::ofstream(dir.path / "2403" / "poolrun.cdu") << "earlier\n"; }
  EXPECT_NE(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), nullptr, nullptr, nullptr), 0);
  EXPECT_NE(d.last_error().find("OCMO_STATS: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD"),
            std::string::npos)
      << d.last_error();
  EXPECT_EQ(read_file(dir.path / "2403" / "poolrun.cdu"), "earlier\n");
  size_t entries = 0;
  for (const auto &e : fs::directory_iterator(dir.path / "2403")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1u);
}

// The capture of tranche updates is refused by name rather than skipped.
TEST(CduWriter, CaptureIsRefusedByName) {
  Deal d("KNOWNRUN", kOpenDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  auto update = [](OCMO *, void **, int32_t) {};
  EXPECT_NE(ocmo_write_cdu(d.h, nullptr, "/tmp", nullptr, update, nodistr_hook), 0);
  EXPECT_NE(d.last_error().find("Update-file tranche-update captures are not supported yet"),
            std::string::npos)
      << d.last_error();
}

// The writer's own fixtures: deals with update files of March 2024 under 2403/.
const std::string kWriterDir = std::string(OCMO_TEST_DATA) + "/api/writer";

// The round trip of a fixture deal for one kind of deal item: the state `state_of` reads is the
// expected one after the deal's own update, the written update holds `section`, and the deal
// opened from the written update has the same state again.
template <class State>
void state_comes_back(const char *name, const char *deal_file, State (*state_of)(cmop),
                      const State &expected, const std::string &section) {
  round_trip(name, deal_file, kWriterDir);
  Deal first(name, kWriterDir);
  ASSERT_NE(first.h, nullptr) << first.message();
  ASSERT_EQ(state_of(first.deal()), expected);
  TempDir dir(deal_file, kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << first.last_error();
  const fs::path written = dir.path / "2403" / (fs::path(deal_file).stem().string() + ".cdu");
  const std::string text = read_file(written);
  EXPECT_NE(text.find(section), std::string::npos) << text;
  Deal again(name, dir.path.string());
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  EXPECT_EQ(state_of(again.deal()), expected) << text;
}

// The optional redemptions' exercise dates as of the update month, by name.
struct Exercise {
  std::string name;
  int32_t partial, full;
  bool operator==(const Exercise &) const = default;
};
std::vector<Exercise> exercises_of(cmop deal) {
  std::vector<Exercise> v;
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next)
    v.push_back({o->optr_name.text, o->cdu_exc_partial, o->cdu_exc_full});
  return v;
}

// CALLREDM's update gives three of its four redemptions exercise dates: ATONCE exercised in full
// at once, PARTLY only in part, INSTEPS in part and later in full; NEVER has none and is not
// written. The three forms, between two "!" lines, are read back to the same dates.
TEST(CduWriter, OptionalRedemptionsComeBack) {
  state_comes_back<std::vector<Exercise>>(
      "CALLREDM", "callredm.cdi", exercises_of,
      {{"ATONCE", 20240225, 20240225},
       {"PARTLY", 20240125, 0},
       {"NEVER", 0, 0},
       {"INSTEPS", 20240125, 20240225}},
      "!\n"
      " OPTREDEEM \"ATONCE\" EXCDATE PARTIAL 20240225 FULL 20240225\n"
      " {#VERCOMP}{3.4}{OPTREDEEM \"PARTLY\" EXCDATE PARTIAL 20240125}{}\n"
      " {#VERCOMP}{3.4}{ OPTREDEEM \"INSTEPS\" EXCDATE PARTIAL 20240125 FULL 20240225}{}\n"
      "!\n");
}

// A deal whose redemptions were never exercised writes no redemption lines at all.
TEST(CduWriter, UnexercisedRedemptionsWriteNothing) {
  const std::string source = std::string(OCMO_TEST_DATA) + "/payment/redemption";
  Deal d("CALLPRO", source);
  ASSERT_NE(d.h, nullptr) << d.message();
  std::string text;
  {
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    ASSERT_EQ(ocmo_write_cdu(d.h, fp, nullptr, nullptr, nullptr, nodistr_hook), 0)
        << d.last_error();
    std::fclose(fp);
    text.assign(buf, len);
    std::free(buf);
  }
  EXPECT_EQ(text.find("OPTREDEEM"), std::string::npos) << text;
  EXPECT_NE(text.find("CDU VARIANCE"), std::string::npos) << text;
}

// The credit enhancements' state as of the update month, by name, with their claim buckets'
// deferred amounts.
struct CreditState {
  std::string name;
  double starting_balance, payout;
  std::vector<std::pair<double, double>> buckets;
  bool operator==(const CreditState &) const = default;
};
std::vector<CreditState> credits_of(cmop deal) {
  std::vector<CreditState> v;
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const cmo_credit *c = deal->items.credits[i];
    CreditState s{c->cr_name.text, c->cr_cdu_starting_balance, c->cr_total_payout_accum, {}};
    for (cbtp b = c->cr_claim_buckets; b; b = b->cbt_next)
      s.buckets.emplace_back(b->cbt_accum_deferclaim, b->cbt_accum_deferclaim_int);
    v.push_back(s);
  }
  return v;
}

// CREDITFG's update gives the reserve fund a starting balance of 95,000 and 4,000 paid out, and
// the financial guaranty 1,500 paid out, 250 deferred on "Senior" and 12.50 of deferred interest
// on "Junior"; "Quiet" has none (its amounts stay at the "not given" mark).
TEST(CduWriter, CreditEnhancementsComeBack) {
  const double none = CMO_CBT_NOT_GIVEN;
  state_comes_back<std::vector<CreditState>>(
      "CREDITFG", "creditfg.cdi", credits_of,
      {{"RF", 95000.0, 4000.0, {}},
       {"FG", 0.0, 1500.0, {{250.0, none}, {none, 12.5}, {none, none}}}},
      "!\n"
      "  RESERVE_FUND RF STARTING_BALANCE 95000.00 TOTAL_PAYOUT_ACCUM 4000.00\n"
      "  FINANCIAL_GUARANTY FG STARTING_BALANCE 0.00 TOTAL_PAYOUT_ACCUM 1500.00 "
      "{#VERCOMP}{3.3g}{CLAIM_BUCKET \"Senior\" ACCUM_DEFERCLAIM 250.00}{} "
      "{#VERCOMP}{3.3g}{CLAIM_BUCKET \"Junior\" ACCUM_DEFERCLAIM_INT 12.50}{}\n"
      "!\n");
}

// The IRRs' current balances.
std::vector<double> irr_balances_of(cmop deal) {
  std::vector<double> v;
  for (const cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next)
    v.push_back(irr->irr_cur_balance);
  return v;
}

// IRRRUN's update gives its IRR a balance of 2,031,250.75 for March 2024; the IRR record gives
// it back as the IRR's current balance.
TEST(CduWriter, IrrBalanceComesBack) {
  state_comes_back<std::vector<double>>("IRRRUN", "irrrun.cdi", irr_balances_of, {2031250.75},
                                        "!\n IRR \"EQ\" OF BALANCE 2031250.75\n!\n");
}

// The expenses' unpaid amounts as of the update month, by name.
std::vector<std::pair<std::string, double>> unpaid_of(cmop deal) {
  std::vector<std::pair<std::string, double>> v;
  for (const cmo_expense *e = deal->items.cmo_expenses; e; e = e->exp_next)
    v.emplace_back(e->exp_name.text, e->exp_unpaid_amt_given);
  return v;
}

// EXPENSEUPD's deal file leaves 800 of the servicer fee unpaid and its update 425.50; the trustee
// and audit fees never had an unpaid amount. Each expense gets its record, and the update month's
// amounts come back.
TEST(CduWriter, ExpenseUnpaidAmountsComeBack) {
  state_comes_back<std::vector<std::pair<std::string, double>>>(
      "EXPENSEUPD", "expenseupd.cdi", unpaid_of,
      {{"TRUSTEE", 0.0}, {"AUDIT", 0.0}, {"SERVICER", 425.5}},
      "!\n"
      " EXPENSE \"TRUSTEE\" UNPAID_AMT 0.00\n"
      " EXPENSE \"AUDIT\" UNPAID_AMT 0.00\n"
      " EXPENSE \"SERVICER\" UNPAID_AMT 425.50\n"
      "!\n!\n");
}

// Each loan's coupon, servicing fees and trustee fee as the deal holds them after its lines.
struct LoanFees {
  std::string pnum;
  double wac, servfee, gdi_servfee, trustee;
  bool operator==(const LoanFees &o) const {
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    return pnum == o.pnum && near(wac, o.wac) && near(servfee, o.servfee) &&
           near(gdi_servfee, o.gdi_servfee) && near(trustee, o.trustee);
  }
};
std::vector<LoanFees> loan_fees_of(cmop deal) {
  std::vector<LoanFees> v;
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    v.push_back({p->pi_pnum, p->pi_wac, p->pi_servfee, p->pi_gdi_servfee,
                 p->pi_cmpiservp ? p->pi_cmpiservp->cmpiserv_trustee : 0.0});
  return v;
}

// ADDONFEE's loan L1 states 6.5 net with fees of 0.25 and a trustee fee of 0.1; its line takes
// the trustee fee off the coupon into the servicing fees. The written line states the coupon
// and fees as the deal file did, so reading it back gives the same loan again (written as the
// deal holds it, the fee would come off twice). The deal in memory is left as it was.
TEST(CduWriter, AddOnFeeIsWrittenAsStated) {
  const std::vector<LoanFees> parsed = {{"L1", 6.4, 0.35, 0.35, 0.1}, {"L2", 6.0, 0.25, 0.25, 0.0}};
  state_comes_back<std::vector<LoanFees>>(
      "ADDONFEE", "addonfee.cdi", loan_fees_of, parsed,
      "\nM         L1  FNMA 00 6.5000  1.000000000000   6000000.00 0.2500 0.2500 360:0 360:0 "
      "360 TRUSTEE 0.1");
  Deal d("ADDONFEE", kWriterDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  TempDir dir("addonfee.cdi", kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << d.last_error();
  EXPECT_EQ(loan_fees_of(d.deal()), parsed) << "the written deal keeps its parsed loans";
}

// The deal's last tranche, which the refusal tests make stand for a pseudo tranche.
trp last_tranche(cmop deal) {
  trp last = deal->items.cmo_trp_list;
  while (last && last->t_next) last = last->t_next;
  return last;
}

// A reported paid amount of an expense (ABS summary item 184 of the pseudo tranche that stands
// for it) is refused by name, before any file is begun. The fixture builds no expense tranches:
// its last tranche is made to stand for the servicer fee.
TEST(CduWriter, ReportedPaidAmountsAreRefusedByName) {
  Deal d("EXPENSEUPD", kWriterDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  cmo_expense *servicer = d.deal()->items.cmo_expenses;
  while (servicer && std::strcmp(servicer->exp_name.text, "SERVICER") != 0)
    servicer = servicer->exp_next;
  ASSERT_NE(servicer, nullptr);
  trp last = last_tranche(d.deal());
  last->t_expp = servicer;
  const int32_t trno = last->t_trno;
  cm_alloc_absi_refs(d.deal());
  absip *paid = cmo_add_absi_link(d.deal(), 184, trno, -1, nullptr, nullptr);
  ASSERT_NE(paid, nullptr);
  paid->absi_valued = 1;
  paid->absi_value = 612.25;
  TempDir dir("expenseupd.cdi", kWriterDir);
  EXPECT_NE(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0);
  EXPECT_NE(d.last_error().find("Update-file reported paid amounts of expenses "
                                "(REPORTED_PAID_AMT) are not supported yet"),
            std::string::npos)
      << d.last_error();
  EXPECT_FALSE(fs::exists(dir.path / "2403" / "expenseupd.cdu"));
  last->t_expp = nullptr;
}

// The groups' original collateral balances, by group number.
std::vector<double> group_origbals_of(cmop deal) {
  std::vector<double> v;
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (const group *gp = cm_group_at(deal, g)) v.push_back(gp->gp_orig_bal);
  return v;
}

// ORIGBALS's update gives group 0 an original balance of 10,000,250.50. Without distribution
// tables the writer restates it on a COLLAT_ORIGBAL record, which the update reader takes back.
TEST(CduWriter, GroupOriginalBalancesComeBack) {
  state_comes_back<std::vector<double>>(
      "ORIGBALS", "origbals.cdi", group_origbals_of, {10000250.5},
      "balance = $0.00\n COLLAT_ORIGBAL GROUP 0 10000250.50\n!\n");
}

std::vector<std::string> userstrs_of(cmop deal) { return deal->hdr.deal_userstrs; }

// ORIGBALS's deal file has one user string; its update restates it and adds one with double
// quotes inside. Each is held once after the update, written once, and read back once: an
// update that restates a user string does not repeat it.
TEST(CduWriter, DealUserStringsComeBackOnce) {
  state_comes_back<std::vector<std::string>>(
      "ORIGBALS", "origbals.cdi", userstrs_of, {"Shelf 2024-A", "Series 7 \"B\" notes"},
      "!\nDEAL_USERSTR \"Shelf 2024-A\"\nDEAL_USERSTR \"Series 7 \"B\" notes\"\n!\n");
}

// The hedges' update-month values: termination date and, per leg, the shortfall.
struct HedgeState {
  std::string name;
  int32_t termination;
  std::vector<std::pair<std::string, double>> shortfalls;
  bool operator==(const HedgeState &) const = default;
};
std::vector<HedgeState> hedges_of(cmop deal) {
  std::vector<HedgeState> v;
  for (const hedge *h = deal->items.records.hedges; h; h = h->hg_next) {
    HedgeState s{h->hg_name, h->hg_termination_date, {}};
    for (const hleg *l = h->hg_legs; l; l = l->hl_next)
      s.shortfalls.emplace_back(l->hl_name, l->hl_cdu_shortfall);
    v.push_back(s);
  }
  return v;
}

// HEDGEUPD's update gives its swap SW a termination date and the leg FIX a shortfall of 125.50;
// both are restated by HEDGE records after the interest-only groups and come back.
TEST(CduWriter, HedgeTerminationAndLegShortfallComeBack) {
  state_comes_back<std::vector<HedgeState>>(
      "HEDGEUPD", "hedgeupd.cdi", hedges_of, {{"SW", 20250915, {{"FIX", 125.5}}}},
      " COLLAT_GROUPS INTEREST_ONLY NONE\n!\n"
      " HEDGE \"SW\" TERMINATION_DATE 20250915\n"
      " HEDGE \"SW\" LEG \"FIX\" SHORTFALL 125.50\n!\n!\n");
}

// A reported paid amount of a leg's tranche goes behind the 3.3a gate. HEDGEUPD builds no leg
// tranches (so its reader drops the record): its last tranche is made to stand for the leg.
TEST(CduWriter, HedgeLegReportedPaidAmountIsGated) {
  Deal d("HEDGEUPD", kWriterDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  trp last = last_tranche(d.deal());
  last->t_hedge_legp = d.deal()->items.records.hedges->hg_legs;
  last->t_reported_paid_amt = 612.25;
  TempDir dir("hedgeupd.cdi", kWriterDir);
  EXPECT_EQ(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << d.last_error();
  last->t_hedge_legp = nullptr;
  last->t_reported_paid_amt = 0.0;
  const std::string text = read_file(dir.path / "2403" / "hedgeupd.cdu");
  EXPECT_NE(text.find(" SHORTFALL 125.50\n!\nifdef #_CMOVER_3.3a _\n"
                      " HEDGE \"SW\" LEG \"FIX\" REPORTED_PAID_AMT 612.25\n!\n"),
            std::string::npos)
      << text;
  Deal again("HEDGEUPD", dir.path.string());
  EXPECT_NE(again.h, nullptr) << again.message() << "\n" << text;
}

// A hedge with a balance of its own is refused by name, before any file is begun.
TEST(CduWriter, HedgeBalancesAreRefusedByName) {
  Deal d("HEDGEUPD", kWriterDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  hedge *h = d.deal()->items.records.hedges;
  const int32_t saved = h->hg_balance_block;
  h->hg_balance_block = 1;
  TempDir dir("hedgeupd.cdi", kWriterDir);
  EXPECT_NE(ocmo_write_cdu(d.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0);
  h->hg_balance_block = saved;
  EXPECT_NE(d.last_error().find("Update-file hedge balances (HEDGE BALANCE STARTING) are not "
                                "supported yet"),
            std::string::npos)
      << d.last_error();
  EXPECT_FALSE(fs::exists(dir.path / "2403" / "hedgeupd.cdu"));
}

std::vector<double> total_account_of(cmop deal) {
  return {deal->sect.cmo_acct[CMO_ACCT_TOTAL]};
}

// MISCACCT's update carries the deal's TOTAL account; the written update's MISCVARS section
// carries it again and the deal opened from it has the same account.
TEST(CduWriter, TotalAccountComesBack) {
  state_comes_back<std::vector<double>>("MISCACCT", "miscacct.cdi", total_account_of, {1234.56},
                                        "\n MISCVARS ACCOUNT TOTAL 1234.56\n");
}

// The hook sees the assembled record under "WCDUMISCP:" and what it changes is written; asked
// for a collateral time stamp, it gets the variable declared and carried, and the file still
// reads back.
int misc_hook(char *tag, void *pointer, void *third) {
  const std::string t = tag;
  if (t == "SYMVAR_NEED_COLLAT_TIMESTAMP:") *static_cast<int32_t *>(pointer) = 20240301;
  if (t == "WCDUMISCP:") static_cast<OCMO_WCDUMISC *>(pointer)->wcdumisc_accounts[0] = 99.5;
  return nodistr_hook(tag, pointer, third);
}

TEST(CduWriter, MiscvarsRecordGoesThroughTheHook) {
  Deal first("MISCACCT", kWriterDir);
  ASSERT_NE(first.h, nullptr) << first.message();
  TempDir dir("miscacct.cdi", kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, misc_hook), 0)
      << first.last_error();
  const std::string text = read_file(dir.path / "2403" / "miscacct.cdu");
  EXPECT_NE(text.find("!\n ifndef #_COLLAT_TIMESTAMP\n   define VARNAMES #_COLLAT_TIMESTAMP\n!\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("#_COLLAT_TIMESTAMP 20240301\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n MISCVARS ACCOUNT TOTAL 99.50\n"), std::string::npos) << text;
  Deal again("MISCACCT", dir.path.string());
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  EXPECT_DOUBLE_EQ(again.deal()->sect.cmo_acct[CMO_ACCT_TOTAL], 99.5);
}

// A deal paying every three months carries three periods of its collateral history after the
// MISCVARS section, newest first from the current collateral period (1 at the update): group 0's
// principal of period 1 and of history period 0; history period -1 is empty, so the record ends
// there. The deal opened from the file reads the records.
TEST(CduWriter, CollateralHistoryComesBack) {
  Deal first("MISCACCT", kWriterDir);
  ASSERT_NE(first.h, nullptr) << first.message();
  cmop deal = first.deal();
  deal->clock.clock_payrule_freq = 3;
  const group *g0 = cm_group_at(deal, 0);
  ASSERT_NE(g0, nullptr);
  double *principal = g0->run.gp_mb.mb_vprincipal;
  ASSERT_NE(principal, nullptr);
  const int32_t history = deal->vect_len + 5; // period 0 of a flow vector
  ASSERT_EQ(deal->clock.collatper, 1);
  principal[1] = 110.0;
  principal[history] = 100.0;
  principal[history + 1] = 0.0;
  TempDir dir("miscacct.cdi", kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << first.last_error();
  const std::string text = read_file(dir.path / "2403" / "miscacct.cdu");
  EXPECT_NE(text.find(" MISCVARS COLLAT_CF GROUP 0 MB_vprincipal [2] 110.00 100.00\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ifdef #_CMOVER_3.1d1 _\n MISCVARS COLLAT_CF GROUP 0 MB_vdefaultamt"),
            std::string::npos)
      << text;
  Deal again("MISCACCT", dir.path.string());
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  EXPECT_EQ(again.deal()->sect.cmo_has_collat_cf_miscvars, 1) << text;
}

// LOOKBACK's rule reads the collateral principal three periods back, so the monthly deal keeps
// the look-back plus two periods of its history: the written update carries them newest first
// (the current collateral period 1, then history periods 0 to -3), and the deal opened from it
// has them in its history slots in the same order.
TEST(CduWriter, LookedBackHistoryComesBackIntoTheHistorySlots) {
  Deal first("LOOKBACK", kWriterDir);
  ASSERT_NE(first.h, nullptr) << first.message();
  cmop deal = first.deal();
  ASSERT_EQ(deal->sect.cmo_max_lookback, 3) << "set while the rule's arguments were parsed";
  ASSERT_EQ(deal->clock.clock_payrule_freq, 1);
  ASSERT_EQ(deal->clock.collatper, 1);
  double *principal = cm_group_at(deal, 0)->run.gp_mb.mb_vprincipal;
  ASSERT_NE(principal, nullptr);
  const int32_t history = deal->vect_len + CMO_MISCVAR_HIST_OFFSET; // period 0 of a flow vector
  const double periods[] = {150.0, 140.0, 130.0, 120.0, 110.0, 100.0}; // period 1 down to -4
  principal[1] = periods[0];
  for (int32_t i = 1; i < 6; ++i) principal[history + i - 1] = periods[i];
  TempDir dir("lookback.cdi", kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << first.last_error();
  const std::string text = read_file(dir.path / "2403" / "lookback.cdu");
  EXPECT_NE(text.find(" MISCVARS COLLAT_CF GROUP 0 MB_vprincipal [5] 150.00 140.00 130.00 "
                      "120.00 110.00\n"),
            std::string::npos)
      << "three periods back plus two; period -4 is beyond them\n"
      << text;
  Deal again("LOOKBACK", dir.path.string());
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  cmop reopened = again.deal();
  EXPECT_EQ(reopened->sect.cmo_max_lookback, 3);
  EXPECT_EQ(reopened->sect.cmo_has_collat_cf_miscvars, 1);
  EXPECT_EQ(reopened->run.cmo_collat_cf_restored, 1) << "the collateral queries read the history";
  const double *back = cm_group_at(reopened, 0)->run.gp_mb.mb_vprincipal;
  ASSERT_NE(back, nullptr);
  const int32_t slots = reopened->vect_len + CMO_MISCVAR_HIST_OFFSET;
  for (int32_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(back[slots + i], periods[i]) << "value " << i;
}

// A monthly deal without look-back carries no history: a record would hold one period only.
TEST(CduWriter, MonthlyDealCarriesNoCollateralHistory) {
  Deal first("MISCACCT", kWriterDir);
  ASSERT_NE(first.h, nullptr) << first.message();
  ASSERT_EQ(first.deal()->clock.clock_payrule_freq, 1);
  TempDir dir("miscacct.cdi", kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << first.last_error();
  const std::string text = read_file(dir.path / "2403" / "miscacct.cdu");
  EXPECT_EQ(text.find("COLLAT_CF"), std::string::npos) << text;
}

} // namespace

namespace {

// A trigger's as-of values: the ones a run starts from.
struct TriggerState {
  std::string name;
  double testval, targetval, trigval;
  bool operator==(const TriggerState &) const = default;
};
void PrintTo(const TriggerState &s, std::ostream *os) {
  *os << s.name << " " << s.testval << " " << s.targetval << " " << s.trigval;
}
std::vector<TriggerState> trigger_states(cmop deal) {
  std::vector<TriggerState> v;
  for (const cmo_trigger *t = deal->items.triggers; t; t = t->trig_next)
    v.push_back({t->trig_name, t->trig_start_testval, t->trig_start_targetval,
                 t->trig_start_trigval});
  return v;
}

// TRIGGERS's update gives OC its as-of values in the older words and DQ in the START_ words;
// STEP has none. Here OC has been computed for the month, DQ is overridden to always pass and
// STEP stays unknown: the written records carry OC's computed values, DQ's as-of values with
// its trigger value passing, and STEP unset, and the deal opened from them starts from those.
TEST(CduWriter, TriggerStateComesBack) {
  Deal first("TRIGGERS", kWriterDir);
  ASSERT_NE(first.h, nullptr) << first.message();
  constexpr double kUnset = 8888888.0;
  ASSERT_EQ(trigger_states(first.deal()),
            (std::vector<TriggerState>{{"OC", 1.45, 1.2, 0.25},
                                       {"DQ", 0.06, 0.05, -0.01},
                                       {"STEP", kUnset, kUnset, kUnset}}));
  cmo_trigger *oc = cm_trigname_p(first.deal(), "OC");
  oc->trig_testval = 1.4;
  oc->trig_targetval = 1.2;
  oc->trig_trigval = 0.125;
  cm_trigname_p(first.deal(), "DQ")->trig_effective = CMO_TRIG_EFFECTIVE_ALWAYSPASS;
  TempDir dir("triggers.cdi", kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, nodistr_hook), 0)
      << first.last_error();
  const std::string text = read_file(dir.path / "2403" / "triggers.cdu");
  EXPECT_NE(text.find(" TRIGGER \"OC\" START_TESTVAL 1.4 START_TARGETVAL 1.2 START_TRIGVAL 0.125\n"
                      " TRIGGER \"DQ\" START_TESTVAL 0.06 START_TARGETVAL 0.05 START_TRIGVAL 1\n"
                      " TRIGGER \"STEP\" START_TESTVAL 8888888 START_TARGETVAL 8888888 "
                      "START_TRIGVAL 8888888\n"),
            std::string::npos)
      << text;
  Deal again("TRIGGERS", dir.path.string());
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  EXPECT_EQ(trigger_states(again.deal()),
            (std::vector<TriggerState>{{"OC", 1.4, 1.2, 0.125},
                                       {"DQ", 0.06, 0.05, 1.0},
                                       {"STEP", kUnset, kUnset, kUnset}}))
      << text;
}

} // namespace

namespace {

// POOLRUN after a run at 6 CPR, stored in memory for the statistics.
struct RunDeal : Deal {
  RunDeal() : Deal("POOLRUN", kOpenDir) {
    if (!h) return;
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};

// The TRDIST hook of the tests: records the three numbers and moves the row to tranche month 1.
struct TrdistCall {
  int32_t trno, index, offset;
  bool operator==(const TrdistCall &) const = default;
};
std::vector<TrdistCall> g_trdist;
int month_one_hook(char *tag, void *pointer, void *) {
  if (std::string(tag) != "TRDIST:") return 0;
  int32_t *numbers = static_cast<int32_t *>(pointer);
  g_trdist.push_back({numbers[0], numbers[1], numbers[2]});
  numbers[1] = 1;
  return 0;
}

// A tranche's distribution items as the update reader stores them, by item number
// (Princ$Paid 0, Int$Paid 1, Princ$Sched 2, Princ$Unsch 3, Princ$AccDir 4, Princ$Accru 5,
// Bal$Ntl 6).
std::vector<double> short_items(const tranche *t) { return {t->t_dist, t->t_dist + 7}; }

// The run's figures of a tranche at tranche month 1, in the same item order; a vector the run
// did not keep is 0.
std::vector<double> month_one(OCMO *h, int32_t trno) {
  if (ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0) != 0) return {};
  auto at = [](const double *v) { return v ? v[1] : 0.0; };
  return {at(h->ocmot_vprincipal),        at(h->ocmot_vinterest),
          at(h->ocmot_vschedprincipal),   at(h->ocmot_vunschedprincipal),
          at(h->ocmot_vaccrdirprincipal), at(h->ocmot_vaccruedprincipal),
          at(h->ocmot_vnotional_bal)};
}

// The tranche table of a PRIVATE deal after a run: one row per tranche with the seven short
// columns. The hook sees each row's tranche, index 0 (the update month, the vectors' first
// entry, as every tranche of POOLRUN is entitled from the run's first period) and offset 0, and
// moves the rows to tranche month 1; the deal opened from the file has each tranche's figures of
// that month in its distribution items, read back by the columns' names.
TEST(CduWriter, TrancheDistributionsComeBack) {
  RunDeal first;
  ASSERT_NE(first.h, nullptr) << first.message();
  ASSERT_EQ(first.h->ocmo_run_stage, 4) << first.last_error();
  std::vector<std::vector<double>> expected;
  for (int32_t trno = 1; trno <= 3; ++trno) {
    expected.push_back(month_one(first.h, trno));
    ASSERT_EQ(expected.back().size(), 7u) << first.last_error();
  }
  EXPECT_GT(expected[0][1], 0.0) << "tranche A is paid interest in month 1";
  EXPECT_GT(expected[0][0], 0.0) << "and principal";
  TempDir dir("poolrun.cdi");
  g_trdist.clear();
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, month_one_hook),
            0)
      << first.last_error();
  EXPECT_EQ(g_trdist, (std::vector<TrdistCall>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  const std::string text = read_file(dir.path / "2403" / "poolrun.cdu");
  EXPECT_NE(text.find("!\n Tranche_Distributions:  version 4\n! Name                    Int$Paid"),
            std::string::npos)
      << text;
  Deal again("POOLRUN", dir.path.string());
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  for (int32_t trno = 1; trno <= 3; ++trno) {
    SCOPED_TRACE(trno);
    const tranche *t = again.deal()->items.cmo_vtranches[trno];
    EXPECT_EQ(t->t_has_dist, 1);
    EXPECT_EQ(t->t_dist_version, 4);
    const std::vector<double> items = short_items(t);
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_NEAR(items[i], expected[trno - 1][i], 0.005) << "item " << i;
  }
}

// The order of the tranche list, with the handle's kind codes of POOLRUN's tranches A, B and C
// changed: each later kind of pseudo tranche must follow the earlier ones, and a kind without a
// table is passed over. A deal without payment rules gets the tranche table's header but rows
// only for its collateral.
TEST(CduWriter, DistributionTablesFollowTheTrancheList) {
  struct Case {
    int32_t kinds[3];
    bool payrules;
    const char *error;           // or NULL: the write succeeds
    std::vector<std::string> in; // texts of the written file
    std::vector<std::string> out;
    const char *why;
    bool couponcap = false; // the deal tracks coupon-cap shortfalls
  } cases[] = {
      {{0, 0, 5}, true, nullptr,
       {" Credit_Distributions:  version 3\n! Name                   Cur$Reinv", "\n  C  "},
       {"Expense_", "Hedge_", "Collateral_"}, "a credit pseudo tranche last"},
      {{0, 5, 0}, true, CMO_MSG_WCDU_CREDIT_LAST, {}, {}, "a tranche after a credit"},
      {{0, 10, 5}, true, CMO_MSG_WCDU_EXPENSE_LAST, {}, {}, "a credit after an expense"},
      {{0, 13, 5}, true, CMO_MSG_WCDU_HEDGE_LAST, {}, {}, "a credit after a hedge"},
      {{4, 0, 0}, true, CMO_MSG_WCDU_COLLAT_LAST, {}, {}, "a tranche after a collateral group"},
      {{0, 8, 4}, true, nullptr,
       {"\n Collateral_Distributions:  version 4\n! Name                    Int$Paid"},
       {"Credit_", "Expense_", "Hedge_", "\n  B  "},
       "a collateral group first: no credit, expense or hedge table; kind 8 has no row"},
      {{0, 10, 13}, true, nullptr,
       {" Expense_Distributions:  version 4\n", " Hedge_Distributions:  version 4\n"},
       {"Credit_", "Collateral_"}, "an expense, then a hedge"},
      {{3, 0, 0}, true, nullptr, {"\n  B  "}, {"\n  A  "},
       "kind 3 named as a real tranche: no row of its own"},
      {{0, 0, 0}, true, nullptr,
       {"       Bal$Ntl       CoupcapShf  AccumCoupcapShf PaybackCPcapShort\n",
        "\n  A                           0.00             0.00             0.00             0.00"
        "             0.00             0.00             0.00             0.00             0.00"
        "             0.00\n"},
       {}, "coupon-cap tracking: three more columns in header and rows", true},
      {{0, 0, 4}, false, nullptr,
       {" Tranche_Distributions:  version 4\n", " Collateral_Distributions:  version 4\n",
        "\n  C  "},
       {"\n  A  ", "\n  B  "}, "no payment rules: only the collateral row"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RunDeal d;
    ASSERT_NE(d.h, nullptr) << d.message();
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    for (int32_t i = 0; i < 3; ++i) d.h->ocmo_tr_kind[i + 1] = c.kinds[i];
    d.deal()->hdr.payrules_seen = c.payrules;
    d.deal()->blocks.cmo_has_cpncap = c.couponcap;
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    const int32_t rc = ocmo_write_cdu(d.h, fp, nullptr, nullptr, nullptr, nullptr);
    std::rewind(fp);
    std::string text;
    for (int ch; (ch = std::fgetc(fp)) != EOF;) text += static_cast<char>(ch);
    std::fclose(fp);
    if (c.error) {
      EXPECT_NE(rc, 0);
      EXPECT_NE(d.last_error().find(c.error), std::string::npos) << d.last_error();
      continue;
    }
    ASSERT_EQ(rc, 0) << d.last_error();
    const size_t end = text.find(" Block 1 ");
    const std::string tables = text.substr(0, end);
    for (const std::string &s : c.in) EXPECT_NE(tables.find(s), std::string::npos) << s << tables;
    for (const std::string &s : c.out) EXPECT_EQ(tables.find(s), std::string::npos) << s << tables;
  }
}

} // namespace
namespace {

// CREDITDIST opened with its pseudo tranches: tranches A, B and C, the reserve fund RF (kind 5)
// and the collateral of group 0 (COLLAT, kind 4), in that order. After a run the credit table
// (version 3) carries the fund's credit value as its current balance and the collateral table
// its group; the deal opened from the file has both rows in the pseudo tranches' items.
TEST(CduWriter, CreditAndCollateralRowsComeBack) {
  Deal first("CREDITDIST", kWriterDir, true);
  ASSERT_NE(first.h, nullptr) << first.message();
  ASSERT_EQ(first.h->ocmo_ntranches, 5);
  EXPECT_EQ(first.h->ocmo_tr_kind[4], 5);
  EXPECT_EQ(first.h->ocmo_tr_kind[5], 4);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(first.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(first.h->ocmo_run_stage, 4) << first.last_error();
  TempDir dir("creditdist.cdi", kWriterDir);
  ASSERT_EQ(ocmo_write_cdu(first.h, nullptr, dir.path.c_str(), nullptr, nullptr, nullptr), 0)
      << first.last_error();
  const std::string text = read_file(dir.path / "2403" / "creditdist.cdu");
  const trp rf = first.deal()->items.cmo_vtranches[4];
  ASSERT_NE(rf->t_credp, nullptr);
  const double credit_value = cmsymbl_credit_val(first.deal(), rf->t_credp);
  EXPECT_GT(credit_value, 0.0);
  const std::string credit_row = cdu_format("\n  RF              %16.2f %16.2f %16.2f %16.2f "
                                            "%16.2f %16.2f",
                                            0.0, 0.0, 0.0, 0.0, 0.0, credit_value);
  EXPECT_NE(text.find(" Credit_Distributions:  version 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find(credit_row), std::string::npos) << "Cur$Bal is the credit value\n" << text;
  EXPECT_NE(text.find(" Collateral_Distributions:  version 4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  COLLAT          "), std::string::npos) << text;
  Deal again("CREDITDIST", dir.path.string(), true);
  ASSERT_NE(again.h, nullptr) << again.message() << "\n" << text;
  const tranche *rf2 = again.deal()->items.cmo_vtranches[4];
  const tranche *collat2 = again.deal()->items.cmo_vtranches[5];
  EXPECT_EQ(rf2->t_has_dist, 1);
  EXPECT_EQ(rf2->t_dist_version, 3);
  EXPECT_NEAR(rf2->t_dist[5], credit_value, 0.005) << "Cur$Bal is the credit reader's item 5";
  EXPECT_EQ(collat2->t_has_dist, 1);
  EXPECT_EQ(collat2->t_dist_version, 4);
}

} // namespace
namespace {

// The text of an update file written to a temporary stream.
std::string written_text(OCMO *h, ocmo_cdu_hook_fcn hook) {
  FILE *fp = std::tmpfile();
  if (!fp) return "";
  const int32_t rc = ocmo_write_cdu(h, fp, nullptr, nullptr, nullptr, hook);
  std::rewind(fp);
  std::string text;
  for (int ch; (ch = std::fgetc(fp)) != EOF;) text += static_cast<char>(ch);
  std::fclose(fp);
  return rc == 0 ? text : "";
}

// The part of a file from the first line holding `from` up to the first line after it holding
// `to` (the whole rest without one).
std::string between(const std::string &text, const char *from, const char *to) {
  const size_t begin = text.find(from);
  if (begin == std::string::npos) return "";
  const size_t end = text.find(to, begin + std::strlen(from));
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Each tranche's principal and interest of the run's first period.
std::vector<double> first_period_flows(OCMO *h) {
  std::vector<double> v;
  for (int32_t trno = 1; trno <= h->ocmo_ntranches; ++trno) {
    if (h->ocmo_tr_kind && h->ocmo_tr_kind[trno] != 0) continue;
    if (ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0) != 0) return {};
    v.push_back(h->ocmot_vprincipal ? h->ocmot_vprincipal[1] : -1.0);
    v.push_back(h->ocmot_vinterest ? h->ocmot_vinterest[1] : -1.0);
  }
  return v;
}

void run_at_6_cpr(OCMO *h) {
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

// An update file states the deal as of its update month whether or not the deal has been run:
// the run leaves its blocks, credit balances and collateral at the run's end (POOLRUN's block A
// paid down to 0), and the file written after it must still carry the month's block records
// (block A at 0.9), tranche factors, credit records and collateral section. Written without the
// distribution tables the two files are the same text; with the tables, the block records are
// still those of the file without a run. The deal reopened from the file written after the run
// pays in its first period what the opened deal paid in its own.
TEST(CduWriter, WriteAfterARunStatesTheUpdateMonth) {
  const struct {
    const char *name, *deal_file;
    std::string dir;
    bool pseudo;
  } cases[] = {
      {"POOLRUN", "poolrun.cdi", kOpenDir, false},
      {"CREDITDIST", "creditdist.cdi", kWriterDir, false},
      {"EXPENSEUPD", "expenseupd.cdi", kWriterDir, false},
      {"MISCACCT", "miscacct.cdi", kWriterDir, false},
      {"TRIGGERS", "triggers.cdi", kWriterDir, false},
      {"HEDGEUPD", "hedgeupd.cdi", kWriterDir, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Deal opened(c.name, c.dir, c.pseudo);
    ASSERT_NE(opened.h, nullptr) << opened.message();
    const std::string unrun = written_text(opened.h, nodistr_hook);
    ASSERT_FALSE(unrun.empty()) << opened.last_error();

    Deal ran(c.name, c.dir, c.pseudo);
    ASSERT_NE(ran.h, nullptr) << ran.message();
    run_at_6_cpr(ran.h);
    ASSERT_EQ(ran.h->ocmo_run_stage, 4) << ran.last_error();
    const std::vector<double> flows = first_period_flows(ran.h);
    ASSERT_FALSE(flows.empty()) << ran.last_error();
    EXPECT_GT(flows[0], 0.0) << "the first tranche is paid principal in the first period";
    const std::string after = written_text(ran.h, nodistr_hook);
    ASSERT_FALSE(after.empty()) << ran.last_error();
    // Section by section first, so that a failure names the section; then the whole text.
    const std::pair<const char *, const char *> sections[] = {
        {" TRANCHE FACTOR", "\n!"},
        {"!\n Block 1 ", "Outstanding blocks balance"},
        {"RESERVE_FUND", "\n!"},
        {"START_COLLAT:", "CDU VARIANCE"},
    };
    for (const auto &[from, to] : sections) {
      SCOPED_TRACE(from);
      EXPECT_EQ(between(after, from, to), between(unrun, from, to));
    }
    EXPECT_EQ(after, unrun);

    const std::string with_tables = written_text(ran.h, nullptr);
    ASSERT_FALSE(with_tables.empty()) << ran.last_error();
    EXPECT_NE(with_tables.find("_Distributions:"), std::string::npos);
    for (const auto &[from, to] : sections) {
      SCOPED_TRACE(from);
      EXPECT_EQ(between(with_tables, from, to), between(unrun, from, to));
    }

    TempDir dir(c.deal_file, c.dir);
    ASSERT_EQ(ocmo_write_cdu(ran.h, nullptr, dir.path.c_str(), nullptr, nullptr, nullptr), 0)
        << ran.last_error();
    Deal again(c.name, dir.path.string(), c.pseudo);
    ASSERT_NE(again.h, nullptr) << again.message();
    run_at_6_cpr(again.h);
    ASSERT_EQ(again.h->ocmo_run_stage, 4) << again.last_error();
    const std::vector<double> again_flows = first_period_flows(again.h);
    ASSERT_EQ(again_flows.size(), flows.size());
    for (size_t i = 0; i < flows.size(); ++i) EXPECT_NEAR(again_flows[i], flows[i], 0.005) << i;
  }
}

// A run that fails puts the handle's stage back to the opening's but leaves the deal where the
// run stopped: a deal whose clock stands past the run's first period is written as of its
// update month too. A block moved while the clock stands at the start is the caller's own
// change and is written as it stands.
TEST(CduWriter, DealLeftByAFailedRunStatesTheUpdateMonth) {
  Deal opened("POOLRUN", kOpenDir);
  ASSERT_NE(opened.h, nullptr) << opened.message();
  const std::string unrun = written_text(opened.h, nodistr_hook);
  ASSERT_FALSE(unrun.empty()) << opened.last_error();
  const char *from = "!\n Block 1 ", *to = "Outstanding blocks balance";
  for (const bool clock_moved : {true, false}) {
    SCOPED_TRACE(clock_moved);
    Deal d("POOLRUN", kOpenDir);
    ASSERT_NE(d.h, nullptr) << d.message();
    ASSERT_EQ(d.h->ocmo_run_stage, 1);
    if (clock_moved) d.deal()->curper += 3;
    d.deal()->items.cmo_blkp_list->blk_curbal = 1000000.0;
    const std::string text = written_text(d.h, nodistr_hook);
    ASSERT_FALSE(text.empty()) << d.last_error();
    if (clock_moved) {
      EXPECT_EQ(between(text, from, to), between(unrun, from, to));
      EXPECT_EQ(d.deal()->curper, d.deal()->clock.startper);
    } else {
      EXPECT_NE(text.find(" Block 1 \"A\"\n  0.200000000000  PREV"), std::string::npos) << text;
    }
  }
}

// A forecasted file states the month its run stopped at: after a run, the deal is written where
// the run left it (POOLRUN's block A paid down), not put back at the update month.
TEST(CduWriter, ForecastedFileStaysWhereTheRunStopped) {
  Deal d("POOLRUN", kOpenDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  run_at_6_cpr(d.h);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const double run_end = d.deal()->items.cmo_blkp_list->blk_curbal;
  ASSERT_LT(run_end, 4500000.0);
  FILE *fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(ocmo_write_cdu(d.h, fp, nullptr, "FORECASTED_CDU NO_CHECK", nullptr, nodistr_hook), 0)
      << d.last_error();
  std::fclose(fp);
  EXPECT_DOUBLE_EQ(d.deal()->items.cmo_blkp_list->blk_curbal, run_end);
}

// A deal its caller pays period by period stands at the period it has reached, which a file of
// the update month cannot state: the write is refused by name and leaves the deal where it was.
TEST(CduWriter, DealPaidPaymentByPaymentIsRefusedByName) {
  Deal d("POOLRUN", kOpenDir);
  ASSERT_NE(d.h, nullptr) << d.message();
  d.h->ocmo_pmt_to_pmt_mode = 1;
  const int32_t curper = d.deal()->curper;
  EXPECT_EQ(written_text(d.h, nodistr_hook), "");
  EXPECT_NE(d.last_error().find(
                "Update-file records of deals paid payment by payment are not supported yet"),
            std::string::npos)
      << d.last_error();
  EXPECT_EQ(d.deal()->curper, curper);
}

} // namespace
