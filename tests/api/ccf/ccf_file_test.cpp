// CCF files: a tranche's statistics written by ocmo_override_asset_write_ccf and read back by
// ocmo_override_asset_read_ccf, and the writer's and reader's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/ccf/ccf_fields.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_ccf.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "deal/items/classes.h"
#include "parser/lexer/item_names.h"
#include "deal/runstate/override_asset_state.h"
#include "payment/interest/tranche_record.h"
#include "support/temp_dir.h"

namespace {

// The e2e pass-through (one tranche "A" of 400 million, update month 2024-01) run at 6 CPR,
// with the statistics of tranche A.
struct StatsDeal : OpenedDeal {
  explicit StatsDeal(bool stats = true, const char *kept = nullptr)
      : OpenedDeal("PASSTHRU", std::string(OCMO_TEST_DATA) + "/e2e") {
    double speeds[2] = {0.0, 6.0};
    if (!h) return;
    for (int32_t k = 0; kept && k < CMO_N_OCMOT_CODES; ++k)
      if (std::strcmp(ocmotv_name_list[k], kept) == 0) deal()->run.select_ocmot_vectors[k] = 1;
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (stats) ocmo_stats(h, 1, 0.0, OCMOPY_PRICE, 100.0);
  }
};

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A writer's request with its own message buffer and texts.
struct Request {
  char msg[4096] = {};
  std::string file, deal = "PASSTHRU", tranche = "A", comment = "run at 6 CPR";
  OCMO_ACCF a{};
  explicit Request(const std::string &path) : file(path) { reset(); }
  void reset() {
    a = OCMO_ACCF{};
    a.accf_rw_mode = OCMORWCCF_WRITE_FROM_STATS;
    a.accf_filename = file.c_str();
    a.accf_errmsg = msg;
    a.accf_comment_str = comment.data();
    a.accf_id1_dealname = deal.data();
    a.accf_id2_trname = tranche.data();
  }
};

// A reader's request with buffers of the documented sizes.
struct ReadRequest {
  char msg[4096] = {}, dealname[MAX_CCF_ID_STR_LENGTH + 1] = {};
  char trname[MAX_CCF_ID_STR_LENGTH + 1] = {}, comment[MAX_CCF_COMMENT_STR_LENGTH + 1] = {};
  std::string file;
  OCMO_ACCF a{};
  ReadRequest(const std::string &path, int mode) : file(path) {
    a.accf_rw_mode = mode;
    a.accf_filename = file.c_str();
    a.accf_errmsg = msg;
    a.accf_id1_dealname = dealname;
    a.accf_id2_trname = trname;
    a.accf_comment_str = comment;
  }
};

TEST(CcfFile, WrittenFromTheStatisticsAndReadBack) {
  StatsDeal d(true, "UNREALIZED_WRITEDOWNACCUM");
  ASSERT_NE(d.h, nullptr);
  ASSERT_EQ(d.h->ocmot_trancheno, 1) << d.last_error();
  const OCMO &h = *d.h;
  const int32_t n = h.ocmot_matures;
  ASSERT_GT(n, 12);
  TempDir tmp("ccf_round_trip");
  Request w(tmp.path("a.ccf"));
  ASSERT_EQ(ocmo_override_asset_write_ccf(d.h, &w.a), 0) << w.msg;

  // The file's first line names deal and tranche; a record is one line of "="-ended fields.
  const std::string text = slurp(w.file);
  EXPECT_EQ(text.rfind("! Orvex CCF file for PASSTHRU,A", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("\n1=20240225=2323364.105740249=2500000.000000000="), std::string::npos);
  // A kept vector is a field of the file; one the handle does not keep is none.
  EXPECT_NE(text.find(" VUNREALIZED_WRITEDOWNACCUM "), std::string::npos);
  EXPECT_EQ(text.find(" VPREPAYPENALTY "), std::string::npos);

  // Mode 0 needs no handle and gives the header values.
  ReadRequest r(w.file, OCMORWCCF_READ_HEADER);
  ASSERT_EQ(ocmo_override_asset_read_ccf(nullptr, &r.a), 0) << r.msg;
  EXPECT_STREQ(r.dealname, "PASSTHRU");
  EXPECT_STREQ(r.trname, "A");
  EXPECT_STREQ(r.comment, "run at 6 CPR");
  EXPECT_EQ(r.a.accf_cf_length, n);
  EXPECT_EQ(r.a.accf_base_paydate, 20240125);
  EXPECT_EQ(r.a.accf_orig_first_paydate, 20240225);
  EXPECT_EQ(r.a.accf_first_forecasted_date, 20240225); // the month after the 2024-01 update
  EXPECT_EQ(r.a.accf_freq, 12);
  EXPECT_EQ(r.a.accf_notional_flag, 0);
  EXPECT_DOUBLE_EQ(r.a.accf_face_amt, 400000000.0);
  EXPECT_DOUBLE_EQ(r.a.accf_cur_coupon, 7.5);

  // Mode 2 gives the vectors of every record by override code, to nine decimals.
  std::vector<double> pay(n + 1), prin(n + 1), bal(n + 1), loss(n + 1);
  int codes[] = {OCMOOVRDCF_VPAYDATES, OCMOOVRDCF_VPRINCIPAL, OCMOOVRDCF_VBALANCE,
                 OCMOOVRDCF_VLOSSINTEREST};
  double *vectors[] = {pay.data(), prin.data(), bal.data(), loss.data()};
  ReadRequest v(w.file, OCMORWCCF_READ_VECTORS);
  v.a.accf_cf_length = n;
  v.a.accf_n_vectors = 4;
  v.a.accf_vector_types = codes;
  v.a.accf_vectors = vectors;
  ASSERT_EQ(ocmo_override_asset_read_ccf(d.h, &v.a), 0) << v.msg;
  for (int32_t i = 0; i <= n; ++i) {
    EXPECT_NEAR(prin[i], h.ocmot_vprincipal[i], 1e-8) << "period " << i;
    EXPECT_NEAR(bal[i], h.ocmot_vbalance[i], 1e-8) << "period " << i;
    EXPECT_EQ(loss[i], 0.0) << "period " << i;
  }
  EXPECT_EQ(pay[0], 20240125.0);
  EXPECT_EQ(pay[12], 20250125.0);

  // Mode 1: the balances of the last record on or before the deal's cut-off date, record 0 at
  // least. Without a cut-off date the limit is the determination date of the latest update's
  // collateral pay date; a cut-off date moves it.
  ASSERT_EQ(d.deal()->hdr.cutoff_date, 0);
  const int32_t determ = ocmo_date_convert(
      d.h, OCMODATE_COLLPAYDATE_TO_DETERMDATE,
      ocmo_date_convert(d.h, OCMODATE_CDUDATE_TO_COLLPAYDATE, 20240101, nullptr, nullptr),
      nullptr, nullptr);
  for (int32_t cutoff : {0, 20240601, 19990101}) {
    d.deal()->hdr.cutoff_date = cutoff;
    ReadRequest c(w.file, OCMORWCCF_READ_CURBAL);
    ASSERT_EQ(ocmo_override_asset_read_ccf(d.h, &c.a), 0) << c.msg;
    const double limit = cutoff ? cutoff : determ;
    int32_t last = 0;
    for (int32_t i = 1; i <= n && pay[i] <= limit; ++i) last = i;
    EXPECT_EQ(c.a.accf_cur_paydate, static_cast<long>(pay[last])) << "cut-off " << cutoff;
    EXPECT_NEAR(c.a.accf_cur_balance, bal[last], 1e-8) << "cut-off " << cutoff;
  }
  d.deal()->hdr.cutoff_date = 0;
  EXPECT_EQ(pay[5], 20240625.0); // the cut-off 20240601 ends on record 4
}

TEST(CcfFile, WriterRefusalsLeaveNoFile) {
  StatsDeal d;
  ASSERT_NE(d.h, nullptr);
  TempDir tmp("ccf_refusals");
  const std::string path = tmp.path("r.ccf");
  const std::string fn = " " + path;
  struct Case {
    const char *why;
    void (*change)(Request &);
    std::string message; // a prefix of the message
  } cases[] = {
      {"comment of 2001 characters", [](Request &q) {
         q.comment.assign(MAX_CCF_COMMENT_STR_LENGTH + 1, 'c');
         q.a.accf_comment_str = q.comment.data();
       }, "Unable to write into file " + path + " - length of accf_comment_str exceeds"},
      {"comment of two lines", [](Request &q) {
         q.comment = "first\n=ENV CF_LENGTH 9";
         q.a.accf_comment_str = q.comment.data();
       }, "Unable to write into file " + path + " - accf_comment_str holds a line break"},
      {"deal identifier of 1001 characters", [](Request &q) {
         q.deal.assign(MAX_CCF_ID_STR_LENGTH + 1, 'D');
         q.a.accf_id1_dealname = q.deal.data();
       }, "Unable to write into file " + path + " - length of id1 (dealname) exceeds"},
      {"tranche identifier of 1001 characters", [](Request &q) {
         q.tranche.assign(MAX_CCF_ID_STR_LENGTH + 1, 'T');
         q.a.accf_id2_trname = q.tranche.data();
       }, "Unable to write into file " + path + " - length id2 (trname) exceeds"},
      {"no tranche identifier", [](Request &q) { q.a.accf_id2_trname = nullptr; },
       "Must set the accf_id1_dealname and accf_id2_trname"},
      {"another deal", [](Request &q) { q.a.accf_id1_dealname = const_cast<char *>("OTHER"); },
       "Write CCF requested for deal OTHER which does not match deal PASSTHRU"},
      {"another tranche", [](Request &q) { q.a.accf_id2_trname = const_cast<char *>("R"); },
       "Write CCF requested for tranche R which does not match tranche for which ocmo_stats()"},
      {"a reader's mode", [](Request &q) { q.a.accf_rw_mode = OCMORWCCF_READ_HEADER; },
       "ocmo_override_asset_write_ccf() called with accf_rw_mode= 0.  Only "
       "OCMORWCCF_WRITE_FROM_STATS mode is allowed "},
  };
  for (const Case &c : cases) {
    Request q(path);
    c.change(q);
    EXPECT_EQ(ocmo_override_asset_write_ccf(d.h, &q.a), 2) << c.why;
    EXPECT_EQ(std::string(q.msg).rfind(c.message, 0), 0u) << c.why << ": " << q.msg;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.why;
    // Without a message buffer the result is the same.
    q.a.accf_errmsg = nullptr;
    EXPECT_EQ(ocmo_override_asset_write_ccf(d.h, &q.a), 2) << c.why;
  }
  Request unnamed(path);
  unnamed.a.accf_filename = nullptr;
  EXPECT_EQ(ocmo_override_asset_write_ccf(d.h, &unnamed.a), 2);
  EXPECT_STREQ(unnamed.msg, "Unable to open file  for writing ");
  Request none(path);
  EXPECT_EQ(ocmo_override_asset_write_ccf(nullptr, &none.a), 2);
  EXPECT_STREQ(none.msg, "OCMO_OVERRIDE_ASSET_WRITE_CCF: Null OCMO pointer ");

  // A long comment is written and read back whole. A comment near the 2000-character limit
  // makes a format line longer than the datapipe's 2000-byte line buffer: the open fails and
  // the writer says so, without a file.
  Request full(path);
  full.comment.assign(1900, 'c');
  full.a.accf_comment_str = full.comment.data();
  ASSERT_EQ(ocmo_override_asset_write_ccf(d.h, &full.a), 0) << full.msg;
  ReadRequest r(path, OCMORWCCF_READ_HEADER);
  ASSERT_EQ(ocmo_override_asset_read_ccf(nullptr, &r.a), 0);
  EXPECT_EQ(std::string(r.comment), full.comment);
  std::filesystem::remove(path);
  full.comment.assign(MAX_CCF_COMMENT_STR_LENGTH, 'c');
  full.a.accf_comment_str = full.comment.data();
  EXPECT_EQ(ocmo_override_asset_write_ccf(d.h, &full.a), 2);
  EXPECT_EQ(std::string(full.msg), "Unable to open file " + path + " for writing ");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// CUR_COUPON follows where the deal takes re-REMIC information from; the principal-shortfall
// flag follows the classes of the tranche's blocks.
TEST(CcfFile, CurrentCouponAndPrincipalShortfallFlag) {
  StatsDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  trp a = get_tranche_trp_choice(deal, "A");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->t_blocks, nullptr);
  // The tranche's own coupon told apart from the pool's.
  a->t_coupon = 6.25;
  OCMOMISC_ALTERCOLLAT altc{};
  OCMOMISC_ALTERCOLLAT *kept = deal->cmo_altercollatp;
  deal->cmo_altercollatp = &altc;
  TempDir tmp("ccf_coupon");
  auto header = [&](OCMO_ACCF &out) {
    Request w(tmp.path("c.ccf"));
    std::filesystem::remove(w.file);
    ASSERT_EQ(ocmo_override_asset_write_ccf(d.h, &w.a), 0) << w.msg;
    ReadRequest r(w.file, OCMORWCCF_READ_HEADER);
    ASSERT_EQ(ocmo_override_asset_read_ccf(nullptr, &r.a), 0) << r.msg;
    out = r.a;
  };
  struct Case {
    int32_t setting, deal_kind;
    double coupon;
    const char *why;
  };
  const Case cases[] = {
      {0, 0, 7.5, "the weighted-average pool behind the tranche"},
      {1, 0, 6.25, "the tranche's current coupon"},
      {2, 0, 0.0, "neither"},
      {-1, 1, 7.5, "not given: a deal of kind 1 takes the pool"},
      {-1, 6, 6.25, "not given: a deal of another kind takes the tranche"},
  };
  const int32_t kind = deal->coll.deal_kind;
  for (const Case &c : cases) {
    altc.altc_reremic_info_from = c.setting;
    deal->coll.deal_kind = c.deal_kind;
    OCMO_ACCF out{};
    header(out);
    EXPECT_DOUBLE_EQ(out.accf_cur_coupon, c.coupon) << c.why;
    EXPECT_EQ(out.accf_princshort_payback_as_int_flag, 0) << c.why;
  }
  deal->coll.deal_kind = kind;
  deal->cmo_altercollatp = kept;

  // A class paying principal-loss shortfalls back AS_INTEREST holds the tranche's block.
  blkp b = a->t_blocks->blk;
  ASSERT_NE(b, nullptr);
  cmo_class *held_by = b->blk_classp;
  cmo_class as_interest;
  as_interest.class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] = 4;
  b->blk_classp = &as_interest;
  OCMO_ACCF out{};
  header(out);
  EXPECT_EQ(out.accf_princshort_payback_as_int_flag, 0); // the deal's switch is off
  deal->items.cmo_shortfall_as_interest = 1;
  header(out);
  EXPECT_EQ(out.accf_princshort_payback_as_int_flag, 1);
  as_interest.class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] = 1;
  header(out);
  EXPECT_EQ(out.accf_princshort_payback_as_int_flag, 0);
  b->blk_classp = held_by;
}

TEST(CcfFile, WriterBeforeStatisticsIsRefused) {
  StatsDeal d(false);
  ASSERT_NE(d.h, nullptr);
  TempDir tmp("ccf_no_stats");
  Request q(tmp.path("s.ccf"));
  // The recorded statistics tranche is 0 before any ocmo_stats: tranche A does not match it.
  EXPECT_EQ(ocmo_override_asset_write_ccf(d.h, &q.a), 2);
  EXPECT_EQ(std::string(q.msg).rfind("Write CCF requested for tranche A", 0), 0u) << q.msg;
  d.h->ocmot_trancheno = -1;
  EXPECT_EQ(ocmo_override_asset_write_ccf(d.h, &q.a), 2);
  EXPECT_STREQ(q.msg, "Write CCF called prior to running ocmo_stats()");
}

// A hand-made CCF file: the reader takes its format from its head.
std::string hand_file(const TempDir &tmp, const std::string &env, const std::string &records) {
  return tmp.put("h.ccf",
                 "! Orvex CCF file for D,T\n=MAX_RECORD_LENGTH 20000\n=END_WITH_NEWLINE\n"
                 "=SOFT_FLDPOS\n" + env + "=FORMAT\n SNAME________ SPOSMARK EPOSMARK REPTYPE DECIMALS\n"
                 " NUM           \"\"       \"=\"      INT\n"
                 " VPAYDATES     \"=\"      \"=\"      FLOAT   0\n"
                 " VBALANCE      \"=\"      \"=\"      FLOAT   9\n=END\n" + records);
}

TEST(CcfFile, ReaderFailuresAndEdges) {
  StatsDeal d;
  ASSERT_NE(d.h, nullptr);
  TempDir tmp("ccf_reader");
  {
    ReadRequest r(tmp.path("missing.ccf"), OCMORWCCF_READ_HEADER);
    r.a.accf_cf_length = 77;
    EXPECT_EQ(ocmo_override_asset_read_ccf(nullptr, &r.a), 1);
    EXPECT_EQ(r.a.accf_cf_length, 77); // untouched
    EXPECT_STREQ(r.msg, "");
  }
  {
    const std::string f = hand_file(tmp, "=ENV CF_LENGTH 1\n=ENV COMMENT \"\"\n=ENV ID1_DEALNAME \"D\"\n",
                                    "0=20240125=100=\n1=20240225==\n");
    ReadRequest r(f, OCMORWCCF_READ_CURBAL);
    EXPECT_EQ(ocmo_override_asset_read_ccf(nullptr, &r.a), 2);
    EXPECT_EQ(std::string(r.msg).rfind("Null OCMO pointer can only be used", 0), 0u);
    ReadRequest h(f, OCMORWCCF_READ_HEADER);
    ASSERT_EQ(ocmo_override_asset_read_ccf(nullptr, &h.a), 0);
    EXPECT_STREQ(h.comment, "");
    EXPECT_STREQ(h.dealname, "D");
    EXPECT_STREQ(h.trname, ""); // the file has none
    // The field mode 1 needs is missing; an empty value names its record counted from 0.
    ReadRequest c(f, OCMORWCCF_READ_CURBAL);
    EXPECT_EQ(ocmo_override_asset_read_ccf(d.h, &c.a), 2);
    EXPECT_EQ(std::string(c.msg), "Unable to find \"VUNREALIZED_WRITEDOWNACCUM\" field in file " + f);
    double pay[2], bal[2];
    int codes[] = {OCMOOVRDCF_VPAYDATES, OCMOOVRDCF_VBALANCE};
    double *vectors[] = {pay, bal};
    ReadRequest v(f, OCMORWCCF_READ_VECTORS);
    v.a.accf_n_vectors = 2;
    v.a.accf_vector_types = codes;
    v.a.accf_vectors = vectors;
    // Vectors shorter than the file's CF_LENGTH are refused before a record is read.
    v.a.accf_cf_length = 0;
    bal[0] = -5.0;
    EXPECT_EQ(ocmo_override_asset_read_ccf(d.h, &v.a), 2);
    EXPECT_EQ(std::string(v.msg), "CF_LENGTH 1 of file " + f + " exceeds the vectors' length 0");
    EXPECT_EQ(bal[0], -5.0);
    v.a.accf_cf_length = 1;
    EXPECT_EQ(ocmo_override_asset_read_ccf(d.h, &v.a), 2);
    EXPECT_EQ(std::string(v.msg), "Incorrect value in file " + f + " line 1 field VBALANCE");
    EXPECT_EQ(bal[0], 100.0);
  }
  {
    // A file that ends before its CF_LENGTH is refused at the first missing record.
    const std::string f = hand_file(tmp, "=ENV CF_LENGTH 2\n", "0=20240125=100=\n1=20240225=90=\n");
    double pay[3] = {}, bal[3] = {-5.0, -5.0, -5.0};
    int codes[] = {OCMOOVRDCF_VPAYDATES, OCMOOVRDCF_VBALANCE};
    double *vectors[] = {pay, bal};
    ReadRequest v(f, OCMORWCCF_READ_VECTORS);
    v.a.accf_cf_length = 2;
    v.a.accf_n_vectors = 2;
    v.a.accf_vector_types = codes;
    v.a.accf_vectors = vectors;
    EXPECT_EQ(ocmo_override_asset_read_ccf(d.h, &v.a), 2);
    EXPECT_EQ(std::string(v.msg), "Unable to read line 2 of file " + f);
    EXPECT_EQ(bal[1], 90.0);
    EXPECT_EQ(bal[2], -5.0) << "no value of the record before it is repeated";
  }
  {
    // CF_LENGTH -1 reads no record.
    const std::string f = hand_file(tmp, "=ENV CF_LENGTH -1\n", "0=20240125==\n");
    double bal[1] = {-5.0};
    int codes[] = {OCMOOVRDCF_VBALANCE};
    double *vectors[] = {bal};
    ReadRequest v(f, OCMORWCCF_READ_VECTORS);
    v.a.accf_n_vectors = 1;
    v.a.accf_vector_types = codes;
    v.a.accf_vectors = vectors;
    EXPECT_EQ(ocmo_override_asset_read_ccf(d.h, &v.a), 0) << v.msg;
    EXPECT_EQ(bal[0], -5.0);
  }
}

TEST(CcfFile, HeaderLinesAreCopiedAndCounted) {
  char *lines[3] = {};
  int32_t count = 0;
  cm_make_ccf_header_line(nullptr, lines, "=END  ", &count);
  cm_make_ccf_header_line(nullptr, lines, nullptr, &count);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(lines[0], "=END  ");
  EXPECT_EQ(lines[1], nullptr);
  cm_free_ccf_header_lines(nullptr, lines, count);
  EXPECT_EQ(lines[0], nullptr);
}

} // namespace
