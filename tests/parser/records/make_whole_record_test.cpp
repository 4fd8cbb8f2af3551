// The MAKE_WHOLE_AMT record through the dispatcher: the definitions with their terms, found by
// name and number, a derived default filled in place, and the refusals.
#include "parser/records/make_whole_record.h"

#include <gtest/gtest.h>

#include "deal/items/make_whole.h"
#include "parser/records/records_fixture.h"

namespace {

// Tranches 1 and 2 are the blocks that ON can name, so ON 9 is refused as unknown. ON 0 is
// accepted without a tranche of that number, since it stands for every block.
struct MakeWholeDeal : RecordDeal {
  MakeWholeDeal() {
    add_group(0);
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
  }
};

} // namespace

TEST(MakeWholeRecord, Definitions) {
  MakeWholeDeal d;
  ASSERT_EQ(d.dispatch("MAKE_WHOLE_AMT \"MW1\" ON 2 DESCRIPTION \"Class B make-whole\" "
                       "END_DATE 20300125 CF_TYPE 3 DISC_TYPE FLAT 0.045 DISC_FREQ 3\n"
                       "MAKE_WHOLE_AMT \"MW2\" ON 0 CF_TYPE 1 DISC_TYPE FWDCURVE LIBOR_3MO "
                       "MARGIN 0.01\n"),
            0)
      << d.msg();
  const mwap mw1 = cm_mwano_p(&d.deal, 1);
  ASSERT_NE(mw1, nullptr);
  // With 0 as third argument the name is only looked up; the derived-default test passes 1 to have
  // the record created. Equal pointers show that name and number lead to one record.
  EXPECT_EQ(mw1, cm_name_mwap(&d.deal, "MW1", 0, nullptr));
  EXPECT_EQ(mw1->mwa_blockno, 2);
  EXPECT_EQ(mw1->mwa_description, "Class B make-whole");
  EXPECT_EQ(mw1->mwa_date, 20300125);
  EXPECT_EQ(mw1->mwa_cftype, 3);
  EXPECT_EQ(mw1->mwa_disc_type, 1) << "FLAT";
  EXPECT_EQ(mw1->mwa_disc_rate.value, 0.045);
  EXPECT_EQ(mw1->mwa_disc_freq, 3);
  // Zero can't mean "none" here, because index numbers start at 0: LIBOR_3MO, the second index, is
  // number 1.
  EXPECT_EQ(mw1->mwa_index, -1) << "no index";

  const mwap mw2 = cm_mwano_p(&d.deal, 2);
  ASSERT_NE(mw2, nullptr);
  EXPECT_EQ(mw2->mwa_blockno, 0) << "every block";
  EXPECT_EQ(mw2->mwa_disc_type, 2) << "FWDCURVE";
  EXPECT_EQ(mw2->mwa_index, 1) << "LIBOR_3MO, the second built-in index";
  EXPECT_EQ(mw2->mwa_margin.value, 0.01);
  EXPECT_EQ(mw2->mwa_disc_freq, 1) << "the default frequency";
  EXPECT_EQ(cm_mwano_p(&d.deal, 3), nullptr);
}

TEST(MakeWholeRecord, DerivedDefaultIsFilledInPlace) {
  MakeWholeDeal d;
  int created = 0;
  mwap derived = cm_name_mwap(&d.deal, "MW", 1, &created);
  // This mark lets the record below fill the entry in. Without it, a name that exists already is
  // refused as declared twice, as the first refusal case shows.
  derived->mwa_derived = 1;
  ASSERT_EQ(d.dispatch("MAKE_WHOLE_AMT \"MW\" ON 1 CF_TYPE 2 DISC_TYPE FLAT 0.05\n"), 0)
      << d.msg();
  EXPECT_EQ(cm_mwano_p(&d.deal, 1), derived) << "same record, same number";
  // Clearing the mark makes the entry an ordinary definition. That no number 2 exists confirms
  // that nothing was added beside it.
  EXPECT_EQ(derived->mwa_derived, 0);
  EXPECT_EQ(derived->mwa_cftype, 2);
  EXPECT_EQ(cm_mwano_p(&d.deal, 2), nullptr);
}

TEST(MakeWholeRecord, Refusals) {
  struct Case {
    const char *records;
    const char *message;
  };
  // The first case needs both records, as only the second is at fault. CF_TYPE 5 lies just past
  // the upper bound of 4, and "CF_TYPE 4" alone shows that the discount type has no default,
  // unlike the frequency.
  const Case cases[] = {
      {"MAKE_WHOLE_AMT \"M\" ON 1 CF_TYPE 1 DISC_TYPE FLAT 0.05\n"
       "MAKE_WHOLE_AMT \"M\" ON 2 CF_TYPE 1 DISC_TYPE FLAT 0.05\n",
       "MAKE_WHOLE_AMT M declared twice"},
      {"MAKE_WHOLE_AMT \"M\" ON 9 CF_TYPE 1 DISC_TYPE FLAT 0.05\n",
       "blk# not found (9)"},
      {"MAKE_WHOLE_AMT \"M\" ON 1 CF_TYPE 5 DISC_TYPE FLAT 0.05\n",
       "MAKE_WHOLE_AMT M: CF_TYPE 5 must be between 1 and 4"},
      {"MAKE_WHOLE_AMT \"M\" ON 1 CF_TYPE 4\n", "MAKE_WHOLE_AMT M: DISC_TYPE missing"},
      {"MAKE_WHOLE_AMT \"M\" ON 1 CF_TYPE 4 DISC_TYPE CURVE\n", "Not a valid keyword"},
      {"MAKE_WHOLE_AMT \"M\" 1 CF_TYPE 4\n", "ON"},
  };
  for (const Case &c : cases) {
    MakeWholeDeal d;
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
}
