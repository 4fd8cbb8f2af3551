// The rewriting of a loan's collateral-line text for a purchase: PRESET records in front with
// XPREFUND set to the purchase period, and the end clause of the next payment date on the
// collateral line, the rest of the text unchanged.
#include <gtest/gtest.h>

#include <string>

#include "payment/trading/internal_pool_text.h"

namespace {

const std::string kEnd =
    " XEND NEXT_PAYDATE (7+(IF MOD(LOAN(\"REMTERM\"),12/LOAN(\"FREQ\")) EQ 0 THEN (12/LOAN(\"FREQ\")) "
    "ELSE MOD(LOAN(\"REMTERM\"),12/LOAN(\"FREQ\")))); NO_CHECK";

TEST(PurchaseText, PresetRecordsAreRecognised) {
  const struct {
    const char *text;
    int preset;
  } cases[] = {
      {"M PRESET XPREFUND 3", 1}, {"  M  PRESET", 1},      {"M PRESET\nM L1", 1},
      {"M PRESETS", 0},           {"MPRESET", 0},          {"M L1 FNMA 00 6.0", 0},
      {"D PRESET", 0},            {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(is_preset_record(c.text, 0), c.preset) << c.text;
}

TEST(PurchaseText, RewritingPutsThePurchasePeriodInFront) {
  const struct {
    const char *text;
    std::string want;
    const char *what;
  } cases[] = {
      {"M T1 FNMA 00 6.0 1 0 0.25 0.25 360 360",
       "M PRESET XPREFUND 7\nM T1 FNMA 00 6.0 1 0 0.25 0.25 360 360" + kEnd,
       "a single line gets a PRESET record and the end clause, nothing follows"},
      {"M T1 A\nS SCHEDULE\n! note",
       "M PRESET XPREFUND 7\nM T1 A" + kEnd + "\nS SCHEDULE\n! note",
       "the records after the collateral line are kept as they are"},
      {"M PRESET PAY_DAY 5\nM PRESET XLINK 1\nM T1 A",
       "M PRESET PAY_DAY 5 XPREFUND 7\nM PRESET XLINK 1\nM T1 A" + kEnd,
       "only the first PRESET record takes XPREFUND"},
  };
  for (const auto &c : cases) EXPECT_EQ(cm_trade_purchase_text(c.text, 7), c.want) << c.what;
}

} // namespace
