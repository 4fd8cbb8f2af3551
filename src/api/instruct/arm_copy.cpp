// The adjustable-rate records of an INSTRUCT pool (see api/instruct/arm_copy.h).
#include "api/instruct/arm_copy.h"

#include <cstdio>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/arm_stages.h"

const char CMO_MSG_INSTRUCT_ARM_NAME_LONG[] =
    "Parsing collateral in memory for deal %.200s. INSTRUCT pool %.21s ARM index sub-series "
    "name not terminated within %d characters ";

namespace {

// Raised by the chain copier, because the record copier sees a single ARM record and cannot tell
// which pool it belongs to. The precisions in the format cap the deal name at 200 characters and
// the pool name at 21, so the text fits the 400 bytes.
void name_too_long(cmop deal, const INSTRUCT_POOL_INFO &r) {
  char msg[400];
  std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_ARM_NAME_LONG, deal->deal_name.c_str(),
                r.ipi_name, INSTRUCT_ARM_INDEX_NAME_SIZE);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
}

// The ten words after the name, in the record's order.
void copy_words(const INSTRUCT_ARM_INFO &from, pi_arm &to) {
  to.piarm_ntill_intreset = from.iarm_ntill_intreset;
  to.piarm_intreset_freq = from.iarm_intreset_freq;
  to.piarm_ntill_pmtreset = from.iarm_ntill_pmtreset;
  to.piarm_pmtreset_freq = from.iarm_pmtreset_freq;
  to.piarm_lookback = from.iarm_lookback;
  to.piarm_init_resetper = from.iarm_init_resetper;
  to.piarm_round_rate = from.iarm_round_rate;
  to.piarm_recast = from.iarm_recast;
  to.piarm_init_recast = from.iarm_init_recast;
  to.piarm_negam_limit_action = static_cast<uint8_t>(from.iarm_negam_limit_action);
}

// The thirteen doubles of the rate terms.
void copy_rate_terms(const INSTRUCT_ARM_INFO &from, pi_arm &to) {
  to.piarm_index_mult = from.iarm_index_mult;
  to.piarm_margin = from.iarm_margin;
  to.piarm_life_cap = from.iarm_life_cap;
  to.piarm_reset_cap = from.iarm_reset_cap;
  to.piarm_life_floor = from.iarm_life_floor;
  to.piarm_reset_floor = from.iarm_reset_floor;
  to.piarm_max_negam = from.iarm_max_negam;
  // A 0 keeps the default that cm_init_armp stored. The other rate terms are copied even when they
  // are 0, which overwrites their defaults.
  if (from.iarm_minpmt_pct != 0.0) to.piarm_minpmt_pct = from.iarm_minpmt_pct;
  to.piarm_init_percap = from.iarm_init_percap;
  to.piarm_next_rate = from.iarm_next_rate;
  to.piarm_orig_rate = from.iarm_orig_rate;
  to.piarm_pmt_cap = from.iarm_pmt_cap;
  to.piarm_pmt_floor = from.iarm_pmt_floor;
}

// The three integers, the sub-pool split and the index values behind the block pointer. The
// pool's ARM record keeps the index values in its own fields, so the block is copied into them.
void copy_tail(const INSTRUCT_ARM_INFO &from, pi_arm &to) {
  // Flags are normalised, so that a caller's 5 is stored as 1.
  to.piarm_convertible = from.iarm_convertible ? 1 : 0;
  to.piarm_teaser = from.iarm_teaser ? 1 : 0;
  to.piarm_stage_amort = static_cast<uint8_t>(from.iarm_next_amort);
  to.piarm_subpool_frac = from.iarm_subpool_frac;
  to.piarm_subpool_wac = from.iarm_subpool_wac;
  to.piarm_subpool_servfee = from.iarm_subpool_servfee;
  // Without a block the two index values stay as cm_init_armp left them.
  if (const INSTRUCT_ARM_INDEXVAL *v = from.iarm_indexval) {
    to.piarm_index_val1 = v->iav_first;
    to.piarm_index_val2 = v->iav_second;
  }
}

} // namespace

// The name is tested before anything is written, so a refused record leaves `to` exactly as it
// was. The deal argument is not used.
bool cm_copy_arminfo_struct(cmop, const INSTRUCT_ARM_INFO &from, pi_arm &to) {
  // The search stops at the end of the field, so a name without a terminator gives the full field
  // size instead of reading on into the next member.
  const size_t n = strnlen(from.iarm_index_name, sizeof from.iarm_index_name);
  // The name needs room for its terminator in the destination: with a field of 8 bytes, 7
  // characters pass and 8 are refused. The copy of n + 1 bytes below relies on this test.
  if (n >= sizeof to.piarm_index_name) return false;
  if (n == 0) std::snprintf(to.piarm_index_name, sizeof to.piarm_index_name, "LOOKBK");
  else std::memcpy(to.piarm_index_name, from.iarm_index_name, n + 1);
  to.piarm_stage_start = from.iarm_stage_start;
  to.piarm_index_code = from.iarm_index;
  copy_words(from, to);
  copy_rate_terms(from, to);
  copy_tail(from, to);
  return true;
}

bool cm_copy_instruct_arm_chain(cmop deal, const INSTRUCT_POOL_INFO &r, pool &p) {
  // `slot` is the address of the link to fill next. Walking it to the first null link puts the new
  // records behind those already on the pool, and an empty chain needs no case of its own.
  pi_arm **slot = &p.pi_armp;
  while (*slot) slot = &(*slot)->piarm_next;
  for (const INSTRUCT_ARM_INFO *a = r.ipi_armp; a; a = a->iarm_next) {
    pi_arm *arm = cmo_alloc_record<pi_arm>(deal);
    if (!arm) return false;
    // The defaults must be in place before the copy, which leaves some fields untouched.
    cm_init_armp(arm);
    *slot = arm;
    // The record is linked before its copy is tried, so one that fails is still reachable from the
    // pool.
    slot = &arm->piarm_next;
    if (!cm_copy_arminfo_struct(deal, *a, *arm)) {
      name_too_long(deal, r);
      return false;
    }
  }
  return true;
}
