// Creation, re-configuration and release of a portfolio.
#include <cstdlib>

#include "api/ocmo_deal.h"
#include "api/portfolio/internal_deal.h"
#include "api/portfolio/portfolio_accum.h"
#include "api/portfolio/portfolio_memory.h"
#include "api/portfolio/portfolio_entry.h"
#include "util/calendar.h"

namespace {

// Clears the old message first, so one present afterwards belongs to this check; the pointer must
// therefore be null or heap text. Returns 1 on refusal.
int portf_validate_portfmisc(PORTFMISC *s) {
  portf_free_text(&s->portfmisc_errmsg);
  if (!valid_yyyymmdd(s->portfmisc_settle_date)) {
    s->portfmisc_errmsg = portf_message("PORTF_VALIDATE_PORTFMISC: Invalid settlement date (%ld)",
                                        static_cast<long>(s->portfmisc_settle_date));
    return 1;
  }
  if (s->portfmisc_pay_day < 1 || s->portfmisc_pay_day > 31) {
    s->portfmisc_errmsg = portf_message("PORTF_VALIDATE_PORTFMISC: Invalid portfolio payment day "
                                        "(%d). Must be between 1 and 31 inclusive.",
                                        s->portfmisc_pay_day);
    return 1;
  }
  return 0;
}

// Overwrites the message pointer without freeing it, so the caller clears the old message
// beforehand.
int fail(PORTFOLIO *portf, const char *msg) {
  portf->portf_errmsg = portf_strdup(msg);
  return 1;
}

// What a reset has to do, decided before anything changes.
struct ResetPlan {
  // Replace the internal deal, whose calendar follows from the settlement date and the payment
  // day.
  bool rebuild = false;
  // Clear the portfolio's set and replay the components from their saved sets.
  bool reaccumulate = false;
  bool drop_saved = false;
};

// The refusal of the new settings against the accepted ones, or NULL with the plan filled.
const char *plan_reset(const PORTF_BODY &body, const PORTFMISC &now, ResetPlan &plan) {
  const PORTFMISC &old = body.portf_portfmisc;
  const bool components = body.portf_n_components > 0;
  if (now.portfmisc_settle_date != old.portfmisc_settle_date) {
    if (components)
      return "OCMO_PORTF_RESET: Not allowed to change settlement date of existing portfolio if "
             "components have already been added";
    plan.rebuild = true;
  }
  // Compared as on or off, so a change from 1 to 2 counts as none.
  if ((now.portfmisc_save_component_cfs != 0) != (old.portfmisc_save_component_cfs != 0)) {
    if (!now.portfmisc_save_component_cfs)
      plan.drop_saved = true;
    else if (components)
      return "OCMO_PORTF_RESET: Unable to save component cashflows: previously added components "
             "were saved without cashflows.";
  }
  if (now.portfmisc_pay_day != old.portfmisc_pay_day) {
    // The old setting decides here, as it tells whether the existing components have saved sets to
    // replay.
    if (!old.portfmisc_save_component_cfs && components)
      return "OCMO_PORTF_RESET: Cannot change portfolio payment day: previously added components "
             "were saved without cashflows.";
    plan.rebuild = true;
    plan.reaccumulate = plan.reaccumulate || components;
  }
  if (now.portfmisc_businessday_method != old.portfmisc_businessday_method)
    plan.reaccumulate = true;
  // The components' cash flows are read back from their saved sets: without them the
  // portfolio could not be rebuilt on the new calendar.
  if (plan.reaccumulate && components && !old.portfmisc_save_component_cfs)
    return "OCMO_PORTF_RESET: Cannot change portfolio business day method: previously added "
           "components were saved without cashflows.";
  return nullptr;
}

// Each component needs a saved set by now; plan_reset refuses the change otherwise.
void reaccumulate(PORTFOLIO *portf) {
  PORTF_BODY &body = *portf->portf_bodyp;
  portf->portf_stats_done = 0;
  // Clearing also zeroes the calendar dates, so the replay asks the current internal deal for
  // them. The full length matches what init allocated.
  portf_zero_cfs(body.portf_cfs, PORTF_MAX_PERIODS);
  for (PORTFOLIO_COMPONENT *c = body.portf_components; c; c = c->portfc_next)
    portf_accum_component_cfs(portf, c, PORTF_SOURCE_SAVED, c->portfc_cfsp, c->portfc_weight);
}

void free_saved_set(PORTFOLIO_COMPONENT *c) {
  if (!c->portfc_cfsp) return;
  portf_free_cfs_vectors(*c->portfc_cfsp);
  std::free(c->portfc_cfsp);
  c->portfc_cfsp = nullptr;
}

// Frees the internal deal. The forecast vectors its handle holds were allocated by the portfolio
// with the C heap, not by the handle, so they go first, the handle's own release never sees them.
void free_internal_deal(PORTF_BODY &body) {
  OCMO *h = body.portf_internal_ocmop;
  if (h && h->ocmo_index_fcastp) {
    std::free(h->ocmo_index_fcastp->inf_vindex_rates);
    h->ocmo_index_fcastp->inf_vindex_rates = nullptr;
    std::free(h->ocmo_index_fcastp->inf_vindex_dates);
    h->ocmo_index_fcastp->inf_vindex_dates = nullptr;
  }
  ocmo_free(&body.portf_internal_ocmop);
}

// Validates, plans and builds any replacement deal before touching the accepted state, so a
// refusal leaves the portfolio with its old deal, settings and cash flows and only the message
// changed.
int reset(PORTFOLIO *portf, PORTFMISC *settings) {
  portf_free_text(&portf->portf_errmsg);
  if (portf_validate_portfmisc(settings)) {
    // The message moves to the portfolio, and the pointer in the settings is cleared so that the
    // text has one owner.
    portf->portf_errmsg = settings->portfmisc_errmsg;
    settings->portfmisc_errmsg = nullptr;
    return 1;
  }
  PORTF_BODY &body = *portf->portf_bodyp;
  ResetPlan plan;
  if (const char *refusal = plan_reset(body, *settings, plan)) return fail(portf, refusal);
  if (plan.rebuild) {
    OCMO *h = portf_build_internal_deal(settings, body.portf_deal_dirs);
    portf_free_text(&settings->portfmisc_errmsg);
    if (!h)
      return fail(portf, "OCMO_PORTF_RESET: Unable to replace internal deal for portfolio "
                         "analysis.");
    free_internal_deal(body);
    body.portf_internal_ocmop = h;
    // The report handle keeps its own pointer to the internal deal and would otherwise still refer
    // to the freed one.
    portf->portf_report_ocmop->ocmo_portf_ocmop = h;
    portf->portf_report_ocmop->ocmo_settle_date = settings->portfmisc_settle_date;
  }
  // When nothing is rebuilt, the existing deal takes the new method here, ahead of the replay,
  // which asks that deal for its dates.
  if (settings->portfmisc_businessday_method != body.portf_portfmisc.portfmisc_businessday_method)
    body.portf_internal_ocmop->ocmo_stats_force_businessday_method =
        settings->portfmisc_businessday_method;
  if (plan.reaccumulate) reaccumulate(portf);
  // Saved sets go only after the replay, which may still need them: a new payment day and saving
  // turned off can arrive in one call.
  if (plan.drop_saved)
    for (PORTFOLIO_COMPONENT *c = body.portf_components; c; c = c->portfc_next) free_saved_set(c);
  // Stored last, because the plan and the method comparison above need the old settings.
  body.portf_portfmisc = *settings;
  return 0;
}

PORTFOLIO *init(PORTFMISC *settings, const char *dirs) {
  if (portf_validate_portfmisc(settings)) return nullptr;
  // Built before the portfolio is allocated, so a failure leaves no partial portfolio to release.
  OCMO *h = portf_build_internal_deal(settings, dirs);
  if (!h) {
    if (!settings->portfmisc_errmsg)
      settings->portfmisc_errmsg = portf_strdup(
          "OCMO_PORTF_INIT: Unable to set up internal deal for portfolio analysis.");
    return nullptr;
  }
  auto *portf = portf_new<PORTFOLIO>();
  auto *body = portf_new<PORTF_BODY>();
  portf->portf_bodyp = body;
  body->portf_internal_ocmop = h;
  body->portf_deal_dirs = portf_strdup(dirs);
  // Allocated once at full length. The report handle takes pointers to these vectors, so they must
  // stay in place: a reset clears them and does not reallocate.
  portf_alloc_cfs(body->portf_cfs, PORTF_MAX_PERIODS, true);
  portf->portf_stats_done = 0;
  portf->portf_stats_py_mode = 0;
  body->portf_portfmisc = *settings;
  // Comes last because it reads the body's internal deal, settings and vectors.
  portf->portf_report_ocmop = portf_create_report_ocmop(portf);
  return portf;
}

void release(PORTFOLIO *portf) {
  PORTF_BODY *body = portf->portf_bodyp;
  free_internal_deal(*body);
  for (PORTFOLIO_COMPONENT *c = body->portf_components; c;) {
    PORTFOLIO_COMPONENT *next = c->portfc_next;
    std::free(c->portfc_dealname);
    std::free(c->portfc_trname);
    free_saved_set(c);
    std::free(c);
    c = next;
  }
  // The report handle points at these vectors without owning them, and portf_free_report_ocmop
  // leaves them alone, so they are freed once.
  portf_free_cfs_vectors(body->portf_cfs);
  std::free(body->portf_deal_dirs);
  std::free(body->portf_portfmisc.portfmisc_errmsg);
  std::free(body);
  portf_free_report_ocmop(portf->portf_report_ocmop);
  std::free(portf->portf_errmsg);
  std::free(portf);
}

} // namespace

extern "C" OCMO_API PORTFOLIO *ocmo_portf_init(PORTFMISC *settings, const char *dirs) {
  return portf_entry([&] { return init(settings, dirs); });
}

extern "C" OCMO_API int ocmo_portf_reset(PORTFOLIO *portf, PORTFMISC *settings) {
  if (!portf) return 1;
  return portf_entry([&] { return reset(portf, settings); });
}

extern "C" OCMO_API void ocmo_portf_free(PORTFOLIO **portfp) {
  // A null argument or an already released portfolio is accepted; the caller's pointer is nulled
  // after the release, so a second call does nothing.
  if (!portfp || !*portfp) return;
  portf_entry([&] { release(*portfp); });
  *portfp = nullptr;
}
