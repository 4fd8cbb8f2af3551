// The raw collateral text of a loan (see parser/collateral/raw_collat_text.h).
#include "parser/collateral/raw_collat_text.h"

#include <cstring>
#include <string>

#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"

// Grows and trims a loan's raw text: one function appends a record, the other cuts the text back
// at its last line break.
void cm_pip_add_rec_to_raw_collat_string(cmop deal, pool *pip) {
  if (!deal->coll.keep_raw_collat || !pip) return;
  cm_malloc_piservp(deal, pip);
  cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return;
  s->cmpiserv_flags2 &= ~CMO_SERV_AVERAGED;
  const char *record = deal->rec_asread ? deal->rec_asread : deal->rec_cursor;
  if (!record) return;
  std::string text = s->cmpiserv_raw_collat ? s->cmpiserv_raw_collat : "";
  if (!text.empty()) text += '\n';
  text += record;
  // The joined copy is made before the old text is released, so a failed copy leaves the old text
  // in place.
  char *joined = cmo_copy_text(deal, text.c_str());
  if (!joined) return;
  cmo_release(deal, s->cmpiserv_raw_collat);
  s->cmpiserv_raw_collat = joined;
}

void cm_pip_drop_last_raw_collat_record(cmop deal, pool *pip) {
  if (!deal->coll.keep_raw_collat || !pip || !pip->pi_cmpiservp) return;
  char *text = pip->pi_cmpiservp->cmpiserv_raw_collat;
  if (!text) return;
  // "A\nB" becomes "A" in place; a sole record has no break, so its whole text is released.
  char *last_break = std::strrchr(text, '\n');
  if (last_break) *last_break = '\0';
  else cmo_release(deal, pip->pi_cmpiservp->cmpiserv_raw_collat);
}
