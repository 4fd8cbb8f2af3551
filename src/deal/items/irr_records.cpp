// The deal's IRR records and their balance schedules (see deal/items/irr_records.h).
#include "deal/items/irr_records.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

namespace {

// Keeps the IRR records in a list in creation order and finds them by name or number, and their
// scheduled balances by date. The look-up by name can also create: the failed search ends holding
// the last record, which gives both the place to append and the next number.
constexpr char kNotInCdiMsg[] = "IRR tranche %s had not been found in the cdi file";
constexpr char kBadIrrNoMsg[] = "bad IRR no: %d";

bool has_name(const cmo_itemname &field, const char *name) {
  // A name too long for the inline text and its terminator is compared with the full long name
  // instead.
  return std::strlen(name) < CMO_ITEMNAME_SIZE ? std::strcmp(field.text, name) == 0
                                               : std::strcmp(cm_longname(&field), name) == 0;
}

} // namespace

cmo_irr *cm_name_irrp(cmop deal, const char *name, int create, int *created) {
  cmo_irr *last = nullptr;
  for (cmo_irr *r = deal->items.irrs; r; r = r->irr_next) {
    if (has_name(r->irr_name, name)) return r;
    last = r;
  }
  if (!create) return nullptr;
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE) {
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, kNotInCdiMsg, name);
    return nullptr;
  }
  cmo_irr *r = cmo_alloc_record<cmo_irr>(deal);
  if (!r) return nullptr;
  cm_set_record_name(deal, &r->irr_name, name);
  r->irr_no = last ? last->irr_no + 1 : 1;
  (last ? last->irr_next : deal->items.irrs) = r;
  // Written only on creation, so the caller must clear it before the call to tell a new record
  // from a found one.
  if (created) *created = 1;
  return r;
}

cmo_irr *cm_irrno_irrp(cmop deal, int32_t no, int must) {
  for (cmo_irr *r = deal->items.irrs; r; r = r->irr_next)
    if (r->irr_no == no) return r;
  if (must) cm_errdief(deal, CMO_ERRCHK_FATAL, kBadIrrNoMsg, no);
  return nullptr;
}

cmo_irr_bal *cm_get_irrbal_from_addl_bal_list(cmop, cmo_irr *irr, int32_t date,
                                              double *balance) {
  // Relies on increasing dates: a search for 20200301 among 20200101 and 20200401 stops at the
  // second entry.
  for (cmo_irr_bal *b = irr->irr_addl_bals; b && b->ib_date <= date; b = b->ib_next) {
    if (b->ib_date != date) continue;
    *balance = b->ib_balance;
    return b;
  }
  return nullptr;
}

void cm_free_irr_addl_bal_list(cmop deal, cmo_irr *irr) {
  while (cmo_irr_bal *b = irr->irr_addl_bals) {
    irr->irr_addl_bals = b->ib_next;
    cmo_free_record(deal, b);
  }
}

void cm_free_irrs(cmop deal) {
  while (cmo_irr *r = deal->items.irrs) {
    deal->items.irrs = r->irr_next;
    cm_free_irr_addl_bal_list(deal, r);
    // This block is embedded in the record, so only its parts are freed here; the associated
    // blocks in irr_blocks are left alone.
    cmo_free_blkp_elements(deal, &r->irr_blk);
    cmo_release(deal, r->irr_full_name);
    cmo_free_embed_longname(deal, &r->irr_name);
    cmo_free_record(deal, r);
  }
}
