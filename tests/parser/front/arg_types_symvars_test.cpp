// Symbol variables in deal text: the deal's table of variables (slots, growth, reuse of freed
// slots), the name reader with its modes, array indexes and store guard, and the argument types
// that name variables (SYMVAR, PHASEVAL, LAGVAR, FIND_COLLAT_STSUM, STSUM_INFO, AGGINFO), with the
// blocks that a variable's definition names.
#include "parser/front/arg_types_symvars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/items/definevar.h"
#include "deal/items/item_model.h"
#include "deal/record/teardown.h"
#include "parser/front/arg_runner.h"
#include "parser/front/front_fixture.h"
#include "parser/front/function_args.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/symvar_names.h"

namespace {

using ::testing::HasSubstr;

// A formula deal with a few declared variables: #A (slot 10, plain), #ARR (slot 11, an array of
// three, its elements in 12 to 14), #CONST (15, DEFINE CONSTANT), #EXP (16, DEFINE EXPORT),
// #COLL (17, a COLLAT sum), #ST (18, a COLLAT STSUM of three keys), #K1 and #K2 (19, 20, plain)
// and #HID (21, hidden from references).
struct SymvarDeal : FrontDeal {
  // The order of the declarations fixes the slot numbers that the tables below spell out. Slots 0
  // to 9 belong to V0 to V9, so #A gets 10, #HID gets 21 and the next new name gets 22. A
  // declaration inserted in the middle shifts the later ones and breaks the expected texts.
  explicit SymvarDeal(const char *text = "", int32_t level = 0) : FrontDeal(text, level) {
    declare("#A");
    const int32_t arr = declare("#ARR");
    // The elements must be declared straight after their array, since an index is added to the
    // array's own slot: #ARR[3] is 11 + 3 = 14. A length of 3 admits the indexes 0 to 3.
    cm_symvar_entry(&deal, arr)->sv_array_len = 3;
    for (const char *e : {"#ARR[1]", "#ARR[2]", "#ARR[3]"}) declare(e);
    define(declare("#CONST"), CMO_DEFVAR_CONSTANT, 0);
    define(declare("#EXP"), CMO_DEFVAR_EXPORT, 0);
    define(declare("#COLL"), CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM);
    define(declare("#ST"), CMO_DEFVAR_COLLAT, CMO_COLLAT_STSUM)->n_stsum_keys = 3;
    declare("#K1");
    declare("#K2");
    // State 1 hides the name but keeps its slot taken: a definition of #HID gets 21 back, not a
    // new slot 22.
    cm_symvar_entry(&deal, declare("#HID"))->sv_state = 1;
  }
  // The records made by define() hang on deal.definevars. This destructor runs before that of
  // FrontDeal, while the deal still exists.
  ~SymvarDeal() { cmo_definevars_free(&deal); }

  int32_t declare(const char *name) { return cm_addnew_symvar(&deal, name, 0.0); }
  // Puts the record at the head of the deal's list, through which the destructor frees it, and
  // also points the variable's entry at it. The entry's pointer does not own the record.
  definevar *define(int32_t slot, uint8_t kind, uint8_t subkind) {
    auto *dv = cmo_alloc_record<definevar>(&deal);
    dv->kind = kind;
    dv->subkind = subkind;
    dv->next = deal.definevars;
    deal.definevars = dv;
    cm_symvar_entry(&deal, slot)->sv_definevar = dv;
    return dv;
  }
  symvar &entry(int32_t slot) { return *cm_symvar_entry(&deal, slot); }

  // Runs the argument types from `type` on, the way the formula front end does; the record.
  std::string args(int32_t type) {
    return run_arg_types(&deal, type);
  }
};

TEST(SymvarTable, SlotsGrowAndFreedSlotsAreReused) {
  FrontDeal d;
  cmo *deal = &d.deal;
  EXPECT_EQ(cm_addnew_symvar(deal, "#FIRST", 1.5), 10) << "V0 to V9 come first";
  for (int32_t slot = 0; slot < 10; ++slot)
    EXPECT_EQ(cm_show_varname(deal, slot), "V" + std::to_string(slot));
  EXPECT_EQ(cm_symvar_entry(deal, 10)->sv_init_value, 1.5);
  EXPECT_EQ(deal->symtab.max_symvars, 20);
  // Nine names fill the slots 11 to 19, so the table is full at its limit of 20 without having
  // grown.
  for (int32_t i = 11; i < 20; ++i) cm_addnew_symvar(deal, ("#N" + std::to_string(i)).c_str(), 0);
  EXPECT_EQ(deal->symtab.max_symvars, 20);
  EXPECT_EQ(cm_addnew_symvar(deal, "#N20", 0), 20);
  EXPECT_EQ(deal->symtab.max_symvars, 60) << "the 21st variable grows 20 to 2 * 20 + 20";
  EXPECT_STREQ(cm_symvar_name_list(deal)[20], "#N20");
  EXPECT_EQ(cm_symvar_name_list(deal)[21], nullptr) << "the name list ends after the last slot";

  cm_remove_symvar(deal, 12);
  // The second removal must have no effect. If it put slot 12 on the free list again, #NEXT below
  // would get 12, which #AGAIN still holds, instead of 21.
  cm_remove_symvar(deal, 12);
  EXPECT_EQ(cm_show_varname(deal, 12), std::string("?"));
  EXPECT_EQ(cm_symvar_lookup(deal, "#N12"), -1) << "a freed name leaves the hash";
  EXPECT_EQ(cm_addnew_symvar(deal, "#AGAIN", 2.0), 12) << "the freed slot is taken again";
  EXPECT_EQ(cm_symvar_entry(deal, 12)->sv_state, CMO_SYMVAR_LIVE);
  EXPECT_EQ(cm_symvar_lookup(deal, "#AGAIN"), 12);
  EXPECT_EQ(cm_addnew_symvar(deal, "#NEXT", 0), 21) << "no free slot left: appended";
  // 0 can stand for an empty free list because slot 0 belongs to V0 and is not handed out to a
  // declared name.
  EXPECT_EQ(deal->symtab.symvar_free_slot, 0);
}

TEST(SymvarNames, ReadingNamesInEachMode) {
  constexpr const char *kUnknown =
      "Not a known symbol var name. Expecting V0..V9 or declared var.";
  struct Case {
    const char *text;
    // With 0 an unknown reference returns -1 and leaves the cursor at the name; with 1 it is a
    // fatal error.
    int must;
    // 0 reads a reference; 1 reads a definition, which creates an unknown name and refuses one
    // that is DEFINE CONSTANT.
    int32_t mode;
    int index_ok;
    int32_t slot;       // expected result (ignored when `error` is set)
    const char *rest;   // the record from the cursor afterwards
    const char *error;  // expected fatal message, or NULL
    const char *reason;
  } cases[] = {
      {"V7+1", 1, 0, 0, 7, "+1", nullptr, "V and a digit is a built-in slot"},
      {"V10", 0, 0, 0, -1, "V10", nullptr, "V10 is an ordinary name, not declared"},
      {"VX", 0, 0, 0, -1, "VX", nullptr, "VX is an ordinary name"},
      {"  #A*2", 1, 0, 0, 10, "*2", nullptr, "blanks first, the name ends at an operator"},
      {"#ARR[3])", 1, 0, 1, 14, ")", nullptr, "the last element of an array of three"},
      {"#ARR[0]", 1, 0, 1, 11, "", nullptr, "element 0 is the name's own slot"},
      {"#ARR[2]", 1, 0, 0, 11, "[2]", nullptr, "without index the bracket stays"},
      {"#A[0]", 1, 0, 1, 10, "", nullptr, "a plain variable takes index 0"},
      {"#ARR[4]", 1, 0, 1, 0, "", "bad array index value", "beyond the array length"},
      {"#ARR[-1]", 1, 0, 1, 0, "", "bad array index value", "a negative index"},
      {"#A[1]", 1, 0, 1, 0, "", "bad array index value", "a plain variable has no element 1"},
      {"#NEW)", 0, 0, 0, -1, "#NEW)", nullptr, "an unknown reference stays at the name"},
      {"#NEW)", 1, 0, 0, 0, "", kUnknown, "an unknown reference with the error flag"},
      {"#NEW=1", 1, 1, 0, 22, "=1", nullptr, "a definition creates the variable"},
      {"#HID", 0, 0, 0, -1, "#HID", nullptr, "a hidden variable is not found by a reference"},
      {"#HID", 1, 1, 0, 21, "", nullptr, "a definition makes a hidden variable live again"},
      {"#CONST", 1, 0, 0, 15, "", nullptr, "a constant may be read"},
      {"#CONST", 1, 1, 0, 0, "",
       "Attempt to store into a #var that is already DEFINE CONSTANT #CONST",
       "a constant may not be stored into"},
      {"#EXP", 1, 1, 0, 16, "", nullptr, "an EXPORT variable may be stored into"},
      {"V3", 1, 1, 0, 3, "", nullptr, "V0 to V9 may always be stored into"},
      {")", 0, 1, 0, -1, ")", nullptr, "no name: nothing is created"},
      {"#_CMOVER_3.1d1)", 0, 0, 0, 22, ")", nullptr,
       "a reference to a defined system variable creates it"},
      {"#_CMOVER_3.9)", 0, 0, 0, -1, "#_CMOVER_3.9)", nullptr,
       "an undefined one is not created"},
      {"#_MINE=1", 1, 1, 0, 22, "=1", nullptr, "a #_ name of no system variable is created"},
      {"#CDOCOLLAT_USE_CHILD_A)", 0, 0, 0, -1, "#CDOCOLLAT_USE_CHILD_A)", nullptr,
       "#C and #M names outside the table stay ordinary unknown names"},
  };
  for (const Case &c : cases) {
    // A new deal for each case keeps the names created by one row out of the next, so a created
    // name gets slot 22 whichever row makes it.
    SymvarDeal d(c.text);
    // No row expects -2, so a call that jumped out before assigning cannot pass for -1, "not
    // found".
    int32_t slot = -2;
    const int jumped = d.land(
        [&] { slot = cm_pars_varname2(&d.deal, c.must, c.mode, c.index_ok, 0, 0); });
    if (c.error) {
      EXPECT_NE(jumped, 0) << c.text << ": " << c.reason;
      EXPECT_THAT(d.msg(), HasSubstr(c.error)) << c.text << ": " << c.reason;
      EXPECT_EQ(d.rec(), c.text) << c.text << ": the record is left intact";
      continue;
    }
    EXPECT_EQ(jumped, 0) << c.text << ": " << d.msg();
    EXPECT_EQ(slot, c.slot) << c.text << ": " << c.reason;
    EXPECT_EQ(d.rest(), c.rest) << c.text << ": " << c.reason;
    // A reference marks the variable used; a definition alone does not.
    if (slot >= 0 && !c.index_ok) {
      EXPECT_EQ(d.entry(slot).sv_used, c.mode == CMO_VARNAME_REFERENCE ? 1 : 0) << c.text;
    }
  }

  SymvarDeal d("#NEW3");
  const int32_t slot = cm_pars_varname2(&d.deal, 1, CMO_VARNAME_DEFINE_RECORD, 0, 0, 0);
  EXPECT_EQ(d.entry(slot).sv_origin, CMO_SYMVAR_ORIGIN_DEFINITION);
  EXPECT_EQ(d.entry(slot).sv_name, "#NEW3");
  // The ten characters are the five of #A.B~, the X with its two quotes, the & and the 1; the +
  // ends the name.
  EXPECT_EQ(cm_varname_len(&d.deal, "#A.B~\"X\"&1+2"), 10) << "the characters of a name";
  EXPECT_EQ(cm_varname_len(&d.deal, nullptr), 0);
}

TEST(SymvarArgs, VariablesAreRewrittenAsTheirSlots) {
  struct Case {
    const char *text;
    // The number picks the argument's parser: 32 is SYMVAR, 45 PHASEVAL, 55 LAGVAR, 71
    // FIND_COLLAT_STSUM, 89 STSUM_INFO and 39 AGGINFO.
    int32_t type;
    // A shorter replacement is padded to the width of the old text: #A with its quotes takes four
    // characters, so 10 is followed by two blanks. A longer one pushes the rest along, as when
    // #ARR)[1] grows from 8 to 9 characters.
    const char *rewritten;
    const char *reason;
  } cases[] = {
      {"#A)", 32, "10)", "a bare name"},
      {"\"#A\")", 32, "10  )", "a quoted name, quotes included in the span"},
      {"V3)", 32, "3 )", "a built-in variable"},
      {"#ARR, NO_CHECK)[2:5]", 32, "11  , 1,2,5)        ",
       "NO_CHECK and two constant bounds move inside the call, padded at the end"},
      {"#ARR)[1]", 32, "11  ,0,1)", "without NO_CHECK a 0 comes first"},
      {"#ARR)[0.5+1]", 32, "11  ,0,2)   ", "a constant bound is rounded, halves away from zero"},
      {"#A)", 45, "10)", "PHASEVAL"},
      {"#ST[#K1], MAX_2, 1)", 71, "18 ,19,-1,-1, 0,2  ,1 )",
       "keys left out count as -1; the operator and its count become two numbers"},
      {"#ST[#K1;#K2;#K1], UMIN, 1)", 71, "18 ,19,20,19    , 5,1 ,1 )", "every key given"},
      {"#ST[], SMIN_(2), 1)", 71, "18 ,-1,-1,-1, 3,   (2),1 )",
       "a count expression stays as written after the code"},
      {"#ST, \"N_ELEMENTS\")", 89, "18 , 0           )", "STSUM_INFO"},
  };
  for (const Case &c : cases) {
    SymvarDeal d(c.text);
    std::string out;
    EXPECT_EQ(d.land([&] { out = d.args(c.type); }), 0) << c.text << ": " << d.msg();
    EXPECT_EQ(out, c.rewritten) << c.text << ": " << c.reason;
  }

  SymvarDeal lag("#COLL, 2)");
  EXPECT_EQ(lag.land([&] { lag.args(55); }), 0) << lag.msg();
  // The lag of 2 is not written as a value. It is stored as the deal's first argument expression,
  // and the record gets that expression's number, 1.
  EXPECT_EQ(lag.rec(), "17   ,1 )") << "the variable and an expression index";
  EXPECT_EQ(lag.entry(17).sv_definevar->symvar_lagged, 1);
  EXPECT_EQ(lag.deal.items.arg_expr_n, 1);

  // V1 is not a constant, so this bound cannot be folded into a number the way 0.5+1 is. It is
  // stored as an expression, and the last 1 in the rewritten record is its number.
  SymvarDeal varying("#ARR)[V1]");
  EXPECT_EQ(varying.land([&] { varying.args(32); }), 0) << varying.msg();
  EXPECT_THAT(varying.rec(), HasSubstr("11  ,0,9632,1)")) << "a varying bound is an expression";
  EXPECT_EQ(varying.deal.items.arg_expr_n, 1);
}

TEST(SymvarArgs, Failures) {
  struct Case {
    const char *text;
    int32_t type;
    const char *message;
    const char *reason;
  } cases[] = {
      {"#A, 7)", 32, "2nd arg to SYMVAR must be NO_CHECK", "only NO_CHECK may follow"},
      {"#NOPE)", 32, "Not a known symbol var name", "an undeclared variable"},
      {"#NOPE)", 45, "Not a known symbol var name", "PHASEVAL of an undeclared variable"},
      {"#A, 2)", 55, "1st arg to LAGVAR()/LAGVAR_ACCUM() must be a defined COLLAT #var",
       "LAGVAR needs a COLLAT variable"},
      {"#COLL[], MAX, 1)", 71, "FIND_COLLAT_STSUM(): COLLAT STSUM #var expected - #COLL",
       "a COLLAT variable that is no STSUM"},
      {"#ST[#COLL], MAX, 1)", 71, "FIND_COLLAT_STSUM(): simple #var expected - #COLL",
       "a key with a DEFINE record"},
      {"#ST[], MAX_0, 1)", 71, "FIND_COLLAT_STSUM(): MAX_n where n must > 0 (0)",
       "a count of 0"},
      {"#A, \"N_ELEMENTS\")", 89, "STSUM_INFO(): COLLAT STSUM #var expected - #A",
       "STSUM_INFO of a plain variable"},
      {"\"WLTV\")", 39, "AGGINFO() can only be used for MAKECDU /AGG, please use IFDEF #_MCDUAGG",
       "AGGINFO without #_MCDUAGG"},
  };
  for (const Case &c : cases) {
    SymvarDeal d(c.text);
    EXPECT_NE(d.land([&] { d.args(c.type); }), 0) << c.text << ": " << c.reason;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text << ": " << c.reason;
  }

  SymvarDeal quiet("#A, 2)");
  // Called without land() because the failure comes back as the return value; the same text is a
  // fatal error in the table above.
  EXPECT_EQ(cm_pars_args(&quiet.deal, 55, 0), -1) << "must 0: a silent failure";
  EXPECT_EQ(quiet.rest(), "#A, 2)") << "the cursor back at the argument";

  SymvarDeal agg("\"WLTV\")");
  // The variable is declared with the value 0.0, so it is the presence of the name that admits
  // AGGINFO, not its value.
  agg.declare("#_MCDUAGG");
  EXPECT_EQ(agg.land([&] { agg.args(39); }), 0) << agg.msg();
  EXPECT_EQ(agg.rec(), "5     )") << "with #_MCDUAGG defined the item becomes its code";
}

TEST(SymvarArgs, BlocksNamedWhileAVariableIsDefinedAreRecorded) {
  struct Case {
    const char *text;
    int32_t type;
    std::vector<int32_t> blocks;
    const char *reason;
  } cases[] = {
      {"\"ABC\", \"ABC\", 2)", 1, {3}, "a block once, however often; a number is not a name"},
      {"\"CLS\", \"TWO#2\")", 1, {2}, "a class is no block"},
      {"\"TWO#1\")", 74, {1}, "BLOCKNO and its kin"},
  };
  for (const Case &c : cases) {
    ItemModel d(c.text);
    // TWO spans the blocks 1 and 2, so "TWO#2" names block 2. The class CLS below holds block 3,
    // yet naming the class does not record 3.
    d.add_tranche(1, "TWO", 2);
    d.add_tranche(3, "ABC", 1);
    d.add_class("CLS", {3});
    definevar dv{};
    d.deal.items.symvar_in_def = &dv;
    EXPECT_EQ(d.land([&] {
      // Each call returns the type for the argument after it, and the loop hands that back to the
      // next call until the closing parenthesis.
      for (int32_t type = cm_pars_args(&d.deal, c.type, 1); !pars_maybe_char(&d.deal, ')');
           type = cm_pars_args(&d.deal, type, 1))
        pars_exact_char(&d.deal, ',');
    }),
              0)
        << c.text << ": " << d.msg();
    EXPECT_EQ(std::vector<int32_t>(dv.ref_blocks, dv.ref_blocks + dv.n_ref_blocks), c.blocks)
        << c.text << ": " << c.reason;
    // dv is a local that is not on the deal's list of definitions, so the block array filled in
    // for it has to be freed here.
    orvexsys_free(dv.ref_blocks, 0, &d.deal.ctx);
    // dv is destroyed before d, so the pointer is cleared to keep the deal's teardown from meeting
    // a dead record.
    d.deal.items.symvar_in_def = nullptr;
  }

  ItemModel d("\"ABC\")");
  d.add_tranche(3, "ABC", 1);
  EXPECT_EQ(cm_pars_args(&d.deal, 1, 1), 1);
  EXPECT_EQ(d.rec(), "1    )") << "outside a definition nothing is recorded, the name is rewritten";
}

} // namespace
