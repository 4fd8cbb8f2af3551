// Expense records: the look-up by number, the miscellaneous values by name, the teardown.
#include "deal/items/expenses.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

// Finds expenses by number and their miscellaneous values by name, walking linked lists from the
// head, and tears both down. The look-up by name also creates values on demand and numbers them.
// The expense teardown first releases what a record owns, its values included, and the record
// itself last.
const char CMO_MSG_BAD_EXPENSE_NO[] = "bad EXPENSE no: %d";

expp cm_expno_expp(cmop deal, int32_t number, int must) {
  for (expp e = deal->items.cmo_expenses; e; e = e->exp_next)
    if (e->exp_no == number) return e;
  if (must) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_EXPENSE_NO, number);
  return nullptr;
}

cmo_exp_miscval *cm_expmiscvalp(cmop deal, expp expense, const char *name, int create) {
  if (!expense || !name) return nullptr;
  cmo_exp_miscval **tail = &expense->exp_miscvals;
  // Ends up as the last entry's number: after values 1, 2 and 3 a new one gets 4, and in an empty
  // list it gets 1.
  int32_t last_no = 0;
  for (; *tail; tail = &(*tail)->emv_next) {
    // An entry without a name is passed over, since strcmp must not be given NULL.
    if ((*tail)->emv_name && std::strcmp((*tail)->emv_name, name) == 0) return *tail;
    last_no = (*tail)->emv_no;
  }
  if (!create) return nullptr;
  cmo_exp_miscval *v = cmo_alloc_record<cmo_exp_miscval>(deal);
  if (!v) return nullptr;
  // The value keeps its own copy, so the caller's string need not outlive the call.
  v->emv_name = cmo_copy_text(deal, name);
  v->emv_no = last_no + 1;
  *tail = v;
  // The highest number is only ever raised here.
  if (v->emv_no > expense->exp_nmiscvals) expense->exp_nmiscvals = v->emv_no;
  return v;
}

void cm_free_exp_miscval_list(cmop deal, expp expense) {
  if (!expense) return;
  cmo_exp_miscval *v = expense->exp_miscvals;
  while (v) {
    cmo_exp_miscval *next = v->emv_next;
    cmo_release(deal, v->emv_name);
    cmo_release(deal, v->emv_full_name);
    free_expr_unlink(v->emv_formula);
    v->emv_formula = nullptr;
    cmo_free_record(deal, v);
    v = next;
  }
  expense->exp_miscvals = nullptr;
}

void cm_free_expenses(cmop deal, expp *head) {
  if (!head) return;
  while (expp e = *head) {
    *head = e->exp_next;
    cm_free_exp_miscval_list(deal, e);
    free_expr_unlink(e->exp_formula);
    e->exp_formula = nullptr;
    free_expr_unlink(e->exp_unpaid_rate);
    e->exp_unpaid_rate = nullptr;
    // These conventions hang off a struct embedded in the expense, so they are released before the
    // record that holds them.
    cmo_free_daycountp(deal, &e->exp_unpaid_rate_spec.daycount);
    cmo_free_businessdayp(deal, &e->exp_unpaid_rate_spec.businessday);
    cmo_release(deal, e->exp_full_name);
    cmo_release(deal, e->exp_description);
    cmo_release(deal, e->exp_type);
    cmo_free_embed_longname(deal, &e->exp_name);
    e->exp_blkp = nullptr; // a block of the deal's list, released with the blocks
    cmo_free_record(deal, e);
  }
}
