// The business-day convention reader and its deep copy: what it returns for each form (NONE and
// nothing are both NULL, told apart by `found`), the register of combinations, and the copy that
// shares nothing with its source. The adjustments of combinations are checked through
// DEAL_CLOCK_INFO in the deal-header tests.
#include "parser/features/bd_combinations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/lexer/cursor_fixture.h"

using ::testing::HasSubstr;

namespace {

TEST(BusinessDayConventions, ReadsEachForm) {
  struct Case {
    const char *text;
    // With 0 the reader may find nothing and leaves the text alone, as for 5.25; with 1 a missing
    // convention is an error, as the XYZ case of the next test shows.
    int must;
    bool record;     // a record is returned
    int found;
    int convention;  // of the record
    int32_t count;   // of a non-combination record
    // The text left unread. The blank after the convention stays, so "OFFSET -3 X" leaves " X".
    const char *rest;
  };
  const Case cases[] = {
      {"NONE 5", 0, false, 1, 0, 0, " 5"},
      {"", 0, false, 0, 0, 0, ""},
      {"5.25", 0, false, 0, 0, 0, "5.25"},
      {"FOLLOWING X", 0, true, 1, BD_FOLLOWING, 0, " X"},
      {"BUSINESS_DAY MFOLLOWING", 0, true, 1, BD_MFOLLOWING, 0, ""},
      {"OFFSET -3 X", 1, true, 1, BD_OFFSET, -3, " X"},
      {"FOLLOWING_OFFSET 2", 1, true, 1, BD_FOLLOWING_OFFSET, 2, ""},
      {"EOM_FOLLOWING", 1, true, 1, BD_EOM_FOLLOWING, 0, ""},
      {"FOLLOWINGX", 0, false, 0, 0, 0, "FOLLOWINGX"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    // Starts at a value no case expects, so a reader that forgets to set it fails the check.
    int found = -1;
    std::unique_ptr<businessday> bd;
    ASSERT_EQ(r.land([&] { bd = cmo_pars_businessday(&r.deal, c.must, &found); }), 0)
        << c.text << ": " << r.msg();
    EXPECT_EQ(bd != nullptr, c.record) << c.text;
    EXPECT_EQ(found, c.found) << c.text;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
    if (!bd) continue;
    EXPECT_EQ(bd->convention, c.convention) << c.text;
    EXPECT_EQ(bd->count, c.count) << c.text;
  }
}

TEST(BusinessDayConventions, RefusedForms) {
  struct Case {
    const char *text;
    const char *message;
  };
  const Case cases[] = {
      {"XYZ", "Not a valid keyword"},
      {"COMBINATION EARLIER_OF (FOLLOWING)", "businessday EARLIER_OF must have 2 or more components"},
      {"LATER_OF FOLLOWING, PRECEDING", "Expecting: \"(\""},
      {"SEQ (FOLLOWING, PRECEDING", "Expecting: \")\""},
      {"COMBINATION (FOLLOWING, PRECEDING)", "Not a valid keyword"},
      {"OFFSET X", "Expecting an integer"},
      {"SEQ (FOLLOWING, BOGUS)", "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    // A null found pointer is allowed when the caller does not need to tell NONE from nothing.
    EXPECT_NE(r.land([&] { cmo_pars_businessday(&r.deal, 1, nullptr); }), 0) << c.text;
    EXPECT_THAT(r.msg(), HasSubstr(c.message)) << c.text;
  }
}

TEST(BusinessDayConventions, CombinationsAreRegistered) {
  // Both combinations are read from one text, the second call going on where the first stopped, so
  // they share one register.
  Cursor r("LATER_OF (FOLLOWING, OFFSET 2) SEQ (NONE, EARLIER_OF (PRECEDING, FOLLOWING))");
  std::unique_ptr<businessday> later, seq;
  ASSERT_EQ(r.land([&] {
    later = cmo_pars_businessday(&r.deal, 1, nullptr);
    seq = cmo_pars_businessday(&r.deal, 1, nullptr);
  }), 0) << r.msg();
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->convention, BD_COMBINATION);
  ASSERT_EQ(later->components->size(), 2u);
  // The operator sits on the component it joins to the result so far. The first component has
  // nothing before it and carries BD_SEQ, even inside LATER_OF.
  EXPECT_EQ((*later->components)[0].op, BD_SEQ);
  EXPECT_EQ((*later->components)[1].op, BD_LATER_OF);
  EXPECT_EQ((*later->components)[1].bd->count, 2);
  // For a combination, count is its index in the register, not a number of days: LATER_OF gets 0,
  // the inner EARLIER_OF 1 and the outer SEQ 2.
  EXPECT_EQ(later->count, 0) << "the first registered";
  // The inner combination is registered before the outer one; NONE is an explicit record.
  ASSERT_EQ(r.env.conv.v_comb_bdp.size(), 3u);
  EXPECT_EQ(seq->count, 2);
  // At the top level NONE gives a null pointer, but as a component it needs a record to hold its
  // place in the list.
  ASSERT_NE((*seq->components)[0].bd, nullptr);
  EXPECT_EQ((*seq->components)[0].bd->convention, BD_NONE);
  EXPECT_EQ((*seq->components)[1].bd->count, 1);
  // The register entry and the returned record point at the same component list, so a change
  // through one shows in the other.
  EXPECT_EQ(cm_findin_env_v_comb_bdp(&r.deal, 2)->components, seq->components);
  // A NONE component keeps the date itself.
  EXPECT_EQ(adjust_bday(20240302, seq.get(), nullptr, -1), 20240301)
      << "Saturday: NONE leaves it, the earlier of Friday and Monday is Friday";
}

TEST(BusinessDayConventions, DeepCopy) {
  Cursor r("SEQ (FOLLOWING, LATER_OF (PRECEDING, OFFSET 1))");
  std::unique_ptr<businessday> bd;
  ASSERT_EQ(r.land([&] { bd = cmo_pars_businessday(&r.deal, 1, nullptr); }), 0) << r.msg();
  bdcalendar calendar;
  // The calendar is the exception to the deep copy: the copy takes the same pointer, so the
  // calendar must outlive both records.
  bd->calendar = &calendar;
  const std::unique_ptr<businessday> copy = cm_cpymalloc_businessday(&r.deal, bd.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->convention, BD_COMBINATION);
  EXPECT_EQ(copy->count, bd->count);
  EXPECT_EQ(copy->calendar, &calendar);
  ASSERT_NE(copy->components, bd->components);
  ASSERT_EQ(copy->components->size(), 2u);
  const businessday *inner = (*copy->components)[1].bd.get();
  // Checked one level down as well, since a copy of the outer list alone could still share the
  // nested records.
  EXPECT_NE(inner, (*bd->components)[1].bd.get());
  EXPECT_EQ((*copy->components)[1].op, BD_SEQ);
  ASSERT_EQ(inner->components->size(), 2u);
  EXPECT_EQ((*inner->components)[1].op, BD_LATER_OF);
  EXPECT_EQ((*inner->components)[1].bd->count, 1);
  bd.reset(); // the copy lives on its own
  // FOLLOWING moves Saturday 20240302 to Monday 20240304; OFFSET 1 then gives Tuesday 20240305,
  // which is later than anything PRECEDING can give. With the source gone, this result rests on
  // the copy's own components.
  EXPECT_EQ(adjust_bday(20240302, copy.get(), nullptr, -1), 20240305)
      << "Saturday: Monday, then the later of Friday and Tuesday";
  EXPECT_EQ(cm_cpymalloc_businessday(&r.deal, nullptr), nullptr);
}

} // namespace
