// CRF rate files: index-rate vectors and yield curves written by ocmo_write_crf and read back by
// ocmo_read_crf on an opened deal, the value-text converters, and the refusals of both calls.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/ccf/crf_convert.h"
#include "api/handle/index_fcn_deal.h"
#include "api/ocmo_crf.h"
#include "api/ocmo_deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "support/temp_dir.h"

namespace {

// The factory hands back an untyped pointer and the cast is not checked, so T must be the record
// type that belongs to kind.
template <typename T> T *make(OCMO *h, int32_t kind) {
  return static_cast<T *>(ocmo_make_struct(h, kind, nullptr, nullptr));
}

// A file that cannot be opened gives an empty string rather than a failure, so a missing file
// shows up only in the text comparisons of the caller.
std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A null vector gives an empty result whatever n holds, so null and zero length look alike here;
// tests that care about the difference check the pointer as well.
std::vector<double> doubles(const double *v, int32_t n) {
  return v ? std::vector<double>(v, v + n) : std::vector<double>{};
}

// The FLOATRUN deal (tranche A floats on LIBOR_1MO) with a CRF information record made by the
// structure factory and released with it.
struct CrfDeal : IndexFcnDeal {
  // Must stay declared before file and head_file, whose initializers call dir.path().
  TempDir dir{"crf_file_test"};
  CRF_INFO *info = nullptr;
  std::string file = dir.path("rates.crf"), head_file = dir.path("head.crf");
  CrfDeal() : IndexFcnDeal("FLOATRUN") {
    if (h) info = make<CRF_INFO>(h, OCMO_STRUCT_CRF_INFO);
    // The record borrows the characters of file: file must neither change nor go away while the
    // record is in use. A test that points crf_filename elsewhere must keep that string alive in
    // the same way.
    if (info) info->crf_filename = file.c_str();
  }
  // The body runs before the IndexFcnDeal base is destroyed, so the handle that the release needs
  // still exists.
  ~CrfDeal() { free_info(info); }
  CrfDeal(const CrfDeal &) = delete;
  CrfDeal &operator=(const CrfDeal &) = delete;

  // The factory takes the address of a void pointer, hence the local copy; the caller's own
  // pointer is cleared separately so that it does not dangle.
  void free_info(CRF_INFO *&i) {
    void *p = i;
    EXPECT_EQ(ocmo_free_struct(h, OCMO_STRUCT_CRF_INFO, &p), 0);
    i = nullptr;
  }
  // A second record beside info. It borrows path, so a temporary string must not be passed, and
  // the destructor does not know of it: the test releases it through free_info.
  CRF_INFO *fresh_info(const std::string &path) {
    auto *i = make<CRF_INFO>(h, OCMO_STRUCT_CRF_INFO);
    i->crf_filename = path.c_str();
    return i;
  }

  // Appends an index record with the values of a file's text (element 0 repeated).
  void add_index(const char *key, long anchor, long last, const char *values) {
    auto *r = make<CRF_INDEX>(h, OCMO_STRUCT_CRF_INDEX);
    r->crfidx_key = cmo_copy_text(deal(), key);
    r->crfidx_anchordate = anchor;
    r->crfidx_lastupdate = last;
    // Repeat flag 1 stores the first value twice, as the reader does: "5.25|5.5|" becomes {5.25,
    // 5.25, 5.5} with a count of 3. The writer leaves element 0 out, so the same two values reach
    // the file.
    r->crfidx_values = cmo_conv_string_to_vector(deal(), values, 1, &r->crfidx_count);
    // Walking the address of the link treats an empty list and a filled one alike, and appending
    // keeps the order of the calls, which the tests on the file's text depend on.
    CRF_INDEX **tail = &info->crf_index_list;
    while (*tail) tail = &(*tail)->crfidx_next;
    *tail = r;
  }
  void add_curve(const char *key, const char *name, long last, const char *rates,
                 const char *nodes) {
    auto *c = make<CRF_YLDCRV>(h, OCMO_STRUCT_CRF_YLDCRV);
    c->crfyc_key = cmo_copy_text(deal(), key);
    c->crfyc_fullname = cmo_copy_text(deal(), name);
    c->crfyc_lastupdate = last;
    int32_t n = 0;
    // Rates are not repeated, unlike index values. The count kept in the curve is that of the
    // rates; the node count goes to a local and is dropped, so callers pass as many nodes as
    // rates.
    c->crfyc_rates = cmo_conv_string_to_vector(deal(), rates, 0, &c->crfyc_count);
    c->crfyc_nodes = cmo_conv_string_to_int_vector(deal(), nodes, &n);
    CRF_YLDCRV **tail = &info->crf_yldcrv_list;
    while (*tail) tail = &(*tail)->crfyc_next;
    *tail = c;
  }

  std::string slurp_file() const { return slurp(file); }

  int32_t deal_index(const char *name) const {
    // The upper bound is inclusive: slots run from 0 to cmo_nindex_info, and empty ones are
    // skipped. The result -1 equals the number the reader gives a key that names no index.
    for (int32_t k = 0; k <= deal()->cmo_nindex_info; ++k)
      if (deal()->vindex_info[k] && std::strcmp(deal()->vindex_info[k]->cmi_name, name) == 0)
        return k;
    return -1;
  }

  // The format head the writer gives, from a file of no record.
  std::string head() {
    // Written to head_file, so the call leaves rates.crf alone. The fixed last update lands in the
    // head's =ENV line, and reads of such a file give 1700000000 back.
    CRF_INFO *empty = fresh_info(head_file);
    empty->crf_lastupdate = 1700000000;
    EXPECT_EQ(ocmo_write_crf(h, empty), 0);
    std::string text = slurp(empty->crf_filename);
    free_info(empty);
    return text;
  }
  // Reads a file of the writer's head and these records into the record.
  int read(const std::string &records, bool with_env = true) {
    std::string text = head();
    if (!with_env) {
      const size_t at = text.find("=ENV LASTUPDATE");
      // Takes out the whole line with its newline. Had the head no such line, at would be npos and
      // erase would throw, so the test cannot go on with an unchanged head.
      text.erase(at, text.find('\n', at) + 1 - at);
    }
    // This is the path held in file, so info reads it only while its crf_filename still points
    // there.
    dir.put("rates.crf", text + records);
    return ocmo_read_crf(h, info);
  }
};

TEST(CrfConvert, ValueTextsReadAsTheFileMeansThem) {
  struct Case {
    const char *text;
    int32_t repeat;
    bool vector;
    std::vector<double> values;
    const char *why;
  };
  const Case cases[] = {
      {"1.25|1.5|", 1, true, {1.25, 1.25, 1.5}, "the first rate is stored twice and counted"},
      {"1.25|1.5|", 0, true, {1.25, 1.5}, "without the repeat flag the values as they stand"},
      {"1.25||1.5|", 0, true, {1.25, 1.5}, "a run of separators is one"},
      {"1.25|1.5", 0, true, {1.25, 1.5}, "the last separator is optional"},
      {"1.25| |1.5", 0, true, {1.25, 0.0, 1.5}, "a blank value stays and reads as 0"},
      {"x|2|", 0, true, {0.0, 2.0}, "a value that is no number reads as 0"},
      {"|", 1, true, {}, "separators only: an array but no value, even with the repeat flag"},
      {"NULL", 1, false, {}, "\"NULL\" gives no vector"},
      {nullptr, 0, false, {}, "no text gives no vector"},
  };
  for (const Case &c : cases) {
    // A count no conversion can give: if the converter left it unset, a returned vector would not
    // compare equal by chance.
    int32_t n = -1;
    double *v = cmo_conv_string_to_vector(nullptr, c.text, c.repeat, &n);
    EXPECT_EQ(v != nullptr, c.vector) << c.why;
    EXPECT_EQ(doubles(v, n), c.values) << c.why;
    cmo_release(nullptr, v);
  }
  int32_t n = -1;
  int32_t *nodes = cmo_conv_string_to_int_vector(nullptr, "3|12| 60|", &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + n), (std::vector<int32_t>{3, 12, 60}));
  cmo_release(nullptr, nodes);
  // n still holds 3 from the call before, so the 0 checked next shows that the count is stored
  // even when no vector is returned.
  EXPECT_EQ(cmo_conv_string_to_int_vector(nullptr, "NULL", &n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(CrfConvert, AtMost1200ValuesAreTaken) {
  std::string text;
  // Each value equals its position, so finding 1199 in the last element shows that the first 1200
  // values are kept and the 100 after them dropped.
  for (int32_t i = 0; i < 1300; ++i) text += std::to_string(i) + "|";
  int32_t n = 0;
  double *v = cmo_conv_string_to_vector(nullptr, text.c_str(), 0, &n);
  EXPECT_EQ(n, 1200);
  EXPECT_EQ(v[1199], 1199.0);
  cmo_release(nullptr, v);
}

TEST(CrfFile, WrittenRecordsReadBackAsTheyWere) {
  CrfDeal d;
  ASSERT_NE(d.info, nullptr);
  d.info->crf_lastupdate = 1700000000;
  d.add_index("LIBOR_1MO", 20240101, 1700000100, "5.25|5.5|");
  d.add_index("MYRATE", 20240201, 1700000200, "");
  d.add_curve("TSY", "Treasury curve", 1700000300, "4.1|4.2|", "12|24|");
  ASSERT_EQ(ocmo_write_crf(d.h, d.info), 0);

  // Element 0 of an index record is never written; a record of one element has no values.
  const std::string text = d.slurp_file();
  EXPECT_NE(text.find("LIBOR_1MO=1==20240101=1700000100=5.250000000|5.500000000|=\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("MYRATE=1==20240201=1700000200==\n"), std::string::npos) << text;
  // A curve takes two records under one key: type 2 carries the full name and the rates, type 3
  // the nodes with an empty name. The anchor date field stays empty in both, while index records
  // of type 1 fill it.
  EXPECT_NE(text.find("TSY=2=Treasury curve==1700000300=4.100000000|4.200000000|=\n"
                      "TSY=3===1700000300=12|24|=\n"),
            std::string::npos)
      << text;

  CRF_INFO *back = d.fresh_info(d.file);
  // On entry this value is a request to keep keys that name no index, without which MYRATE would
  // be dropped. On return the field holds the last update of the file's =ENV line instead.
  back->crf_lastupdate = CRF_KEEP_UNMATCHED_LASTUPDATE;
  ASSERT_EQ(ocmo_read_crf(d.h, back), 0);
  EXPECT_EQ(back->crf_lastupdate, 1700000000);
  const CRF_INDEX *libor = back->crf_index_list;
  ASSERT_NE(libor, nullptr);
  EXPECT_STREQ(libor->crfidx_key, "LIBOR_1MO");
  EXPECT_EQ(libor->crfidx_indexno, d.deal_index("LIBOR_1MO"));
  // Without this check the line above would also pass if neither side found the index, as both
  // would then be -1.
  EXPECT_GE(libor->crfidx_indexno, 0);
  EXPECT_EQ(libor->crfidx_anchordate, 20240101);
  EXPECT_EQ(libor->crfidx_lastupdate, 1700000100);
  EXPECT_EQ(doubles(libor->crfidx_values, libor->crfidx_count),
            (std::vector<double>{5.25, 5.25, 5.5}));
  const CRF_INDEX *mine = libor->crfidx_next;
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->crfidx_indexno, -1) << "kept with 9901 though it names no index";
  EXPECT_EQ(mine->crfidx_count, 0);
  EXPECT_EQ(mine->crfidx_next, nullptr);
  const CRF_YLDCRV *tsy = back->crf_yldcrv_list;
  ASSERT_NE(tsy, nullptr);
  EXPECT_STREQ(tsy->crfyc_fullname, "Treasury curve");
  EXPECT_EQ(tsy->crfyc_lastupdate, 1700000300);
  ASSERT_EQ(tsy->crfyc_count, 2);
  EXPECT_EQ(doubles(tsy->crfyc_rates, 2), (std::vector<double>{4.1, 4.2}));
  EXPECT_EQ(std::vector<int32_t>(tsy->crfyc_nodes, tsy->crfyc_nodes + 2),
            (std::vector<int32_t>{12, 24}));

  // Written back, the lists give the same records.
  const std::string again = d.dir.path("again.crf");
  back->crf_filename = again.c_str();
  ASSERT_EQ(ocmo_write_crf(d.h, back), 0);
  // The whole text is compared, head included, so this also depends on the last update having been
  // read back into the record.
  EXPECT_EQ(slurp(again), text);
  d.free_info(back);
}

TEST(CrfFile, IndexOfOneElementHasNoValues) {
  CrfDeal d;
  d.add_index("ONE", 20240301, 1, "7|");
  // The text "7|" gave two elements, {7, 7}. Lowering the count to 1 leaves element 0 alone, which
  // the writer skips, so the DATAVAL field comes out empty.
  d.info->crf_index_list->crfidx_count = 1; // element 0 alone
  d.add_index("TWO", 20240301, 1, "7|8|");
  ASSERT_EQ(ocmo_write_crf(d.h, d.info), 0);
  EXPECT_NE(d.slurp_file().find("\nONE=1==20240301=1==\n"), std::string::npos) << d.slurp_file();

  // A list is released whole from its first record by kind 20.
  void *list = d.info->crf_index_list;
  // Detached before the read, so that neither the reader, which empties the lists, nor the
  // destructor releases these records; they are left for the explicit release below.
  d.info->crf_index_list = nullptr;
  d.info->crf_lastupdate = CRF_KEEP_UNMATCHED_LASTUPDATE;
  ASSERT_EQ(ocmo_read_crf(d.h, d.info), 0);
  ASSERT_NE(d.info->crf_index_list, nullptr);
  EXPECT_EQ(d.info->crf_index_list->crfidx_count, 0);
  EXPECT_EQ(d.info->crf_index_list->crfidx_values, nullptr);
  EXPECT_EQ(ocmo_free_struct(d.h, OCMO_STRUCT_CRF_INDEX, &list), 0);
  EXPECT_EQ(list, nullptr);
}

TEST(CrfFile, EmptyListsGiveTheHeadAlone) {
  CrfDeal d;
  ASSERT_EQ(ocmo_write_crf(d.h, d.info), 0);
  const std::string text = d.slurp_file();
  EXPECT_EQ(text.rfind("! CRF file, Cmo Rates Feed/File", 0), 0u) << text;
  EXPECT_NE(text.find("LASTUPDATE 0"), std::string::npos);
  ASSERT_EQ(ocmo_read_crf(d.h, d.info), 0);
  EXPECT_EQ(d.info->crf_index_list, nullptr);
  EXPECT_EQ(d.info->crf_yldcrv_list, nullptr);
}

TEST(CrfRead, IndexKeysAreMatchedUpperCase) {
  struct Case {
    const char *record;
    long lastupdate;
    const char *extra;
    const char *key; // as kept, or NULL when dropped
    bool deal_index;
    const char *why;
  };
  const Case cases[] = {
      {"libor_1mo=1==20240101=5=1|=\n", 0, nullptr, "LIBOR_1MO", true,
       "a lower-case key names the index"},
      {"OTHER=1==20240101=5=1|=\n", 0, nullptr, nullptr, false, "an unknown key is dropped"},
      {"other=1==20240101=5=1|=\n", 9901, nullptr, "OTHER", false, "9901 keeps an unknown key"},
      {"other=1==20240101=5=1|=\n", 0, "Other", "OTHER", false, "an extra name is accepted as -1"},
      {"LIBOR_1MO=1==20240101=5=1|=\n", 0, "LIBOR_1MO", "LIBOR_1MO", true,
       "a deal index that is an extra name too keeps the deal's number"},
      {"=1==20240101=5=1|=\n", 0, nullptr, nullptr, false, "an empty key is dropped"},
      {"=1==20240101=5=1|=\n", 9901, nullptr, "", false, "9901 keeps an empty key"},
  };
  for (const Case &c : cases) {
    CrfDeal d;
    // The extra names form an array ended by a null pointer; a case without one passes no array at
    // all.
    const char *extras[] = {c.extra, nullptr};
    d.info->crf_extra_index_names = c.extra ? extras : nullptr;
    d.info->crf_lastupdate = c.lastupdate;
    // The =ENV line is left out because it would overwrite crf_lastupdate; this way the caller's
    // value can be seen to survive the read.
    ASSERT_EQ(d.read(c.record, false), 0) << c.why;
    EXPECT_EQ(d.info->crf_lastupdate, c.lastupdate) << "no =ENV line: " << c.why;
    const CRF_INDEX *r = d.info->crf_index_list;
    ASSERT_EQ(r != nullptr, c.key != nullptr) << c.why;
    if (!r) continue;
    EXPECT_STREQ(r->crfidx_key, c.key) << c.why;
    EXPECT_EQ(r->crfidx_indexno, c.deal_index ? d.deal_index("LIBOR_1MO") : -1) << c.why;
  }
}

TEST(CrfRead, CurvesAreMergedByKey) {
  CrfDeal d;
  // The lower-case and upper-case keys must meet in one curve, whichever record type comes first.
  // SWAP never gets nodes and is still accepted; its second set of rates has three values like the
  // first, since a different count would fail the read.
  ASSERT_EQ(d.read("tsy=3===7=12|24|=\n"
                   "OTHER=0===7=1|=\n"
                   "OTHER=4===7=1|=\n"
                   "TSY=2=Treasury==8=4.1|4.2|=\n"
                   "SWAP=2=Swap===4.5|4.6|4.7|=\n"
                   "SWAP=2====4.4|4.5|4.6|=\n"
                   "FLAT=2=Flat==9==\n"
                   "FLAT=3===9=3|6|9|12|=\n"),
            0);
  EXPECT_EQ(d.info->crf_lastupdate, 1700000000) << "the file's =ENV line";
  const CRF_YLDCRV *tsy = d.info->crf_yldcrv_list;
  ASSERT_NE(tsy, nullptr);
  EXPECT_STREQ(tsy->crfyc_key, "TSY") << "made by the YCNODE record, completed by the YCVAL one";
  EXPECT_STREQ(tsy->crfyc_fullname, "Treasury");
  EXPECT_EQ(tsy->crfyc_lastupdate, 8);
  EXPECT_EQ(tsy->crfyc_count, 2);
  EXPECT_EQ(doubles(tsy->crfyc_rates, 2), (std::vector<double>{4.1, 4.2}));
  const CRF_YLDCRV *swap = tsy->crfyc_next;
  ASSERT_NE(swap, nullptr);
  EXPECT_EQ(doubles(swap->crfyc_rates, swap->crfyc_count), (std::vector<double>{4.4, 4.5, 4.6}))
      << "a second YCVAL record replaces the rates";
  EXPECT_STREQ(swap->crfyc_fullname, "Swap") << "an empty full name leaves the first one";
  const CRF_YLDCRV *flat = swap->crfyc_next;
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->crfyc_count, 4) << "empty rates then four nodes are accepted";
  EXPECT_EQ(flat->crfyc_next, nullptr) << "types 0 and 4 are skipped";
  EXPECT_EQ(d.info->crf_index_list, nullptr);
}

TEST(CrfRead, CurveOfDifferentCountsFailsAndEmptiesTheLists) {
  struct Case {
    const char *records;
    const char *message;
  };
  // In the first case five rates meet a node record without values, which fails although empty
  // rates followed by nodes are accepted. In the second both numbers are rate counts: the 2
  // already stored against the 3 of the replacing record.
  const Case cases[] = {
      {"TSY=2=T===1|2|3|4|5|=\nTSY=3=====\n", "TSY has different # of rates and nodes ( 5 <> 0 ) "},
      {"TSY=2=T===1|2|=\nTSY=2=T===1|2|3|=\n",
       "TSY has different # of rates and nodes ( 2 <> 3 ) "},
  };
  for (const Case &c : cases) {
    CrfDeal d;
    // Keeps X, which names no index of the deal; otherwise the index list would be empty before
    // the failing read and its emptying would show nothing.
    d.info->crf_lastupdate = 9901;
    // A first read leaves records; the failed second read takes them too.
    ASSERT_EQ(d.read("X=1==20240101=5=1|=\nOLD=2====1|=\nOLD=3====1|=\n"), 0);
    ASSERT_NE(d.info->crf_index_list, nullptr);
    ASSERT_EQ(d.read(c.records), 2);
    EXPECT_EQ(std::string(d.info->crf_errmsg), "File " + d.file + ": " + c.message);
    EXPECT_EQ(d.info->crf_index_list, nullptr);
    EXPECT_EQ(d.info->crf_yldcrv_list, nullptr);
  }
}

TEST(CrfRead, ShortOrMalformedFiles) {
  CrfDeal d;
  d.info->crf_lastupdate = 9901;
  // A record cut short reads its missing fields as empty; the records before it stay.
  ASSERT_EQ(d.read("A=1==20240101=5=1|2|=\nB=1==2024"), 0);
  ASSERT_NE(d.info->crf_index_list, nullptr);
  // The values 1 and 2 with the first one repeated: {1, 1, 2}.
  EXPECT_EQ(d.info->crf_index_list->crfidx_count, 3);

  // A file without a format head cannot be opened: 1, and the lists stay.
  d.dir.put("rates.crf", "A=1==20240101=5=1|2|=\n");
  EXPECT_EQ(ocmo_read_crf(d.h, d.info), 1);
  EXPECT_NE(d.info->crf_index_list, nullptr);

  // A format without DATAVAL is refused with the mandatory-fields message.
  std::string head = d.head();
  // Adding 1 steps over the newline to the start of the line. If the text is not found, npos + 1
  // wraps to 0, which is what the next check catches.
  const size_t at = head.find("\n DATAVAL") + 1;
  ASSERT_GT(at, 0u) << head;
  head.erase(at, head.find('\n', at) + 1 - at);
  d.dir.put("rates.crf", head);
  EXPECT_EQ(ocmo_read_crf(d.h, d.info), 2);
  EXPECT_NE(std::string(d.info->crf_errmsg).find("RATEKEY, RATETYPE, RATEFULLN, ANCHORDATE, "
                                                 "LASTUPDATE and DATAVAL"),
            std::string::npos);
  // Result 2 has emptied the list that the earlier result 1 left in place: once the file opens,
  // the old records are gone even if its format is refused.
  EXPECT_EQ(d.info->crf_index_list, nullptr);
}

TEST(CrfRefusals, ResultsAndMessages) {
  CrfDeal d;
  EXPECT_EQ(ocmo_write_crf(d.h, nullptr), 2);
  EXPECT_EQ(ocmo_read_crf(d.h, nullptr), 1);
  EXPECT_EQ(ocmo_write_crf(nullptr, d.info), 2);
  EXPECT_STREQ(d.info->crf_errmsg, "OCMO_WRITE_CRF: Null OCMO pointer ");

  // The reader opens the file before it looks at the handle.
  const std::string missing = d.dir.path("missing.crf");
  d.info->crf_filename = missing.c_str();
  // Cleared so that a message set by the failing open would be noticed; the same null handle with
  // an existing file gives 2 and a message below.
  d.info->crf_errmsg = nullptr;
  EXPECT_EQ(ocmo_read_crf(nullptr, d.info), 1);
  EXPECT_EQ(d.info->crf_errmsg, nullptr);
  d.info->crf_filename = d.file.c_str();
  ASSERT_EQ(ocmo_write_crf(d.h, d.info), 0);
  EXPECT_EQ(ocmo_read_crf(nullptr, d.info), 2);
  EXPECT_STREQ(d.info->crf_errmsg, "OCMO_READ_CRF: Null OCMO pointer ");

  // A directory cannot be opened as a file for writing, which makes the open fail without
  // depending on permissions.
  const std::string nodir = d.dir.dir.string();
  d.info->crf_filename = nodir.c_str();
  EXPECT_EQ(ocmo_write_crf(d.h, d.info), 2);
  EXPECT_EQ(std::string(d.info->crf_errmsg), "Unable to open file " + nodir + " for writing ");
  d.info->crf_filename = d.file.c_str();

  // A child deal's handle is refused by the reader.
  cmop parent = d.deal()->parent;
  // Any parent marks the deal as a child, so pointing it at itself is enough. The true value goes
  // back before the next check, because the handle is used again when the fixture is released.
  d.deal()->parent = d.deal();
  EXPECT_EQ(ocmo_read_crf(d.h, d.info), 2);
  d.deal()->parent = parent;
  EXPECT_STREQ(d.info->crf_errmsg, "OCMO_READ_CRF: attempt to use \"rump\" ocmo for FLOATRUN;  "
                                   "may only use topmost deal ocmo.");

  // Records are released through their deal: without a handle the factory refuses them.
  void *p = d.info;
  // The refusal leaves the pointer as it was, so info still owns its record and the destructor
  // releases it with the handle.
  EXPECT_EQ(ocmo_free_struct(nullptr, OCMO_STRUCT_CRF_INFO, &p), 2);
  EXPECT_EQ(p, d.info);
  EXPECT_EQ(ocmo_make_struct(nullptr, OCMO_STRUCT_CRF_INDEX, nullptr, nullptr), nullptr);
}

TEST(CrfRefusals, TextsThatWouldNotReadBackAreRefused) {
  struct Case {
    const char *key;
    const char *name;
    const char *value;
    const char *message;
  };
  // 1200 values (the most a text gives) of 20 characters each are wider than DATAVAL.
  const Case cases[] = {
      {"A=B", "curve", "1.5|", " - key or full name A=B holds \"=\" or a line break "},
      {"TSY", "two\nlines", "1.5|", " - key or full name TSY holds \"=\" or a line break "},
      {"LONG", "curve", "123456789.5|", " - DATAVAL of LONG exceeds 15000 characters "},
  };
  for (const Case &c : cases) {
    CrfDeal d;
    std::string values;
    // Written with nine decimals, "1.5|" takes 12 characters, so 1200 of them need 14400 and fit
    // the field: the first two cases can fail only on their texts. "123456789.5|" takes 20, or
    // 24000 in all, which is over 15000.
    for (int32_t i = 0; i < 1200; ++i) values += c.value;
    d.add_curve(c.key, c.name, 1, values.c_str(), values.c_str());
    EXPECT_EQ(ocmo_write_crf(d.h, d.info), 2) << c.key;
    EXPECT_EQ(std::string(d.info->crf_errmsg), "Unable to write into file " + d.file + c.message);
  }
}

} // namespace
