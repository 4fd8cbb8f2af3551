// Tests of the saved parser states: park and install, the free-slot search, nested inputs that
// each continue at the record after their include, the nesting limit, and the resume and merge
// positions parked with the rest (an include met inside merge text).
#include "deal/input/parser_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/input/reader_fixture.h"

namespace {

using ::testing::HasSubstr;
using Records = std::vector<std::string>;

std::string write_file(const std::string &name, const std::string &text) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(ParserState, ParkAndInstallRoundTrip) {
  ReaderDeal r;
  r.load("ONE\nTWO\n");
  ASSERT_EQ(r.read(), 0);
  const auto *fname = r.deal.rec_fname;
  char *buf = r.deal.rec_buf;
  qbuff *q = r.deal.rec_qbuff;
  const int32_t pos = r.deal.rec_pos, end = r.deal.rec_end, no = r.deal.rec_no;
  char *cursor = r.deal.rec_cursor;
  pfile *slot = cm_save_pars_status(&r.deal, nullptr);
  EXPECT_EQ(r.deal.rec_buf, nullptr);
  EXPECT_EQ(r.deal.rec_qbuff, nullptr);
  EXPECT_EQ(r.deal.rec_merge_text, nullptr);
  EXPECT_EQ(slot->kind, CMO_PFILE_PARKED);
  cm_restore_pars_status(&r.deal, slot, 1);
  EXPECT_EQ(slot->kind, CMO_PFILE_FREE);
  EXPECT_EQ(r.deal.rec_fname, fname);
  EXPECT_EQ(r.deal.rec_init_fname, fname);
  EXPECT_EQ(r.deal.rec_buf, buf);
  EXPECT_EQ(r.deal.rec_qbuff, q);
  EXPECT_EQ(r.deal.rec_pos, pos);
  EXPECT_EQ(r.deal.rec_end, end);
  EXPECT_EQ(r.deal.rec_no, no);
  EXPECT_EQ(r.deal.rec_cursor, cursor);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "TWO");
}

TEST(ParserState, FirstFreeSlot) {
  TestDeal t;
  EXPECT_EQ(t.deal.pfiles, nullptr);
  EXPECT_EQ(cm_get_open_pfile(&t.deal), 0);
  ASSERT_NE(t.deal.pfiles, nullptr);
  t.deal.pfiles[0].kind = CMO_PFILE_OPEN;
  EXPECT_EQ(cm_get_open_pfile(&t.deal), 1);
}

// The include-file protocol of the parse driver: park, open in a slot of its own, install it,
// read it, close it and install the parked state again.
Records read_nested(ReaderDeal &r, const std::vector<std::string> &paths, size_t depth) {
  Records out;
  while (r.read() == 0) {
    const std::string rec = r.deal.rec_cursor;
    out.push_back(rec);
    if (rec == "INCLUDE" && depth < paths.size()) {
      pfile *parked = cm_save_pars_status(&r.deal, nullptr);
      const int32_t slot = cm_pfile_open_input(&r.deal, paths[depth].c_str(), 16384);
      EXPECT_GE(slot, 0);
      cm_restore_pars_status(&r.deal, &r.deal.pfiles[slot], 0);
      for (const std::string &inner : read_nested(r, paths, depth + 1)) out.push_back(inner);
      cm_pfile_close_input(&r.deal, slot);
      cm_restore_pars_status(&r.deal, parked, 1);
    }
  }
  return out;
}

TEST(ParserState, FiveNestedIncludesAndTheSixthFails) {
  std::vector<std::string> paths;
  for (int i = 1; i <= 6; ++i)
    paths.push_back(write_file("ocmo_include_" + std::to_string(i) + ".inc",
                               "IN" + std::to_string(i) + "\nINCLUDE\nOUT" + std::to_string(i) +
                                   "\n"));
  ReaderDeal r;
  r.load("TOP\nINCLUDE\nBOTTOM\n");
  std::vector<std::string> five(paths.begin(), paths.begin() + 5);
  EXPECT_EQ(read_nested(r, five, 0),
            (Records{"TOP", "INCLUDE", "IN1", "INCLUDE", "IN2", "INCLUDE", "IN3", "INCLUDE",
                     "IN4", "INCLUDE", "IN5", "INCLUDE", "OUT5", "OUT4", "OUT3", "OUT2", "OUT1",
                     "BOTTOM"}));
  ReaderDeal six;
  six.load("TOP\nINCLUDE\nBOTTOM\n");
  EXPECT_EQ(six.land([&] { read_nested(six, paths, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(six.msg(), HasSubstr("CMO_MAX_PFILE_NUMBER exceeded"));
  // The parse report met the error inside the fifth include, which slot 9 holds open: the report
  // leaves that file to its slot, and the teardown closes every input still open once (a second
  // close would be reported by the address checker).
  EXPECT_EQ(six.deal.pfiles[CMO_MAX_PFILE_NUMBER - 1].kind, CMO_PFILE_OPEN);
  EXPECT_EQ(six.deal.rec_file, six.deal.pfiles[CMO_MAX_PFILE_NUMBER - 1].rec_file);
  for (const std::string &p : paths) std::remove(p.c_str());
}

// An include met while merge text is read used to lose the merge text's resume position (it was
// not parked): the outer input now resumes after the merge text at the right place.
TEST(ParserState, IncludeInsideMergeTextResumesTheOuterInput) {
  const std::string inc = write_file("ocmo_include_merge.inc", "INNER\n");
  ReaderDeal r;
  r.load("ONE\nTWO\nTHREE\n");
  ASSERT_EQ(r.read(), 0);
  r.deal.rec_merge_text = orvexsys_cpymalloc("M1\nINCLUDE\nM2", &r.deal.ctx);
  cm_initialize_rdrec_from_merge(&r.deal, 1);
  EXPECT_EQ(read_nested(r, {inc}, 0),
            (Records{"M1", "INCLUDE", "INNER", "M2", "ONE", "TWO", "THREE"}));
  std::remove(inc.c_str());
}

TEST(ParserState, OpenedInputsTakeFreeSlotsAndCloseAllReleasesTheTable) {
  const std::string inc = write_file("ocmo_pfile_open.inc", "ONE\n");
  TestDeal t;
  EXPECT_EQ(cm_pfile_open_input(&t.deal, "/no/such/dir/missing.inc", 256), CMO_PFILE_NOT_OPENED);
  ASSERT_NE(t.deal.pfiles, nullptr);
  EXPECT_EQ(t.deal.pfiles[0].kind, CMO_PFILE_FREE) << "a failed open keeps no slot";
  for (int32_t i = 0; i < CMO_MAX_PFILE_NUMBER; ++i) {
    const int32_t slot = cm_pfile_open_input(&t.deal, i % 2 ? nullptr : inc.c_str(), 256);
    ASSERT_EQ(slot, i);
    const pfile &p = t.deal.pfiles[slot];
    EXPECT_EQ(p.kind, CMO_PFILE_OPEN);
    EXPECT_EQ(p.rec_no, 0);
    EXPECT_EQ(p.rec_maxlen, 256);
    EXPECT_EQ(p.rec_cursor, nullptr) << "the first record read sets the cursor";
    EXPECT_EQ(p.rec_upcase, 1);
    EXPECT_EQ(p.rec_file == nullptr, i % 2 == 1) << "a NULL name opens no file";
  }
  EXPECT_EQ(cm_pfile_open_input(&t.deal, inc.c_str(), 256), CMO_PFILE_NO_SLOT);
  cm_pfile_close_input(&t.deal, 3);
  EXPECT_EQ(t.deal.pfiles[3].kind, CMO_PFILE_FREE);
  EXPECT_EQ(cm_pfile_open_input(&t.deal, inc.c_str(), 256), 3) << "the closed slot is reused";
  cm_pfile_close_input(&t.deal, CMO_MAX_PFILE_NUMBER);
  EXPECT_NE(t.deal.pfiles, nullptr) << "a number past the table names no slot";
  cm_pfile_close_input(&t.deal, -999);
  EXPECT_EQ(t.deal.pfiles, nullptr);
  cm_pfile_close_input(&t.deal, -999);
  std::remove(inc.c_str());
}

// Closing a parked state forgets the interrupted input's name and file, which are not its own.
TEST(ParserState, ClosingAParkedStateLeavesTheInputToItsOwner) {
  const std::string path = write_file("ocmo_pfile_parked.cdi", "ONE\nTWO\n");
  ReaderDeal r;
  r.open(path);
  ASSERT_EQ(r.read(), 0);
  pfile *parked = cm_save_pars_status(&r.deal, nullptr);
  EXPECT_EQ(parked->rec_file, r.file);
  cm_pfile_close_input(&r.deal, -999);
  EXPECT_EQ(r.deal.rec_file, nullptr);
  // The fixture still owns and closes the file (the address checker reports a second close).
  EXPECT_NE(r.file, nullptr);
  std::remove(path.c_str());
}

TEST(ParserState, RealTrancheNames) {
  TestDeal t;
  tranche real, pseudo, other;
  std::snprintf(real.t_name.text, CMO_ITEMNAME_SIZE, "%s", "A1");
  std::snprintf(pseudo.t_name.text, CMO_ITEMNAME_SIZE, "%s", "PX");
  real.t_declared = 1;
  other.t_declared = 1;
  std::snprintf(other.t_name.text, CMO_ITEMNAME_SIZE, "%s", "PX");
  real.t_next = &pseudo;
  t.deal.items.cmo_trp_list = &real;
  struct Case {
    const char *name;
    int expected;
    const char *reason;
  } cases[] = {
      {"A1", 1, "a real tranche"},
      {"a1", 0, "letter case counts"},
      {"PX", 0, "a pseudo tranche of that name"},
      {"A", 0, "a prefix is not the name"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_name_is_real_tranche(&t.deal, c.name), c.expected) << c.reason;
  pseudo.t_next = &other;
  EXPECT_EQ(cm_name_is_real_tranche(&t.deal, "PX"), 1) << "a real one later in the list";
  t.deal.items.cmo_trp_list = nullptr;
}

} // namespace
