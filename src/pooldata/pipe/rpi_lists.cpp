// Releases of the raw pool-info record's lists and owned texts. Every block was allocated without
// an allocation context, so each goes back to the C library through orvexsys_free; every release
// leaves its member null, so that a record can be released again or reused for the next pool.
#include "pooldata/pipe/raw_pool_info.h"

#include "util/alloc.h"
#include "util/fatal_stop.h"

namespace {

void out_of_memory(const char *message, int) { errdie(message); }

} // namespace

void *pp_alloc_zeroed(int32_t size) { return orvexsys_sizemalloc_exact(size, nullptr, out_of_memory); }

void *pp_realloc(void *block, int32_t old_size, int32_t new_size) {
  return orvexsys_realloc(block, old_size, new_size, nullptr, out_of_memory);
}

void pp_free_text(char **slot) {
  if (!*slot) return;
  orvexsys_free(*slot, 0, nullptr);
  *slot = nullptr;
}

namespace {

// Walks a list from its head, taking each record's link before `release` frees it.
template <typename Node, typename Release>
void free_list(Node **head, Release release) {
  Node *node = *head;
  while (node) {
    Node *next = node->next;
    release(node);
    orvexsys_free(node, 0, nullptr);
    node = next;
  }
  *head = nullptr;
}

void owns_nothing(void *) {}

} // namespace

// A value array is emptied before it is freed, because a string value may own its text. The
// array was allocated through the datapipe's own context, with one byte beyond its values.
void pp_free_rpi_loandata(rpi *r) {
  dpp dp = r->loandata_dpp;
  free_list(&r->loandata_list, [dp](rpi_loandata *ld) {
    if (!ld->vals) return;
    for (int32_t i = 0; i < dp->nflds; ++i) dp_clear_dataval_fld(dp, &ld->vals[i]);
    orvexsys_free(ld->vals, dp->nflds * static_cast<int32_t>(sizeof(dataval)) + 1, &dp->ctx);
    ld->vals = nullptr;
  });
}

void pp_free_rpi_geo_list(rpi *r) { free_list(&r->geo_list, owns_nothing); }

void pp_free_rpi_armc_list(rpi *r) { free_list(&r->armc_list, owns_nothing); }

void pp_free_rpi_arm_list(rpi *r) { pp_free_rpi_arm_chain(&r->arm_list); }

void pp_free_rpi_arm_chain(rpi_arm **head) {
  free_list(head, [](rpi_arm *arm) {
    pp_free_text(&arm->resetcap_formula);
    pp_free_text(&arm->margin_formula);
    pp_free_text(&arm->lifecap_formula);
    pp_free_text(&arm->lifeflr_formula);
  });
}

void pp_free_rpi_balloon_ext_list(rpi *r) { free_list(&r->balloon_ext_list, owns_nothing); }

void pp_free_rpi_stepup_info(rpi *r) {
  rpi_stepup_info *steps = r->stepup_info;
  if (!steps) return;
  orvexsys_free(steps->stepup_rate_term, 0, nullptr);
  orvexsys_free(steps->stepup_rate_date, 0, nullptr);
  orvexsys_free(steps->stepup_rate_wac_value, 0, nullptr);
  orvexsys_free(steps->stepup_rate_value, 0, nullptr);
  orvexsys_free(steps, 0, nullptr);
  r->stepup_info = nullptr;
}

void pp_free_rpi_wb_expense_list(rpi *r) {
  free_list(&r->wb_expense_list, [](rpi_wb_expense *e) {
    pp_free_text(&e->wb_expense_name);
    pp_free_text(&e->wb_expense_formula);
  });
}

void pp_free_rpi_wb_lease_list(rpi_wb_income *income) {
  free_list(&income->wb_lease_list,
            [](rpi_wb_lease *lease) { pp_free_text(&lease->wb_income_lease_pmtcalc); });
}

void pp_free_rpi_wb_income_list(rpi *r) {
  free_list(&r->wb_income_list, [](rpi_wb_income *income) {
    pp_free_text(&income->wb_income_name);
    pp_free_text(&income->wb_income_formula);
    pp_free_rpi_wb_lease_list(income);
  });
}

void pp_free_rpi_lists(rpi *r) {
  pp_free_rpi_armc_list(r);
  pp_free_rpi_arm_list(r);
  pp_free_rpi_geo_list(r);
  pp_free_rpi_loandata(r);
  pp_free_rpi_stepup_info(r);
  pp_free_rpi_wb_expense_list(r);
  pp_free_rpi_wb_income_list(r);
  pp_free_rpi_balloon_ext_list(r);
}

void pp_free_rpi_texts(rpi *r) {
  char **texts[] = {&r->poolnum,         &r->property_poolnum, &r->poolname,
                    &r->addl_asset_string, &r->mosdelinq_table, &r->curserv_formula,
                    &r->curwac_formula,  &r->curpmt_formula,   &r->amortsched,
                    &r->intsched,        &r->callsched,        &r->stepupsched,
                    &r->callprot,        &r->drawlockout,      &r->stepupschedmonths,
                    &r->forbearance_treatment, &r->forbearance2_treatment,
                    &r->addl_forbearance_method, &r->nextstage_margin_formula,
                    &r->sl_sap_rate_expr, &r->sl_borr_benefits};
  for (char **slot : texts) pp_free_text(slot);
}
