// RESERVE and COLLARS.
#include "parser/records/reserve_records.h"

#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/loan_work.h"
#include "parser/driver/deal_header.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// RESERVE only drives the records that follow it, while COLLARS fills the prepayment bands of
// tranches. AS_OF and WANTED put a marker value into the bands of all listed tranches and set
// their alternative unit; the third form gives one tranche its actual bands. An AS_OF record has
// to come before the tranche records that use an alternative unit, because they are checked
// against the unit it stored.
const char CMO_MSG_COLLARS_NOT_TRANCHE[] = "Not a tranche name %s in COLLARS record";
const char CMO_MSG_COLLARS_MISMATCHED[] =
    "Mismatched alternative prepayment speed models in COLLARS record";
const char CMO_MSG_COLLARS_ALT_MISSING[] =
    "Alternative collars type specified in COLLARS record not provided for tranche";

namespace {

// Every tranche's four band values and alternative unit.
void set_all_tranches(cmop deal, double value, int32_t unit) {
  // Reaches the tranches in the list at this moment; one added later is not touched.
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    for (double &c : t->t_collars) c = value;
    t->t_collar_speed_type = static_cast<int8_t>(unit);
  }
}

// AS_OF n [units ...]: leading PSA words are passed over; the first other unit is the
// alternative unit of every tranche.
void collars_as_of(cmop deal) {
  pars_skip_blanks(deal);
  deal->sect.cmo_collars_as_of = pars_longint(deal);
  // With no other unit named, PSA stays, which means that tranches need no alternative band.
  int32_t alt = CMO_PRP_PSA;
  for (;;) {
    pars_skip_blanks(deal);
    const int32_t u = pars_data_remains(deal) ? cm_pars_prepay_units(deal, 0) : -1;
    if (u < 0) break;
    if (u != CMO_PRP_PSA) {
      alt = u;
      break;
    }
  }
  set_all_tranches(deal, CMO_COLLARS_TO_COMPUTE, alt);
}

// The tranche name at the cursor (a word, or a quoted name).
std::string tranche_word(cmop deal) {
  pars_skip_blanks(deal);
  char buf[256];
  const int32_t n = cm_pars_word(deal, buf, 255, 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// tranche [units] lo hi [units lo hi ...].
void collars_of_tranche(cmop deal) {
  const std::string name = tranche_word(deal);
  trp t = get_tranche_trp_choice(deal, name.c_str());
  // In an update file an unknown name passes without a report, and its values are read and
  // dropped.
  if (!t && deal->rec_file_kind == CMO_PARSE_DEAL_FILE)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_COLLARS_NOT_TRANCHE, name.c_str());
  bool alt_given = false;
  for (bool first = true;; first = false) {
    pars_skip_blanks(deal);
    if (!pars_data_remains(deal)) break;
    int32_t unit = cm_pars_prepay_units(deal, 0);
    if (unit < 0) {
      // The unit may be left out for the first pair alone, which is then PSA.
      if (!first) break;
      unit = CMO_PRP_PSA;
    }
    const double lo = pars_dbl(deal);
    const double hi = pars_dbl(deal);
    // Tested after both numbers are read, so the cursor moves on even without a tranche.
    if (!t) continue;
    // PSA fills entries 0 and 1, the alternative unit 2 and 3: for a tranche whose unit is CPR,
    // "100 300 CPR 5 20" gives 100, 300, 5, 20. A second alternative pair is read but not stored.
    if (unit == CMO_PRP_PSA) {
      t->t_collars[0] = lo;
      t->t_collars[1] = hi;
    } else if (!alt_given) {
      if (unit != t->t_collar_speed_type) {
        cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_COLLARS_MISMATCHED, "", "");
        return;
      }
      t->t_collars[2] = lo;
      t->t_collars[3] = hi;
      alt_given = true;
    }
  }
  // A tranche with an alternative unit must get that band in the same record; PSA values alone are
  // not enough.
  if (t && t->t_collar_speed_type != CMO_PRP_PSA && !alt_given)
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_COLLARS_ALT_MISSING, "", "");
}

} // namespace

int cm_pars_resfund(cmop deal, int32_t) {
  int r = 0;
  // Stops at the first record that returns nonzero and passes that value on.
  for (int32_t i = 0; i < CMO_RESERVE_FOLLOWING_RECORDS && r == 0; ++i) r = cm_drive_next_record(deal);
  return r;
}

int cm_pars_collars(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "AS_OF")) {
    collars_as_of(deal);
  } else if (pars_maybe_word(deal, "WANTED")) {
    // WANTED carries no date, so the one from an earlier AS_OF is cleared and the units go back to
    // PSA.
    deal->sect.cmo_collars_as_of = 0;
    set_all_tranches(deal, CMO_COLLARS_WANTED, CMO_PRP_PSA);
  } else {
    collars_of_tranche(deal);
  }
  return 0;
}
