// Extended agency data of agency pool lines.
#include "parser/collateral/extended_agency_data.h"

#include <cstring>
#include <memory>
#include <string>

#include "deal/errors/not_supported.h"
#include "deal/items/loan_data.h"
#include "deal/items/loan_data_merge.h"
#include "deal/items/mbspool_conn.h"
#include "deal/items/pool_loandata.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"
#include "util/restore_on_exit.h"

namespace {

// Deal kinds whose GNMA pools may name their actual pool number in loan data.
constexpr int32_t kCollatKindPools = 2;
constexpr int32_t kDealKindAgencyPools = 9;
constexpr size_t kPoolNumberMax = 20;

// An agency master deal ("G#MASTER" and the like) holds the agency data itself.
bool agency_master_deal(const cmo *deal) {
  const std::string &name = deal->deal_name;
  return name.find('#') != std::string::npos && name.find("ASTER") != std::string::npos;
}

// The text value of the pool's loan-data item of that name, or NULL.
const char *loandata_text(cmop deal, const pool *pip, const char *name) {
  const cmo_loandata_item *e = cmo_find_pi_loandatap(deal, pip, -1, name);
  return e ? e->ld.ld_strval : nullptr;
}

// Step B4: the pool number to look for.
std::string pool_number(cmop deal, const pool *pip) {
  std::string pnum = pip->pi_pnum;
  const bool gnma = pip->pi_agency == CMO_AGENCY_GNMA || pip->pi_agency == CMO_AGENCY_GNM2;
  if (deal->hdr.collat_kind == kCollatKindPools && deal->coll.deal_kind == kDealKindAgencyPools &&
      gnma) {
    const char *actual = loandata_text(deal, pip, "ACTUAL_POOLNUM");
    if (actual && std::strlen(actual) <= kPoolNumberMax) pnum = actual;
  }
  return pnum;
}

} // namespace

int32_t cm_pars_poolinfo_fcn(void *context, void *, pool *found) {
  auto *conn = static_cast<cmo_mbspool_conn *>(context);
  if (!found || !conn || !conn->target) return 0;
  pool *target = conn->target;
  cmop deal = conn->deal;
  loanattr *from = found->pi_loanattrp;
  if (!from) return 0;
  for (cmo_loandata_item *v = from->la_loandata; v; v = v->next)
    if (v->ld.ld_strval) {
      if (conn->pool_ldp_set_strval)
        conn->pool_ldp_set_strval(target->pi_ocmop, &v, v->ld.ld_strval);
      else
        cm_not_supported(deal, "Loan-data forecast", "pool_ldp_set_strval");
    }
  cm_merge_loandata_into_ext_list(deal, target, from->la_loandata);
  if (from->la_attr2) {
    loanattr *to = cm_pars_make_loanattrp(deal, target);
    if (to) {
      cm_free_pi_loandata_chain(deal, to->la_attr2);
      to->la_attr2 = from->la_attr2;
      from->la_attr2 = nullptr;
    }
  }
  return 0;
}

void cm_do_pars_extended_agency_data(cmop deal, pool *pip) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  if (agency_master_deal(deal) || !top->ocmomiscp) return;
  std::unique_ptr<cmo_mbspool_conn> &conn = top->coll.mbs_conn;
  if (!conn) {
    conn = std::make_unique<cmo_mbspool_conn>();
    conn->settings = top->ocmomiscp;
    const cm_engine_services &services = cm_engine_services_table();
    conn->ocmo_mbspool_loop = services.ocmo_mbspool_loop;
    conn->pool_ldp_set_strval = services.pool_ldp_set_strval;
  }
  OCMOMISC *settings = conn->settings ? conn->settings : top->ocmomiscp;
  // The pool-data cache of the caller's settings serves the loop; the deal's copy holds it.
  const bool use_cache = top->altu && top->altu->altu_use_mbspool_cache;
  const cm_restore_on_exit<void *> cache(settings->ocmomisc_alteruse.altu_mbspool_cache);
  if (use_cache) settings->ocmomisc_alteruse.altu_mbspool_cache = top->altu->altu_mbspool_cache;
  conn->gnma_tape_id = deal->coll.gnma_tape_id;
  conn->pnum = pool_number(deal, pip);
  conn->target = pip;
  conn->deal = deal;
  // The loop reads agency data only: no text is merged into the deal file meanwhile.
  const cm_restore_on_exit<char *> merge(settings->ocmomisc_merge_into_cdi, nullptr);
  if (!conn->ocmo_mbspool_loop) {
    cm_not_supported(deal, "Agency pool loop", "ocmo_mbspool_loop");
    return;
  }
  const int32_t yymm = conv_yyyymmdd_to_yymm(deal->clock.cdu_date);
  conn->ocmo_mbspool_loop(conn.get(), top->cdi_dir, pip->pi_agency, yymm, cm_pars_poolinfo_fcn);
  if (use_cache) top->altu->altu_mbspool_cache = settings->ocmomisc_alteruse.altu_mbspool_cache;
}

void cm_pars_extended_agency_data(cmop deal, pool *pip) {
  // The connection, the settings record and the cache are shared by the deal tree's threads;
  // the lock is given back on every way out, an error passing through included.
  cmoth_global_lock_hold lock(deal);
  cm_do_pars_extended_agency_data(deal, pip);
}
