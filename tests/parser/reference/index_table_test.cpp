// The index table INDEXES.IDL: the rows and their fields, the history dates, the ESTIMATE
// cross-checks, the missing file and columns, the look-up by name, and the rows becoming index
// numbers through index references.
#include "parser/reference/index_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/record/index_env_fixture.h"
#include "deal/record/index_registry.h"
#include "parser/front/front_fixture.h"
#include "parser/reference/index_refs.h"
#include "support/idl_text.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// The order of these names fixes the field order of the rows below, since a row is only values
// split by bars. In the SOFR_1M row the fourth field, ESTIMATE, is empty, so 0.5 lands in FLOOR,
// swap in TYPE and 0.25 in SPREAD. Moving a name here means moving that field in each row.
const std::vector<std::string> kAllColumns = {"NAME",  "FULLNAME", "HISTORY", "ESTIMATE", "FLOOR",
                                              "TYPE",  "SPREAD",   "CURCODE", "VARIANT"};

// The format part of an index table with these columns.
std::string head(const std::vector<std::string> &columns) {
  return idl_text_head("Index table", columns, 30);
}

// A deal with a full environment (the 26 built-in indexes) reading its reference tables from a
// scratch directory.
struct TableDeal : FrontDeal {
  TempDir dir;
  // Takes the deal of the base class, which is built before the members, and is destroyed before
  // that deal goes.
  IndexEnv index_env{deal, true};
  TableDeal(const char *dirname, int32_t level, const char *text = "")
      : FrontDeal(text, level), dir(dirname) {
    deal.conv.idl_dir = dir.dir.string() + "/";
  }
  // The body runs before the members and the base are destroyed, so the item records are freed
  // while the deal and its environment still exist.
  ~TableDeal() { cm_free_item_records(&deal); }
  void put(const std::string &text) const { dir.put("indexes.idl", text); }
  const cmo_indexes_idl *table() { return cm_indexes_idl_table(&deal); }
  // The look-up loads the table when needed, so it comes before table() is read. A negative
  // position becomes nullptr without touching a table that may not exist. The result points into
  // the table's own rows.
  const indexidl *row(const char *name) {
    const int32_t i = cm_index_from_indexes_idl_file(&deal, name);
    return i >= 0 ? table()->defs[i] : nullptr;
  }
  // The upper bound is inclusive because env_nindexes is the highest number in use, not a count.
  // Slots without a name are passed over, and of two equal names the lower number is returned.
  int32_t number_of(const char *name) {
    const cmoenv *e = deal.envp;
    for (int32_t i = 0; i <= e->env_nindexes; ++i)
      if (e->env_vindex_names[i] && std::strcmp(e->env_vindex_names[i], name) == 0) return i;
    return -1;
  }
};

// Nine of the eleven rows load, at positions 0 (SOFR_1M) to 8 (LATER). The tests rely on SOFR_1M
// being first, on LATER standing below EST_FWD, and on the total of nine, so a new row changes the
// expected counts.
const std::string kRows = "SOFR_1M|Term SOFR 1 month|yes||0.5|swap|0.25|usd|  v1\n"
                          "!OLD|Commented out|YES||||||\n"
                          "|No name|YES||||||\n"
                          "euribor_3m|Euribor 3 months|20010115|||IBOR||eur|\n"
                          "BADDATE|Thirty February|20200230||||||\n"
                          "NOHIST|No history|NO|LIBOR_1MO||||| \n"
                          "EST_MISC|Estimated by MISC|NO|MISC_1|||||\n"
                          "EST_UNK|Estimated by UNKNOWN|NO|UNKNOWN|||||\n"
                          "EST_FWD|Estimated further down|NO|LATER|||||\n"
                          "BOTH|History and estimate|YES|LIBOR_3MO|||||\n"
                          "LATER|Defined after its use|NO||||||\n";

} // namespace

TEST(IndexTable, RowsAndFields) {
  TableDeal d("ocmo_indexes_rows", CMO_ERRCHK_SERIOUS);
  d.put(head(kAllColumns) + kRows);
  cm_pars_indexes_idl_file_TS(nullptr, &d.deal);
  ASSERT_NE(d.table(), nullptr) << d.msg();
  EXPECT_EQ(d.table()->n, 9) << "the commented row and the row without a name are skipped";
  EXPECT_EQ(d.table()->names[9], nullptr) << "the names end with NULL";

  const indexidl *sofr = d.row("SOFR_1M");
  ASSERT_NE(sofr, nullptr);
  EXPECT_STREQ(sofr->name2, "Term SOFR 1 month") << "the full name keeps its case";
  EXPECT_STREQ(sofr->kind, "SWAP");
  EXPECT_STREQ(sofr->curcode, "USD");
  EXPECT_STREQ(sofr->variant, "V1") << "leading blanks dropped, upper-cased";
  // YES gives no date of its own, so a fixed one stands for it, while EURIBOR_3M below keeps the
  // date it was given.
  EXPECT_EQ(sofr->start_date, CMO_INDEXES_HISTORY_YES_DATE) << "yes in any case";
  EXPECT_DOUBLE_EQ(sofr->floor, 0.5);
  EXPECT_DOUBLE_EQ(sofr->spread, 0.25);
  // Loading alone does not mark a row; the mark is set once a reference registers it.
  EXPECT_EQ(sofr->in_use, 0);

  // The look-up takes its argument as written, so a caller has to pass the name in upper case.
  EXPECT_EQ(d.row("euribor_3m"), nullptr) << "names are upper-cased on load";
  const indexidl *euribor = d.row("EURIBOR_3M");
  ASSERT_NE(euribor, nullptr);
  EXPECT_EQ(euribor->start_date, 20010115);
  EXPECT_EQ(euribor->estimate, nullptr);
  EXPECT_EQ(euribor->variant, nullptr);
  EXPECT_DOUBLE_EQ(euribor->floor, 0.0) << "an empty number leaves 0";

  // February 30 is no calendar date and is stored as 0, the same value as HISTORY=NO, so
  // start_date alone cannot tell the two apart.
  EXPECT_EQ(d.row("BADDATE")->start_date, 0);
  EXPECT_EQ(d.row("NOHIST")->start_date, 0);
  EXPECT_STREQ(d.row("NOHIST")->estimate, "LIBOR_1MO");
  EXPECT_EQ(d.row("NO_SUCH_INDEX"), nullptr);
}

// The checks made at EXTENDED; every row stays loaded.
TEST(IndexTable, ChecksAtExtended) {
  TableDeal d("ocmo_indexes_checks", CMO_ERRCHK_EXTENDED);
  d.put(head(kAllColumns) + kRows);
  // The trap must be in place before the load. It collects each message and lets the load go on,
  // which is how one pass can yield four messages and still keep nine rows.
  TakingTrap trap(&d.deal, true);
  cm_pars_indexes_idl_file_TS(nullptr, &d.deal);
  ASSERT_NE(d.table(), nullptr);
  EXPECT_EQ(d.table()->n, 9);
  const std::string file = "in file " + d.dir.path("INDEXES.IDL");
  // MISC_1 and UNKNOWN are refused as estimates although they are built-in names, whereas
  // LIBOR_1MO in NOHIST is accepted.
  const std::vector<std::string> expected = {
      "Incorrect Known History Since date 20200230 " + file,
      "Incorrect ESTIMATE reference MISC_1 for index EST_MISC " + file,
      "Incorrect ESTIMATE reference UNKNOWN for index EST_UNK " + file,
      "Index BOTH could not have both HISTORY=YES and ESTIMATE columns " + file,
  };
  std::string taken;
  for (const std::string &m : trap.messages) taken += m + "\n";
  // The exact count makes an extra message fail the test too; the joined text only serves the
  // failure output.
  EXPECT_EQ(trap.messages.size(), expected.size()) << taken;
  for (const std::string &m : expected) EXPECT_TRUE(trap.took(m)) << m << "\n" << taken;
  EXPECT_FALSE(trap.took("for index NOHIST")) << "a built-in standard index estimates";
  // LATER stands two rows below EST_FWD, so estimates can only be judged against the names of the
  // whole table, not those read so far.
  EXPECT_FALSE(trap.took("for index EST_FWD")) << "a row further down estimates";
}

TEST(IndexTable, MissingFileAndColumns) {
  {
    // One level below EXTENDED a missing file raises nothing: the look-up answers -1, just as for
    // an unknown name.
    TableDeal d("ocmo_indexes_missing", CMO_ERRCHK_EXTENDED - 1);
    EXPECT_EQ(cm_index_from_indexes_idl_file(&d.deal, "SOFR_1M"), -1) << d.msg();
    EXPECT_EQ(d.table(), nullptr);
    d.put(head(kAllColumns) + kRows);
    EXPECT_EQ(cm_index_from_indexes_idl_file(&d.deal, "SOFR_1M"), 0)
        << "a later look-up tries the file again";
  }
  {
    TableDeal d("ocmo_indexes_missing_ext", CMO_ERRCHK_EXTENDED);
    EXPECT_NE(d.land([&] { cm_pars_indexes_idl_file_TS(nullptr, &d.deal); }), 0);
    EXPECT_NE(d.msg().find("Missing or bad file: \"" + d.dir.path("INDEXES.IDL") + "\""),
              std::string::npos)
        << d.msg();
  }
  for (const char *dropped : {"NAME", "FULLNAME", "HISTORY"}) {
    TableDeal d("ocmo_indexes_column", CMO_ERRCHK_FATAL);
    std::vector<std::string> columns;
    for (const std::string &c : kAllColumns)
      if (c != dropped) columns.push_back(c);
    // With one of the nine columns dropped, the eight fields A to H still fit the header, so the
    // refusal comes from the missing column and not from the row's length.
    d.put(head(columns) + "A|B|C|D|E|F|G|H\n");
    EXPECT_NE(d.land([&] { cm_pars_indexes_idl_file_TS(nullptr, &d.deal); }), 0) << dropped;
    EXPECT_NE(d.msg().find("Unable to find one of the mandatory fields in file "),
              std::string::npos)
        << d.msg();
    EXPECT_EQ(d.table(), nullptr) << dropped;
  }
  TableDeal d("ocmo_indexes_optional", CMO_ERRCHK_EXTENDED);
  d.put(head({"NAME", "FULLNAME", "HISTORY"}) + "ONLY3|Three columns|YES\n");
  EXPECT_EQ(cm_index_from_indexes_idl_file(&d.deal, "ONLY3"), 0) << "the others are optional";
}

// A reference to a row registers it as an extended index, once.
TEST(IndexTable, ReferencesRegisterRows) {
  TableDeal d("ocmo_indexes_refs", CMO_ERRCHK_SERIOUS, "SOFR_1M + INDEX(SOFR_1M, 2)");
  d.put(head(kAllColumns) + kRows);
  int32_t first = -1, second = -1, lag = 0;
  ASSERT_EQ(d.land([&] { first = cm_pars_index_force(&d.deal, nullptr, 0, nullptr); }), 0)
      << d.msg();
  // The built-in indexes take 0 to 25, with UNKNOWN last, so the first row registered becomes 26.
  EXPECT_EQ(first, CMO_INDEX_UNKNOWN + 1) << "the first extended number";
  EXPECT_EQ(d.number_of("SOFR_1M"), first);
  EXPECT_STREQ(d.deal.envp->env_vindex_defs[first]->kind, "SWAP") << "the row's type";
  EXPECT_STREQ(d.deal.envp->env_vindex_defs[first]->name2, "Term SOFR 1 month");
  EXPECT_EQ(d.row("SOFR_1M")->in_use, 1);
  d.set("INDEX(SOFR_1M, 2)");
  ASSERT_EQ(d.land([&] { second = cm_pars_index_force(&d.deal, nullptr, 0, &lag); }), 0);
  EXPECT_EQ(second, first) << "the name list resolves it now";
  // A lag is stored as 10000 plus its value, here 10000 + 2, which keeps a written lag of 0 apart
  // from no lag at all.
  EXPECT_EQ(lag, 10002);
  EXPECT_EQ(d.deal.envp->env_nindexes, first) << "registered once";
}

// An unknown name with force: the message offers every row as well.
TEST(IndexTable, UnknownNamesRegisterTheWholeTable) {
  TableDeal d("ocmo_indexes_unknown", CMO_ERRCHK_SERIOUS, "BOGUS");
  d.put(head(kAllColumns) + kRows);
  cm_pars_indexes_idl_file_TS(nullptr, &d.deal);
  EXPECT_NE(d.land([&] { cm_pars_index_force(&d.deal, nullptr, 1, nullptr); }), 0);
  EXPECT_NE(d.msg().find("Unknown index name BOGUS"), std::string::npos) << d.msg();
  // All nine rows are registered before the error jumps out, and they stay: 25 + 9 = 34.
  EXPECT_EQ(d.deal.envp->env_nindexes, CMO_INDEX_UNKNOWN + 9);
  EXPECT_GE(d.number_of("LATER"), 0);
  // Skipping the known ones, a second pass adds nothing; without skipping, every row again.
  cm_add_indexes_idl_to_index_name_list(&d.deal, 1);
  EXPECT_EQ(d.deal.envp->env_nindexes, CMO_INDEX_UNKNOWN + 9);
  cm_add_indexes_idl_to_index_name_list(&d.deal, 0);
  // The nine rows are appended a second time under new numbers, 25 + 18 = 43, so each row's name
  // now appears twice in the list.
  EXPECT_EQ(d.deal.envp->env_nindexes, CMO_INDEX_UNKNOWN + 18);
}
