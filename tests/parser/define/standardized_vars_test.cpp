// Standardized variables: the clauses of a DEFINE of a variable, the built-in types with their
// override kinds, the completion from a STANDVAR.IDL reference table with its consistency
// checks, the full and short names built from a type's template, the duplicate full-name check
// and the environment's type-name registry.
#include "parser/define/stdvar_clauses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/stdvar_lists.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/define/define_fixture.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// Level at which the graded clause checks tested here are active;
// SecondTypeAndSkippedChecksBelowTheirLevel uses a lower one.
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;

// A reference table of three types: one only the table knows (a group item), a built-in type
// the table agrees with, and one whose precision is refused.
std::string standvar_table() {
  // The order of these names is the order of the fields in the rows below, so a change here means
  // rewriting each row.
  const char *const columns[] = {"TYPENAME", "FORECASTABLE", "APPLICABLE_TO", "DATATYPE",
                                 "PRECISION", "EXPVALS", "RANGES", "FULL_NAME"};
  std::string text = "=MAX_RECORD_LENGTH 400\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                     " SNAME_______________ SPOSMARK EPOSMARK LENGTH REPTYPE\n";
  // The first column has an empty start mark because it begins the row; each later one starts at
  // the "|" that closes its neighbour.
  bool first = true;
  for (const char *c : columns) {
    char line[120];
    std::snprintf(line, sizeof line, " %-20s %-8s \"|\"          60 CHAR\n", c,
                  first ? "\"\"" : ":\"|\"");
    text += line;
    first = false;
  }
  // Two bars in a row are an empty field: OCT_VAL has a data type but no precision, values or
  // ranges. BAD_PREC leaves the data type empty and gives -5 as its precision, with values, a
  // range and a name that must then be dropped.
  return text + "=END\n" +
         "GRP_SPREAD|no|group|PERCENT|2|\"Low\" = 1; \"High\" = 9|HARD MAX 10|"
         "Spread<< for Group NAME_HERE>>|\n"
         "OCT_VAL|yes|na|CURRENCY||||OC target|\n"
         "BAD_PREC|no|na||-5|\"X\" = 1|HARD MAX 1|Bad precision|\n";
}

// A deal with its own directory for the reference table, so that tests can run with the table or
// without it.
struct StdDeal : DefineDeal {
  // The directory is a member, so it lasts as long as the deal that reads from it.
  TempDir tables{"ocmo_standvar_tables"};
  explicit StdDeal(int32_t level = kExtended, bool with_table = true) : DefineDeal(level) {
    if (with_table) {
      tables.put("standvar.idl", standvar_table());
      deal.conv.idl_dir = tables.dir.string() + "/";
    }
    deal.settle_date = 20070101; // a recent deal for the vintage-gated checks
  }
  // Goes from the name to the symbol entry and on to its definition. It gives null if there is no
  // entry or the entry has no definition.
  definevar *dv(const char *name) {
    const symvar *e = cm_symvar_entry(&deal, cm_symvar_lookup(&deal, name));
    return e ? e->sv_definevar : nullptr;
  }
};

} // namespace

TEST(StandardizedVars, BuiltInTypesWithoutATable) {
  struct Case {
    const char *record;
    int32_t type;
    int32_t accept_override;
    int32_t datatype;
    int32_t precision;
  };
  // Clauses may stand on either side of STANDARDIZE, as the two SEN_PCT rows show. DATE and
  // YYYYMMDD both give data type 12, and no DATATYPE clause gives 0. Leaving PRECISION out has the
  // same result as writing NA.
  const Case cases[] = {
      {"DEFINE STANDARDIZE OCT_VAL CONSTANT #V = 1\n", 0, 1, 0, CMO_PRECISION_NA},
      {"DEFINE STANDARDIZE ASSET TERMINATE_PRICE #V = 1\n", 24, 2, 0, CMO_PRECISION_NA},
      {"DEFINE STANDARDIZE COLLAT_PARAM DATATYPE DATE #V = 1\n", 35, 2, 12, CMO_PRECISION_NA},
      {"DEFINE DATATYPE PERCENT PRECISION 3 STANDARDIZE SEN_PCT #V = 1\n", 5, 0, 4, 3},
      {"DEFINE STANDARDIZE SEN_PCT PRECISION NA DATATYPE YYYYMMDD #V = 1\n", 5, 0, 12,
       CMO_PRECISION_NA},
  };
  for (const Case &c : cases) {
    // Without the table, the types and override kinds can come only from the built-in list.
    StdDeal d(kExtended, false);
    ASSERT_EQ(d.dispatch(c.record), 0) << c.record << d.msg();
    const definevar *dv = d.dv("#V");
    ASSERT_TRUE(dv) << c.record;
    EXPECT_EQ(dv->std_type, c.type) << c.record;
    EXPECT_EQ(dv->std_override, c.accept_override) << c.record;
    EXPECT_EQ(dv->dv_datatype, c.datatype) << c.record;
    EXPECT_EQ(dv->dv_precision, c.precision) << c.record;
    EXPECT_TRUE(dv->is_stdvar) << c.record;
    EXPECT_FALSE(dv->std_desc) << "no table, no derived full name";
  }
}

TEST(StandardizedVars, ClausesFillTheRecord) {
  StdDeal d(kExtended, false);
  // The ";" closes the ACTIVE_WHEN condition; CONSTANT after it is read as a clause again.
  ASSERT_EQ(d.dispatch("DEFINE STANDARDIZE OCT_VAL GROUP \"G1\" FULL_NAME \"Target OC\" "
                       "DESCRIPTION \"Overcollateralization Target\" "
                       "EXPVALS [ \"None\" = 0 ] RANGE HARD MIN 0 ACTIVE_WHEN V1 > 0; "
                       "CONSTANT #OC = 7\n"),
            0)
      << d.msg();
  const definevar *dv = d.dv("#OC");
  ASSERT_TRUE(dv);
  EXPECT_EQ(dv->group, 1);
  EXPECT_STREQ(dv->std_desc, "Target OC");
  EXPECT_STREQ(dv->std_long_desc, "Overcollateralization Target");
  // The lists are asserted first because the checks that follow read their first element.
  ASSERT_TRUE(dv->dv_expvals);
  EXPECT_STREQ(dv->dv_expvals->label, "None");
  ASSERT_TRUE(dv->dv_ranges);
  EXPECT_EQ(dv->dv_ranges->kind, CMO_RANGE_HARD_MIN);
  EXPECT_TRUE(dv->dv_active_when);
  EXPECT_EQ(dv->tranche, -1) << "only a TRANCHE_INFO type keeps its tranche";
}

TEST(StandardizedVars, ClauseErrors) {
  struct Case {
    const char *record;
    int32_t level;
    const char *message;
  };
  // Rows at level 0 are errors whatever the level, the others need the level they name. In the
  // last row "same name" collides with "Same Name", so full names are compared without regard to
  // case, and the message points to the earlier variable, #V.
  const Case cases[] = {
      {"DEFINE STANDARDIZE NO_SUCH_TYPE #V = 1\n", 0,
       "Unknown STANDARDIZE type NO_SUCH_TYPE, file STANDVAR.IDL located in CDI directory might "
       "be out of date"},
      {"DEFINE STANDARDIZE SEN_PCT STANDARDIZE JUN_PCT #V = 1\n", kExtended,
       "duplicated STANDARDIZE keyword not allowed"},
      {"DEFINE STANDARDIZE ASSET PDL #V = 1\n", CMO_ERRCHK_MODERATE,
       "ASSET keyword can not be applied to standardized #var that do not accept override"},
      {"DEFINE STANDARDIZE SEN_PCT DATATYPE FOO #V = 1\n", kExtended,
       "unrecognized DATATYPE in deal DEFDEAL"},
      {"DEFINE STANDARDIZE SEN_PCT PRECISION -1 #V = 1\n", 0,
       "in deal DEFDEAL Bad PRECISION value (-1). Value must be an integer >= 0 or NA"},
      {"DEFINE STANDARDIZE SEN_PCT CLASS ZZ #V = 1\n", 0, "Class name ZZ not defined yet."},
      {"DEFINE STANDARDIZE SEN_PCT TRANCHE ZZ #V = 1\n", 0, "Tranche ZZ not defined yet."},
      {"DEFINE FULL_NAME \"Same Name\" STANDARDIZE SEN_PCT #V = 1\n"
       "DEFINE FULL_NAME \"same name\" STANDARDIZE JUN_PCT #W = 1\n",
       kExtended,
       "STANDARDIZE variable has duplicated full name \"Same Name\" with STANDARDIZE variable "
       "#V. "},
  };
  for (const Case &c : cases) {
    StdDeal d(c.level, false);
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}

// The text combines two mistakes that ClauseErrors refuses at kExtended. At this lower level the
// second type replaces SEN_PCT, and the unknown data type is ignored and leaves 0.
TEST(StandardizedVars, SecondTypeAndSkippedChecksBelowTheirLevel) {
  StdDeal d(CMO_ERRCHK_MODERATE, false);
  ASSERT_EQ(d.dispatch("DEFINE STANDARDIZE SEN_PCT STANDARDIZE JUN_PCT DATATYPE FOO #V = 1\n"), 0)
      << d.msg();
  EXPECT_EQ(d.dv("#V")->std_type, 6) << "the later clause wins";
  EXPECT_EQ(d.dv("#V")->dv_datatype, 0);
}

TEST(StandardizedVars, TypeKnownOnlyFromTheTable) {
  StdDeal d;
  // The record gives only the type and the group; the data type, precision, names, values and
  // range checked below are filled in from the table row.
  ASSERT_EQ(d.dispatch("DEFINE STANDARDIZE GRP_SPREAD GROUP \"G1\" #S = 5\n"), 0) << d.msg();
  const definevar *dv = d.dv("#S");
  ASSERT_TRUE(dv);
  EXPECT_EQ(dv->std_type, 40) << "the table's applicable-to type GROUP_INFO";
  EXPECT_EQ(dv->std_override, 0);
  EXPECT_EQ(dv->dv_datatype, 4) << "PERCENT from the table";
  EXPECT_EQ(dv->dv_precision, 2);
  // The template is "Spread<< for Group NAME_HERE>>". The full name keeps the marked part with G1
  // put in, and the short name leaves that part out.
  EXPECT_STREQ(dv->std_desc, "Spread for Group G1");
  EXPECT_STREQ(dv->dv_short_name, "Spread");
  // Masked, so that other flags on the variable do not affect the check.
  EXPECT_EQ(dv->dv_flags & CMO_DV_FLAG_DERIVED_NAME, CMO_DV_FLAG_DERIVED_NAME);
  ASSERT_TRUE(dv->dv_expvals && dv->dv_expvals->next);
  EXPECT_STREQ(dv->dv_expvals->next->label, "High");
  ASSERT_TRUE(dv->dv_ranges);
  EXPECT_EQ(dv->dv_ranges->value, 10.0);
  ASSERT_TRUE(dv->std_type_name);
  EXPECT_STREQ(dv->std_type_name, "GRP_SPREAD");
  const cmoenv *env = d.deal.envp;
  // The table's own type is registered behind the built-in ones, so its index equals their count.
  // OCT_VAL is also in the table but keeps its built-in place at index 0.
  EXPECT_EQ(cm_find_standardize_typename(nullptr, &d.deal, "GRP_SPREAD", 0), CMO_N_STD_TYPES)
      << "after the 57 built-in names";
  EXPECT_STREQ(env->stdtype_names[0], "OCT_VAL");
  EXPECT_EQ(cm_find_standardize_typename(nullptr, &d.deal, "NOT_THERE", 0), -1);
}

TEST(StandardizedVars, TableConsistencyChecks) {
  StdDeal d;
  // The trap collects the reports, so the dispatch can still return 0 and one text can cover three
  // variables.
  TakingTrap trap(&d.deal, true);
  // GRP_SPREAD applies to groups in the table but is given a tranche here, which leads to two
  // reports: one on the type set internally and one on the TRANCHE clause.
  ASSERT_EQ(d.dispatch("DEFINE STANDARDIZE GRP_SPREAD TRANCHE A #S = 5\n"
                       "DEFINE STANDARDIZE OCT_VAL CONSTANT #O = 1\n"
                       "DEFINE STANDARDIZE BAD_PREC #B = 1\n"),
            0)
      << d.msg();
  EXPECT_TRUE(trap.took("For deal DEFDEAL for DEFINE STANDARDIZE \"GRP_SPREAD\": internally set "
                        "\"TRANCHE_INFO\" type mismatch with the \"Applicable To\" field "
                        "\"GROUP_INFO\" in STANDVAR.IDL file"));
  EXPECT_TRUE(trap.took("For deal DEFDEAL for DEFINE STANDARDIZE \"GRP_SPREAD\" with TRANCHE: "
                        "type mismatch with the \"Applicable To\" field in STANDVAR.IDL file"));
  EXPECT_FALSE(trap.took("OCMOSTDVAR_ACCEPT_OVERRIDE")) << "OCT_VAL is forecastable in both";
  EXPECT_EQ(d.dv("#O")->dv_datatype, 9) << "CURRENCY from the table";
  EXPECT_STREQ(d.dv("#O")->std_desc, "OC target");
  EXPECT_TRUE(trap.took("For deal DEFDEAL for DEFINE STANDARDIZE \"BAD_PREC\": PRECISION must be "
                        "an integer >= 0 or NA in STANDVAR.IDL file"));
  const definevar *b = d.dv("#B");
  EXPECT_FALSE(b->std_desc || b->dv_expvals || b->dv_ranges)
      << "a refused precision drops the table's texts";
}

// Templates as the reference table writes them, against a group item.
TEST(StandardizedVars, FullAndShortNamesFromTemplates) {
  StdDeal d(kExtended, false);
  // A group with a number and no name, so NAME_HERE becomes "2".
  group two;
  two.gp_no = 2;
  group zero;
  struct Case {
    const char *templ;
    const group *g;
    const char *full;
    const char *shrt;
  };
  // With group zero the whole marked part is dropped, so both names are equal. Blanks before "<<"
  // are kept, which gives two spaces in the full name and one at the end of the short name. In the
  // last row the short name also loses the blank after ">>", giving "OCamount".
  const Case cases[] = {
      {"Excess Spread<< for Group NAME_HERE>>", &two, "Excess Spread for Group 2", "Excess Spread"},
      {"Excess Spread<< for Group NAME_HERE>>", &zero, "Excess Spread", "Excess Spread"},
      {"Excess Spread << for Group NAME_HERE>>", &two, "Excess Spread  for Group 2",
       "Excess Spread "},
      {"Plain name", &two, "Plain name", "Plain name"},
      {"OC<< of NAME_HERE>> amount", &two, "OC of 2 amount", "OCamount"},
  };
  for (const Case &c : cases) {
    char *shrt = nullptr, *full = nullptr;
    cm_pars_var_full_name_from_idl(&d.deal, "T", c.templ, 40, c.g, nullptr, nullptr, &shrt,
                                   &full);
    EXPECT_STREQ(full, c.full) << c.templ;
    EXPECT_STREQ(shrt, c.shrt) << c.templ;
    // Both names are allocated for the caller, who must release them through the deal.
    cmo_release(&d.deal, shrt);
    cmo_release(&d.deal, full);
  }
  struct Bad {
    const char *templ;
    int32_t applicable_to;
    const char *message;
  };
  // The first two templates are malformed. The third is well formed, but 39 is not an
  // applicable-to type that has an item to name.
  const Bad bad[] = {
      {"X<< for Group >>", 40, "can't find \"NAME_HERE\" for \"T\" in VAR_FULL_NAME"},
      {"X<< NAME_HERE", 40, "can't find \">>\" for \"T\""},
      {"X<< NAME_HERE>>", 39, "can use \"NAME_HERE\" only if applicable to GROUP/TRANCHE/CLASS/ "},
  };
  for (const Bad &b : bad) {
    StdDeal e(CMO_ERRCHK_MODERATE, false);
    char *shrt = nullptr, *full = nullptr;
    // The function is called directly rather than through dispatch, so land supplies the result
    // that expect_refused examines.
    expect_refused(e, [&] {
      return e.land([&] {
        cm_pars_var_full_name_from_idl(&e.deal, "T", b.templ, b.applicable_to, &two, nullptr,
                                       nullptr, &shrt, &full);
      });
    }, b.message, b.templ);
    // Both pointers must still be null after a refusal, so there is nothing to release.
    EXPECT_FALSE(shrt || full) << b.templ;
  }
}
