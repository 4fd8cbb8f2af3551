// Loan-data (CDL) files: a file written by hand beside a fixture deal's update files, opened,
// loaded and decoded through the additional-info request 181 and the module's own calls; files
// that cannot be used; the writer's output read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/request_fixture.h"
#include "deal/errors/error_frame.h"
#include "deal/threads/thread_access.h"
#include "pooldata/cdl/cdl_file.h"
#include "support/temp_dir.h"
#include "support/tracking_hook.h"

namespace {

constexpr int kCdl = OCMOADDLINFO_CDL_LOANDATA;

const std::string kFormat =
    "=N_DATA_FIELDS 3\n=MAX_RECORD_LENGTH 5200\n=MIN_RECORD_LENGTH 6\n=END_WITH_NEWLINE\n"
    "=SOFT_FLDPOS\n=FORMAT\n"
    " SNAME___ SPOSMARK EPOSMARK LENGTH REPTYPE\n"
    " POOLNUM  \"\"       \"=\"          16 CHAR\n"
    " INFOINDX :\"=\"     \"=\"          16 INT\n"
    " DATAVAL  :\"=\"     \"=\"        5000 CHAR\n"
    "=END\n";

std::string header(const std::string &first_date, const std::string &max_hist,
                   const std::string &names, const std::string &types) {
  std::string h = "! POOLATTR.CDL\n";
  if (!first_date.empty()) h += "=ENV FIRST_DATE " + first_date + "\n";
  if (!max_hist.empty()) h += "=ENV MAX_N_HIST " + max_hist + "\n";
  if (!names.empty()) h += "=ENV INFONAME_LIST \"" + names + "\"\n";
  if (!types.empty()) h += "=ENV INFOTYPE_LIST \"" + types + "\"\n";
  return h;
}

// Four items over six periods for loans L1 and L2 of the fixture deal; L3 has none. A second
// record for L1's BAL comes later (the first wins) and a pool the deal lacks is ignored.
const std::string kGoodFile = header("20240101", "6", "BAL|CNT|STAT|TAGS", "DBL|INT|CHR|STR") +
                              kFormat +
                              "L1=1=^2^1.5|>0.25|=\n"
                              "L1=2=3|<1|^1^7=\n"
                              "L1=3=CCC3=\n"
                              "L1=4=a|b||d=\n"
                              "X9=1=9|9=\n"
                              "L2=1=<0.5|2.5| |>1=\n"
                              "L1=1=8|8|8=\n";

const double NA = DP_NA_DBL;

// A fixture deal whose update directory is a scratch directory that holds CDL/POOLATTR.CDL
// (file names are read in lower case).
struct CdlDeal {
  TempDir tmp{"cdl_file_test"};
  std::string cdl_path;
  std::unique_ptr<OpenedDeal> d;
  explicit CdlDeal(const std::string *file) {
    if (file) cdl_path = tmp.put("cdl/poolattr.cdl", *file);
    const std::string dirs = std::string(OCMO_TEST_DATA) + "/api/addlinfo " + tmp.dir.string();
    d = std::make_unique<OpenedDeal>("POOLATTR", dirs);
    EXPECT_NE(d->h, nullptr);
  }
  OCMO_ADDL_INFO &info() { return *d->h->ocmo_addl_infop; }
  int ask(int no, pool *pip = nullptr, const char *str = nullptr) {
    cm_addlinfo_record_of(d->h);
    info().inpval_dbl = 0.0;
    info().inpval_pip = pip;
    info().inpval_str = const_cast<char *>(str);
    return ocmo_addl_info(d->h, kCdl, no);
  }
  std::string msg() { return info().retval_msg ? info().retval_msg : "<NULL>"; }
  pool *loan(const char *name) {
    for (pool *p = d->deal()->run.pools; p; p = p->pi_next)
      if (std::string(p->pi_pnum) == name) return p;
    ADD_FAILURE() << "no loan " << name;
    return nullptr;
  }
  const cdl_result *item(const char *pnum, const char *name) {
    EXPECT_EQ(ask(2, loan(pnum), name), 0) << msg();
    return static_cast<const cdl_result *>(info().retval_ptr2);
  }
};

void expect_doubles(const cdl_result *r, const std::vector<double> &want, const char *why) {
  ASSERT_NE(r, nullptr) << why;
  ASSERT_EQ(r->nvalues, static_cast<int32_t>(want.size())) << why;
  const auto *v = static_cast<const double *>(r->values);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(v[i], want[i]) << why << " at " << i;
}

TEST(CdlFile, OpensAndDecodesTwoPoolsThroughTheRequest) {
  CdlDeal c(&kGoodFile);
  ASSERT_EQ(c.ask(1), 0) << c.msg();
  ASSERT_EQ(c.info().retval_int, 4);
  EXPECT_STREQ(c.info().retval_vstr[0], "BAL");
  EXPECT_STREQ(c.info().retval_vstr[3], "TAGS");

  const cdl_result *bal = c.item("L1", "BAL");
  EXPECT_STREQ(bal->name, "BAL");
  EXPECT_EQ(bal->type, CDL_DBL);
  EXPECT_EQ(bal->first_date, 20240101);
  // A repeat of 2, a difference of +0.25, then an empty item and the text's end: missing.
  expect_doubles(bal, {1.5, 1.5, 1.5, 1.75, NA, NA}, "L1 BAL, first record wins");
  // A first difference is taken against 0; a blank item is missing and does not break the chain.
  expect_doubles(c.item("L2", "BAL"), {-0.5, 2.5, NA, 3.5, NA, NA}, "L2 BAL");

  const cdl_result *cnt = c.item("L1", "CNT");
  ASSERT_EQ(cnt->nvalues, 6);
  const auto *ints = static_cast<const int32_t *>(cnt->values);
  EXPECT_EQ(std::vector<int32_t>(ints, ints + 6),
            (std::vector<int32_t>{3, 2, 7, 7, DP_NA_INT, DP_NA_INT}));

  EXPECT_STREQ(static_cast<const char *>(c.item("L1", "STAT")->values), "CCC3");
  const auto *tags = static_cast<char *const *>(c.item("L1", "TAGS")->values);
  EXPECT_STREQ(tags[0], "a");
  EXPECT_STREQ(tags[2], "");
  EXPECT_STREQ(tags[3], "d");
  EXPECT_EQ(tags[4], nullptr);

  // A pool without data: value count 0 and no values; an unknown name: no result.
  const cdl_result *none = c.item("L3", "BAL");
  EXPECT_EQ(none->nvalues, 0);
  EXPECT_EQ(none->values, nullptr);
  EXPECT_EQ(c.item("L1", "NOSUCH"), nullptr);

  // Without a name every item's values of the pool are listed.
  ASSERT_EQ(c.ask(2, c.loan("L2")), 0) << c.msg();
  ASSERT_EQ(c.info().retval_int, 4);
  EXPECT_DOUBLE_EQ(static_cast<const double *>(c.info().retval_vptr[0])[0], -0.5);
  EXPECT_EQ(c.info().retval_vptr[1], nullptr);

  ASSERT_EQ(c.ask(3), 0) << c.msg();
  EXPECT_EQ(c.d->deal()->cdl, nullptr);
}

TEST(CdlFile, FilePoolListKeepsFileOrderAndLoadsAtOnce) {
  CdlDeal c(&kGoodFile);
  ASSERT_EQ(c.ask(1, nullptr, "OPTION:CDL_PIP_LIST"), 0) << c.msg();
  const cdl *rec = c.d->deal()->cdl;
  EXPECT_EQ(rec->file_pool_list, (std::vector<std::string>{"L1", "X9", "L2"}));
  EXPECT_TRUE(rec->slots_loaded);
  EXPECT_EQ(rec->datapipe.dp, nullptr);
  EXPECT_EQ(rec->nslots, 12);
  // A second open, with the other flag, returns the same record.
  ASSERT_EQ(c.ask(1), 0);
  EXPECT_EQ(c.d->deal()->cdl, rec);
}

TEST(CdlFile, UnusableFilesKeepTheirMessage) {
  struct Case {
    const char *why;
    std::string text;
    const char *message;
  };
  const std::string names21 = "A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U";
  const std::string dbl20 = "DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL|DBL";
  const std::vector<Case> cases = {
      {"FIRST_DATE absent", header("", "6", "A", "DBL") + kFormat,
       "bad CDL file: missing FIRST_DATE env"},
      {"FIRST_DATE a text", header("\"x\"", "6", "A", "DBL") + kFormat,
       "bad CDL file: bad FIRST_DATE env"},
      {"FIRST_DATE 0", header("0", "6", "A", "DBL") + kFormat, "bad CDL file: bad FIRST_DATE value"},
      {"FIRST_DATE beyond 32 bits", header("1e12", "6", "A", "DBL") + kFormat,
       "bad CDL file: bad FIRST_DATE value"},
      {"MAX_N_HIST 0", header("20240101", "0", "A", "DBL") + kFormat,
       "bad CDL file: bad MAX_N_HIST value"},
      {"INFONAME_LIST absent", header("20240101", "6", "", "DBL") + kFormat,
       "bad CDL file: missing INFONAME_LIST env"},
      {"one type short", header("20240101", "6", "A|B", "DBL") + kFormat,
       "bad CDL file: INFONAME_LIST/INFOTYPE_LIST mismatch"},
      {"21 names keep 20, 20 types fit", header("20240101", "6", names21, dbl20) + kFormat, nullptr},
      {"type in lower case", header("20240101", "6", "A", "dbl") + kFormat,
       "bad CDL file: unknown keyword in INFOTYPE_LIST"},
      {"no DATAVAL field",
       header("20240101", "6", "A", "DBL") +
           "=SOFT_FLDPOS\n=FORMAT\n SNAME___ SPOSMARK EPOSMARK LENGTH REPTYPE\n"
           " POOLNUM  \"\"       \"=\"          16 CHAR\n"
           " INFOINDX :\"=\"     \"=\"          16 INT\n=END\n",
       "bad CDL file: missing field DATAVAL"},
  };
  for (const Case &k : cases) {
    CdlDeal c(&k.text);
    const int result = c.ask(1);
    if (!k.message) {
      EXPECT_EQ(result, 0) << k.why << ": " << c.msg();
      EXPECT_EQ(c.info().retval_int, 20) << k.why;
      continue;
    }
    EXPECT_EQ(result, 1) << k.why;
    EXPECT_EQ(c.msg(), k.message) << k.why;
    // The record stays, message and all: a read and a second open report it again.
    EXPECT_EQ(c.ask(2, c.loan("L1"), "A"), 1) << k.why;
    EXPECT_EQ(c.msg(), k.message) << k.why;
    EXPECT_EQ(c.ask(1, nullptr, "OPTION:CDL_PIP_LIST"), 1) << k.why;
    EXPECT_EQ(c.msg(), k.message) << k.why;
  }
  CdlDeal missing(nullptr);
  EXPECT_EQ(missing.ask(1), 1);
  EXPECT_EQ(missing.msg(), "missing or bad CDL file");
}

TEST(CdlFile, RequestInputChecks) {
  CdlDeal c(&kGoodFile);
  EXPECT_EQ(c.ask(4), 1);
  EXPECT_EQ(c.msg(), "unknown addl_info_no");
  EXPECT_EQ(c.ask(1, nullptr, "OPTION:CDL_PIP_LISTX"), 1);
  EXPECT_EQ(c.msg(), "inpval_str must be null");
  EXPECT_EQ(c.ask(1, c.loan("L1")), 1);
  EXPECT_EQ(c.msg(), "inpval_pip must be NULL");
  EXPECT_EQ(c.ask(3, nullptr, "x"), 1);
  EXPECT_EQ(c.msg(), "inpval_str must be null");
  c.info().inpval_str = nullptr;
  c.info().inpval_dbl = 1.0;
  EXPECT_EQ(ocmo_addl_info(c.d->h, kCdl, 1), 1);
  EXPECT_EQ(c.msg(), "inpval_dbl must be 0");
  EXPECT_EQ(c.d->deal()->cdl, nullptr); // nothing was opened
}

// The record and the pool-number table hang on the deal and go with it: the deal's teardown
// releases a file that is still open, every block the open made included.
TEST(CdlFile, DealTeardownReleasesAnOpenFile) {
  CdlDeal c(&kGoodFile);
  cmop deal = c.d->deal();
  TrackingHook hook;
  orvexsys_hooks hooks{&TrackingHook::fcn, &hook};
  deal->ctx.hooks = &hooks; // kept through the release, which then goes through it too
  ASSERT_EQ(c.ask(1, nullptr, "OPTION:CDL_PIP_LIST"), 0) << c.msg();
  ASSERT_NE(deal->cdl, nullptr);
  ASSERT_NE(deal->poolnum_hash_table, nullptr);
  EXPECT_EQ(deal->poolnum_hash_table->size(), 3); // L1, X9, L2: the file's own pools
  const std::map<void *, int32_t> opened = hook.live;
  EXPECT_EQ(opened.count(deal->cdl), 1u);
  EXPECT_EQ(opened.count(deal->poolnum_hash_table), 1u);
  ocmo_free(&c.d->h);
  for (const auto &[block, size] : opened) EXPECT_EQ(hook.live.count(block), 0u) << size;
}

// The DBL text a written record carries for loan L1, with the file read back.
struct WrittenCase {
  int32_t pack_mode;
  const char *text; // what the writer puts in L1's BAL record
};

TEST(CdlFile, WriterOutputReadsBackTheSameSeries) {
  const std::string file = header("20240101", "6", "BAL|CNT|STAT|TAGS", "DBL|INT|CHR|STR") +
                           kFormat +
                           "L1=1=100.004|100.008|100.012|100.012||90=\n"
                           "L1=2=1|1|1|2=\n"
                           "L1=3=CCC3=\n"
                           "L1=4=a|b=\n"
                           "L2=1=5=\n";
  const WrittenCase cases[] = {
      {0, "100.00|100.01|100.01|100.01||90.00"},
      // Differences against the value as the reader rebuilds it; a run of two equal values.
      {1, "100.00|>0.01|^1^>0.00||90.00"},
      {2, nullptr},
  };
  for (const WrittenCase &k : cases) {
    CdlDeal c(&file);
    cmop deal = c.d->deal();
    cdl *rec = cm_cdl_open(deal, 1);
    ASSERT_TRUE(rec->errmsg.empty()) << rec->errmsg << " " << rec->filename;
    const std::string out = c.tmp.path("written.cdl");
    cm_cdl_write_file(deal, rec, out.c_str(), k.pack_mode);
    std::vector<double> before(6);
    cdl_result *r = nullptr;
    cm_cdl_getdata(deal, c.loan("L1"), "BAL", &r);
    std::memcpy(before.data(), r->values, sizeof(double) * 6);
    cm_cdl_close(deal);

    std::ifstream in(out);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.rfind("! POOLATTR.CDL\n=ENV FIRST_DATE 20240101\n=ENV MAX_N_HIST 6\n", 0), 0u);
    EXPECT_NE(written.find("=ENV INFOTYPE_LIST \"DBL|INT|CHR|STR\"\n"), std::string::npos);
    if (k.text) EXPECT_NE(written.find(std::string("L1=1=") + k.text + "=\n"), std::string::npos)
        << "pack mode " << k.pack_mode << ":\n" << written;
    else EXPECT_NE(written.find("L1=1=!"), std::string::npos) << written;
    EXPECT_NE(written.find("L1=3=CCC3=\n"), std::string::npos);
    EXPECT_NE(written.find("L1=4=a|b=\n"), std::string::npos);

    c.tmp.put("cdl/poolattr.cdl", written);
    const cdl_result *back = c.item("L1", "BAL");
    ASSERT_NE(back, nullptr) << c.msg();
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(static_cast<const double *>(back->values)[i], before[i], 0.0051)
          << "pack mode " << k.pack_mode << " at " << i;
    EXPECT_EQ(static_cast<const double *>(back->values)[4], NA);
    const auto *ints = static_cast<const int32_t *>(c.item("L1", "CNT")->values);
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 4), (std::vector<int32_t>{1, 1, 1, 2}));
    expect_doubles(c.item("L2", "BAL"), {5, NA, NA, NA, NA, NA}, "L2 written back");
  }
}

TEST(CdlFile, WriterThatCannotMakeItsFileRaises) {
  CdlDeal c(&kGoodFile);
  cmop deal = c.d->deal();
  cdl *rec = cm_cdl_open(deal, 1);
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  const std::string out = c.tmp.path("no/such/dir/written.cdl");
  const int jumped = cm_run_in_frame(e, [&] { cm_cdl_write_file(deal, rec, out.c_str(), 0); });
  EXPECT_NE(jumped, 0);
  EXPECT_NE(std::string(e->msgbuf).find("can't open ouput CDL file"), std::string::npos) << e->msgbuf;
}

TEST(CdlFile, PackedTextsUnpackToThePlainText) {
  const char *plain[] = {"", "1", "12", "100.00|>0.01|^1^<0.25||-90.00", "0123456789.|<>^-"};
  for (const char *text : plain) {
    std::string packed;
    std::string back;
    cm_cdl_compress_dbldata(nullptr, text, packed, 1);
    EXPECT_EQ(packed[0], '!') << text;
    EXPECT_EQ(packed.find_first_of("=|\n"), std::string::npos) << text;
    cm_cdl_compress_dbldata(nullptr, packed.c_str(), back, 0);
    EXPECT_EQ(back, text);
  }
  std::string out;
  cm_cdl_compress_dbldata(nullptr, "1e5", out, 1); // no code for "e": kept plain
  EXPECT_EQ(out, "1e5");
  cm_cdl_compress_dbldata(nullptr, "!9AB", out, 0); // not a packed text: every value missing
  EXPECT_EQ(out, "");
}

} // namespace
