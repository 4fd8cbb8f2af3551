// Performance data of the deal-database index: the file-description files and their failures, a
// deal's data files (own format, the shared PD_FIELD.INF format, entities, DEALSTAT rows, the
// STANDARD_VARS display types, dates from CDU_ASOF_DATE or CDU_YYMM, the USER sentinels), the
// growth of a history, the search over deal and entity-type scopes and its messages, and the
// caller's deep copies.
#include "api/ocmodb.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../support/temp_dir.h"
#include "api/dbindex/index_desc.h"

namespace {

// One field of a file built by pipe_file. CHAR1 is that helper's shorthand for a CHAR column of
// length 1; other columns get length 40.
struct Fld {
  const char *name;
  const char *type;
  const char *calc = nullptr; // a computed field without a column
};

// A '|'-separated datapipe file with its format at its head (after the given head lines).
std::string pipe_file(const std::vector<Fld> &fields, const std::vector<std::string> &rows,
                      const std::string &head = "") {
  // The head goes before the format, so =ENV settings and the ! PERFDATA mark stand at the top of
  // the file.
  std::string text = head + "=MAX_RECORD_LENGTH 500\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                            "SNAME_____________________________ SPOSMARK EPOSMARK LENGTH REPTYPE___ "
                            "CALCEXPR______________________\n";
  // True until a field with a column is written. That column starts at the beginning of the line
  // (""), and later ones start after the preceding |. A computed field has no column and must not
  // clear the flag, or a real first column after it would look for a | that is not there.
  bool first = true;
  for (const Fld &f : fields) {
    char line[200];
    if (f.calc)
      std::snprintf(line, sizeof line, "%-34s %-8s %-8s %6d %-10s %s\n", f.name, "\"\"", "\"\"", 0,
                    f.type, f.calc);
    else
      std::snprintf(line, sizeof line, "%-34s %-8s %-8s %6d %-10s\n", f.name,
                    first ? "\"\"" : ":\"|\"", "\"|\"", std::string(f.type) == "CHAR1" ? 1 : 40,
                    std::string(f.type) == "CHAR1" ? "CHAR" : f.type);
    if (!f.calc) first = false;
    text += line;
  }
  text += "=END\n";
  for (const std::string &r : rows) text += r + "\n";
  return text;
}

// PD_FILE.INF of the file types COLLAT (alias POOL), DEALSTAT and STANDARD_VARS (alias SV).
const std::string kPdFile =
    pipe_file({{"FILE_TYPE", "CHAR"}, {"FILE_TYPE_ALIAS", "CHAR"}},
              {"COLLAT|POOL|", "DEALSTAT||", "STANDARD_VARS|SV|"}, "=ENV N_FILE_TYPES 3\n");

// The deal database keeps its files under lower-case names (the index asks in any case).
std::string lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, so the char is made unsigned
  // first.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string data_path(const char *deal, const char *type) {
  return lower(std::string("data/0000/") + deal + "/" + deal + ".pd_" + type + ".dat");
}
// The path of a data file as the index names it in its messages.
std::string named_path(const std::string &dir, const char *deal, const char *type) {
  // Keeps the letter case of the request: D1 and COLLAT give data/0000/D1/D1.pd_COLLAT.dat below
  // dir, while data_path gives the lower-case name on disk.
  return dir + "/data/0000/" + deal + "/" + deal + ".pd_" + type + ".dat";
}

// Opens a performance-data index over a temporary directory. tmp must be declared before dir,
// which is initialised from it. The destructor body frees the handle before the members are
// destroyed, so the index is closed while tmp still exists.
struct PerfDb {
  TempDir tmp{"ocmodb_perf"};
  OCMODB *db = nullptr;
  std::string errmsg;
  std::string dir = tmp.dir.string();
  // Call this after PD_FILE.INF is written, as ocmodb_init reads it at once and fails without it.
  bool open(int32_t all_deals = 0) {
    OCMODB_INITARGS args{};
    args.mode = OCMODB_INIT_PERFDATA;
    args.path = dir.c_str();
    args.all_deals = all_deals;
    db = ocmodb_init(&args, 0, OCMODB_INIT_WITH_ARGS);
    // errmsg is a heap string that passes to the caller, so it is copied first and then freed with
    // std::free. It may be null, which both lines allow.
    errmsg = args.errmsg ? args.errmsg : "";
    std::free(args.errmsg);
    return db != nullptr;
  }
  ~PerfDb() { ocmodb_free(&db); }
};

struct Found {
  std::string deal, item, type, entity;
  int32_t hist_type;
  std::vector<int32_t> dates;
  std::vector<double> values; // numeric histories
  std::vector<std::string> texts; // string and character histories
  int32_t latest, earliest;
};

// Runs a search to its end and copies each record out, since the next ocmodb_find is given the
// same rec. The message is handed back even when the set-up fails; the result is then empty.
std::vector<Found> find_all(OCMODB *db, const char *criteria, std::string *msg_out = nullptr) {
  char msg[201] = "junk";
  const int32_t set_up = ocmodb_find_init(db, criteria, msg);
  if (msg_out) *msg_out = msg;
  std::vector<Found> out;
  if (set_up != 0) return out;
  OCMODBREC rec{};
  while (ocmodb_find(db, &rec)) {
    Found f{rec.dealname, rec.itemname, rec.entity_type, rec.entity_name, rec.dataval_type, {}, {}, {},
            rec.latestdate, rec.earliestdate};
    EXPECT_EQ(rec.capacity, nullptr) << "a caller's copy owns no capacity";
    for (int32_t i = 0; i < rec.dataval_n; ++i) {
      f.dates.push_back(rec.datadates[i]);
      // dataval_type tells what datavals points to, so the cast must follow it: 1 is an array of
      // char, 2 and 5 are int32_t (5 for dates), 3 is double, and 4 is an array of strings whose
      // entries may be null.
      switch (rec.dataval_type) {
      case 1: f.texts.push_back(std::string(1, static_cast<char *>(rec.datavals)[i])); break;
      case 2:
      case 5: f.values.push_back(static_cast<int32_t *>(rec.datavals)[i]); break;
      case 3: f.values.push_back(static_cast<double *>(rec.datavals)[i]); break;
      case 4: {
        const char *s = static_cast<char **>(rec.datavals)[i];
        f.texts.push_back(s ? s : "(null)");
        break;
      }
      default: break;
      }
    }
    out.push_back(f);
  }
  // Runs also on the still zeroed rec of a search without matches, and must empty the names as
  // well as the arrays.
  ocmodbrec_datahist_clean(&rec);
  EXPECT_EQ(rec.datavals, nullptr);
  EXPECT_STREQ(rec.dealname, "");
  return out;
}

std::vector<std::string> keys(const std::vector<Found> &found) {
  std::vector<std::string> k;
  for (const Found &f : found) k.push_back(f.deal + "/" + f.type + "/" + f.item + "/" + f.entity);
  return k;
}

using Strings = std::vector<std::string>;

// The file gets two records, COLLAT and DEALSTAT, so a count of 5 promises more than there are.
// 3e9 is above the int32_t maximum of 2147483647, so it has to be refused before it is converted.
// A missing PD_FILE.INF has its own message, without a path.
TEST(PerformanceDataSpec, BadFileDescriptionsFailTheOpenWithTheirMessage) {
  struct Case {
    const char *pd_file; // NULL: no PD_FILE.INF
    bool with_path;      // the message names the file
    const char *why;
  } cases[] = {
      {nullptr, false, "no PD_FILE.INF"},
      {"=ENV N_FILE_TYPES 0\n", true, "a count that is not positive"},
      {"", true, "no count at all"},
      {"=ENV N_FILE_TYPES 5\n", true, "fewer records than the count"},
      {"=ENV N_FILE_TYPES 3e9\n", true, "a count past any file (no conversion out of range)"},
  };
  for (const Case &c : cases) {
    PerfDb p;
    if (c.pd_file)
      p.tmp.put("pd_file.inf", pipe_file({{"FILE_TYPE", "CHAR"}}, {"COLLAT", "DEALSTAT"}, c.pd_file));
    EXPECT_FALSE(p.open()) << c.why;
    const std::string want = c.with_path ? "Unknown Parsing error at " + p.dir + "/PD_FILE.INF"
                                         : "Parsing error: Missing PD_FILE.INF file";
    EXPECT_EQ(p.errmsg, want) << c.why;
  }
}

TEST(PerformanceDataSpec, TypesAliasesAndTheSharedFormatFile) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  ASSERT_TRUE(p.open());
  EXPECT_EQ(p.errmsg, "");
  // The lists run in parallel in the order of the file's records. That position also serves as the
  // type's index in pd_lists, pd_nrecs and pd_loaded: COLLAT is 0 and DEALSTAT is 1.
  const cmodb_pd_spec &spec = *p.db->ocmodb_desc->pd->pd_spec;
  EXPECT_EQ(spec.spec_n, 3);
  EXPECT_EQ(spec.spec_types, (Strings{"COLLAT", "DEALSTAT", "STANDARD_VARS"}));
  EXPECT_EQ(spec.spec_aliases, (Strings{"POOL", "", "SV"}));
  EXPECT_EQ(spec.spec_field_fn, "") << "PD_FIELD.INF is optional";
}

// A collateral file with its own format: two entities (pools), three items of three kinds, and
// dates out of order.
const std::string kCollat =
    pipe_file({{"CDU_ASOF_DATE", "YYYYMMDD"},
               {"DEALNAME", "CHAR"},
               {"POOL", "CHAR"},
               {"BAL", "FLOAT"},
               {"STATUS", "CHAR1"},
               {"NOTE", "CHAR"}},
              {"20240301|D1|P1|100.5|A|first", "20240301|D1|P2|200|B|second",
               "20240101|D1|P1|90|C|", "20240201|D1|P2|210|D|fourth"},
              "! PERFDATA\n=ENV ENTITY_NAME_FIELD \"POOL\"\n");

TEST(PerformanceDataLoad, EntitiesItemsAndDatesReadBack) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  p.tmp.put(data_path("D1", "COLLAT"), kCollat);
  ASSERT_TRUE(p.open());
  std::string msg;
  // DEALSTAT and STANDARD_VARS have no file for D1 and the message still stays empty: a type
  // without a file is not an error. The date, DEALNAME and POOL columns yield no items of their
  // own, which leaves three items for each of the two pools.
  const std::vector<Found> all = find_all(p.db, "DEALNAME_SCOPE(\"D1\")", &msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(keys(all), (Strings{"D1/COLLAT/BAL/P1", "D1/COLLAT/STATUS/P1", "D1/COLLAT/NOTE/P1",
                                "D1/COLLAT/BAL/P2", "D1/COLLAT/STATUS/P2", "D1/COLLAT/NOTE/P2"}))
      << "one record per entity and item, an entity's records together";
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].hist_type, 3);
  // P1's lines are the first and the third: 100.5 on 20240301 and 90 on 20240101. The values keep
  // that order, so the latest and earliest dates cannot be taken from the last and first entries.
  EXPECT_EQ(all[0].values, (std::vector<double>{100.5, 90}));
  EXPECT_EQ(all[0].dates, (std::vector<int32_t>{20240301, 20240101})) << "load order";
  EXPECT_EQ(all[0].latest, 20240301);
  EXPECT_EQ(all[0].earliest, 20240101);
  EXPECT_EQ(all[1].hist_type, 1);
  EXPECT_EQ(all[1].texts, (Strings{"A", "C"}));
  EXPECT_EQ(all[2].hist_type, 4);
  EXPECT_EQ(all[2].texts, (Strings{"first", "(null)"})) << "an empty string stays NULL";
  EXPECT_EQ(all[4].texts, (Strings{"B", "D"}));
  EXPECT_EQ(all[3].earliest, 20240201);

  // The symbols test the record's fields; a deal assignment tests the deal name.
  EXPECT_EQ(keys(find_all(p.db, "(DEALNAME := \"D1\") && ITEMNAME == \"BAL\" && DATAVAL > 150")),
            Strings{"D1/COLLAT/BAL/P2"});
  // These conditions hold for all three P1 records, which share the dates 20240301 and 20240101.
  // The search above kept P2's balances, 200 and 210, as P1's 100.5 and 90 both fail DATAVAL >
  // 150.
  EXPECT_EQ(keys(find_all(p.db, "DEALNAME_SCOPE(\"D1\") && ENTITY_NAME == \"P1\" && DATAVAL_N == 2 "
                                "&& EARLIESTDATE == 20240101 && ENTITY_TYPE == \"COLLAT\"")),
            (Strings{"D1/COLLAT/BAL/P1", "D1/COLLAT/STATUS/P1", "D1/COLLAT/NOTE/P1"}));
  // ITEM_NAME works like ITEMNAME. POOL is here the alias of COLLAT from PD_FILE.INF, not the data
  // file's column of that name.
  EXPECT_EQ(keys(find_all(p.db, "DEALNAME_SCOPE(\"D1\") && ENTITY_TYPE_SCOPE(\"POOL\") && "
                                "ITEM_NAME == \"NOTE\" && DATAVAL == \"second\"")),
            Strings{"D1/COLLAT/NOTE/P2"})
      << "an alias names its type";
}

// One row can feed three items named after FIELD: BALANCE goes to BAL_DELINQ, NUMBER to DELINQ and
// PERCENT to PCT_DELINQ, each kept per GROUPNO. The first and third rows belong to group 1, which
// gives balances 1000, 1100 and numbers 5, 6. Their PERCENT is empty, so only group 2 has a
// percentage.
TEST(PerformanceDataLoad, DealstatRowsMakeBalancePercentAndNumberItems) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  p.tmp.put(data_path("D1", "DEALSTAT"),
            pipe_file({{"CDU_ASOF_DATE", "YYYYMMDD"},
                       {"FIELD", "CHAR"},
                       {"GROUPNO", "CHAR"},
                       {"NUMBER", "FLOAT"},
                       {"PERCENT", "FLOAT"},
                       {"BALANCE", "FLOAT"}},
                      {"20240101|DELINQ|1|5||1000", "20240101|DELINQ|2|7|0.5|2000",
                       "20240201|DELINQ|1|6||1100", "20240201||1|9|9|9"},
                      "! PERFDATA\n"));
  ASSERT_TRUE(p.open());
  const std::vector<Found> all = find_all(p.db, "DEALNAME_SCOPE(\"D1\") && ENTITY_TYPE_SCOPE(\"DEALSTAT\")");
  EXPECT_EQ(keys(all), (Strings{"D1/DEALSTAT/BAL_DELINQ/1", "D1/DEALSTAT/BAL_DELINQ/2",
                                "D1/DEALSTAT/DELINQ/1", "D1/DEALSTAT/DELINQ/2",
                                "D1/DEALSTAT/PCT_DELINQ/2"}))
      << "group 2 right after group 1 of the same item; no PCT_ item for an NA percentage; a row "
         "without FIELD is ignored";
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].values, (std::vector<double>{1000, 1100}));
  EXPECT_EQ(all[2].values, (std::vector<double>{5, 6}));
  EXPECT_EQ(all[4].values, (std::vector<double>{0.5}));
}

// The shared format of PD_FIELD.INF, read by a data file without the header: computed fields
// through USER map the files' sentinels, and CDU_YYMM dates the lines.
std::string fixed_lines_file(const std::vector<std::string> &lines) {
  // The format lines are themselves the records of this file, one 200-character column from
  // position 1, so a data file without a format of its own can borrow them.
  std::string text = "=ENV N_FORMAT_LINES 10\n=MAX_RECORD_LENGTH 300\n=END_WITH_NEWLINE\n=FORMAT\n"
                     "SNAME_________ SPOS LENGTH REPTYPE\n"
                     "PD_FORMAT_LINE    1    200 CHAR\n=END\n";
  for (const std::string &l : lines) text += l + "\n";
  return text;
}
const std::string kPdField = fixed_lines_file(
    {"=MAX_RECORD_LENGTH 500", "=END_WITH_NEWLINE", "=SOFT_FLDPOS", "=FORMAT",
     "SNAME___ SPOSMARK EPOSMARK LENGTH REPTYPE___ CALCEXPR______________________",
     "CDU_YYMM \"\"       \"|\"          10 INT",
     "RAWD     :\"|\"     \"|\"          30 FLOAT",
     "RAWI     :\"|\"     \"|\"          30 FLOAT",
     "D        \"\"       \"\"            0 FLOAT      USER(FLDVAL(\"RAWD\"),\"DBL\")",
     "I        \"\"       \"\"            0 FLOAT      USER(FLDVAL(\"RAWI\"),\"INT\")", "=END"});

TEST(PerformanceDataLoad, TheSharedFormatAndTheUserSentinels) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  p.tmp.put("pd_field.inf", kPdField);
  // The data has no ! PERFDATA line, so the shared format applies. The first line carries values
  // inside the sentinel ranges, the second values just outside: 9.9907e20 is above 9.9906e20 and
  // 31999 is below 32000, so both are kept.
  p.tmp.put(data_path("D1", "COLLAT"), "503|9.9905e20|32003\n504|9.9907e20|31999\n");
  ASSERT_TRUE(p.open());
  EXPECT_EQ(p.db->ocmodb_desc->pd->pd_spec->spec_field_fn, p.dir + "/PD_FIELD.INF");
  std::string msg;
  const std::vector<Found> all =
      find_all(p.db, "DEALNAME_SCOPE(\"D1\") && (ITEMNAME == \"D\" || ITEMNAME == \"I\")", &msg);
  EXPECT_EQ(msg, "");
  ASSERT_EQ(keys(all), (Strings{"D1/COLLAT/D/", "D1/COLLAT/I/"}));
  EXPECT_EQ(all[0].values, (std::vector<double>{-1e29, 9.9907e20})) << "DBL: 9.99e20..9.9906e20 is NA";
  EXPECT_EQ(all[1].values, (std::vector<double>{-32761, 31999})) << "INT: 32000..32006 is empty";
  EXPECT_EQ(all[0].dates, (std::vector<int32_t>{503, 504})) << "an integer CDU_YYMM as it stands";
}

TEST(PerformanceDataLoad, AStringYymmIsConvertedAndStandardVarsGetTheirDisplayType) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  // VAR names the entity, so each line becomes an entity of its own and can have its own display
  // type: DATE makes history type 5, INTEGER type 2 and DOUBLE type 3.
  p.tmp.put(data_path("D1", "STANDARD_VARS"),
            pipe_file({{"CDU_YYMM", "CHAR"},
                       {"VAR", "CHAR"},
                       {"STANDARD_VARS_DISPLAY_DATA_TYPE", "CHAR"},
                       {"STANDARD_VARS_DISPLAY_VALUES", "FLOAT"}},
                      {"0503|CLOSING|DATE|20050315", "0503|LOANS|INTEGER|12.7", "0503|RATE|DOUBLE|4.5"},
                      "! PERFDATA\n=ENV ENTITY_NAME_FIELD \"VAR\"\n"));
  ASSERT_TRUE(p.open());
  const std::vector<Found> all = find_all(p.db, "DEALNAME_SCOPE(\"D1\") && ITEMNAME == \"STANDARD_VARS_DISPLAY_VALUES\"");
  ASSERT_EQ(all.size(), 3u);
  // 0503 is a text here and becomes the first day of March 2005, whereas 503 in an integer
  // CDU_YYMM column stays 503.
  EXPECT_EQ(all[0].dates, std::vector<int32_t>{20050301}) << "a YYMM text becomes YYYYMMDD";
  EXPECT_EQ(all[0].hist_type, 5);
  EXPECT_EQ(all[0].values, std::vector<double>{20050315});
  EXPECT_EQ(all[1].hist_type, 2);
  EXPECT_EQ(all[1].values, std::vector<double>{12}) << "truncated into an integer history";
  EXPECT_EQ(all[2].hist_type, 3);
}

TEST(PerformanceDataLoad, AHistoryGrowsByDoubling) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  std::vector<std::string> rows;
  for (int i = 0; i < 250; ++i) rows.push_back(std::to_string(20000101 + i) + "|" + std::to_string(i));
  p.tmp.put(data_path("D1", "COLLAT"),
            pipe_file({{"CDU_ASOF_DATE", "INT"}, {"BAL", "FLOAT"}}, rows, "! PERFDATA\n"));
  ASSERT_TRUE(p.open());
  char msg[201];
  // No ocmodb_find follows: the set-up already loads the deal, so its records can be read from
  // pd_lists directly.
  ASSERT_EQ(ocmodb_find_init(p.db, "DEALNAME_SCOPE(\"D1\")", msg), 0) << msg;
  const cmodb_pd &pd = *p.db->ocmodb_desc->pd;
  const OCMODBREC *bal = pd.pd_lists[0];
  ASSERT_NE(bal, nullptr);
  EXPECT_EQ(bal->dataval_n, 250);
  // The index's own record holds a capacity, unlike a caller's copy. The 101st value raises it
  // from 100 to 200 and the 201st to 400.
  EXPECT_EQ(*bal->capacity, 400) << "100, then 200, then 400";
  EXPECT_EQ(static_cast<double *>(bal->datavals)[249], 249);
  EXPECT_EQ(pd.pd_nrecs[0], 1);
  EXPECT_EQ(pd.pd_loaded[1], -1) << "DEALSTAT has no file for the deal";
}

TEST(PerformanceDataSearch, TwoDealsInTurnAndTheAllDealsFolder) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  const std::string one = pipe_file({{"CDU_ASOF_DATE", "INT"}, {"BAL", "FLOAT"}}, {"20240101|1"}, "! PERFDATA\n");
  p.tmp.put("data/0000/all_deals_path/d1.pd_collat.dat", one);
  p.tmp.put("data/0000/all_deals_path/d2.pd_collat.dat", one);
  p.tmp.put("data/0000/all_deals_path/d2.pd_dealstat.dat",
            pipe_file({{"FIELD", "CHAR"}, {"NUMBER", "FLOAT"}}, {"LOSS|3"}, "! PERFDATA\n"));
  // The argument 1 sets all_deals, which makes the index look in the shared all_deals_path folder
  // instead of in a folder per deal.
  ASSERT_TRUE(p.open(1));
  EXPECT_EQ(keys(find_all(p.db, "DEALNAME_SCOPE(\"D1\", \"D2\", \"D1\")")),
            (Strings{"D1/COLLAT/BAL/", "D2/COLLAT/BAL/", "D2/DEALSTAT/LOSS/"}))
      << "deal by deal, type by type; a repeated deal is read once";
  // One deal is held at a time, so a pointer into pd_lists must not be kept once the search moves
  // on to the next deal.
  EXPECT_EQ(p.db->ocmodb_desc->pd->pd_loaded_deal, "D2") << "the second deal replaced the first";
}

// A result of 1 refuses the search, while 0 with a message is a warning and the search still runs.
// D1's COLLAT file cannot be parsed, so the cases that expect a match limit the types to DEALSTAT.
TEST(PerformanceDataSearch, SetUpMessages) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  p.tmp.put(data_path("D1", "COLLAT"), "no header and no PD_FIELD.INF\n");
  p.tmp.put(data_path("D1", "DEALSTAT"),
            pipe_file({{"FIELD", "CHAR"}, {"NUMBER", "FLOAT"}}, {"LOSS|3"}, "! PERFDATA\n"));
  ASSERT_TRUE(p.open());
  struct Case {
    const char *criteria;
    int32_t result;
    std::string msg;
    size_t n_found;
  } cases[] = {
      {"ITEMNAME == \"LOSS\"", 1,
       "Must provide a dealname in DEALNAME_SCOPE(dealname_1,dealname_2,etc) or DEALNAME:=dealname", 0},
      {"DEALNAME_SCOPE(\"D1\") && ENTITY_TYPE_SCOPE(\"NOPE\", \"NONE\")", 1,
       "No valid entity types found in criteria_str.", 0},
      {"DEALNAME_SCOPE(\"D1\") && DEALNAME_SCOPE(\"D2\") && ENTITY_TYPE_SCOPE(\"DEALSTAT\")", 0,
       "DEALNAME scope has already been specified. Ignoring additional use of DEALNAME_SCOPE()", 1},
      {"DEALNAME_SCOPE(\"D1\") && ENTITY_TYPE_SCOPE(\"DEALSTAT\", \"NOPE\")", 0,
       "Ignoring unknown entity type of NOPE given in ENTITY_TYPE_SCOPE", 1},
      {"DEALNAME_SCOPE(\"D1\") && ENTITY_TYPE_SCOPE(\"COLLAT\")", 0,
       "Unable to parse file " + named_path(p.dir, "D1", "COLLAT") +
           ". Invalid or missing PD_FIELD.INF format file",
       0},
      {"DEALNAME_SCOPE(\"D1\") && ENTITY_TYPE_SCOPE(\"*\") && (", 1, "", 0},
  };
  for (const Case &c : cases) {
    char msg[201] = "junk";
    EXPECT_EQ(ocmodb_find_init(p.db, c.criteria, msg), c.result) << c.criteria;
    // msg holds 200 characters and a terminator, so a long directory name can cut the expected
    // text. An empty expected text stands for any message at all, as the parser's wording is not
    // fixed here.
    if (!c.msg.empty()) EXPECT_EQ(std::string(msg), c.msg.substr(0, 200)) << c.criteria;
    else EXPECT_STRNE(msg, "") << "the parser's message: " << c.criteria;
    EXPECT_EQ(find_all(p.db, c.criteria).size(), c.n_found) << c.criteria;
  }
  OCMODBREC rec{};
  ASSERT_EQ(ocmodb_find_init(p.db, nullptr, nullptr), 1);
  EXPECT_EQ(ocmodb_find(p.db, &rec), 0) << "no criteria: nothing is selected";
}

TEST(PerformanceDataSearch, AnEmptyEntityNameFieldEndsTheDeal) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  p.tmp.put(data_path("D1", "COLLAT"),
            pipe_file({{"BAL", "FLOAT"}}, {"1"}, "! PERFDATA\n=ENV ENTITY_NAME_FIELD \"\"\n"));
  p.tmp.put(data_path("D1", "DEALSTAT"),
            pipe_file({{"FIELD", "CHAR"}, {"NUMBER", "FLOAT"}}, {"LOSS|3"}, "! PERFDATA\n"));
  ASSERT_TRUE(p.open());
  std::string msg;
  // COLLAT comes before DEALSTAT in PD_FILE.INF, so its failure ends the loading of the deal
  // before DEALSTAT's turn.
  EXPECT_TRUE(find_all(p.db, "DEALNAME_SCOPE(\"D1\")", &msg).empty()) << "DEALSTAT is not loaded";
  EXPECT_EQ(msg, "There was a problem loading COLLAT data for D1");
}

// Naming a field the file lacks is milder than giving an empty name: both COLLAT lines are passed
// over and reported in the message, and loading goes on to DEALSTAT.
TEST(PerformanceDataSearch, AMissingEntityFieldSkipsItsLines) {
  PerfDb p;
  p.tmp.put("pd_file.inf", kPdFile);
  p.tmp.put(data_path("D1", "COLLAT"),
            pipe_file({{"BAL", "FLOAT"}}, {"1", "2"}, "! PERFDATA\n=ENV ENTITY_NAME_FIELD \"POOL\"\n"));
  p.tmp.put(data_path("D1", "DEALSTAT"),
            pipe_file({{"FIELD", "CHAR"}, {"NUMBER", "FLOAT"}}, {"LOSS|3"}, "! PERFDATA\n"));
  ASSERT_TRUE(p.open());
  std::string msg;
  EXPECT_EQ(keys(find_all(p.db, "DEALNAME_SCOPE(\"D1\")", &msg)), Strings{"D1/DEALSTAT/LOSS/"})
      << "the other types still load";
  EXPECT_EQ(msg, "Could not find data for POOL");
}

} // namespace
