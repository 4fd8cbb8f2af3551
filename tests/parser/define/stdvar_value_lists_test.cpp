// The list readers of standardized variables and STSUM variables: range entries in sorted
// order with their refusals, expected values from a record and from a reference-table text,
// expression vectors, and the clipping of a value to a range list's hard bounds.
#include "parser/define/stdvar_value_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/stdvar_lists.h"
#include "deal/record/deal_alloc.h"
#include "parser/define/define_fixture.h"

namespace {

// Runs the list readers on a deal that owns two linked lists, ranges and expected values, and
// checks what they leave there. A test puts text at the record cursor with set, or hands the text
// straight to the reader, and calls the reader inside land, which turns an error jump into a
// return value. Both list heads start null and belong to this deal, so the destructor frees them
// against it, also after a refused read.
struct ListDeal : DefineDeal {
  ListDeal() : DefineDeal(CMO_ERRCHK_EXTENDED) {}
  cmo_stdvar_range *ranges = nullptr;
  cmo_stdvar_expval *expvals = nullptr;
  ~ListDeal() {
    cm_free_stdvar_range_list(&deal, &ranges);
    cm_free_stdvar_expval_list(&deal, &expvals);
  }
  // Reads the text as range entries from the cursor; the jump value of an error, else 0.
  int range(const char *text) {
    set(text);
    // The null text argument makes the reader take its input from the record cursor that set has
    // just filled.
    return land([&] { cm_pars_range_list(&deal, nullptr, &ranges); });
  }
  // Copies in link order, so comparing the result with a vector checks the sorting as well as the
  // contents.
  std::vector<std::pair<int32_t, double>> kinds_and_values() const {
    std::vector<std::pair<int32_t, double>> out;
    for (const cmo_stdvar_range *r = ranges; r; r = r->next) out.emplace_back(r->kind, r->value);
    return out;
  }
};

} // namespace

TEST(StdvarRanges, EntriesAreKeptInAscendingOrder) {
  ListDeal d;
  // The bounds are written 10, 1, 0 and expected back as 0, 1, 10, so a reader that merely
  // appended would fail.
  ASSERT_EQ(d.range("HARD MAX 10 RANGE SOFT MIN 1 RANGE \"floor\" HARD MIN 0"), 0) << d.msg();
  using KV = std::pair<int32_t, double>;
  EXPECT_EQ(d.kinds_and_values(), (std::vector<KV>{{CMO_RANGE_HARD_MIN, 0.0},
                                                  {CMO_RANGE_SOFT_MIN, 1.0},
                                                  {CMO_RANGE_HARD_MAX, 10.0}}));
  EXPECT_STREQ(d.ranges->description, "floor") << "a description keeps its letter case";
  // An entry without a quoted text gets a generated one: milder wording for SOFT, "must not" for
  // HARD, and the bound with six decimals.
  EXPECT_STREQ(d.ranges->next->description, "Forecast value normally should not be less than "
                                            "1.000000");
  EXPECT_STREQ(d.ranges->next->next->description,
               "Forecast value must not be greater than 10.000000");
  // 12 is above HARD MAX 10 and becomes 10; -3 is below HARD MIN 0 and becomes 0.
  EXPECT_EQ(cm_apply_stdvar_range_list(d.ranges, 12.0), 10.0);
  EXPECT_EQ(cm_apply_stdvar_range_list(d.ranges, -3.0), 0.0);
  EXPECT_EQ(cm_apply_stdvar_range_list(d.ranges, 0.5), 0.5) << "SOFT bounds do not clip";
  EXPECT_EQ(cm_apply_stdvar_range_list(nullptr, 7.0), 7.0);
}

TEST(StdvarRanges, Refusals) {
  struct Case {
    const char *text;
    const char *message;
  };
  // Equal values clash even when the kinds differ, as SOFT MAX 5 and HARD MAX 5 show. The order
  // checks name the values of both entries.
  const Case cases[] = {
      {"SOFT MAX 5 RANGE HARD MAX 5", "Duplicate HARD MAX value (5.000000)"},
      {"HARD MIN 5 RANGE SOFT MIN 3",
       "SOFT MIN value (3.000000) cannot be less than HARD MIN value (5.000000)"},
      {"SOFT MAX 6 RANGE SOFT MIN 8",
       "SOFT MIN value (8.000000) cannot be greater than SOFT MAX value (6.000000)"},
      {"HARD MIN 1 RANGE HARD MIN 2", "standardized variables can only have one HARD MIN"},
      {"HARD MAX 1 RANGE HARD MAX 2", "standardized variables can only have one HARD MAX"},
      {"FIRM MAX 1", "Must specify a valid range enforcement {HARD|SOFT}"},
      {"HARD TOP 1", "Unknown range type {MIN|MAX}"},
      {"\"open HARD MAX 1", "has no closing"},
  };
  for (const Case &c : cases) {
    ListDeal d;
    expect_refused(d, [&] { return d.range(c.text); }, c.message, c.text);
  }
}

TEST(StdvarLists, ExpectedValuesFromARecordAndFromATableText) {
  ListDeal d;
  // The text starts after the opening bracket, which the reader does not expect to see.
  d.set("\"Off\" = 0; \"On\" = 1 ]");
  ASSERT_EQ(d.land([&] { cm_pars_expvals_list(&d.deal, nullptr, &d.expvals); }), 0) << d.msg();
  ASSERT_TRUE(d.expvals && d.expvals->next && !d.expvals->next->next);
  EXPECT_STREQ(d.expvals->label, "Off");
  EXPECT_EQ(d.expvals->next->value, 1.0);
  EXPECT_EQ(std::string(d.deal.rec_cursor).find("]"), 0u) << "the cursor stops at the bracket";

  ListDeal t;
  t.set("rest of record");
  char *const cursor = t.deal.rec_cursor;
  ASSERT_EQ(t.land([&] { cm_pars_expvals_list(&t.deal, "\"Half\" = 50%", &t.expvals); }), 0)
      << t.msg();
  ASSERT_TRUE(t.expvals && !t.expvals->next) << "one entry without \";\"";
  EXPECT_STREQ(t.expvals->label, "Half");
  EXPECT_EQ(t.deal.rec_cursor, cursor) << "text mode leaves the record's cursor alone";
  // Table text begins with the word RANGE, while the record reads above start directly at the
  // enforcement word.
  ASSERT_EQ(t.land([&] { cm_pars_range_list(&t.deal, "RANGE HARD MAX 2", &t.ranges); }), 0)
      << t.msg();
  EXPECT_EQ(t.ranges->kind, CMO_RANGE_HARD_MAX);
}

TEST(StdvarLists, ExpressionVectors) {
  ListDeal d;
  int32_t count = 0;
  exprp *v = nullptr;
  // Each expression is closed by ";", the last one too, so the final ";" does not open a fourth.
  d.set("[ 1; 2+3; V1; ]");
  ASSERT_EQ(d.land([&] { cm_pars_expr_vector(&d.deal, &count, &v); }), 0) << d.msg();
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(v);
  // The expressions must be released before the array, which holds the only pointers to them here.
  for (int32_t i = 0; i < count; ++i) free_expr_unlink(v[i]);
  cmo_release(&d.deal, v);

  ListDeal e;
  int32_t n = 0;
  exprp *w = nullptr;
  e.set("[ 1 ]");
  expect_refused(e, [&] { return e.land([&] { cm_pars_expr_vector(&e.deal, &n, &w); }); },
                 "Expecting: \";\"", "[ 1 ]");
  // Starting from 0 and null, n and w cover whatever was stored before the refusal, possibly
  // nothing.
  for (int32_t i = 0; i < n; ++i) free_expr_unlink(w[i]);
  cmo_release(&e.deal, w);
}
