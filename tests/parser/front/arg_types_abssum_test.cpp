// The ABS summary identifier table and the ABS_SUMMARY_INFO argument type: the built-in table
// used without ABSSUMID.IDL, the table read from a file of the test's own, the loader's
// failures and its QA checks, the release with the environment, and the rewriting of
// ABS_SUMMARY_INFO arguments with their targets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_records.h"
#include "deal/items/item_model.h"
#include "deal/items/symvar_table.h"
#include "deal/record/opened_deal.h"
#include "parser/front/arg_runner.h"
#include "parser/front/function_args.h"

namespace {

// One row of an identifier file.
struct Row {
  std::string type, kind, datatype, name, full, dealtypes, markets;
};

const std::vector<std::string> kAllFields = {"ABS_TYPE",      "APPLICABLE_TO", "DATATYPE",
                                             "ABS_NAME",      "ABS_FULL_NAME", "DEALTYPES",
                                             "MARKET_CATEGORIES"};

// Writes ABSSUMID.IDL with the given fields (ABS_TYPE an integer, the others texts) into a
// directory of its own and returns the directory. Fields a row does not name are left empty.
std::string write_ids(const std::string &dirname, const std::vector<Row> &rows,
                      const std::vector<std::string> &fields = kAllFields) {
  const std::string dir = std::string(::testing::TempDir()) + "abssum_" + dirname + "/";
  ::mkdir(dir.c_str(), 0755);
  std::ofstream out(dir + "abssumid.idl"); // file names are found lower-cased
  out << "=MAX_RECORD_LENGTH 2000\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
      << " SNAME_______________ SPOSMARK EPOSMARK LENGTH REPTYPE\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string name = fields[i];
    name.resize(20, ' ');
    out << " " << name << (i == 0 ? " \"\"       " : " :\"|\"     ") << "\"|\"         "
        << (fields[i] == "ABS_TYPE" ? " 10 INT\n" : "900 CHAR\n");
  }
  out << "=END\n";
  for (const Row &r : rows) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string &f = fields[i];
      const std::string &v = f == "ABS_TYPE"        ? r.type
                             : f == "APPLICABLE_TO" ? r.kind
                             : f == "DATATYPE"      ? r.datatype
                             : f == "ABS_NAME"      ? r.name
                             : f == "ABS_FULL_NAME" ? r.full
                             : f == "DEALTYPES"     ? r.dealtypes
                                                    : r.markets;
      line += (i ? "|" : "") + v;
    }
    out << line << "\n";
  }
  return dir;
}

// The rows of a file that matches the built-in list, n rows long (names past the built-in list
// are made up).
std::vector<Row> builtin_rows(int32_t n) {
  std::vector<Row> rows;
  for (int32_t i = 0; i < n; ++i)
    rows.push_back({std::to_string(i), "GROUP", "PERCENT",
                    i < OCMOABSI_N_TYPES_DEFINED ? abs_info_list[i] : "EXTRA_" + std::to_string(i),
                    "Type " + std::to_string(i), "PRIVATE", ""});
  return rows;
}

// A deal with items for the targets: tranche "A" (number 1, block 1), class "CA" (number 1),
// group 1 named "G1", symbol variable #V (slot 10). It loads the identifier table from `dir`
// (an empty directory: none).
struct AbsDeal : ItemModel {
  explicit AbsDeal(const char *text = "", int32_t level = 0, const std::string &dir = empty_dir())
      : ItemModel(text, level) {
    deal.conv.idl_dir = dir;
    add_tranche(1, "A", 1);
    add_class("CA", {1});
    add_group(0);
    add_group(1, "G1");
    cm_addnew_symvar(&deal, "#V", 0.0);
  }
  ~AbsDeal() {
    cmo_free_v_abssumid_idl(&deal, &env);
    cmo_abs_summary_info_free(&deal);
  }
  static std::string empty_dir() {
    const std::string dir = std::string(::testing::TempDir()) + "abssum_none/";
    ::mkdir(dir.c_str(), 0755);
    return dir;
  }
  int32_t last = 0;
  std::string args() { return run_arg_types(&deal, 34, &last); }
  // Loads the table; the jump value that ended the load, 0 when none.
  int load(int qa = 0) {
    return land([&] { cm_load_abssumid_idl(nullptr, &deal, qa); });
  }
  const cmo_abssumid_table *ids() { return cm_abssumid_ids(&deal); }
  const abssumid_entry &entry(int32_t n) { return ids()->v_abssumid_idl[n]; }
  int32_t lookup(const char *name) {
    return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                ids()->abssumid_names_hash);
  }
};

// The rewritten record without its blanks.
std::string squeeze(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

TEST(AbssumidBuiltin, ItemKindsOfTheBuiltInTypes) {
  struct Case {
    int32_t type, kind;
    const char *reason;
  } cases[] = {
      {0, OCMOABSITRTYP_GROUP, "a type in no range"},
      {1, OCMOABSITRTYP_TRANCHE, "a single tranche type"},
      {14, OCMOABSITRTYP_TRANCHE, "the end of the range 12 to 14"},
      {15, OCMOABSITRTYP_GROUP, "right after a range"},
      {17, OCMOABSITRTYP_CLASS, "the class type"},
      {29, OCMOABSITRTYP_CREDIT, "the credit types"},
      {31, OCMOABSITRTYP_CREDIT, "the credit types"},
      {34, OCMOABSITRTYP_GROUP, "1MO_CPR"},
      {71, OCMOABSITRTYP_SYMVAR, "SYMVAR"},
      {72, OCMOABSITRTYP_TRANCHE, "PRINC_PHASE"},
      {107, OCMOABSITRTYP_TRANCHE, "inside 105 to 109"},
      {128, OCMOABSITRTYP_TRIGGER, "trigger values"},
      {131, OCMOABSITRTYP_SYMVAR, "1MO_DEALSTATS"},
      {217, OCMOABSITRTYP_FOREX, "exchange rate"},
      {258, OCMOABSITRTYP_HEDGE, "hedge"},
      {260, OCMOABSITRTYP_HEDGELEG, "hedge legs"},
      {311, OCMOABSITRTYP_TRANCHE, "the end of 308 to 311"},
      {323, OCMOABSITRTYP_CLAIMBUCKET, "claim buckets"},
      {340, OCMOABSITRTYP_GROUP, "the last group type"},
      {341, OCMOABSITRTYP_TRANCHE, "every type above 340"},
      {-1, OCMOABSITRTYP_TRANCHE, "below 0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_abs_summary_trancheno_type(nullptr, c.type), c.kind) << c.type << ": " << c.reason;
  EXPECT_STREQ(abs_info_list[34], "1MO_CPR");
  EXPECT_STREQ(abs_info_list[71], "SYMVAR");
  EXPECT_STREQ(abs_info_list[72], "PRINC_PHASE");
  EXPECT_STREQ(abs_info_list[342], "1MO_BEGINNING_BALANCE");
  EXPECT_EQ(abs_info_list[343], nullptr);
}

// Without the file the built-in list serves: silently below EXTENDED, after the missing-file
// report at EXTENDED when that report is skipped, and not at all when the report ends the load.
TEST(AbssumidLoad, MissingFileFallsBackToTheBuiltInList) {
  AbsDeal quiet("", 10);
  EXPECT_EQ(quiet.load(), 0) << quiet.msg();
  ASSERT_NE(quiet.ids(), nullptr);
  EXPECT_EQ(quiet.ids()->n_abssumid_idl, OCMOABSI_N_TYPES_DEFINED);
  EXPECT_EQ(quiet.entry(17).abssumid_applicable_to, OCMOABSITRTYP_CLASS);
  EXPECT_EQ(quiet.entry(341).abssumid_applicable_to, OCMOABSITRTYP_TRANCHE);
  for (int32_t n = 0; n < OCMOABSI_N_TYPES_DEFINED; ++n) {
    EXPECT_EQ(quiet.entry(n).abssumid_datatype, 0) << n;
    EXPECT_STREQ(quiet.entry(n).abssumid_full_name, " ") << n;
    EXPECT_EQ(quiet.lookup(abs_info_list[n]), n) << n;
  }

  AbsDeal skipped("", 12);
  skipped.skip_non_fatal();
  EXPECT_EQ(skipped.load(), 0);
  EXPECT_EQ(skipped.msg(), "Missing or bad file: \"" + AbsDeal::empty_dir() + "ABSSUMID.IDL\"");
  EXPECT_EQ(skipped.ids()->n_abssumid_idl, OCMOABSI_N_TYPES_DEFINED);

  AbsDeal strict("", 12);
  EXPECT_NE(strict.load(), 0);
  ASSERT_NE(strict.ids(), nullptr) << "the table was created before the report";
  EXPECT_EQ(strict.ids()->n_abssumid_idl, 0);
  EXPECT_EQ(strict.load(), 0) << "a tried table is not loaded again";
  EXPECT_EQ(strict.ids()->n_abssumid_idl, 0);
}

TEST(AbssumidLoad, RowsOfTheFileWithTheirKindsAndDatatypes) {
  const std::string dir = write_ids(
      "rows", {{"0", "CLASS", "PERCENT", "FIRST_TYPE", "The first", "", ""},
               {"1", "GROUPS", "COUPON", "SECOND_TYPE", "The second", "", ""},
               {"2", "TRIGGER", "percent", "THIRD_TYPE", "", "", ""},
               {"3", "CLAIMBUCKET", "YYYYMMDD", "FOURTH_TYPE", "The fourth", "", ""}});
  struct Case {
    int32_t n;
    const char *name, *full;
    int32_t kind, datatype;
    const char *reason;
  } cases[] = {
      {0, "FIRST_TYPE", "The first", OCMOABSITRTYP_CLASS, 4, "as written"},
      {1, "SECOND_TYPE", "The second", OCMOABSITRTYP_TRANCHE, 5, "GROUPS is no kind"},
      {2, "THIRD_TYPE", "", OCMOABSITRTYP_TRIGGER, 0, "the datatype is matched exactly"},
      {3, "FOURTH_TYPE", "The fourth", OCMOABSITRTYP_CLAIMBUCKET, 12, "the last codes"},
  };
  AbsDeal d("", 0, dir);
  EXPECT_EQ(d.load(), 0) << "below MODERATE the unknown words are not reported: " << d.msg();
  ASSERT_EQ(d.ids()->n_abssumid_idl, 4);
  for (const Case &c : cases) {
    EXPECT_STREQ(d.entry(c.n).abssumid_name, c.name) << c.reason;
    EXPECT_STREQ(d.entry(c.n).abssumid_full_name, c.full) << c.reason;
    EXPECT_EQ(d.entry(c.n).abssumid_applicable_to, c.kind) << c.reason;
    EXPECT_EQ(d.entry(c.n).abssumid_datatype, c.datatype) << c.reason;
    EXPECT_EQ(d.lookup(c.name), c.n) << c.reason;
  }
  EXPECT_EQ(d.lookup("1MO_CPR"), -1) << "the built-in names are not there";

  AbsDeal moderate("", 10, dir);
  moderate.skip_non_fatal();
  EXPECT_EQ(moderate.load(), 0);
  EXPECT_EQ(moderate.msg(), "Incorrect datatype \"percent\" for type #2 THIRD_TYPE in file \"" +
                                dir + "ABSSUMID.IDL\" ")
      << "the last report of the load";
  EXPECT_EQ(moderate.ids()->n_abssumid_idl, 4) << "skipped reports keep the load going";

  AbsDeal stopped("", 10, dir);
  EXPECT_NE(stopped.load(), 0);
  EXPECT_EQ(stopped.msg().rfind("Incorrect \"Applicable to\" field \"GROUPS\" for type #1 "
                                "SECOND_TYPE in file \"" + dir + "ABSSUMID.IDL\" ",
                                0),
            0u)
      << stopped.msg();
}

TEST(AbssumidLoad, MissingFieldLeavesTheTableEmpty) {
  const std::string dir = write_ids("nodatatype", {{"", "GROUP", "", "ONLY_TYPE", "x", "", ""}},
                                    {"APPLICABLE_TO", "ABS_NAME", "ABS_FULL_NAME"});
  AbsDeal quiet("", 0, dir);
  EXPECT_EQ(quiet.load(), 0) << "below SERIOUS nothing is reported";
  EXPECT_EQ(quiet.ids()->n_abssumid_idl, 0);

  AbsDeal serious("", 1, dir);
  serious.skip_non_fatal();
  EXPECT_EQ(serious.load(), 0);
  EXPECT_EQ(serious.msg(), "Missing field \"DATATYPE\" in file \"" + dir + "ABSSUMID.IDL\"");
  EXPECT_EQ(serious.ids()->n_abssumid_idl, 0) << "no fallback to the built-in list";
  serious.set("\"ONLY_TYPE\")");
  EXPECT_NE(serious.land([&] { serious.args(); }), 0);
  EXPECT_EQ(serious.msg().find("Not a valid keyword") != std::string::npos, true)
      << "every name is unknown: " << serious.msg();

  AbsDeal qa("", 0, write_ids("notype", builtin_rows(3), {"APPLICABLE_TO", "DATATYPE",
                                                          "ABS_NAME", "ABS_FULL_NAME"}));
  EXPECT_EQ(qa.load(), 0) << "ABS_TYPE is read only in QA mode";
  EXPECT_EQ(qa.ids()->n_abssumid_idl, 3);
}

// 800 rows fill the table; the report of its size is made after them, and further rows are not
// read.
TEST(AbssumidLoad, TableOfMoreThanItsRoom) {
  const std::string dir = write_ids("full", builtin_rows(OCMOABSI_N_TYPES + 2));
  AbsDeal d("", 1, dir);
  d.skip_non_fatal();
  EXPECT_EQ(d.load(), 0);
  EXPECT_EQ(d.msg(), "Number of elements in file " + dir +
                         "ABSSUMID.IDL exceeds max supported number OCMOABSI_N_TYPES= 800");
  EXPECT_EQ(d.ids()->n_abssumid_idl, OCMOABSI_N_TYPES);
  EXPECT_EQ(d.lookup("EXTRA_799"), 799);
  EXPECT_EQ(d.lookup("EXTRA_800"), -1);
}

// QA mode: each fault is fatal whatever the check level. The file is the built-in list with one
// change per case.
TEST(AbssumidLoad, QaChecksOfTheFile) {
  struct Case {
    const char *dirname;
    int32_t rows;
    int32_t row;                       // the row changed, -1 none
    const char *type, *name, *dealtypes; // its new values; NULL keeps the row's own
    const char *message; // the start of the report, "" for none; FILE stands for the file name
    const char *reason;
  } cases[] = {
      {"qa_ok", 343, -1, nullptr, nullptr, nullptr, "", "the built-in list itself"},
      {"qa_more", 344, -1, nullptr, nullptr, nullptr, "",
       "rows after the built-in list may carry new names"},
      {"qa_rowno", 343, 5, "6", nullptr, nullptr,
       "Rows in \"FILE\" should have increasing numbers ",
       "ABS_TYPE must be the row number"},
      {"qa_name", 343, 34, nullptr, "1MO_CPRX", nullptr,
       "For element 34 name \"1MO_CPRX\" should match hardcoded in subs name \"1MO_CPR\" in file "
       "\"FILE\" ",
       "names must be the built-in ones"},
      {"qa_dup", 344, 343, nullptr, "1MO_CPR", nullptr,
       "For element 343 name \"1MO_CPR\" is duplicated with the name of element 34 in file "
       "\"FILE\" ",
       "a new name may not repeat one"},
      {"qa_few", 342, -1, nullptr, nullptr, nullptr,
       "Number of elements 342 in file FILE is smaller than OCMOABSI_N_TYPES_DEFINED 343 value "
       "in subs",
       "every built-in type must be there"},
      {"qa_near", 751, -1, nullptr, nullptr, nullptr,
       "Number of elements 751 in file FILE approaching max supported number OCMOABSI_N_TYPES= "
       "800. Need to increase OCMOABSI_N_TYPES in subs",
       "no more than 750 rows"},
      {"qa_dealtype", 343, 7, nullptr, nullptr, "PRIVATE,AUTOLOAN PRIVAT",
       "Incorrect dealtype \"PRIVAT\" for 1MO_SERV_FEE in file \"FILE\" ",
       "deal types are categories or asset keys"},
  };
  for (const Case &c : cases) {
    std::vector<Row> rows = builtin_rows(c.rows);
    if (c.row >= 0) {
      Row &r = rows[static_cast<size_t>(c.row)];
      if (c.type) r.type = c.type;
      if (c.name) r.name = c.name;
      if (c.dealtypes) r.dealtypes = c.dealtypes;
    }
    const std::string dir = write_ids(c.dirname, rows);
    std::string expect = c.message;
    if (const size_t at = expect.find("FILE"); at != std::string::npos)
      expect.replace(at, 4, dir + "ABSSUMID.IDL");
    AbsDeal d("", -1, dir);
    const int jump = d.load(1);
    EXPECT_EQ(jump != 0, !expect.empty()) << c.reason;
    EXPECT_EQ(d.msg().rfind(expect, 0), 0u) << c.reason << ": " << d.msg();
  }
}

// Deal-type words in QA mode: 80 words are allowed, 81 are not; the market categories count only
// when no deal-type word is the deal's own deal type.
TEST(AbssumidLoad, QaLimitsOfTheDealTypeWords) {
  auto words = [](const char *w, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string(w);
    return s;
  };
  struct Case {
    std::string dealtypes, markets;
    const char *message; // the start of the report, "" for none
    const char *reason;
  } cases[] = {
      {words("WL", 80), "", "", "80 deal types"},
      {words("WL", 81), "",
       "Exceed max allowed number of DEALTYPES=80 for 1MO_GROSS_PORT_YLD in file \"FILE\" ",
       "81 deal types"},
      {"AGENCY", words("M", 49), "", "49 market categories"},
      {"AGENCY", words("M", 50),
       "Exceed max allowed number of MARKET_CATEGORIES=49 for 1MO_GROSS_PORT_YLD in file "
       "\"FILE\" ",
       "50 market categories"},
      {"AGENCY,PRIVATE", words("M", 50), "", "the deal's own type matched: markets not read"},
  };
  int k = 0;
  for (const Case &c : cases) {
    std::vector<Row> rows = builtin_rows(343);
    rows[0].dealtypes = c.dealtypes;
    rows[0].markets = c.markets;
    const std::string dir = write_ids("qa_words" + std::to_string(k++), rows);
    std::string expect = c.message;
    if (const size_t at = expect.find("FILE"); at != std::string::npos)
      expect.replace(at, 4, dir + "ABSSUMID.IDL");
    AbsDeal d("", 0, dir);
    d.deal.deal_category = 1; // PRIVATE
    const int jump = d.load(1);
    EXPECT_EQ(jump != 0, !expect.empty()) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.msg().rfind(expect, 0), 0u) << c.reason << ": " << d.msg();
  }
}

// With valueless records kept, every type whose DEALTYPES name the deal's own deal type gets a
// valueless record for each item of its kind: the deal level and group 1 for a GROUP type, the
// ground class for a CLASS type (no deal level), the deal level and each real tranche for a
// TRANCHE type; a type for other deals gets none. A type that would need the deal's market
// category is refused by name.
TEST(AbssumidLoad, ValuelessRecordsOfTheTypesThatApplyToTheDeal) {
  std::vector<Row> rows = {
      {"0", "GROUP", "PERCENT", "G_TYPE", "", "PRIVATE", ""},
      {"1", "TRANCHE", "PERCENT", "OTHER_DEALS", "", "WL,AGENCY", ""},
      {"2", "CLASS", "PERCENT", "C_TYPE", "", "AGENCY PRIVATE", ""},
      {"3", "TRANCHE", "PERCENT", "T_TYPE", "", "PRIVATE", ""},
  };
  const std::string dir = write_ids("valueless", rows);
  AbsDeal d("", 0, dir);
  d.deal.deal_category = 1; // PRIVATE
  OCMOMISC_ALTEROPT opt{};
  opt.alto_keep_valueless_abs_summary_infos = 1;
  d.deal.alteropt = &opt;
  cm_alloc_absi_refs(&d.deal);
  ASSERT_EQ(d.load(0), 0) << d.msg();
  auto items = [&](int32_t type) {
    std::vector<int32_t> out;
    for (const cmo_absi_link *l = d.deal.cmo_v_absi_refs[type]; l; l = l->next) {
      EXPECT_FALSE(l->record->absi_valued);
      EXPECT_EQ(l->record->absi_footnote_code, -2);
      out.push_back(l->record->absi_itemno);
    }
    return out;
  };
  EXPECT_EQ(items(0), (std::vector<int32_t>{CMO_ABSI_DEAL, 1}));
  EXPECT_TRUE(items(1).empty());
  EXPECT_EQ(items(2), (std::vector<int32_t>{1}));
  std::vector<int32_t> tranches = items(3);
  ASSERT_FALSE(tranches.empty());
  EXPECT_EQ(tranches.front(), CMO_ABSI_DEAL);
  EXPECT_NE(std::find(tranches.begin(), tranches.end(), 1), tranches.end());

  rows.push_back({"4", "GROUP", "PERCENT", "M_TYPE", "", "WL", "LOAN"});
  AbsDeal m("", 0, write_ids("valueless_market", rows));
  m.deal.deal_category = 1;
  m.deal.alteropt = &opt;
  cm_alloc_absi_refs(&m.deal);
  EXPECT_NE(m.load(0), 0);
  EXPECT_NE(m.msg().find("cm_get_deal_market_category"), std::string::npos) << m.msg();
  d.deal.alteropt = m.deal.alteropt = nullptr;
}

// A worker thread's copy of the environment never holds a table of its own: the load goes to
// the shared environment, where every thread finds it, and the copy points at that table.
TEST(AbssumidLoad, WorkerCopyLoadsIntoTheSharedEnvironment) {
  AbsDeal d;
  cmoenv worker;
  worker.reduced = 1;
  EXPECT_EQ(d.land([&] { cm_load_abssumid_idl(&worker, &d.deal, 0); }), 0) << d.msg();
  ASSERT_NE(d.env.abssumid, nullptr);
  EXPECT_EQ(worker.abssumid, d.env.abssumid);
  EXPECT_EQ(d.env.abssumid->n_abssumid_idl, OCMOABSI_N_TYPES_DEFINED);
}

// The table goes with the environment it was loaded into.
TEST(AbssumidLoad, ReleasedWithTheEnvironment) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  EXPECT_EQ(d.run([&] { cm_load_abssumid_idl(d.deal->envp, d.deal, 0); }), 0) << d.msg();
  ASSERT_NE(d.deal->envp->abssumid, nullptr);
  EXPECT_EQ(d.deal->envp->abssumid->n_abssumid_idl, OCMOABSI_N_TYPES_DEFINED);
}

// ABS_SUMMARY_INFO arguments over the built-in table: the type name becomes its number, a
// second argument is WK1 or a target read by the type's item kind.
TEST(AbsSummaryInfoArgs, TypeNamesAndTargets) {
  struct Case {
    const char *record;
    const char *expect; // squeezed rewrite
    const char *error;  // part of the message, "" for none
    const char *reason;
  } cases[] = {
      {"\"1MO_CPR\")", "34)", "", "a group type alone"},
      {"\"1MO_CPR\", \"G1\")", "34,1)", "", "a group target"},
      {"\"1MO_CPR\", 0)", "34,0)", "", "a group number"},
      {"\"1MO_COUPON\", \"A\")", "5,1)", "", "a tranche target"},
      {"\"1MO_AVAIL_ENHANCEMENT\", \"CA\")", "17,-1)", "", "a class target of a block argument"},
      {"\"1MO_CREDIT_BALANCE\", 2)", "29,2)", "", "a credit enhancement by number"},
      {"\"SYMVAR\", #V)", "71,10)", "", "a symbol variable target"},
      {"\"1MO_CPR\", \"WK1\")", "34,-888)", "", "WK1 in place of a target"},
      {"\"1MO_COUPON\", \"A\", \"WK1\")", "5,1,-888)", "", "a target, then WK1"},
      {"\"1MO_TRIG_TESTVAL\", \"T1\")", "", "CM_PARS_ARGS: unknown OCMOABSITRTYP_xxx",
       "trigger types take no target"},
      {"\"1MO_COUPON\", \"A\", \"WK2\")", "", "WK1", "only WK1 may come third"},
      {"\"1MO_CPR\", NOGROUP)", "", "Bad GROUP name in expr",
       "the target is a group number or a quoted group name"},
      {"\"1MO_CPRX\")", "", "Not a valid keyword", "an unknown type name"},
      {"1MO_CPR)", "", "", "the name must be quoted"},
  };
  for (const Case &c : cases) {
    AbsDeal d(c.record);
    std::string out;
    const int jump = d.land([&] { out = d.args(); });
    if (*c.expect) {
      EXPECT_EQ(jump, 0) << c.reason << ": " << d.msg();
      EXPECT_EQ(squeeze(out), c.expect) << c.reason;
      EXPECT_EQ(d.last, 0) << c.reason;
    } else {
      EXPECT_NE(jump, 0) << c.reason;
      EXPECT_NE(d.msg().find(c.error), std::string::npos) << c.reason << ": " << d.msg();
    }
  }
}

TEST(AbsSummaryInfoArgs, FailureWithoutMustAndTheDealsStore) {
  AbsDeal d("\"1MO_CPRX\", 1)");
  EXPECT_EQ(cm_pars_args(&d.deal, 34, 0), -1);
  EXPECT_EQ(d.deal.rec_cursor, d.deal.rec_buf) << "cursor back at the argument";
  EXPECT_EQ(d.rest(), "\"1MO_CPRX\", 1)");
  EXPECT_NE(d.deal.cmo_v_absi_refs, nullptr) << "made while the deal file is read";

  AbsDeal trigger("\"1MO_TRIG_TESTVAL\", \"T1\")");
  EXPECT_EQ(cm_pars_args(&trigger.deal, 34, 0), -1) << "no message without must";
  EXPECT_EQ(trigger.msg(), "");

  AbsDeal update("\"1MO_CPR\")");
  update.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  EXPECT_EQ(update.land([&] { update.args(); }), 0) << update.msg();
  EXPECT_EQ(update.deal.cmo_v_absi_refs, nullptr) << "only the deal file makes the store";
}

// A table from the file replaces the built-in names and kinds.
TEST(AbsSummaryInfoArgs, NamesAndKindsFromTheFile) {
  const std::string dir =
      write_ids("args", {{"0", "TRANCHE", "NA", "MY_POOL_YIELD", "", "", ""},
                         {"1", "CLASS", "NA", "1MO_CPR", "", "", ""}});
  AbsDeal d("\"1MO_CPR\", \"CA\")", 0, dir);
  EXPECT_EQ(d.land([&] { EXPECT_EQ(squeeze(d.args()), "1,-1)"); }), 0) << d.msg();
  d.set("\"MY_POOL_YIELD\", \"A\")");
  EXPECT_EQ(d.land([&] { EXPECT_EQ(squeeze(d.args()), "0,1)"); }), 0) << d.msg();
}

} // namespace
