// EXPENSE and EXPENSES records through the dispatcher and in update mode: the fields each form
// sets, the formula kinds, the graded reports, the refusals, and the look-ups by name.
#include "parser/tranches/expense_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "parser/driver/drive_slots.h"
#include "parser/tranches/expense_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// The deal-language document's example of the expense section.
constexpr const char kExpenses[] =
    "EXPENSE \"TRUSTEE\" PAY_BY MONTHLY_RULES GROUP 1 UNPAID_AMT 250 = 1000 * 0.0001\n"
    "EXPENSE \"SERVICER\" FULL_NAME \"Master servicer\" NO_BUILD_TRANCHE = INTPMT \"A1\"\n"
    "EXPENSE \"TRUSTEE\" MISCVAL \"Rate\" FULLNAME \"Fee rate\" 0.5 MISCVAL \"RATE\" 0.25\n"
    "EXPENSES FIRST GROUP 1 250\n";

// Four records make three expenses, because the second TRUSTEE record adds its MISCVALs to the
// expense the first one made and needs no formula of its own. Numbers follow the order of first
// appearance, so the unnamed expense of the EXPENSES record gets 3. The _1 in its name is the
// group number.
TEST(ExpenseRecords, FixtureDeal) {
  ExpenseDeal d;
  ASSERT_EQ(d.records(kExpenses), 0) << d.msg();
  EXPECT_EQ(d.deal.items.cmo_max_expno, 3);
  EXPECT_EQ(d.deal.items.cmo_has_expenses, 1);
  const expp trustee = d.expense("TRUSTEE");
  const expp servicer = d.expense("SERVICER");
  const expp noname = d.expense("EXP_NONAME_1");
  ASSERT_TRUE(trustee && servicer && noname);
  EXPECT_EQ(trustee->exp_no, 1);
  EXPECT_EQ(trustee->exp_pay_by, CMO_EXP_PAY_MONTHLY_RULES);
  EXPECT_EQ(trustee->exp_groupno, 1);
  EXPECT_DOUBLE_EQ(trustee->exp_unpaid, 250.0);
  EXPECT_DOUBLE_EQ(trustee->exp_unpaid_amt_given, 250.0);
  EXPECT_EQ(trustee->exp_formula_kind, CMO_EXP_FORMULA);
  EXPECT_NE(trustee->exp_formula, nullptr);
  // Two values whose names differ in case only are two values, numbered in order.
  const cmo_exp_miscval *rate = cm_expmiscvalp(&d.deal, trustee, "Rate", 0);
  const cmo_exp_miscval *upper = cm_expmiscvalp(&d.deal, trustee, "RATE", 0);
  ASSERT_TRUE(rate && upper);
  EXPECT_EQ(rate->emv_no, 1);
  EXPECT_EQ(upper->emv_no, 2);
  EXPECT_EQ(trustee->exp_nmiscvals, 2);
  EXPECT_NE(rate->emv_formula, nullptr);
  EXPECT_STREQ(rate->emv_full_name, "Fee rate");
  EXPECT_EQ(upper->emv_full_name, nullptr);
  EXPECT_DOUBLE_EQ(rate->emv_start, CMO_EMV_UNSET);
  EXPECT_EQ(servicer->exp_no, 2);
  EXPECT_STREQ(servicer->exp_full_name, "Master servicer");
  EXPECT_EQ(servicer->exp_no_build_tranche, 1);
  EXPECT_EQ(servicer->exp_formula_kind, CMO_EXP_INTPMT);
  EXPECT_EQ(servicer->exp_ref_trancheno, 1);
  // SERVICER has no PAY_BY, so this is the default of the EXPENSE form; the EXPENSES form has
  // another, COLLECTION, as OldFormPayBy shows.
  EXPECT_EQ(servicer->exp_pay_by, CMO_EXP_PAY_RULES);
  EXPECT_EQ(noname->exp_no, 3);
  EXPECT_EQ(noname->exp_old_syntax, 1);
  EXPECT_EQ(noname->exp_pay_by, CMO_EXP_PAY_FIRST);
  EXPECT_EQ(noname->exp_groupno, 1);
  EXPECT_EQ(noname->exp_formula_kind, CMO_EXP_FORMULA);
  EXPECT_EQ(d.deal.blocks.cmo_idx_subseries, nullptr) << "the sub-name is put back";
}

TEST(ExpenseRecords, FormulaKinds) {
  struct Case {
    const char *formula;
    int32_t kind;
    int32_t ref;
    const char *why;
  } cases[] = {
      {"= INTPMT \"A1\"", CMO_EXP_INTPMT, 1, "a kind word and a quoted tranche"},
      {"= OPTIMAL_INTPMT \"A1\"", CMO_EXP_OPTIMAL_INTPMT, 1, "kind 1"},
      {"= PRINCPMT \"A1\"", CMO_EXP_PRINCPMT, 1, "kind 3"},
      {"= CASHFLOW \"A1\"", CMO_EXP_CASHFLOW, 1, "kind 4"},
      {"= 100", CMO_EXP_FORMULA, 0, "a number"},
      {"= FORMULA 100", CMO_EXP_FORMULA, 0, "the word FORMULA before an expression"},
  };
  // The kinds that name a tranche keep its number in exp_ref_trancheno, 1 for A1, and leave
  // exp_formula null; the expression kind does the reverse. The word FORMULA is optional, so "=
  // 100" and "= FORMULA 100" end alike.
  for (const Case &c : cases) {
    ExpenseDeal d;
    ASSERT_EQ(d.records(std::string("EXPENSE \"E\" ") + c.formula), 0) << c.why << ": " << d.msg();
    const expp e = d.expense("E");
    ASSERT_NE(e, nullptr) << c.why;
    EXPECT_EQ(e->exp_formula_kind, c.kind) << c.why;
    EXPECT_EQ(e->exp_ref_trancheno, c.ref) << c.why;
    EXPECT_EQ(e->exp_formula != nullptr, c.kind == CMO_EXP_FORMULA) << c.why;
  }
}

TEST(ExpenseRecords, Refusals) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"EXPENSE TRUSTEE = 1", "expense name expected"},
      {"EXPENSE \"E\" PAY_BY WEEKLY = 1", "Not a valid keyword"},
      {"EXPENSE \"E\" PAY_BY RULES", "missing EXPENSE_FORMULA for EXPENSE \"E\""},
      {"EXPENSE \"E\" = INTPMT \"ZZ\"", "\"ZZ\" is not a valid tranche name"},
      {"EXPENSE \"E\" UNPAID_INT_RATE AS_REFERENCE_TRANCHE_INTSHORT = 5",
       "UNPAID_INT_RATE AS_REFERENCE_TRANCHE_INTSHORT used but expense does not have reference "
       "tranche"},
      {"EXPENSES 1\nEXPENSES 2", "can't have nore than 1 EXP_NONAME EXPENSE for group 0"},
      {"EXPENSES GROUP 2 1\nEXPENSES CLASS 2 2",
       "can't have nore than 1 EXP_NONAME EXPENSE for group 2"},
      {"EXPENSE \"E\" BOGUS = 1", "Not a valid keyword"},
  };
  // In the two-record texts it is the second record that is refused. An EXPENSES record without a
  // group counts as group 0, and GROUP 2 and CLASS 2 name the same group, so both pairs collide.
  for (const Case &c : cases) {
    ExpenseDeal d;
    EXPECT_NE(d.records(c.text), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
    EXPECT_EQ(d.deal.blocks.cmo_idx_subseries, nullptr) << "put back after an error too";
  }
}

// An expense's type is checked against the tranche-type table at level 12, part by part, as a
// tranche's type is; below that level any type is kept.
TEST(ExpenseRecords, TypesAgainstTheTrancheTypeTable) {
  struct Case {
    int32_t level;
    const char *text;
    const char *type;    // the type kept
    const char *message; // nullptr: accepted
  } cases[] = {
      {12, "EXPENSE \"E\" TYPE SEN_FIX = 1", "SEN_FIX", nullptr},
      {12, "EXPENSE \"E\" TYPE SEN_XYZ = 1", nullptr, "expense E has bad expense type XYZ"},
      {0, "EXPENSE \"E\" TYPE XYZ = 1", "XYZ", nullptr},
  };
  // SEN_XYZ shows the split at the underscore: SEN passes, as it does in SEN_FIX, and the report
  // names XYZ alone.
  for (const Case &c : cases) {
    ExpenseDeal d(c.level);
    d.deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/parser/tranches/";
    const int jump = d.records(c.text);
    if (!c.message) {
      EXPECT_EQ(jump, 0) << c.text << ": " << d.msg();
      ASSERT_NE(d.expense("E"), nullptr);
      EXPECT_STREQ(d.expense("E")->exp_type, c.type) << c.text;
    } else {
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
    }
  }
}

// A record without a formula for an expense that got one before passes; the second formula is a
// MODERATE report, passed over below level 10, and then replaces the first.
TEST(ExpenseRecords, SecondRecordsAndSecondFormulas) {
  {
    ExpenseDeal d;
    ASSERT_EQ(d.records("EXPENSE \"E\" = 1\nEXPENSE \"E\" PAY_BY COLLECTION"), 0) << d.msg();
    EXPECT_EQ(d.expense("E")->exp_pay_by, CMO_EXP_PAY_COLLECTION);
  }
  const char *twice = "EXPENSE \"E\" = 1\nEXPENSE \"E\" = INTPMT \"A1\"";
  {
    ExpenseDeal d(CMO_ERRCHK_MODERATE);
    EXPECT_NE(d.records(twice), 0);
    EXPECT_THAT(d.msg(), HasSubstr("EXPENSE_FORMULA already defined for EXPENSE \"E\""));
  }
  // One level lower the same text runs through. The expense turns from an expression into INTPMT,
  // so the old formula pointer has to be cleared along with the change of kind.
  ExpenseDeal d(CMO_ERRCHK_MODERATE - 1);
  ASSERT_EQ(d.records(twice), 0) << d.msg();
  EXPECT_EQ(d.expense("E")->exp_formula_kind, CMO_EXP_INTPMT);
  EXPECT_EQ(d.expense("E")->exp_formula, nullptr) << "the first formula was released";
}

// The graded checks by level: text after the formula (10), a second unpaid rate (10), a
// duplicated full name (12 for a new deal, never for an old one).
TEST(ExpenseRecords, GradedChecks) {
  struct Case {
    const char *text;
    int32_t level;
    int32_t settle;
    const char *message; // "" passes
  } cases[] = {
      {"EXPENSE \"E\" = 1 ; PAY_BY COLLECTION", 10, 20240101,
       "unexpected info after EXPENSE \"E\" ..."},
      {"EXPENSE \"E\" = 1 ; PAY_BY COLLECTION", 9, 20240101, ""},
      {"EXPENSE \"E\" UNPAID_INT_RATE 5 UNPAID_INT_RATE 6 = 1", 10, 20240101,
       "EXPENSE_UNPAID_INT_RATE already defined for EXPENSE \"E\""},
      {"EXPENSE \"E\" UNPAID_INT_RATE 5 UNPAID_INT_RATE 6 = 1", 9, 20240101, ""},
      {"EXPENSE \"E\" FULL_NAME \"Fee\" = 1\nEXPENSE \"F\" FULL_NAME \"Fee\" = 1", 12, 20240101,
       "Duplicated full name \"Fee\" for EXPENSEs \"E\" and \"F\""},
      {"EXPENSE \"E\" FULL_NAME \"Fee\" = 1\nEXPENSE \"F\" FULL_NAME \"Fee\" = 1", 11, 20240101,
       ""},
      {"EXPENSE \"E\" FULL_NAME \"Fee\" = 1\nEXPENSE \"F\" FULL_NAME \"Fee\" = 1", 12, 19980101,
       ""},
  };
  // The cases sit on both sides of a threshold: 10 reports and 9 passes, 12 reports and 11 passes.
  // The full-name check has a second condition, so level 12 passes as well when the deal settles
  // in 1998.
  for (const Case &c : cases) {
    ExpenseDeal d(c.level);
    d.deal.settle_date = c.settle;
    const int jump = d.records(c.text);
    if (*c.message) {
      EXPECT_NE(jump, 0) << c.text << " at " << c.level;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
    } else {
      EXPECT_EQ(jump, 0) << c.text << " at " << c.level << ": " << d.msg();
    }
  }
}

TEST(ExpenseRecords, UnpaidRate) {
  ExpenseDeal d;
  ASSERT_EQ(d.records("EXPENSE \"E\" UNPAID_INT_RATE DAYCOUNT ACTUAL360 4.5 = 1"), 0) << d.msg();
  const expp e = d.expense("E");
  EXPECT_EQ(e->exp_unpaid_rate_kind, CMO_EXP_UNPAID_RATE);
  EXPECT_DOUBLE_EQ(e->exp_unpaid_rate_spec.value, 4.5);
  EXPECT_EQ(e->exp_unpaid_rate, nullptr) << "a plain number";
  EXPECT_NE(e->exp_unpaid_rate_spec.daycount, nullptr);
  ExpenseDeal r;
  // The rate asks for a reference tranche before the record has named one, as INTPMT "A1" comes
  // later. The refusal of the same words with "= 5" therefore has to wait until the formula is
  // read.
  ASSERT_EQ(r.records("EXPENSE \"E\" UNPAID_INT_RATE AS_REFERENCE_TRANCHE_INTSHORT = INTPMT \"A1\""),
            0)
      << r.msg();
  EXPECT_EQ(r.expense("E")->exp_unpaid_rate_kind, CMO_EXP_UNPAID_RATE_AS_REF_TRANCHE);
}

// The very old form: five numbers on the records after the record word. A fixed amount per year,
// its growth in percent, a rate in basis points per year and its growth, per pay-rule period of
// m months: fixed / 12 x m, 1 + growth / 100, rate / 120000 x m.
TEST(ExpenseRecords, VeryOldForm) {
  struct Case {
    const char *numbers;
    int32_t months;
    double fixed, fixed_growth, rate, rate_growth;
    bool expense;
  } cases[] = {
      {"0 ;\n1200\n5\n30\n2", 1, 100.0, 1.05, 0.00025, 1.02, true},
      {"9 ;\n1200\n5\n30\n2", 3, 300.0, 1.05, 0.00075, 1.02, true},
      {"0 ;\n0\n0\n0\n0", 1, 0.0, 1.0, 0.0, 1.0, false},
  };
  // With one month 1200 / 12 x 1 = 100 and 30 / 120000 x 1 = 0.00025; with three months 1200 / 12
  // x 3 = 300 and 30 / 120000 x 3 = 0.00075. The growth factors do not depend on the months: 1 + 5
  // / 100 = 1.05 and 1 + 2 / 100 = 1.02 in both.
  for (const Case &c : cases) {
    ExpenseDeal d;
    // Both frequencies are set together, because a deal in which they differ is refused, as the
    // end of this test shows.
    d.deal.clock.clock_payrule_freq = d.deal.clock.last_payrule_freq = c.months;
    ASSERT_EQ(d.records(std::string("EXPENSES\n") + c.numbers), 0) << c.numbers << d.msg();
    const cmo_items &it = d.deal.items;
    EXPECT_DOUBLE_EQ(it.cmo_old_exp_fixed, c.fixed);
    EXPECT_DOUBLE_EQ(it.cmo_old_exp_fixed_growth, c.fixed_growth);
    EXPECT_DOUBLE_EQ(it.cmo_old_exp_rate, c.rate);
    EXPECT_DOUBLE_EQ(it.cmo_old_exp_rate_growth, c.rate_growth);
    // When the four amounts are zero, the values are still stored, as 0 and 1, but no EXP_NONAME
    // is made and cmo_has_expenses is 0.
    const expp e = d.expense("EXP_NONAME");
    EXPECT_EQ(e != nullptr, c.expense) << c.numbers;
    EXPECT_EQ(it.cmo_has_expenses, c.expense ? 1 : 0);
    if (e) {
      EXPECT_EQ(e->exp_pay_by, CMO_EXP_PAY_COLLECTION);
      EXPECT_EQ(e->exp_old_syntax, 1);
      EXPECT_NE(e->exp_formula, nullptr);
    }
  }
  ExpenseDeal d;
  // The fixture made the two frequencies equal; moving one of them alone marks the pay-rule
  // frequency as changing.
  d.deal.clock.last_payrule_freq = 3;
  EXPECT_NE(d.records("EXPENSES\n0 ;\n1200\n5\n30\n2"), 0);
  EXPECT_THAT(d.msg(),
              HasSubstr("very old expense syntax not allowed for deal with changing payrule freq"));
}

TEST(ExpenseRecords, OldFormPayBy) {
  ExpenseDeal d;
  // The two unnamed expenses can stand side by side because their groups differ, 0 and 2. Group 2
  // is appended to the name, while group 0 leaves it bare. MONTHLY selects MONTHLY_COLLECTION, and
  // without such a word the old form falls back to COLLECTION.
  ASSERT_EQ(d.records("EXPENSES MONTHLY 5\nEXPENSES GROUP 2 6"), 0) << d.msg();
  EXPECT_EQ(d.expense("EXP_NONAME")->exp_pay_by, CMO_EXP_PAY_MONTHLY_COLLECTION);
  EXPECT_EQ(d.expense("EXP_NONAME_2")->exp_pay_by, CMO_EXP_PAY_COLLECTION);
  EXPECT_EQ(d.expense("EXP_NONAME_2")->exp_groupno, 2);
}

// Update files set what the deal file declared; they never create, and refuse the deal-file
// keywords.
struct UpdateDeal : ExpenseDeal {
  UpdateDeal() {
    // EXPECT rather than ASSERT, because a fatal ASSERT returns from the function with a value,
    // which a constructor does not allow.
    EXPECT_EQ(records("EXPENSE \"TRUSTEE\" MISCVAL \"Rate\" 1 = 1"), 0) << msg();
    deal.clock.base_cdu_date = 2402;
    deal.clock.latest_cdu_date = 2404;
  }
  // Parses the text as one update record, without the word EXPENSE and without the dispatcher. The
  // date is set first because START_MISCVAL depends on how it compares with the base and latest
  // dates; the default makes this the latest update. A nonzero result means that an error was
  // raised.
  int update(const char *text, int32_t cdu_date = 2404) {
    deal.clock.cdu_date = cdu_date;
    return on(text, [&] { cm_pars_expense(&deal, 0, 1); });
  }
};

TEST(ExpenseRecords, UpdateFiles) {
  UpdateDeal d;
  ASSERT_EQ(d.update("\"TRUSTEE\" UNPAID_AMT 10 REPORTED_PAID_AMT 0"), 0) << d.msg();
  const expp e = d.expense("TRUSTEE");
  EXPECT_DOUBLE_EQ(e->exp_unpaid, 10.0);
  EXPECT_DOUBLE_EQ(e->exp_unpaid_amt_given, 10.0);
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, so a stored 0 would fail here: a
  // reported 0 must stay distinct from a plain 0.
  EXPECT_DOUBLE_EQ(e->exp_reported_paid, 1e-20) << "0 is reported as the explicit zero";
  // PAY_BY is refused for a known expense just below, yet passes here, which shows that the rest
  // of the record is left alone once the name is not found.
  ASSERT_EQ(d.update("\"NOBODY\" PAY_BY XX = 3"), 0) << "an unknown expense: nothing is read";
  EXPECT_EQ(d.deal.items.cmo_max_expno, 1);
  EXPECT_NE(d.update("\"TRUSTEE\" PAY_BY RULES"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("EXPENSE \"PAY_BY\" is not a valid keyword in CDU"));
  EXPECT_NE(d.update("TRUSTEE UNPAID_AMT 1"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("expense name expected"));
  // The dispatcher's handler reads both record words of an update file in the update syntax.
  d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  // In a deal file the word EXPENSES would start the old form and make an EXP_NONAME; here it
  // takes a quoted name and sets TRUSTEE. The pointer e still serves, since updates change the
  // expense in place.
  ASSERT_EQ(d.on("\"TRUSTEE\" UNPAID_AMT 20",
                 [&] { cm_pars_expense_record(&d.deal, CMO_RT_EXPENSES); }),
            0)
      << d.msg();
  EXPECT_DOUBLE_EQ(e->exp_unpaid, 20.0);
  EXPECT_EQ(d.deal.items.cmo_max_expno, 1) << "no EXP_NONAME";
  d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
}

TEST(ExpenseRecords, UpdateStartMiscval) {
  struct Case {
    int32_t cdu, base, latest;
    double base_value, latest_value;
    const char *why;
  } cases[] = {
      {2402, 2402, 2404, 7.0, CMO_EMV_UNSET, "the base update"},
      {2404, 2402, 2404, CMO_EMV_UNSET, 7.0, "the latest update"},
      {2401, 2402, 2401, 7.0, 7.0, "the latest update lies before the base"},
      {2403, 2402, 2404, CMO_EMV_UNSET, CMO_EMV_UNSET, "another update"},
  };
  // An update dated as the base fills emv_base_value and one dated as the latest fills
  // emv_latest_value, so 2403 between 2402 and 2404 fills neither. With latest 2401 before base
  // 2402, the update of 2401 fills both.
  for (const Case &c : cases) {
    UpdateDeal d;
    d.deal.clock.base_cdu_date = c.base;
    d.deal.clock.latest_cdu_date = c.latest;
    ASSERT_EQ(d.update("\"TRUSTEE\" START_MISCVAL \"Rate\" 7 START_MISCVAL \"None\" 8", c.cdu), 0)
        << d.msg();
    const cmo_exp_miscval *v = cm_expmiscvalp(&d.deal, d.expense("TRUSTEE"), "Rate", 0);
    EXPECT_DOUBLE_EQ(v->emv_base_value, c.base_value) << c.why;
    EXPECT_DOUBLE_EQ(v->emv_latest_value, c.latest_value) << c.why;
    EXPECT_EQ(cm_expmiscvalp(&d.deal, d.expense("TRUSTEE"), "None", 0), nullptr)
        << "update files make no values";
  }
}

// The update-file PAYMENT_DATE goes to the expense's pseudo tranche.
TEST(ExpenseRecords, UpdatePaymentDate) {
  UpdateDeal d;
  trp pseudo = d.add_model_tranche(2, "TRUSTEE");
  pseudo->t_expp = d.expense("TRUSTEE");
  ASSERT_EQ(d.update("\"TRUSTEE\" PAYMENT_DATE 20240415"), 0) << d.msg();
  EXPECT_EQ(pseudo->t_has_pmt_date, 1);
  EXPECT_DOUBLE_EQ(pseudo->t_pmt_date, 20240415.0);
}

TEST(ExpenseRecords, NamesAndNumbers) {
  ExpenseDeal d;
  const char *long_name = "A_VERY_LONG_EXPENSE_NAME"; // 24 characters
  // Starts at -1, so that both answers of cm_name_expp, 1 for made and 0 for found, are seen to be
  // written. The pointer may be null, as in the second call.
  int created = -1;
  expp a = nullptr, b = nullptr;
  ASSERT_EQ(d.on("", [&] {
              a = cm_name_expp(&d.deal, "SHORT", 1, &created);
              b = cm_name_expp(&d.deal, long_name, 1, nullptr);
            }),
            0);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(b->exp_name.text[0], '@') << "kept in the long-name form";
  // The stored text is not the name as given, so the look-up has to resolve the long form to find
  // b again; comparing the raw text would make a second expense.
  EXPECT_EQ(cm_name_expp(&d.deal, long_name, 1, &created), b);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(cm_name_expp(&d.deal, "NONE", 0, nullptr), nullptr);
  // The last argument decides what a missing number does: 0 returns null, while 1 raises an error,
  // which is why that call goes through on().
  EXPECT_EQ(cm_expno_expp(&d.deal, 2, 1), b);
  EXPECT_EQ(cm_expno_expp(&d.deal, 3, 0), nullptr);
  EXPECT_NE(d.on("", [&] { cm_expno_expp(&d.deal, 3, 1); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("bad EXPENSE no: 3"));
  EXPECT_EQ(a->exp_no, 1);
  EXPECT_EQ(d.deal.items.cmo_max_expno, 2);
}

// Under an error trap that takes fatal errors the record ends without the expense it refused.
TEST(ExpenseRecords, TakenErrorsEndTheRecord) {
  ExpenseDeal d;
  // Declared after d, so it is destroyed first, while the deal it was given still exists.
  TakingTrap trap(&d.deal);
  // The result is 0 although three of the four records are refused: the error is taken, and the
  // parse goes on with the next record. EXPENSES 1 is the one accepted, and it is what makes
  // EXPENSES 2 a duplicate.
  EXPECT_EQ(d.records("EXPENSE TRUSTEE = 1\nEXPENSES 1\nEXPENSES 2\nEXPENSE \"E\" = INTPMT \"ZZ\""),
            0)
      << d.msg();
  EXPECT_TRUE(trap.took("expense name expected"));
  EXPECT_TRUE(trap.took("can't have nore than 1 EXP_NONAME EXPENSE for group 0"));
  EXPECT_TRUE(trap.took("\"ZZ\" is not a valid tranche name"));
  EXPECT_EQ(d.expense("TRUSTEE"), nullptr);
}

} // namespace
