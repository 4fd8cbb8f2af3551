// The deal's merge buffers: text added before and while the deal file is read comes after the
// file's own records and before the steps that end the deal file; once merged a buffer takes
// no more text.
#include "parser/driver/merge_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/driver/drive_fixture.h"
#include "support/taking_trap.h"

namespace {

// Dispatches the text as the whole deal file, end-of-file steps included.
int dispatch_deal_file(ReaderDeal &r, const std::string &text) {
  r.load(text);
  r.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
  return r.land([&] {
    if (!cm_drive_next_record(&r.deal)) cm_pars_cdiu_events(&r.deal, 0, 0);
  });
}

size_t pos(const std::string &entry) {
  const auto &log = drive_log();
  return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
}

} // namespace

TEST(MergeBuffers, MergedAfterTheDealFilesRecords) {
  TestSlots slots;
  DriveDeal d;
  slots.attach(d.deal);
  ASSERT_EQ(d.land([&] { cm_addto_cmomerge(&d.deal, 0, "TRANCHE \"M\" 5\n"); }), 0);
  ASSERT_EQ(d.land([&] { cm_addto_cmomerge(&d.deal, 0, "DEAL 2500\n"); }), 0);
  ASSERT_EQ(dispatch_deal_file(d, "TRANCHE \"A\" 1\nDEAL 1000\n"), 0) << d.msg();
  EXPECT_EQ(logged_records(), (std::vector<std::string>{"TRANCHE \"A\" 1", "TRANCHE \"M\" 5"}));
  EXPECT_EQ(d.deal.hdr.deal_amount, 2500.0) << "the merged DEAL came last";
  EXPECT_LT(pos("TRANCHE \"M\" 5"), pos("@END_OF_CDI_RECORDS"));
  EXPECT_EQ(d.deal.hdr.merge_buffers[0].merged, 1);

  EXPECT_NE(d.land([&] { cm_addto_cmomerge(&d.deal, 0, "DEAL 1\n"); }), 0);
  EXPECT_NE(d.msg().find("Merge buffer 0 was already merged into deal DRIVEDEAL"),
            std::string::npos)
      << d.msg();
}

TEST(MergeBuffers, RefusedTextIsNotAdded) {
  DriveDeal d;
  d.deal.hdr.merge_buffers[0].merged = 1;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.land([&] {
    cm_addto_cmomerge(&d.deal, 0, "DEAL 1\n");
    cm_addto_cmomerge(&d.deal, CMO_N_MERGE_BUFFERS, "DEAL 2\n");
  }),
            0);
  EXPECT_TRUE(trap.took("Merge buffer 0 was already merged into deal DRIVEDEAL"));
  EXPECT_TRUE(trap.took("Merge buffer 2 does not exist"));
  EXPECT_EQ(d.deal.hdr.merge_buffers[0].text, "");
}

TEST(MergeBuffers, EmptyBufferMergesNothing) {
  TestSlots slots;
  DriveDeal d;
  slots.attach(d.deal);
  ASSERT_EQ(dispatch_deal_file(d, "TRANCHE \"A\" 1\n"), 0) << d.msg();
  EXPECT_EQ(logged_records(), (std::vector<std::string>{"TRANCHE \"A\" 1"}));
  EXPECT_EQ(d.deal.hdr.merge_buffers[0].merged, 1) << "the deal file's end closes the buffer";
}
