// Entry checks and error raising of the prepayment models.
#include "collateral/prepaymodels/model_checks.h"

#include <cstdlib>

#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/threads/thread_access.h"

// Guards the entry of the prepayment models' functions and raises their errors. The checks build
// on one another: ppmdl_checked_loan calls ppmdl_checked_record, which calls ppmdl_check_handle. A
// bad handle ends the process, whereas a missing record or loan gives NULL even when the raised
// error comes back, so callers must test the result.
bool ppmdl_raising(cmop deal) { return cm_thread_get_cmoerrp(deal)->errchk_level >= 0; }

void ppmdl_raise(cmop deal, const std::string &message) {
  if (!ppmdl_raising(deal)) return;
  // Must stay a named local: a temporary would be destroyed before cm_errdie runs.
  const cmo_error_checking_scope bracket(deal);
  cm_errdie(deal, 0, nullptr, message.c_str(), "", "");
}

void ppmdl_fatal(const std::string &message) {
  cm_errdie(nullptr, 0, nullptr, message.c_str(), "", "");
  // The fatal stop never comes back; should a hook return, the process still ends.
  std::abort();
}

void ppmdl_check_handle(const OCMO *h, const char *tag) {
  if (h && h->ocmo_magic == OCMO_HANDLE_MAGIC) return;
  ppmdl_fatal(tag[0] ? std::string(tag) + ": bad ocmop" : std::string("bad ocmop"));
}

ppi_pmdl *ppmdl_checked_record(OCMO *h, const char *tag) {
  ppmdl_check_handle(h, tag);
  const ppmdl_info *info = ppmdl_info_of(h);
  if (info && info->ppi_pmdlp) return info->ppi_pmdlp.get();
  if (tag[0])
    ppmdl_raise(h->ocmo_cmop, std::string(tag) + (info ? ": NULL ocmo_ppmdl_infop->ppi_pmdlp"
                                                       : ": NULL ocmo_ppmdl_infop"));
  return nullptr;
}

ppmdl_loan *ppmdl_checked_loan(OCMO *h, const pool *p, const char *tag, ppi_pmdl **record) {
  ppi_pmdl *r = ppmdl_checked_record(h, tag);
  // Set before the tests below, so the caller gets the record even when the pool has no loan, and
  // NULL when the record itself is missing.
  if (record) *record = r;
  if (!r) return nullptr;
  ppmdl_loan *loan = ppmdl_loan_of(*r, p);
  if (!loan) ppmdl_raise(h->ocmo_cmop, std::string(tag) + ": NULL ppmdlloanp");
  return loan;
}

OCMO *ppmdl_top_handle(const OCMO *h) {
  cmop top = cm_thread_get_matriarch_cmop(h->ocmo_cmop);
  return top ? top->ocmop : nullptr;
}

ppmdl_loan *ppmdl_loan_of(const ppi_pmdl &r, const pool *p) {
  const auto it = r.loans.find(p);
  return it == r.loans.end() ? nullptr : it->second.get();
}
