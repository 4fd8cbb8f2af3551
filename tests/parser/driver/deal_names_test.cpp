// Deal-name formulation: the name kinds and marks by prefix, and the deal file and update files
// found by the formulated name.
#include <gtest/gtest.h>

#include <string>

#include "clock/update_files.h"
#include "parser/driver/deal_names.h"
#include "parser/driver/drive_fixture.h"

// Each test builds a DriveDeal, passes a requested name to cm_formulate_deal_name and reads the
// result back from the deal and its header. The name and mark tests compare fields only, while the
// last one also depends on the files under kDriveDir, which the fixture sets as the deal-file
// directory.
TEST(DealNames, KindsAndMarksByPrefix) {
  struct Case {
    const char *requested;
    const char *name;
    uint8_t kind;
    int8_t master_kind;
    uint8_t family, is_mega, agency_pool, source_kind;
    const char *reason;
  };
  const Case cases[] = {
      {"drivedeal", "DRIVEDEAL", CMO_NAME_KIND_PLAIN, 0, 0, 0, 0, 0, "upper-cased"},
      {"/db/cdi/DriveDeal.cdi", "DRIVEDEAL", CMO_NAME_KIND_PLAIN, 0, 0, 0, 0, 0,
       "directory and extension dropped"},
      {"B#MASTER", "B#MASTER", CMO_NAME_KIND_BOND, 6, 0, 0, 0, 0, "bond master"},
      {"B#OTHER", "B#OTHER", CMO_NAME_KIND_BOND, 0, 0, 0, 0, 0, "other bond deal"},
      {"BDC#ABC", "BDC#ABC", CMO_NAME_KIND_BDC, 0, 6, 0, 0, 0, "bond-data family"},
      {"FN#123456", "FN#123456", CMO_NAME_KIND_FNMA, 0, 0, 0, 1, 6, "agency pool"},
      {"FNM#AB12", "FNM#AB12", CMO_NAME_KIND_FNMA_MEGA, 0, 0, 1, 1, 6, "mega"},
      {"FHG#X1", "FHG#X1", CMO_NAME_KIND_FHLMC_GIANT, 0, 0, 1, 1, 6, "giant"},
      {"PM#POOLS", "PM#POOLS", CMO_NAME_KIND_POOLMASTER, 1, 0, 0, 0, 0, "pool master"},
      {"SBA#5", "SBA#5", CMO_NAME_KIND_SBA, 0, 0, 0, 1, 6, "SBA pool"},
  };
  for (const Case &c : cases) {
    // A fresh deal for each row keeps the marks set by one prefix from showing up in the next row.
    DriveDeal d;
    cm_formulate_deal_name(&d.deal, c.requested);
    const cmo_deal_header &h = d.deal.hdr;
    EXPECT_EQ(d.deal.deal_name, c.name) << c.reason;
    EXPECT_EQ(h.deal_name_kind, c.kind) << c.reason;
    EXPECT_EQ(d.deal.master_kind, c.master_kind) << c.reason;
    EXPECT_EQ(h.family, c.family) << c.reason;
    EXPECT_EQ(h.is_mega, c.is_mega) << c.reason;
    EXPECT_EQ(h.agency_pool_deal, c.agency_pool) << c.reason;
    EXPECT_EQ(h.source_kind, c.source_kind) << c.reason;
    // The request is kept as written: "/db/cdi/DriveDeal.cdi" gives the name DRIVEDEAL, yet its
    // directory, case and extension stay here.
    EXPECT_EQ(h.requested_deal_name, c.requested) << c.reason;
  }
}

TEST(DealNames, GenericInstrumentKeepsItsDescription) {
  DriveDeal d;
  // The text splits at the '#': the description keeps its case and blanks, and the dot in "5.0"
  // does not start an extension.
  cm_formulate_deal_name(&d.deal, "USER#Fixed 5.0 2030");
  EXPECT_EQ(d.deal.deal_name, "USER");
  EXPECT_EQ(d.deal.hdr.deal_name_kind, CMO_NAME_KIND_USER);
  EXPECT_EQ(d.deal.hdr.generic_instr_desc, "Fixed 5.0 2030");
}

TEST(DealNames, DealAndUpdateFilesFoundByTheName) {
  DriveDeal d;
  cm_formulate_deal_name(&d.deal, "DriveDeal.CDI");
  EXPECT_EQ(d.deal.hdr.cdi_filename, kDriveDir + "DRIVEDEAL.CDI");
  // The month folder is the two-digit year and month of the date, so 20240301 gives 2403.
  EXPECT_EQ(cm_cdu_filename(&d.deal, 20240301), kDriveDir + "cdu/2403/DRIVEDEAL.CDU");
  EXPECT_EQ(cm_cdu_file_exists(&d.deal, 20240301), 1);
  EXPECT_EQ(cm_cdu_file_exists(&d.deal, 20240201), 0);
  FILE *fp = cmo_fopen(&d.deal, d.deal.hdr.cdi_filename.c_str(), "r");
  EXPECT_NE(fp, nullptr) << "the deal file exists under its database (lower-case) name";
  // A failed EXPECT_NE does not end the test, and fclose must not get a null pointer.
  if (fp) std::fclose(fp);
}
