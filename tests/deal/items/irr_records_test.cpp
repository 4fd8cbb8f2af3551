// IRR records by name and number, their creation in deal files only, and the balance schedule
// looked up by update date.
#include "deal/items/irr_records.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/input/reader_fixture.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

namespace {

// Deal for IRR look-ups. Each find runs inside land, so a fatal error ends up as a nonzero value
// in jumped instead of ending the test; the result then stays null because the assignment never
// happened. The destructor releases the records a test made.
struct IrrDeal : ReaderDeal {
  explicit IrrDeal(int32_t level = 0) : ReaderDeal(level) { load(""); }
  ~IrrDeal() { cm_free_irrs(&deal); }
  cmo_irr *find(const std::string &name, int create, int *created = nullptr) {
    cmo_irr *r = nullptr;
    jumped = land([&] { r = cm_name_irrp(&deal, name.c_str(), create, created); });
    return r;
  }
  int jumped = 0;
};

TEST(IrrRecords, CreatedInDealFilesAndNumberedInOrder) {
  IrrDeal d;
  const std::string long_name = "IRR_OF_THE_SENIOR_CLASSES_A1_A2"; // over 20 characters
  EXPECT_EQ(d.find("IRR1", 0), nullptr) << "no create flag: nothing is made";
  int created = 0;
  cmo_irr *first = d.find("IRR1", 1, &created);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(first->irr_no, 1);
  cmo_irr *second = d.find(long_name, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->irr_no, 2) << "the last number plus 1";
  EXPECT_EQ(first->irr_next, second) << "appended at the end";
  EXPECT_STREQ(cm_longname(&second->irr_name), long_name.c_str());

  // Cleared because the first creation left it at 1; it must still be 0 after a look-up that finds
  // the record.
  created = 0;
  EXPECT_EQ(d.find("IRR1", 1, &created), first) << "found, not made again";
  EXPECT_EQ(created, 0);
  EXPECT_EQ(d.find(long_name, 0), second) << "a long name by its full text";
  // The cut name is IRR_OF_THE_SENIOR_CL, which must not match the 31-character name it begins.
  EXPECT_EQ(d.find(long_name.substr(0, 20), 0), nullptr) << "not by its first 20 characters";
  EXPECT_EQ(d.find("irr1", 0), nullptr) << "names compare exactly";

  // The last argument decides what a missing number does: 0 gives null, 1 makes it fatal. With
  // IRRs 1 and 2 present, 3 is the first unused number.
  EXPECT_EQ(cm_irrno_irrp(&d.deal, 2, 0), second);
  EXPECT_EQ(cm_irrno_irrp(&d.deal, 3, 0), nullptr);
  EXPECT_NE(d.land([&] { cm_irrno_irrp(&d.deal, 3, 1); }), 0);
  EXPECT_NE(d.msg().find("bad IRR no: 3"), std::string::npos) << d.msg();
}

// Both levels ask for creation and get null, but by different ways: at 19 the call returns null
// quietly, at 20 it reports the missing name and jumps out.
TEST(IrrRecords, UpdateFilesFindButDoNotMake) {
  struct Case {
    int32_t level;
    bool reported;
  } cases[] = {{19, false}, {20, true}};
  for (const Case &c : cases) {
    IrrDeal d(c.level);
    d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    int created = 0;
    EXPECT_EQ(d.find("NEW_IRR", 1, &created), nullptr) << c.level;
    EXPECT_EQ(created, 0);
    EXPECT_EQ(d.deal.items.irrs, nullptr) << "nothing is made in an update file";
    EXPECT_EQ(d.jumped != 0, c.reported) << c.level;
    if (c.reported) {
      EXPECT_NE(d.msg().find("IRR tranche NEW_IRR had not been found in the cdi file"),
                std::string::npos)
          << d.msg();
    }
  }
}

TEST(IrrRecords, ScheduleEntryOfAnUpdateDate) {
  IrrDeal d;
  cmo_irr *irr = d.find("IRR1", 1);
  ASSERT_NE(irr, nullptr);
  cmo_irr_bal *prev = nullptr;
  for (auto [date, balance] : {std::pair{20240301, 4800.0}, {20240501, 4600.0}}) {
    cmo_irr_bal *b = cmo_alloc_record<cmo_irr_bal>(&d.deal);
    b->ib_date = date;
    b->ib_balance = balance;
    (prev ? prev->ib_next : irr->irr_addl_bals) = b;
    prev = b;
  }
  // Only an exact date matches. The misses lie before the first entry, between the two and after
  // the last, so 20240401 does not fall back to the 4800 of March.
  struct Case {
    int32_t date;
    bool found;
    double balance; // the out value afterwards (it enters as -1)
  } cases[] = {
      {20240301, true, 4800.0}, {20240501, true, 4600.0}, {20240401, false, -1.0},
      {20240201, false, -1.0},  {20240601, false, -1.0},
  };
  for (const Case &c : cases) {
    // Starting from -1, which no entry holds, shows that a miss leaves the caller's value
    // untouched.
    double balance = -1.0;
    EXPECT_EQ(cm_get_irrbal_from_addl_bal_list(&d.deal, irr, c.date, &balance) != nullptr,
              c.found)
        << c.date;
    EXPECT_EQ(balance, c.balance) << c.date;
  }
  // The head must become null here, since the fixture's destructor later releases the IRR itself
  // and must not meet entries already given back.
  cm_free_irr_addl_bal_list(&d.deal, irr);
  EXPECT_EQ(irr->irr_addl_bals, nullptr);
}

} // namespace
