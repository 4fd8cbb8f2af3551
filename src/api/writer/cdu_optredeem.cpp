// The optional-redemption records of an update file. The dates are the redemption's state as of
// the update month (the dates the last update file gave), not those a later run reached: each run
// starts from that state again.
//
// The update reader takes the exercise dates only as "EXCDATE PARTIAL d" and "EXCDATE FULL d",
// so a redemption exercised in full at once is written with both words and the same date; the
// partly exercised forms go behind the 3.4 version gate, which older readers skip.
#include "api/writer/cdu_optredeem.h"

#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"

namespace {

// The date of the first exercise: the partial one, or the full one when it came at once.
int32_t exercise_date(const cmo_optredeem &o) {
  return o.cdu_exc_partial > 0 ? o.cdu_exc_partial : o.cdu_exc_full;
}

void write_one(cdu_sink &out, const cmo_optredeem &o) {
  const char *name = cm_longname(&o.optr_name);
  const long exc = exercise_date(o);
  const long full = o.cdu_exc_full;
  if (full == exc)
    out.putf(" OPTREDEEM \"%s\" EXCDATE PARTIAL %ld FULL %ld\n", name, exc, full);
  else if (full <= 0)
    out.putf(" {#VERCOMP}{3.4}{OPTREDEEM \"%s\" EXCDATE PARTIAL %ld}{}\n", name, exc);
  else
    out.putf(" {#VERCOMP}{3.4}{ OPTREDEEM \"%s\" EXCDATE PARTIAL %ld FULL %ld}{}\n", name, exc,
             full);
}

} // namespace

void ocmo_write_optredeem(cdu_write_state &w) {
  bool any = false;
  for (const cmo_optredeem *o = w.deal->items.records.optredeems; o; o = o->optr_next) {
    if (exercise_date(*o) <= 0) continue;
    if (!any) w.out.put("!\n");
    any = true;
    write_one(w.out, *o);
  }
  if (any) w.out.put("!\n");
}
