// The portfolio's one-tranche internal deal, described through the INSTRUCT callbacks, and the
// reduced report handle that carries the statistics of the aggregate.
#pragma once

#include "api/ocmo_portfolio.h"

// Opens, runs and prices the internal deal for the settings; NULL on failure with the reason in
// portfmisc_errmsg (unless a message is already there).
OCMO *portf_build_internal_deal(PORTFMISC *settings, const char *dirs);
// A copy of the message of the handle's last error, or NULL when there is none.
char *portf_handle_error(OCMO *h);
// The report handle of the portfolio, pointing at its internal deal and its cash-flow set.
OCMO *portf_create_report_ocmop(PORTFOLIO *portf);
// Frees what the report handle owns, then the handle.
void portf_free_report_ocmop(OCMO *report);
