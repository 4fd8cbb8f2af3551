// DEFINE INDEX_DETERMINATION_DAY: the day and conventions on an index sub-series, the default
// business centre, the look-back convention and its centre, repeats, and the refusals.
#include "parser/define/index_determination_day.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/index_env_fixture.h"
#include "deal/runstate/index_subnames.h"
#include "parser/define/define_fixture.h"

namespace {

// Level the repeat tests run at; the report also needs the extended index list.
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;

// Deal with an index environment attached. index_env is a member, so it is built after the base
// deal it refers to and destroyed before it. The extended argument chooses the extended index
// list, and level is the check level.
struct DetermDeal : DefineDeal {
  IndexEnv index_env;
  explicit DetermDeal(bool extended = false, int32_t level = 0)
      : DefineDeal(level), index_env(deal, extended) {}
  cmihist *sub(int32_t index, const char *name) {
    // Walks the linked list of sub-series under one index and returns the first of that name, or
    // null at the end. The index must have an entry in vindex_info, as that pointer is not tested.
    // The result still belongs to the deal.
    for (cmihist *h = deal.vindex_info[index]->use.cmi_histp; h; h = h->cmihist_next)
      if (std::string(h->cmihist_name) == name) return h;
    return nullptr;
  }
};

// Gives an empty text when there is no convention or no calendar, so a search for a centre name
// fails cleanly instead of reading through null. The returned pointer is good only while the
// calendar lives.
const char *centre_of(const businessday *bd) {
  return bd && bd->calendar ? bd->calendar->filename.c_str() : "";
}

} // namespace

TEST(DefineIndexDeterminationDay, DayAndConventions) {
  DetermDeal d;
  ASSERT_EQ(d.dispatch("DEFINE INDEX_DETERMINATION_DAY LIBOR_1MO(\"ABC\") 15 FOLLOWING\n"
                       "DEFINE INDEX_DETERMINATION_DAY LIBOR_3MO(\"XYZ\") 2 PRECEDING "
                       "LOOKBACK MFOLLOWING BUSINESS_CENTER LON\n"
                       "DEFINE INDEX_DETERMINATION_DAY PRIME(\"P\") 7\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.deal.conv.bdcenter, "NYC") << "the deal's default centre is made";

  const cmihist *abc = d.sub(0, "ABC");
  ASSERT_NE(abc, nullptr);
  EXPECT_EQ(abc->cmihist_determ_flag, 1);
  EXPECT_EQ(abc->cmihist_determ_day, 15);
  ASSERT_NE(abc->cmihist_determ_bd, nullptr);
  EXPECT_EQ(abc->cmihist_determ_bd->convention, BD_FOLLOWING);
  // Looks for the centre within the calendar's file name instead of comparing the whole, so the
  // test doesn't depend on the rest of that name.
  EXPECT_NE(std::string(centre_of(abc->cmihist_determ_bd.get())).find("NYC"), std::string::npos)
      << centre_of(abc->cmihist_determ_bd.get());
  EXPECT_EQ(abc->cmihist_lookback_bd, nullptr);

  const cmihist *xyz = d.sub(1, "XYZ");
  ASSERT_NE(xyz, nullptr);
  ASSERT_NE(xyz->cmihist_lookback_bd, nullptr);
  // The record has two convention words. The one after LOOKBACK goes to the look-back, here
  // MFOLLOWING, while PRECEDING before it belongs to the determination day.
  EXPECT_EQ(xyz->cmihist_lookback_bd->convention, BD_MFOLLOWING);
  EXPECT_NE(std::string(centre_of(xyz->cmihist_lookback_bd.get())).find("LON"), std::string::npos)
      << "BUSINESS_CENTER gives both conventions its centre";
  // BUSINESS_CENTER stands last in the record, after both conventions, yet it must reach the
  // determination convention as well and replace the default centre there. Both then point to the
  // same calendar.
  EXPECT_EQ(xyz->cmihist_determ_bd->calendar, xyz->cmihist_lookback_bd->calendar);

  const cmihist *p = d.sub(10, "P");
  // PRIME is entry 10 in the index list, as LIBOR_1MO is 0 and LIBOR_3MO is 1.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->cmihist_determ_day, 7);
  // The day stands without a convention, and no business day object is made for it. Code that uses
  // the determination day must allow for the null.
  EXPECT_EQ(p->cmihist_determ_bd, nullptr) << "no convention";
}

TEST(DefineIndexDeterminationDay, RepeatsAndRefusals) {
  // Both day and convention differ between the two records, so an overwrite that changed just one
  // of them would show.
  const char *twice = "DEFINE INDEX_DETERMINATION_DAY LIBOR_1MO(\"ABC\") 15 FOLLOWING\n"
                      "DEFINE INDEX_DETERMINATION_DAY LIBOR_1MO(\"ABC\") 20 PRECEDING\n";
  {
    DetermDeal d(false, kExtended);
    ASSERT_EQ(d.dispatch(twice), 0) << "reported only with the extended index list: " << d.msg();
    EXPECT_EQ(d.sub(0, "ABC")->cmihist_determ_day, 20) << "the later definition overwrites";
    EXPECT_EQ(d.sub(0, "ABC")->cmihist_determ_bd->convention, BD_PRECEDING);
  }
  // The check level is the same as in the block above and only the index list differs, so the
  // refusal depends on that list.
  DetermDeal loud(true, kExtended);
  expect_refused(loud, [&] { return loud.dispatch(twice); },
                 "Duplicated define INDEX_DETERMINATION_DATE for same index type is not allowed",
                 "a second convention for the sub-series");
  struct Case {
    const char *record;
    const char *message;
  };
  // The cases fail at different points: an index without its sub-series name, a leftover word once
  // day and convention are read, and an index name that isn't in the list.
  const Case cases[] = {
      {"DEFINE INDEX_DETERMINATION_DAY LIBOR_1MO 15\n",
       "For deal DEFDEAL INDEX_DETERMINATION_DAY requires LIBOR_1MO(\"subinfo\") format."},
      {"DEFINE INDEX_DETERMINATION_DAY LIBOR_1MO(\"A\") 15 FOLLOWING EXTRA\n",
       "Not a valid keyword"},
      {"DEFINE INDEX_DETERMINATION_DAY NOSUCH(\"A\") 15\n", "Unknown index name NOSUCH"},
  };
  for (const Case &c : cases) {
    // Check level 0 and the plain index list, so these refusals hold without any extra checking.
    DetermDeal d;
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}
