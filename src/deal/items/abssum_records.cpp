// ABS summary information records (see deal/items/abssum_records.h).
#include "deal/items/abssum_records.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/abssum_ids.h"
#include "deal/record/deal_alloc.h"

// Creates, finds and releases a deal's ABS summary records. Until `absi_list_built` is set, a new
// record goes into a per-type chain of `cmo_v_absi_refs`, which has to be allocated first;
// afterwards it goes to the end of the added list. Lookups without an explicit list search the
// type's chain and then the added list. Both paths fill records through `cm_init_absip`, which
// borrows names from the identifier table or symbol table, so those must outlive the records.
const char CMO_MSG_ABSI_NO_STORE[] = "CMO_ADD_ABSI_LINK: internal error cmo_v_absi_refs == NULL";

const char *const abs_princphase_list[] = {"REVOLVE", "ACCUM", "AMORT", nullptr};

namespace {

constexpr int32_t kReserved = -999;

// For group types, item numbers below 1 are interchangeable: a record stored with item 0 answers a
// request for -1. Other types need the exact number.
bool matches(const absip *r, int32_t type, int32_t itemno) {
  if (r->absi_type != type) return false;
  if (r->absi_itemno == itemno) return true;
  return r->absi_applicable_to == OCMOABSITRTYP_GROUP && itemno < 1 && r->absi_itemno < 1;
}

// The first match settles the search: if it is unvalued and `valued_only` is set, the answer is
// nullptr, even if a later match has a value.
absip *decide(absip *r, int32_t valued_only) { return valued_only && !r->absi_valued ? nullptr : r; }

void free_chain(cmop deal, absip *&first) {
  while (first) {
    absip *next = first->absi_next;
    cm_free_absip(deal, first);
    first = next;
  }
}

} // namespace

void cm_alloc_absi_refs(cmop deal) {
  if (!deal->cmo_v_absi_refs)
    deal->cmo_v_absi_refs = cmo_alloc_vector<cmo_absi_link *>(deal, OCMOABSI_N_TYPES);
}

cmo_abssum_lists *cm_abssum_lists(cmop deal) {
  if (!deal->abssum) deal->abssum = cmo_alloc_record<cmo_abssum_lists>(deal);
  return deal->abssum;
}

// A non-null `list` is searched alone. A null one, which is also what an empty list looks like,
// falls back to the deal's own records.
absip *cm_find_abs_summary_info(cmop deal, absip *list, int32_t type, int32_t itemno,
                                int32_t valued_only) {
  if (list) {
    for (absip *r = list; r; r = r->absi_next)
      if (matches(r, type, itemno)) return decide(r, valued_only);
    return nullptr;
  }
  if (deal->cmo_v_absi_refs && type >= 0 && type < OCMOABSI_N_TYPES)
    for (const cmo_absi_link *l = deal->cmo_v_absi_refs[type]; l; l = l->next)
      if (matches(l->record, type, itemno)) return decide(l->record, valued_only);
  if (deal->abssum)
    for (absip *r = deal->abssum->cmo_absi_added_list; r; r = r->absi_next)
      if (matches(r, type, itemno)) return decide(r, valued_only);
  return nullptr;
}

// Overwrites the whole record, including `absi_next`, so it may only be used on a record with
// nothing linked after it. `footnotes` is taken over, while `same_as` is copied.
void cm_init_absip(cmop deal, absip *rec, int32_t type, int32_t itemno, int32_t footnote_code,
                   footnote *footnotes, const char *same_as) {
  *rec = absip{};
  rec->absi_type = type;
  rec->absi_itemno = itemno;
  rec->absi_footnote_code = footnote_code;
  rec->absi_footnotes = footnotes;
  if (same_as && *same_as) rec->absi_same_as_deal = cmo_copy_text(deal, same_as);
  const cmo_abssumid_table *ids = cm_abssumid_ids(deal);
  if (ids && type >= 0 && type < ids->n_abssumid_idl) {
    const abssumid_entry &e = ids->v_abssumid_idl[type];
    rec->absi_applicable_to = e.abssumid_applicable_to;
    rec->absi_datatype = e.abssumid_datatype;
    rec->absi_name = e.abssumid_name;
    rec->absi_full_name = e.abssumid_full_name;
  }
  const cmo_symvar_table &syms = deal->symtab;
  if (type == CMO_ABSI_TYPE_SYMVAR && itemno >= 0 && itemno < syms.n_symvars &&
      syms.entries[itemno])
    rec->absi_name = syms.entries[itemno]->sv_name.c_str();
  rec->absi_reserved = kReserved;
  rec->absi_value_is_code = type == CMO_ABSI_TYPE_PRINC_PHASE ? 1 : 0;
  if (deal->abssum && deal->abssum->need_xtf) rec->absi_need_xtf = 1;
}

// On a nullptr return the footnotes have not been attached to a record and remain the caller's.
absip *cmo_add_absi_link(cmop deal, int32_t type, int32_t itemno, int32_t footnote_code,
                         footnote *footnotes, const char *same_as) {
  cmo_abssum_lists *lists = deal->abssum;
  if (lists && lists->absi_list_built) {
    absip *rec = cmo_alloc_record<absip>(deal);
    if (!rec) return nullptr;
    if (!lists->cmo_absi_added_list) {
      // The deal-wide list reaches the added records through its last record.
      absip **tail = &lists->cmo_abs_summary_info;
      while (*tail) tail = &(*tail)->absi_next;
      *tail = rec;
    }
    // Later additions need only this append, because the deal-wide list already runs into the
    // first added record.
    absip **slot = &lists->cmo_absi_added_list;
    while (*slot) slot = &(*slot)->absi_next;
    *slot = rec;
    cm_init_absip(deal, rec, type, itemno, footnote_code, footnotes, same_as);
    return rec;
  }
  if (!deal->cmo_v_absi_refs || type < 0 || type >= OCMOABSI_N_TYPES) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ABSI_NO_STORE);
    return nullptr;
  }
  cmo_absi_link *node = cmo_alloc_record<cmo_absi_link>(deal);
  absip *rec = node ? cmo_alloc_record<absip>(deal) : nullptr;
  if (!rec) {
    cmo_free_record(deal, node);
    return nullptr;
  }
  node->record = rec;
  // Keeps the chain ascending by item number, with equals in order of arrival: adding 3 to 1, 3, 5
  // puts it after the existing 3, so a lookup still meets the older one first.
  cmo_absi_link **slot = &deal->cmo_v_absi_refs[type];
  while (*slot && (*slot)->record->absi_itemno <= itemno) slot = &(*slot)->next;
  node->next = *slot;
  *slot = node;
  cm_init_absip(deal, rec, type, itemno, footnote_code, footnotes, same_as);
  return rec;
}

// The name pointers are dropped without being released because they are borrowed. The reset also
// clears `absi_next`, so anyone walking a list must read it beforehand.
void cm_free_absip_contents(cmop deal, absip &rec) {
  cmo_release(deal, rec.absi_same_as_deal);
  free_expr_slot(rec.absi_define_expr);
  cmo_free_footnote_list(deal, rec.absi_footnotes);
  rec = absip{};
}

void cm_free_absip(cmop deal, absip *&rec) {
  if (!rec) return;
  cm_free_absip_contents(deal, *rec);
  cmo_free_record(deal, rec);
}

void cm_free_absi_type_chain(cmop deal, int32_t type) {
  if (!deal->cmo_v_absi_refs || type < 0 || type >= OCMOABSI_N_TYPES) return;
  cmo_absi_link *&chain = deal->cmo_v_absi_refs[type];
  // Steps through the link nodes, not `absi_next`, which may lead into records of other types.
  while (chain) {
    cmo_absi_link *next = chain->next;
    cm_free_absip(deal, chain->record);
    cmo_free_record(deal, chain);
    chain = next;
  }
}

void cmo_v_absi_refs_free(cmop deal) {
  if (deal->cmo_v_absi_refs)
    for (int32_t type = 0; type < OCMOABSI_N_TYPES; ++type) cm_free_absi_type_chain(deal, type);
  cmo_release(deal, deal->cmo_v_absi_refs);
}

void cmo_abs_summary_info_free(cmop deal) {
  cmo_v_absi_refs_free(deal);
  if (cmo_abssum_lists *lists = deal->abssum) {
    // The deal-wide list links the store's records, freed above, and then the added ones.
    free_chain(deal, lists->cmo_absi_added_list);
    for (absip *&head : lists->cmo_v_abssum_advanced) free_chain(deal, head);
    cmo_free_record(deal, deal->abssum);
  }
}
