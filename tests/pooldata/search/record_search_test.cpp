// The pool record search by access flag: the cached binary search, at-or-after, the in-memory
// search and the sequential read, over files written by the test.
#include "pooldata/search/record_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pooldata/connection_fixture.h"
#include "pooldata/files/file_slots.h"
#include "support/temp_dir.h"

namespace {

// Every row has to be exactly this long, six key characters and four tag characters. A row of any
// other length would shift the start of each record behind it.
constexpr int kLrecl = 10;

// Records of 10 bytes: a 6-character key and a 4-character tag.
std::string records_of(const std::vector<std::pair<std::string, std::string>> &rows) {
  // Rows are joined without separators, so row n starts at byte n * 10; the seven rows of kRows
  // make 70 bytes.
  std::string out;
  for (const auto &[key, tag] : rows) out += key + tag;
  return out;
}

// The connection keeps bare pointers into path and poolnum, so a search_file has to stay where it
// was built. path is declared before c and is therefore still alive while c is destroyed.
struct search_file {
  TempDir dir;
  std::string path;
  test_connection c;
  std::string poolnum;
  mplfile *slot = nullptr;

  search_file(const char *name, const std::string &bytes, int32_t access)
      : dir(name), path(dir.dir.string()) {
    dir.put("gnma.txt", bytes);
    c->mpl_request_kind = 3;
    c->mpl_agency = 0;
    c->mpl_data_path = path.c_str();
    c->mpl_access_flag = access;
    slot = pool_get_mplfile(c.m, 1);
    // The test files are 10-byte records rather than ONX records.
    slot->mplfile_lrecl = kLrecl;
    // The search is set up only after the record length has been replaced, so that it starts from
    // the 10-byte layout.
    pool_init_ffsearch(c.m, slot);
  }
  std::string find(const std::string &pool) {
    poolnum = pool;
    c->mpl_poolnum = poolnum.data();
    char *rec = pool_ffsearch_mplfile(c.m, slot);
    const std::string text = rec ? rec : "<none>";
    std::free(rec);
    return text;
  }
};

// Keys ascend, as a binary search needs. The shared key 100005 and the gaps after 100002 and
// 100005 serve the duplicate and missing-key cases.
const std::vector<std::pair<std::string, std::string>> kRows = {
    {"100001", "AAAA"}, {"100002", "BBBB"}, {"100005", "CCCC"}, {"100005", "DDDD"},
    {"100009", "EEEE"}, {"200000", "FFFF"}, {"300000", "GGGG"},
};

TEST(PoolRecordSearch, ExactSearchFindsEveryRecordAndMissesOthers) {
  search_file f("ocmo_pooldata_exact", records_of(kRows), 0);
  for (const auto &[key, tag] : kRows) {
    if (key == "100005") continue; // two records share it; checked below
    EXPECT_EQ(f.find(key), key + tag);
  }
  EXPECT_EQ(f.find("100003"), "<none>");
  EXPECT_EQ(f.find("999999"), "<none>");
  const std::string dup = f.find("100005");
  // Either record is a correct answer, because an exact search may land on any record with the
  // key.
  EXPECT_TRUE(dup == "100005CCCC" || dup == "100005DDDD");
  // Repeated searches keep finding through the cached nodes, within the node limit.
  const int32_t nodes = f.slot->mplfile_n_nodes;
  EXPECT_GT(nodes, 0);
  EXPECT_LE(nodes, f.slot->mplfile_max_nodes);
  // This key was already looked up in the loop, so finding it again must not add a node.
  EXPECT_EQ(f.find("200000"), "200000FFFF");
  EXPECT_EQ(f.slot->mplfile_n_nodes, nodes);
}

TEST(PoolRecordSearch, AtOrAfterTakesTheFirstRecordAtOrBehindTheKey) {
  search_file f("ocmo_pooldata_after", records_of(kRows), 4);
  struct Case {
    const char *key, *record, *poolnum;
  };
  const Case cases[] = {
      {"000000", "100001AAAA", "100001"},
      {"100003", "100005CCCC", "100005"},
      {"100005", "100005CCCC", "100005"}, // the first of the records sharing the key
      {"300000", "300000GGGG", "300000"},
      {"300001", "<none>", "300001"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(f.find(c.key), c.record) << c.key;
    // A search that finds something replaces the key, so 100003 turns into 100005; one past the
    // last record leaves 300001 alone.
    EXPECT_EQ(f.poolnum.c_str(), std::string(c.poolnum)) << c.key;
  }
}

TEST(PoolRecordSearch, SequentialReadsWalkTheFileAndEndWithNone) {
  search_file f("ocmo_pooldata_seq", records_of({{"100001", "AAAA"}, {"100002", "BBBB"}}), 3);
  // The key matches no record, which shows that a sequential read ignores it and simply takes the
  // next record.
  EXPECT_EQ(f.find("xxxxxx"), "100001AAAA");
  EXPECT_EQ(f.poolnum, "100001");
  EXPECT_EQ(f.find("xxxxxx"), "100002BBBB");
  EXPECT_EQ(f.find("xxxxxx"), "<none>");
}

TEST(PoolRecordSearch, FilesHeldInMemoryAreSearchedThere) {
  const std::string bytes = records_of(kRows);
  char buf[kLrecl + 1] = {};
  // Result 0 is a hit, 2 a missing key, and 1 the answer to a key type of 3.
  EXPECT_EQ(pool_mem_search(bytes.data(), "100009", kLrecl, 0, bytes.size(), buf, POOLNUM_TEXT), 0);
  EXPECT_EQ(std::string(buf, kLrecl), "100009EEEE");
  EXPECT_EQ(pool_mem_search(bytes.data(), "100010", kLrecl, 0, bytes.size(), buf, POOLNUM_TEXT), 2);
  EXPECT_EQ(pool_mem_search(bytes.data(), "100009", kLrecl, 0, bytes.size(), buf, 3), 1);
}

TEST(PoolRecordSearch, EmptyAndShortFilesHoldNoRecord) {
  // The second file is 8 bytes long: its key is complete but its record is not, so it must not
  // match.
  for (const std::string &bytes : {std::string(), std::string("100001AA")}) {
    search_file exact("ocmo_pooldata_short", bytes, 0);
    EXPECT_EQ(exact.find("100001"), "<none>");
    search_file after("ocmo_pooldata_short2", bytes, 4);
    EXPECT_EQ(after.find("100001"), "<none>");
  }
}

TEST(PoolRecordSearch, NumericKeysReadInSequenceGiveSixDigits) {
  TempDir dir("ocmo_pooldata_numeric");
  const float value = 123.0f; // little-endian IEEE single
  std::string rec(8, ' ');
  std::memcpy(rec.data(), &value, 4);
  const std::string path = dir.put("num.dat", rec);
  std::FILE *fp = std::fopen(path.c_str(), "rb");
  char key[8] = "x";
  char buf[9] = {};
  EXPECT_EQ(pool_rec_in_seq(fp, key, 8, 0, buf, POOLNUM_NUMERIC), 0);
  // The float 123.0 is written back as text, padded with zeros to six digits.
  EXPECT_STREQ(key, "000123");
  // The file holds a single 8-byte record, so the second read meets the end and returns 1.
  EXPECT_EQ(pool_rec_in_seq(fp, key, 8, 0, buf, POOLNUM_NUMERIC), 1);
  std::fclose(fp);
}

std::vector<int32_t> g_ordinals;
int32_t g_take = 0; // the ordinal the chooser takes, 0 for none

// The search takes a plain function, so the chooser talks to the tests through the two globals. A
// nonzero return takes the offered record.
int32_t choose(mpl *, mplfile *, const char *, int32_t ordinal) {
  g_ordinals.push_back(ordinal);
  return ordinal == g_take;
}

// Only the recorded ordinals are reset here; g_take must be set by the test beforehand.
std::string choose_in(search_file &f, const std::string &pool) {
  f.poolnum = pool;
  f.c->mpl_poolnum = f.poolnum.data();
  g_ordinals.clear();
  char *rec = pool_ffsearch_mplfile_choice(f.c.m, f.slot, choose);
  const std::string text = rec ? rec : "<none>";
  std::free(rec);
  return text;
}

TEST(PoolRecordSearch, ChoiceWalksThePoolsRecordsAndPutsThePoolNumberBack) {
  search_file f("ocmo_pooldata_choice", records_of(kRows), 0);
  struct Case {
    const char *pool;
    int32_t take;
    const char *record;
    std::vector<int32_t> ordinals;
  };
  const Case cases[] = {
      {"100005", 2, "100005DDDD", {1, 2}},
      {"100005", 0, "100005CCCC", {1, 2}}, // none taken: the pool's first record
      {"100001", 0, "100001AAAA", {1}},
      {"100003", 1, "<none>", {}}, // missing: the next pool is not offered
      {"300001", 1, "<none>", {}},
  };
  for (const Case &c : cases) {
    g_take = c.take;
    EXPECT_EQ(choose_in(f, c.pool), c.record) << c.pool;
    EXPECT_EQ(g_ordinals, c.ordinals) << c.pool;
    // Walking over the records must leave no trace: both the pool number and the access flag are
    // back at their starting values, even when nothing was found.
    EXPECT_EQ(f.poolnum.c_str(), std::string(c.pool)) << c.pool;
    EXPECT_EQ(f.c->mpl_access_flag, 0) << c.pool;
  }
}

TEST(PoolRecordSearch, ChoiceWithoutChoosingLeavesTheKeyFound) {
  // The chooser would accept the first record, so an empty ordinal list below proves that it was
  // never asked.
  g_take = 1;
  search_file after("ocmo_pooldata_choice_after", records_of(kRows), 4);
  EXPECT_EQ(choose_in(after, "100003"), "100005CCCC");
  EXPECT_EQ(after.poolnum.c_str(), std::string("100005"));
  EXPECT_EQ(after.c->mpl_access_flag, 4);
  EXPECT_TRUE(g_ordinals.empty());
  // Not found: the pool number stays as it was.
  EXPECT_EQ(choose_in(after, "300001"), "<none>");
  EXPECT_EQ(after.poolnum.c_str(), std::string("300001"));

  search_file seq("ocmo_pooldata_choice_seq", records_of(kRows), 3);
  EXPECT_EQ(choose_in(seq, "xxxxxx"), "100001AAAA");
  EXPECT_EQ(seq.poolnum.c_str(), std::string("100001"));
  // The next sequential read goes on from the key the caller now holds.
  EXPECT_EQ(choose_in(seq, seq.poolnum), "100002BBBB");
  EXPECT_EQ(seq.poolnum.c_str(), std::string("100002"));
  EXPECT_EQ(seq.c->mpl_access_flag, 3);
}

} // namespace
