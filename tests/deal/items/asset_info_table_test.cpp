// Tests of the asset-information table: which rows are taken, the group calculation codes, the
// first row of a name winning, the missing file and column reports, the ignore switch, and the
// refusal of a table past its 16-bit count.
#include "deal/items/asset_info_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/loandata_requests.h"
#include "support/idl_text.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// The reference-table directory of a test deal; the file on disk is found through the
// lower-casing open.
struct IdlDir : TempDir {
  explicit IdlDir(const char *name) : TempDir(name) {}
  std::string prefix() const { return dir.string() + "/"; }
  std::string file() const { return prefix() + "ASSETINF.IDL"; }
  void put(const std::string &text) const { TempDir::put("assetinf.idl", text); }
};

// The format part; `columns` lists the fields (all text), in file order.
std::string head(const std::vector<std::string> &columns) {
  return idl_text_head("Asset information", columns);
}

const std::vector<std::string> kAllColumns = {"ASSET_INFO", "LEVEL", "DATATYPE", "GRP_CALC"};

struct AssetDeal : ReaderDeal {
  explicit AssetDeal(const IdlDir &d, int32_t level) : ReaderDeal(level) {
    deal.conv.idl_dir = d.prefix();
  }
  ~AssetDeal() { cmo_free_assetinf_idl(&deal, &env); }
  const cmo_assetinf_table *table() { return env.assetinf; }
  int32_t find(const char *name) {
    return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                table()->assetinf_names_hash);
  }
};

TEST(AssetInfoTable, RowsCodesAndTheFirstNameWins) {
  IdlDir d("ocmo_assetinf_rows");
  d.put(head(kAllColumns) + "LTV|ASSET|DOUBLE|WAVG\n"
                            "BAL|ASSET|DOUBLE|SUM\n"
                            "LTV|ASSET|INT|SUM\n"       // a second LTV: dropped
                            "DSCR|DEAL|DOUBLE|WAVG\n"   // not an asset item
                            "FICO|ASSET|INT|wavg\n"     // lower case: code 0
                            "NOTE|ASSET|STRING|\n");    // no GRP_CALC
  struct Case {
    int32_t level;
    int32_t count;
    bool note_taken;
    const char *reason;
  } cases[] = {
      {CMO_ERRCHK_MODERATE, 3, false, "below EXTENDED a row without GRP_CALC is skipped"},
      {CMO_ERRCHK_EXTENDED, 4, true, "at EXTENDED it is taken with code 0"},
  };
  for (const Case &c : cases) {
    AssetDeal r(d, c.level);
    cm_load_assetinf_idl(nullptr, &r.deal, 0);
    ASSERT_NE(r.table(), nullptr);
    EXPECT_EQ(r.table()->n_assetinf_idl, c.count) << c.reason;
    const cmo_assetinf_entry *v = r.table()->v_assetinf_idl;
    ASSERT_EQ(r.find("LTV"), 0);
    EXPECT_STREQ(v[0].assetinf_datatype, "DOUBLE") << "the first LTV row stays";
    EXPECT_EQ(v[0].assetinf_grp_calc, 2);
    ASSERT_EQ(r.find("BAL"), 1);
    EXPECT_EQ(v[1].assetinf_grp_calc, 1);
    EXPECT_EQ(r.find("DSCR"), -1);
    ASSERT_EQ(r.find("FICO"), 2);
    EXPECT_EQ(v[2].assetinf_grp_calc, 0) << "wavg in lower case is no code";
    EXPECT_EQ(r.find("NOTE") >= 0, c.note_taken) << c.reason;
  }
}

TEST(AssetInfoTable, MissingFileIsReportedOnEveryEmptyCall) {
  IdlDir d("ocmo_assetinf_missing");
  const std::string message = "Missing or bad file: \"" + d.file() + "\"";
  AssetDeal r(d, CMO_ERRCHK_SERIOUS);
  TakingTrap trap(&r.deal, true);
  cm_load_assetinf_idl(nullptr, &r.deal, 1);
  EXPECT_TRUE(trap.messages.empty()) << "quiet";
  cm_load_assetinf_idl(nullptr, &r.deal, 0);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_NE(trap.messages[0].find(message), std::string::npos) << trap.messages[0];
  d.put(head(kAllColumns) + "LTV|ASSET|DOUBLE|WAVG\n");
  cm_load_assetinf_idl(nullptr, &r.deal, 0);
  EXPECT_EQ(trap.messages.size(), 2u) << "a tried table is not opened again";
  EXPECT_EQ(r.table()->n_assetinf_idl, 0);
}

TEST(AssetInfoTable, NoAssetRowIsSilentFirstThenReported) {
  IdlDir d("ocmo_assetinf_norows");
  d.put(head(kAllColumns) + "DSCR|DEAL|DOUBLE|WAVG\n");
  AssetDeal r(d, CMO_ERRCHK_SERIOUS);
  TakingTrap trap(&r.deal, true);
  cm_load_assetinf_idl(nullptr, &r.deal, 0);
  EXPECT_TRUE(trap.messages.empty());
  cm_load_assetinf_idl(nullptr, &r.deal, 0);
  EXPECT_TRUE(trap.took("Missing or bad file: \"" + d.file() + "\""));
}

TEST(AssetInfoTable, AMissingColumnEndsTheLoad) {
  IdlDir d("ocmo_assetinf_column");
  d.put(head({"ASSET_INFO", "LEVEL", "GRP_CALC"}) + "LTV|ASSET|WAVG\n");
  AssetDeal r(d, CMO_ERRCHK_SERIOUS);
  TakingTrap trap(&r.deal, true);
  cm_load_assetinf_idl(nullptr, &r.deal, 0);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_NE(trap.messages[0].find("Missing field \"DATATYPE\" in file \"" + d.file() + "\""),
            std::string::npos)
      << trap.messages[0];
  EXPECT_EQ(r.table()->n_assetinf_idl, 0);
}

TEST(AssetInfoTable, TheIgnoreSwitchNeverOpensTheFile) {
  IdlDir d("ocmo_assetinf_ignore");
  AssetDeal r(d, CMO_ERRCHK_LIGHT);
  r.deal.hdr.predefined.ignore_assetinf_idl = 1;
  TakingTrap trap(&r.deal, true);
  cm_load_assetinf_idl(nullptr, &r.deal, 0);
  EXPECT_EQ(r.table(), nullptr);
  EXPECT_TRUE(trap.messages.empty());
}

// The count is a signed 16-bit number: 32,767 rows load, one more refuses the table (no wrap to
// a negative count).
TEST(AssetInfoTable, PastTheSixteenBitCountTheTableIsRefused) {
  struct Case {
    int32_t rows;
    int32_t count;
    bool refused;
  } cases[] = {{CMO_MAX_IDL_ROWS, CMO_MAX_IDL_ROWS, false}, {CMO_MAX_IDL_ROWS + 1, 0, true}};
  for (const Case &c : cases) {
    IdlDir d("ocmo_assetinf_many");
    std::string text = head(kAllColumns);
    for (int32_t i = 0; i < c.rows; ++i) text += "I" + std::to_string(i) + "|ASSET|INT|SUM\n";
    d.put(text);
    AssetDeal r(d, CMO_ERRCHK_SERIOUS);
    TakingTrap trap(&r.deal, true);
    cm_load_assetinf_idl(nullptr, &r.deal, 0);
    EXPECT_EQ(r.table()->n_assetinf_idl, c.count) << c.rows;
    EXPECT_EQ(trap.took("Reference table \"" + d.file() + "\" has more than 32767 rows"),
              c.refused);
  }
}

} // namespace

// The deal's required items take their rows' GRP_CALC codes; an item registered inside a CLUSTER
// SEPARATE definition keeps its mark beside the code; an integer item without a code that is
// not kept apart is reported at EXTENDED.
TEST(AssetInfoTable, RequiredItemsTakeTheirClusteringCodes) {
  IdlDir d("ocmo_assetinf_flags");
  d.put(head(kAllColumns) + "LTV|ASSET|DOUBLE|WAVG\n"
                            "BAL|ASSET|DOUBLE|SUM\n"
                            "UNITS|ASSET|INTEGER|\n"
                            "OTHER|ASSET|DOUBLE|WAVG\n");
  struct Case {
    int32_t level;
    bool reported;
  } cases[] = {{CMO_ERRCHK_MODERATE, false}, {CMO_ERRCHK_EXTENDED, true}};
  for (const Case &c : cases) {
    AssetDeal r(d, c.level);
    TakingTrap trap(&r.deal, true);
    const int32_t ltv = cmo_add_req_loandata(&r.deal, "LTV", 2);
    r.deal.loandata.in_cluster_separate = 1;
    const int32_t bal = cmo_add_req_loandata(&r.deal, "BAL", 2);
    r.deal.loandata.in_cluster_separate = 0;
    const int32_t units = cmo_add_req_loandata(&r.deal, "UNITS", 2);
    cm_set_req_loandata_clustering_flags(&r.deal);
    EXPECT_EQ(cmo_loandata_entry_of(&r.deal, ltv)->ld_cluster_flag, 2);
    const uint8_t bal_flag = cmo_loandata_entry_of(&r.deal, bal)->ld_cluster_flag;
    EXPECT_EQ(bal_flag & CMO_LD_GRP_CALC_MASK, 1) << "SUM";
    EXPECT_NE(bal_flag & CMO_LD_IN_CLUSTER_SEPARATE, 0) << "the mark stays";
    EXPECT_EQ(cmo_loandata_entry_of(&r.deal, units)->ld_cluster_flag, 0);
    EXPECT_EQ(trap.took("ASSET_INFO \"UNITS\" type INTEGER clustering type is not provided in "
                        "GRP_CALC column of ASSETINF.IDL and used outside of DEFINE CLUSTER "
                        "SEPARATE"),
              c.reported)
        << c.level;
    cmo_free_loandata_table(&r.deal);
    Orvexsys_free_hash_table(&r.deal.loandata_names, &r.deal.ctx);
  }
}
