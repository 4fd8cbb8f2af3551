// A whole-business asset for the per-period loan callback: the one-loan deal of the loan tests
// carrying a whole-business record built here item by item (formulas parsed from text), with the
// block vectors that the whole-business period end fills.
#pragma once

#include <initializer_list>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "deal/items/whole_business.h"
#include "parser/front/expr_prepare.h"

struct LeaseTerms {
  int32_t origterm = 0;
  int32_t remterm = 0;
  int32_t offterm = 0;
  int32_t review = 0;
  double curpmt = 0;
  const char *pmtcalc = nullptr;
};

struct WbDeal : LoanDeal {
  piwb *wb = cmo_alloc_record<piwb>(&deal);
  double *interest = block_vector(&mb::mb_vinterest, 0);
  double *principal = block_vector(&mb::mb_vprincipal, 0);
  double *cash = block_vector(&mb::mb_vcashflow, 0);
  double *balance = block_vector(&mb::mb_vbalance, 0);
  double *balance2 = block_vector(&mb::mb_vbalance2, 0);
  double *loss = block_vector(&mb::mb_vlossprincipal, 0);
  double *recovered = block_vector(&mb::mb_vrecovprincipal, 0);
  double *sched = block_vector(&mb::mb_vschedprincipal, 0);
  double *optimal = block_vector(&mb::mb_voptimalinterest, 0);
  WbDeal() {
    serv.cmpiserv_piwbp = wb;
    loan.pl.pi_category = CMO_POOL_CAT_REVENUE;
  }
  ~WbDeal() { cm_free_piwb(&deal, serv.cmpiserv_piwbp); }
  exprp expr(const char *text) { return text ? cm_pars_expr_str(&deal, text) : nullptr; }
  // Items are appended in the order given, as the W line lists them.
  piwb_income &lease_income(std::initializer_list<LeaseTerms> chain) {
    piwb_income &in = income(CMO_WB_INCOME_LEASE, nullptr, false);
    piwb_lease **tail = &in.leases;
    for (const LeaseTerms &t : chain) {
      piwb_lease *l = cmo_alloc_record<piwb_lease>(&deal);
      l->terms = &l->inline_terms;
      l->inline_terms = {t.origterm, t.remterm, t.offterm, t.review, t.curpmt, expr(t.pmtcalc)};
      *tail = l;
      tail = &l->next;
    }
    return in;
  }
  piwb_income &income(int32_t kind, const char *formula, bool as_princ) {
    piwb_income *in = cmo_alloc_record<piwb_income>(&deal);
    in->desc = &in->inline_desc;
    in->inline_desc.kind = kind;
    in->inline_desc.formula = expr(formula);
    in->as_princ = as_princ ? 1 : 0;
    piwb_income **tail = &wb->incomes;
    while (*tail) tail = &(*tail)->next;
    *tail = in;
    return *in;
  }
  piwb_expense &expense(const char *formula, uint32_t flags) {
    piwb_expense *ex = cmo_alloc_record<piwb_expense>(&deal);
    ex->formula = expr(formula);
    ex->flags = flags;
    piwb_expense **tail = &wb->expenses;
    while (*tail) tail = &(*tail)->next;
    *tail = ex;
    return *ex;
  }
};
