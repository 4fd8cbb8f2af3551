// The trigger value an update file carries for a trigger: the override state shown in its sign,
// values near 0 written as 0, and the deal's as-of value where no period has computed one. The
// records' round trip through the update reader is in cdu_writer_test (TriggerStateComesBack).
#include "api/writer/cdu_trigger_records.h"

#include <gtest/gtest.h>

#include "deal/items/triggers.h"
#include "symbols/functions/trigger_eval.h"

namespace {

TEST(CduTriggerRecords, StartValueShowsTheOverrideState) {
  constexpr double kUnset = CMO_TRIGGER_UNSET;
  struct Case {
    int32_t effective;
    double current, start, written;
    const char *why;
  } cases[] = {
      {CMO_TRIG_EFFECTIVE_YES, 0.25, 9.0, 0.25, "the current value, not the start value"},
      {CMO_TRIG_EFFECTIVE_YES, -0.5, 9.0, -0.5, "a failing value stays"},
      {CMO_TRIG_EFFECTIVE_YES, 5e-10, 9.0, 0.0, "within 1e-9 of 0: 0"},
      {CMO_TRIG_EFFECTIVE_YES, -5e-10, 9.0, 0.0, "within 1e-9 of 0 below it too"},
      {CMO_TRIG_EFFECTIVE_YES, 1e-9, 9.0, 1e-9, "1e-9 itself is not within"},
      {CMO_TRIG_EFFECTIVE_ALWAYSFAIL, 0.0, 9.0, -1.0, "always fail: 0 becomes -1"},
      {CMO_TRIG_EFFECTIVE_ALWAYSFAIL, 5e-10, 9.0, -1.0, "always fail before the 0 rule"},
      {CMO_TRIG_EFFECTIVE_ALWAYSFAIL, 3.0, 9.0, -1.0, "always fail: a passing value fails"},
      {CMO_TRIG_EFFECTIVE_ALWAYSFAIL, -0.5, 9.0, -0.5, "always fail: a failing value stays"},
      {CMO_TRIG_EFFECTIVE_ALWAYSPASS, 0.0, 9.0, 1.0, "always pass: 0 becomes 1"},
      {CMO_TRIG_EFFECTIVE_ALWAYSPASS, -3.0, 9.0, 1.0, "always pass: a failing value passes"},
      {CMO_TRIG_EFFECTIVE_ALWAYSPASS, 0.5, 9.0, 0.5, "always pass: a passing value stays"},
      {CMO_TRIG_EFFECTIVE_NO, -0.5, 9.0, -0.5, "not effective: no override"},
      {CMO_TRIG_EFFECTIVE_YES, kUnset, -0.01, -0.01, "never computed: the update's as-of value"},
      {CMO_TRIG_EFFECTIVE_ALWAYSFAIL, kUnset, 0.02, -1.0, "the as-of value takes the override"},
      {CMO_TRIG_EFFECTIVE_YES, kUnset, kUnset, kUnset, "nothing known: stays unset"},
  };
  for (const Case &c : cases) {
    cmo_trigger t;
    t.trig_effective = c.effective;
    t.trig_trigval = c.current;
    t.trig_start_trigval = c.start;
    EXPECT_EQ(cm_wcdu_trigger_start_value(t), c.written) << c.why;
  }
}

} // namespace
