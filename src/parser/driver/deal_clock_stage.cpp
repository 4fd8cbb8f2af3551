// The deal clock's set-up during the parse (see parser/driver/deal_clock_stage.h).
#include "parser/driver/deal_clock_stage.h"

#include "clock/clock_setup.h"

void cm_drive_deal_clock_after_header(cmop deal) {
  const cmo_clock &c = deal->clock;
  if (c.abs_clock_set || c.clock_first_paydate <= 0) return;
  cm_setup_deal_abs_clock_info(deal, 0);
}

void cm_drive_deal_clock_at_end(cmop deal) {
  if (deal->clock.curper_anchor_date != 0) return;
  cm_setup_deal_abs_clock_info(deal, 0);
}
