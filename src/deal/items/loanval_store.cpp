// The store of loan-level define-variable values (see deal/items/loanval_store.h).
#include "deal/items/loanval_store.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/pool_worker_list.h"

const char CMO_MSG_LOANVAL_OVERFLOW[] =
    "CM_ACCESS_COLLAT_LOANVAL_DEFINEVAR: collatper overflow %d >= %d";
const char CMO_MSG_LOANVAL_BAD_ID[] = "CM_ACCESS_COLLAT_LOANVAL_DEFINEVAR: bad loanval_id: %d";
const char CMO_MSG_LOANVAL_NO_CONTEXT[] =
    "COLLAT LOANVAL variable can be used only in collateral-context expressions";

namespace {

constexpr uint32_t kServHasCollatLoanvals = 0x4; // first flag word: the loan has COLLAT rows
constexpr uint32_t kServ2Written = 0x80;         // second flag word, cleared by every write

void raise(cmop deal, const char *text) { cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, text, "", ""); }

// The next free row of the period, in a new block when the last one is full: the first block
// of a later period has room for every pool of the deal (as the run start counted them), the
// others for one row.
double *new_row(cmop deal, cm_loanval_anchor &a, int32_t period) {
  // A reference into the chain table, so that the first block can be stored through it below. The
  // period must already lie within the table; cm_access_loanval_definevar checks the upper bound
  // and raises a negative period to 0 before it calls.
  std::unique_ptr<cm_loanval_block> &head = a.chains[static_cast<size_t>(period)];
  cm_loanval_block *last = head.get();
  while (last && last->next) last = last->next.get();
  if (!last || last->used >= last->capacity) {
    auto fresh = std::make_unique<cm_loanval_block>();
    // With 200 pools, the first block of period 3 holds 200 rows and a 201st row gets a block of
    // its own, while period 0 grows one row at a time. The lower bound of 1 keeps room for the row
    // asked for when no pools were counted.
    fresh->capacity = period > 0 && !head ? std::max(deal->clus.n_pools, 1) : 1;
    // Sized once and never grown, because loans and the anchor keep raw pointers into it. The
    // zeros are what an unwritten variable reads.
    fresh->values.assign(static_cast<size_t>(fresh->capacity) * static_cast<size_t>(a.count), 0.0);
    // Taken before the move, which leaves the owning pointer empty.
    cm_loanval_block *b = fresh.get();
    (last ? last->next : head) = std::move(fresh);
    last = b;
  }
  // With 5 variables and 2 rows used, the new row starts at value 10 and the count becomes 3.
  return last->values.data() + static_cast<size_t>(last->used++) * static_cast<size_t>(a.count);
}

cm_loan_loanvals *loan_rows(cmop deal, cmpiserv *s) {
  if (!s->cmpiserv_loanvalp) s->cmpiserv_loanvalp = cmo_alloc_record<cm_loan_loanvals>(deal);
  return static_cast<cm_loan_loanvals *>(s->cmpiserv_loanvalp);
}

// The reading counterpart creates nothing, so looking up a loan without rows leaves it unchanged.
const cm_loan_loanvals *loan_rows(const pool *pip) {
  const cmpiserv *s = pip ? pip->pi_cmpiservp : nullptr;
  return s ? static_cast<const cm_loan_loanvals *>(s->cmpiserv_loanvalp) : nullptr;
}

// Reads or writes the variable in `row`, made current for the access and put back after it.
double in_row(cmop deal, cm_loanval_anchor &a, double *row, int32_t id, const double *value) {
  double *saved = a.current;
  a.current = row;
  // The period 0 selects no row here, since without create the access goes to the current one; it
  // only has to pass the bound check, so the anchor needs at least one period.
  const double v = cm_access_loanval_definevar(deal, &a, 0, id, value, 0);
  a.current = saved;
  return v;
}

// Frees the anchor's rows of the period and forgets its current row; true when it had rows.
bool free_rows(cm_loanval_anchor &a, int32_t period) {
  // The current row does not record its period, so it is dropped whichever period is freed. Later
  // accesses need a new row first.
  a.current = nullptr;
  if (period >= a.nperiods || !a.chains[static_cast<size_t>(period)]) return false;
  a.chains[static_cast<size_t>(period)].reset();
  return true;
}

} // namespace

cm_loanval_anchor *cm_new_loanval_anchor(cmop deal, int32_t count, int32_t nperiods) {
  cm_loanval_anchor *a = cmo_alloc_record<cm_loanval_anchor>(deal);
  if (!a) return nullptr;
  a->count = count;
  a->nperiods = nperiods;
  a->chains.resize(static_cast<size_t>(std::max(nperiods, 0)));
  return a;
}

void cm_free_loanval_anchors(cmop deal) {
  cmo_free_record(deal, deal->define.definevar_loanval_anchor);
  cmo_free_record(deal, deal->define.definevar_staticloanval_anchor);
}

void cm_free_loan_loanvals(cmop deal, cmpiserv *s) {
  auto *rows = static_cast<cm_loan_loanvals *>(s->cmpiserv_loanvalp);
  cmo_free_record(deal, rows);
  // The record was freed through a local pointer, so the slot is cleared separately. The COLLAT
  // blocks its links pointed into belong to the anchors and stay.
  s->cmpiserv_loanvalp = nullptr;
}

int32_t cm_free_loanval_list(cmop deal, int32_t period) {
  cm_loanval_anchor *a = deal->define.definevar_loanval_anchor;
  if (!a) return 0;
  // A copy's store may cover more periods than the deal's, so the largest count sets the end: with
  // 3 in the deal and 5 in a copy, -1 frees periods 1 to 4 and -2 also period 0.
  if (period < 0) {
    int32_t n = a->nperiods;
    for (const cmo_poolscf *w = deal->pw.copies; w; w = w->next)
      if (const cm_loanval_anchor *c = w->copy->define.definevar_loanval_anchor)
        n = std::max(n, c->nperiods);
    for (int32_t p = period == -2 ? 0 : 1; p < n; ++p) cm_free_loanval_list(deal, p);
    return 0;
  }
  // Without loan links there is nothing to clear in the loans.
  bool released = free_rows(*a, period) && deal->define.has_loan_collat_loanvals;
  // The pool workers' copies keep the rows of the deal's loans they ran: those loans link to
  // them, whichever copy's flag tells of it.
  for (const cmo_poolscf *w = deal->pw.copies; w; w = w->next)
    if (cm_loanval_anchor *c = w->copy->define.definevar_loanval_anchor)
      if (free_rows(*c, period)) released = true;
  // Each child clears the links of its own pools; its result makes this deal clear the links of
  // its pools too.
  for (cmop child : deal->children)
    if (cm_free_loanval_list(child, period) == 1) released = true;
  if (!released) return 0;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    cmpiserv *s = pip->pi_cmpiservp;
    auto *rows = s ? static_cast<cm_loan_loanvals *>(s->cmpiserv_loanvalp) : nullptr;
    // The link vector is empty until a loan's first COLLAT row is linked, and its length is set
    // apart from the anchor's period count, hence the size test.
    if (rows && period < static_cast<int32_t>(rows->period_rows.size()))
      rows->period_rows[static_cast<size_t>(period)] = nullptr;
  }
  return 1;
}

double cm_access_loanval_definevar(cmop deal, cm_loanval_anchor *anchor, int32_t period,
                                   int32_t id, const double *value, int32_t create) {
  cm_loanval_anchor &a = *anchor;
  if (period >= a.nperiods) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOANVAL_OVERFLOW, period, a.nperiods);
    return 0.0;
  }
  if (id < 0 || id >= a.count) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LOANVAL_BAD_ID, id);
    return 0.0;
  }
  // Only creation uses the period to choose a row. Without create it is merely bound-checked, and
  // the row made current last is used.
  if (create) {
    if (period < 0) period = 0;
    a.current = new_row(deal, a, period);
  } else if (!a.current) {
    raise(deal, CMO_MSG_LOANVAL_NO_CONTEXT);
    return 0.0;
  }
  if (value) a.current[id] = *value;
  return a.current[id];
}

double cm_access_collat_loanval_definevar(cmop deal, cm_loanval_anchor *anchor, int32_t period,
                                          int32_t id, const double *value, int32_t create,
                                          pool *pip) {
  if (!anchor) anchor = deal->define.definevar_loanval_anchor;
  if (!anchor) {
    raise(deal, "CM_ACCUM_COLLAT_LOANVAL_DEFINEVAR: null definevar_loanval_anchor");
    return 0.0;
  }
  // The access comes first, so the value is stored even when the loan has no servicing record to
  // link the row to.
  const double v = cm_access_loanval_definevar(deal, anchor, period, id, value, create);
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (!s) return v;
  if (value) s->cmpiserv_flags2 &= ~kServ2Written;
  // A negative period with create still gets a row, in period 0's chain, but the loan is not
  // linked to it.
  if (!create || period < 0 || !anchor->current) return v;
  cm_loan_loanvals *rows = loan_rows(deal, s);
  if (!rows) return v;
  s->cmpiserv_flags |= kServHasCollatLoanvals;
  if (rows->period_rows.empty()) {
    rows->period_rows.assign(static_cast<size_t>(deal->vect_len + CMO_VECT_TAIL), nullptr);
    // cm_free_loanval_list reads this flag to decide whether freeing the deal's own rows requires
    // clearing loan links.
    deal->define.has_loan_collat_loanvals = 1;
  }
  // Creating a second row for the same period moves the link to it; the earlier row stays in its
  // block until the period is freed.
  if (period < static_cast<int32_t>(rows->period_rows.size()))
    rows->period_rows[static_cast<size_t>(period)] = anchor->current;
  return v;
}

double cm_set_static_loanval_definevar(cmop deal, pool *pip, int32_t id, const double *value) {
  if (!value) {
    raise(deal, "CM_SET_STATIC_LOANVAL_DEFINEVAR: null value pointer");
    return 0.0;
  }
  cm_loanval_anchor *a = deal->define.definevar_staticloanval_anchor;
  if (!a) {
    raise(deal, "CM_ACCESS_STATIC_LOANVAL_DEFINEVAR: null definevar_staticloanval_anchor");
    return 0.0;
  }
  cmpiserv *s = cm_get_piserv(deal, pip);
  cm_loan_loanvals *rows = s ? loan_rows(deal, s) : nullptr;
  if (!rows) return 0.0;
  // The STATIC row lives in the loan's own record, not in the anchor's chains, so freeing periods
  // does not touch it. The anchor supplies its width and the id check.
  if (rows->static_row.empty()) rows->static_row.assign(static_cast<size_t>(a->count), 0.0);
  s->cmpiserv_flags2 &= ~kServ2Written;
  return in_row(deal, *a, rows->static_row.data(), id, value);
}

double cm_get_static_loanval_definevar(cmop deal, const pool *pip, int32_t id) {
  const cm_loan_loanvals *rows = loan_rows(pip);
  cm_loanval_anchor *a = deal->define.definevar_staticloanval_anchor;
  if (!rows || rows->static_row.empty() || !a) return 0.0;
  // The cast does not lead to a write, because a null value makes the access read only.
  return in_row(deal, *a, const_cast<double *>(rows->static_row.data()), id, nullptr);
}

double cm_access_pip_collat_loanval_definevar(cmop deal, const pool *pip, int32_t period,
                                              int32_t id) {
  const cm_loan_loanvals *rows = loan_rows(pip);
  cm_loanval_anchor *a = deal->define.definevar_loanval_anchor;
  if (period < 0) period = 0;
  if (!rows || !a || period >= static_cast<int32_t>(rows->period_rows.size())) return 0.0;
  double *row = rows->period_rows[static_cast<size_t>(period)];
  // A missing row gives 0 before the id is checked, so a bad id raises only when the loan has a
  // row.
  return row ? in_row(deal, *a, row, id, nullptr) : 0.0;
}
