// The deal record's own housekeeping: release of the parse-error texts it owns, and the error
// function of its allocation context.
#include "deal/record/deal.h"

#include "deal/errors/errdie.h"

cmo::~cmo() {
  orvexsys_errmsg_free(&cmo_pars_errmsg1, nullptr);
  orvexsys_errmsg_free(&cmo_pars_errmsg2, nullptr);
  orvexsys_errmsg_free(&cmo_pars_errmsg3, nullptr);
  orvexsys_errmsg_free(&cmo_pars_errrecord, nullptr);
}

void cmo_orvexsys_errdie(void *deal, const char *message) {
  cm_errdie(static_cast<cmop>(deal), 0, nullptr, message, "", "");
}
