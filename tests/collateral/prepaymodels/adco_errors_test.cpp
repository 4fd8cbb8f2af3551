// The ADCO error path: the message of each library kind and status code as it lands at the
// caller, a status of 0 raising nothing, the 5.0 wrapper's own text, and the 199-character cut.
#include <gtest/gtest.h>

#include <string>

#include "api/foundation/entry_shell.h"
#include "collateral/prepaymodels/adco_errors.h"
#include "model_deal.h"

namespace {

// Each row raises one status inside an entry call and compares the return code and the deal's
// error text. Code 0 is silent for kinds 0 and 1 even with a text, but kind 2 with code 0 still
// raises its text.
TEST(AdcoErrors, MessageByLibraryAndCode) {
  ModelDeal d(0);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  // Longer than the 199 characters kept, so the last row can tell a cut text from a whole one.
  const std::string long_text(300, 'e');
  struct Case {
    int32_t kind, code, year, month;
    // Both may be null: code 3 then names a default directory, and code 42 of kind 1 reports its
    // number instead of the text.
    const char *dir, *text;
    std::string message; // empty: nothing raised
  } cases[] = {
      {0, 0, 0, 0, nullptr, "ignored", ""},
      {1, 0, 0, 0, nullptr, nullptr, ""},
      {2, 0, 0, 0, nullptr, "wrapper text 100%", "wrapper text 100%"},
      {0, 1, 0, 0, nullptr, nullptr, "Bad loan/pool type passed to Brockfield Co. Prepay Model"},
      {1, 1, 0, 0, nullptr, nullptr, "Bad collateral type passed to Brockfield Co. ABS Prepay Model"},
      {0, 3, 0, 0, nullptr, nullptr,
       "Brockfield Co. Prepay Model data not found in c:\\adco\\ppmodel\\ directory"},
      {1, 3, 0, 0, "/data/adco", nullptr,
       "Brockfield Co.ABS Prepay Model data not found in /data/adco directory"},
      {1, 4, 2003, 7, nullptr, nullptr,
       "A prepay start date of 2003/07 is incompatible with your Brockfield Co. ABS data"},
      {0, 6, 0, 0, nullptr, nullptr,
       "Brockfield Co. Prepay Model is reporting a DATAFILE_ERROR type error"},
      {0, 100, 0, 0, nullptr, "x",
       "The Orvex program is incompatible with the Brockfield Co. model at your site.\nx"},
      {0, -3, 0, 0, nullptr, nullptr, "Brockfield Co. Prepay Model err code# -3"},
      {1, 42, 0, 0, nullptr, nullptr, "Brockfield Co. Prepay Model err code# 42"},
      {1, 42, 0, 0, nullptr, "abc", "Brockfield Model error: abc"},
      {2, 500, 0, 0, nullptr, long_text.c_str(), std::string(199, 'e')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const int rc = ocmo_entry(d.h, "ADCO_TEST",
                              [&] { adco_errdie(d.h, c.kind, c.code, c.year, c.month, c.dir, c.text); });
    // Ends the row here because an empty prefix would match whatever error text the deal holds.
    if (c.message.empty()) {
      EXPECT_EQ(rc, 0);
      continue;
    }
    EXPECT_NE(rc, 0);
    // Searching back from position 0 can match only at the start, so this is a prefix test and
    // further text may follow.
    EXPECT_EQ(full_error(d.h).rfind(c.message, 0), 0u) << full_error(d.h);
    // The prefix test alone would also pass on all 300 characters; finding no run of 200 proves
    // the cut.
    if (c.kind == 2 && c.code == 500) {
      EXPECT_EQ(full_error(d.h).find(std::string(200, 'e')), std::string::npos) << "cut at 199";
    }
  }
}

} // namespace
