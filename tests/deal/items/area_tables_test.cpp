// The ZIP and MSA tables: ZIP+4 and plain codes, the 30-character limit, codes outside the
// tables, rows with a zero or an invalid MSA number, the first of two rows winning with its
// report at check level 12, the result items of a ZIP code and of an area, the description and
// region of an area, the public lookup and the region names.
#include "deal/items/area_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/ocmo_collat_utility.h"
#include "deal/input/reader_fixture.h"
#include "support/idl_text.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// Field names run up to 15 characters, texts up to 60.
std::string head(const char *title, const std::vector<std::string> &columns) {
  return idl_text_head(title, columns, 60, 20);
}

struct AreaDir : TempDir {
  explicit AreaDir(const char *name) : TempDir(name) {
    put("zipcode.idl",
        head("ZIP codes", {"ZIP_CODE", "MSA_NUM", "CBSA_NUM", "DIV_NUM"}) +
            "!00001|1|1|1\n"   // a comment row
            "02134|14460|14460|15764\n"
            "10001|35620|35620|\n"
            "10001|99|99|99\n" // the same ZIP again: the first row stays
            "20001|0|47900|\n" // no MSA
            "30301|ABC|12060|\n" // an invalid MSA number ends the row
            "100000|1|1|1\n");  // outside the table
    put("msacode.idl",
        head("Areas", {"MSA_NUM", "MSA_DESCRIPTION", "MSA_REGION", "CBSA_RANK",
                                "AREA_TYPE"}) +
            "14460|Boston-Cambridge-Newton|NE_NEW|11|Metro\n"
            "15764|Cambridge-Newton-Framingham|NE_NEW||Division\n"
            "35620|New York-Newark-Jersey City|NE_MID|1|Metro\n"
            "47900|Washington-Arlington-Alexandria|S_ATL|6|Metro\n");
  }
  std::string prefix() const { return dir.string() + "/"; }
};

struct AreaDeal : ReaderDeal {
  OCMO handle{};
  explicit AreaDeal(const AreaDir &d, int32_t level = 0) : ReaderDeal(level) {
    deal.conv.idl_dir = d.prefix();
    handle.ocmo_cmop = &deal;
  }
  ~AreaDeal() { cmo_free_area_tables(&deal, &env); }
  int32_t msa(const char *zip, int32_t mode = CMO_ZIP_TO_MSA) {
    int32_t number = -1;
    EXPECT_EQ(cm_conv_zipcode_to_msa(&handle, zip, mode, &number), 0) << zip;
    return number;
  }
  // The result items on the handle as "NAME=text" or "NAME#number".
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    for (const cmo_loandata_item *i = handle.ocmo_zipcode_info; i; i = i->next)
      out.push_back(std::string(i->ld_name) +
                    (i->ld.ld_numeric ? "#" + std::to_string(static_cast<int>(i->ld.ld_value))
                                      : "=" + std::string(i->ld.ld_strval)));
    return out;
  }
};

TEST(AreaTables, ZipCodesToMsaNumbers) {
  AreaDir d("ocmo_area_zip");
  AreaDeal a(d);
  const std::string long_zip(30, '1'), shorter(29, '0');
  struct Case {
    std::string zip;
    int32_t msa;
    const char *reason;
  } cases[] = {
      {"02134", 14460, "a plain code"},
      {"02134-1234", 14460, "a ZIP+4 code by its first five digits"},
      {"10001", 35620, "the first of two rows stays"},
      {"20001", 0, "a row whose MSA number is 0"},
      {"30301", 0, "a row with an invalid MSA number"},
      {"00001", 0, "a comment row makes no entry"},
      {"0", 0, "code 0"},
      {"100000", 0, "outside the table"},
      {"ABCDE", 0, "not a number"},
      {long_zip, 0, "30 characters"},
      {shorter, 0, "29 characters are looked up (code 0 here)"},
  };
  for (const Case &c : cases) EXPECT_EQ(a.msa(c.zip.c_str()), c.msa) << c.reason;
  int32_t number = -1;
  EXPECT_EQ(cm_conv_zipcode_to_msa(nullptr, "02134", 0, &number), 1) << "no handle";
  EXPECT_EQ(number, 0);
}

// A repeated ZIP code and an invalid MSA number are reported at check level 12 only.
TEST(AreaTables, RowProblemsAreReportedAtLevelTwelve) {
  AreaDir d("ocmo_area_reports");
  for (int32_t level : {CMO_ERRCHK_MODERATE, CMO_ERRCHK_EXTENDED}) {
    SCOPED_TRACE(level);
    AreaDeal a(d, level);
    TakingTrap trap(&a.deal, true);
    cm_load_zip_codes(&a.deal);
    const std::string file = d.prefix() + "ZIPCODE.IDL";
    const bool reported = level >= CMO_ERRCHK_EXTENDED;
    EXPECT_EQ(trap.took("Duplicate zipcode value \"10001\" in file \"" + file + "\""), reported);
    EXPECT_EQ(trap.took("Invalid MSA value \"ABC\" in file \"" + file + "\""), reported);
    EXPECT_EQ(trap.took("Invalid zipcode value \"100000\" in file \"" + file + "\""), reported);
  }
}

// Mode 2 lists every area value of a ZIP code; mode 3 describes an area and leaves the number
// 0; a lookup empties the list first.
TEST(AreaTables, ResultItemsOfAZipCodeAndOfAnArea) {
  AreaDir d("ocmo_area_items");
  AreaDeal a(d);
  EXPECT_EQ(a.msa("02134", CMO_ZIP_TO_AREAS), 14460);
  EXPECT_EQ(a.items(), (std::vector<std::string>{
                           "ZIP_CODE=02134", "MSA_NUM=14460", "MSA_DESC=Boston-Cambridge-Newton",
                           "CBSA_NUM=14460", "CBSA_DESC=Boston-Cambridge-Newton", "CBSA_RANK#11",
                           "AREA_TEST=Metro", "DIV_NUM=15764",
                           "DIV_DESC=Cambridge-Newton-Framingham"}));
  EXPECT_EQ(a.msa("20001", CMO_ZIP_TO_AREAS), 0) << "no MSA record";
  EXPECT_EQ(a.items(), (std::vector<std::string>{
                           "ZIP_CODE=20001", "CBSA_NUM=47900",
                           "CBSA_DESC=Washington-Arlington-Alexandria", "CBSA_RANK#6",
                           "AREA_TEST=Metro"}));
  EXPECT_EQ(a.msa("35620", CMO_AREA_DESCRIBED), 0);
  EXPECT_EQ(a.items(), (std::vector<std::string>{"CBSA_DESC=New York-Newark-Jersey City",
                                                 "CBSA_RANK#1", "AREA_TEST=Metro"}));
  EXPECT_EQ(a.msa("02134"), 14460);
  EXPECT_TRUE(a.items().empty()) << "a mode-0 lookup empties the list";
}

TEST(AreaTables, DescriptionsRegionsAndThePublicLookup) {
  AreaDir d("ocmo_area_public");
  AreaDeal a(d);
  char region[CMO_AREA_TEXT_SIZE] = "x";
  EXPECT_STREQ(cm_conv_msa_to_name(&a.deal, 35620, region), "New York-Newark-Jersey City");
  EXPECT_STREQ(region, "NE_MID");
  EXPECT_EQ(cm_conv_msa_to_name(&a.deal, 99999, region), nullptr);
  EXPECT_STREQ(region, "");
  EXPECT_EQ(cm_conv_msa_to_name(&a.deal, 100000, nullptr), nullptr);

  char number[OCMO_ZIPCODE_TEXT_SIZE];
  EXPECT_STREQ(ocmo_zipcode_to_msa("02134-0001", number, region, 0, &a.handle),
               "Boston-Cambridge-Newton");
  EXPECT_STREQ(number, "14460");
  EXPECT_STREQ(region, "NE_NEW");
  EXPECT_EQ(ocmo_zipcode_to_msa("20001", number, region, 0, &a.handle), nullptr);
  EXPECT_STREQ(number, "");
  EXPECT_EQ(ocmo_zipcode_to_msa("02134", nullptr, nullptr, 0, nullptr), nullptr);

  EXPECT_STREQ(ocmo_format_region_id("W_SPA"), "West / Pacific South");
  EXPECT_STREQ(ocmo_format_region_id("NE_MID"), "Northeast / Mid-Atlantic");
  const char *other = "XX";
  EXPECT_EQ(ocmo_format_region_id(other), other);
}

// Without the file the table stays absent and the lookup reports a missing table.
TEST(AreaTables, MissingFileLeavesNoTable) {
  TempDir empty("ocmo_area_none");
  AreaDir d("ocmo_area_unused");
  AreaDeal a(d);
  a.deal.conv.idl_dir = empty.dir.string() + "/";
  int32_t number = -1;
  EXPECT_EQ(cm_conv_zipcode_to_msa(&a.handle, "02134", 0, &number), 1);
  EXPECT_EQ(number, 0);
}

} // namespace
