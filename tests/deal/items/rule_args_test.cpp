// The pay-rule argument record: its set-up, its segment lists and their teardown, the segment
// limit, the keyword codes that the block error names, and the error that names the rule's file
// and line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_prepare.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

namespace {

// The message as raised, before the context the error routine appends.
std::string raised(RecordDeal &d) {
  const std::string m = d.msg();
  const size_t context = m.find(", (during parsing");
  return context == std::string::npos ? m : m.substr(0, context);
}

TEST(PrapRecord, InitialisedRecordHasNoTrancheAndTheReadersLine) {
  RecordDeal d;
  d.deal.rec_no = 17;
  prap *pra = cm_alloc_prap(&d.deal);
  ASSERT_NE(pra, nullptr);
  cm_init_prap(&d.deal, pra);
  EXPECT_EQ(pra->pra_trno, -1);
  EXPECT_EQ(pra->pra_lineno, 17);
  EXPECT_EQ(pra->pra_code, 0);
  EXPECT_EQ(pra->pra_amount, 0.0);
  EXPECT_EQ(pra->pra_date, 0);
  EXPECT_EQ(pra->pra_objp, nullptr);
  EXPECT_EQ(pra->pra_expr, nullptr);
  EXPECT_EQ(pra->pra_trname.text[0], '\0');
  EXPECT_EQ(pra->pra_super, 0);
  EXPECT_EQ(pra->pra_sched_named, 0);
  EXPECT_EQ(pra->pra_longname, nullptr);
  EXPECT_EQ(pra->pra_component, 0);
  argsect head = pra;
  cm_free_argsect(&d.deal, head);
  EXPECT_EQ(head, nullptr);
}

// Segments holding an expression and a long name release both with their records (a leak is a
// failure of the sanitizer build).
TEST(PrapRecord, TeardownReleasesExpressionsAndLongNames) {
  RecordDeal d;
  argsect *segs = nullptr;
  int32_t nsegs = 0;
  ASSERT_EQ(cm_add_argsect(&d.deal, segs, nsegs), 0);
  ASSERT_EQ(cm_add_argsect(&d.deal, segs, nsegs), 1);
  EXPECT_EQ(nsegs, 2);
  EXPECT_EQ(segs[0], nullptr);
  prap *first = cm_append_prap(&d.deal, segs[0], nullptr);
  prap *second = cm_append_prap(&d.deal, segs[0], first);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(segs[0], first);
  EXPECT_EQ(first->pra_next, second);
  d.set("(1+2)");
  first->pra_expr = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1);
  prap *other = cm_append_prap(&d.deal, segs[1], nullptr);
  std::strcpy(other->pra_trname.text, "@ABCDEFG");
  other->pra_longname = cmo_copy_text(&d.deal, "A_TRANCHE_NAME_LONGER_THAN_TWENTY");
  EXPECT_STREQ(cm_prap_name(other), "A_TRANCHE_NAME_LONGER_THAN_TWENTY");
  EXPECT_STREQ(cm_prap_name(second), "");
  cm_free_argsects(&d.deal, segs, nsegs);
  EXPECT_EQ(segs, nullptr);
  EXPECT_EQ(nsegs, 0);
}

TEST(PrapRecord, TwoHundredSegmentsAndNoMore) {
  RecordDeal d;
  argsect *segs = nullptr;
  int32_t nsegs = 0;
  for (int32_t i = 0; i < PRA_MAX_SEGMENTS; ++i) ASSERT_EQ(cm_add_argsect(&d.deal, segs, nsegs), i);
  int32_t result = 0;
  EXPECT_NE(d.land([&] { result = cm_add_argsect(&d.deal, segs, nsegs); }), 0);
  EXPECT_EQ(raised(d), "Too many argument segments");
  {
    // A trap that takes the error: nothing is added.
    TakingTrap trap(&d.deal);
    EXPECT_EQ(cm_add_argsect(&d.deal, segs, nsegs), -1);
    EXPECT_TRUE(trap.took("Too many argument segments"));
  }
  EXPECT_EQ(nsegs, PRA_MAX_SEGMENTS);
  cm_free_argsects(&d.deal, segs, nsegs);
}

// The argument keywords by code, as the block error prints a keyword written where a block is
// expected; codes outside 9601..9633 are plain bad block numbers.
TEST(PrapRecord, BlockErrorNamesTheKeywordOfItsCode) {
  struct Case {
    int32_t code;
    const char *message;
  } cases[] = {
      {9601, "Bad use of PRIOR keyword in a payment rule."},
      {9617, "Bad use of HOLD+ keyword in a payment rule."},
      {9619, "Bad use of HOLD keyword in a payment rule."},
      {9629, "Bad use of NOLIMIT keyword in a payment rule."},
      {9633, "Bad use of DRF_SCHED keyword in a payment rule."},
      {9634, "Bad block# 9634 "},
      {9600, "Bad block# 9600 "},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    EXPECT_NE(d.land([&] { cm_block_errdieno(&d.deal, c.code); }), 0) << c.code;
    EXPECT_EQ(raised(d), c.message) << c.code;
  }
}

TEST(PrapRecord, ErrorNamesTheDealFileAndLine) {
  RecordDeal d;
  d.deal.deal_name = "MYDEAL";
  prap pra;
  pra.pra_lineno = 42;
  EXPECT_NE(d.land([&] { cm_prap_errdie(&d.deal, &pra, "something is wrong"); }), 0);
  EXPECT_EQ(raised(d), "something is wrong, MYDEAL.CDI line# 42");
}

} // namespace
