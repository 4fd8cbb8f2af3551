// The IRR balance records of an update file. The balance is the one of the update month (the
// latest update file's, or its entry of the IRR's balance schedule), which the update reader
// sets back as the IRR's current balance.
#include "api/writer/cdu_irr_balances.h"

#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"

void cm_wcdu_write_irr_balances(cdu_write_state &w) {
  for (const cmo_irr *irr = w.deal->items.irrs; irr; irr = irr->irr_next)
    w.out.putf(" IRR \"%s\" OF BALANCE %.2f\n", cm_longname(&irr->irr_name), irr->irr_cur_balance);
  w.out.put("!\n");
}
