// Block information records: flat public copies of a tranche's blocks (api/ocmo_blockinfo.h).
// Each record is filled from the block, its stage in force and its tranche link; NEXTSTAGE
// stages become transition records holding only what changes at them. Records, transition
// records, their vectors and the index-name copies are drawn from the deal's allocation context
// and released by cmo_free_tranche_block_list.
#include "api/support/block_info.h"

#include <algorithm>
#include <cstring>

#include "clock/block_stages.h"
#include "clock/tranche_balances.h"
#include "clock/tranche_dates.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/index_registry.h"
#include "deal/threads/thread_access.h"
#include "symbols/functions/linear_coupon.h"

namespace {

constexpr const char kNoIndexName[] = "NONAME";
constexpr const char kXrsCountMsg[] =
    "Internal error: number of OCMOXRS pointers exceeds number counted.";
// Business centres whose position bi_center_code reports; any other name is the last.
constexpr const char *kCentreCodes[] = {"NYC", "LON", "TKB", "UNKNOWN"};
constexpr int32_t kOtherCentre = 3;
constexpr int32_t kNotionalGroupKind = 7; // 7 + g in the block's notional kind: GROUP g
constexpr int32_t kLagFromFreq = 8800;    // lags from here on count from the pay frequency
constexpr int32_t kLagFreqBase = 10000;

int32_t per_year(int32_t months) { return months > 0 ? 12 / months : 0; }

char *name_copy(cmop deal, const char *name) { return cmo_copy_text(deal, name ? name : ""); }

// A term of 1e7 + n names schedule n; otherwise it is a rate.
void rate_or_schedule(double term, double *rate, int32_t *sched) {
  if (term > CMO_SCHEDULE_CODE) {
    *rate = 0.0;
    *sched = static_cast<int32_t>(term - CMO_SCHEDULE_CODE);
  } else {
    *rate = term;
    *sched = 0;
  }
}

// The business-day record the block's dates move by: its DELAY convention when it keeps one,
// else the current stage's.
const businessday *block_busday(const block &b, const stage &s) {
  if (b.blk_accrual_busday_given && b.blk_accrual_busday) return b.blk_accrual_busday.get();
  return s.stage_busday.get();
}

bool has_index(const stage &s) { return s.stage_index != CMO_INDEX_DUMMY && s.stage_index != CMO_INDEX_NONE; }

// The trigger state of a stage entered by a WHEN condition or the update files' history.
uint8_t stage_entered(const stage &s) {
  return s.stage_triggered == 1 || (s.stage_when_expr && s.stage_fired != 0) ? 1 : 0;
}

blockinfo *new_record(cmop deal) { return cmo_alloc_record<blockinfo>(deal); }

// The parts of one record other than its stage transitions.
void release_record_parts(cmop deal, blockinfo *info) {
  cmo_release(deal, info->bi_index_name);
  cmo_release(deal, info->bi_vxrs);
}

// One changed stage item into the transition record; returns its bis_flags entry.
uint8_t stage_item(cmop deal, const block &b, const stage &s, int32_t item, blockinfo *info) {
  switch (item) {
  case OCMO_BIS_DAYCOUNT:
    info->bi_daycount = s.stage_daycount ? s.stage_daycount->method : 0;
    return OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO;
  case OCMO_BIS_BUSINESS_DAY:
    cm_businessdayp_to_blockinfo(deal, block_busday(b, s), info);
    return OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO;
  case OCMO_BIS_FREQ:
    if (s.stage_freq == 0) return OCMO_BIS_CHANGES;
    info->bi_pay_per_year = info->bi_pay_per_year2 = per_year(s.stage_freq);
    return OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO;
  case OCMO_BIS_COUPON_FORMULA:
    cm_coupon_index_to_blockinfo(deal, &s, info);
    return OCMO_BIS_CHANGES | OCMO_BIS_FORMULA;
  case OCMO_BIS_COUPON_INDEX:
    cm_coupon_index_to_blockinfo(deal, &s, info);
    return OCMO_BIS_CHANGES | (info->bi_index != -1 ? OCMO_BIS_IN_INFO : 0);
  case OCMO_BIS_COUPON_MULTIPLIER:
    info->bi_multiplier = s.stage_multiplier;
    return OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO;
  case OCMO_BIS_COUPON_MARGIN:
    cm_coupon_margin_to_blockinfo(deal, &s, info);
    return OCMO_BIS_CHANGES |
           (info->bi_margin_sched || s.stage_margin.expr ? OCMO_BIS_FORMULA : OCMO_BIS_IN_INFO);
  case OCMO_BIS_COUPON_CEILING:
    info->bi_cap = s.stage_ceiling.value;
    return OCMO_BIS_CHANGES | (s.stage_ceiling.expr ? OCMO_BIS_FORMULA : OCMO_BIS_IN_INFO);
  case OCMO_BIS_COUPON_FLOOR:
    info->bi_floor = s.stage_floor.value;
    return OCMO_BIS_CHANGES | (s.stage_floor.expr ? OCMO_BIS_FORMULA : OCMO_BIS_IN_INFO);
  case OCMO_BIS_COUPON_INDEX_CEILING:
    cm_coupon_index_ceiling_to_blockinfo(deal, &s, info);
    return OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO;
  default: // OCMO_BIS_COUPON_INDEX_FLOOR
    if (s.stage_index_floor == 0.0) {
      info->bi_index_floor = OCMO_BLOCKINFO_NO_INDEX_FLOOR;
      return OCMO_BIS_CHANGES;
    }
    info->bi_index_floor = s.stage_index_floor;
    return OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO;
  }
}

// The change flags of a stage, by stage item (entry 0 unused).
void stage_given(const stage &s, uint8_t (&given)[12]) {
  const uint8_t flags[12] = {0,
                             s.stage_daycount_given,
                             s.stage_busday_given,
                             s.stage_freq_given,
                             s.stage_formula_given,
                             s.stage_index_given,
                             s.stage_mult_given,
                             s.stage_margin_given,
                             s.stage_ceiling_given,
                             s.stage_floor_given,
                             s.stage_index_ceiling_given,
                             s.stage_index_floor_given};
  std::memcpy(given, flags, sizeof given);
}

blockinfo_stage *stage_transition(cmop deal, const block &b, const stage &s, int32_t current) {
  blockinfo_stage *t = cmo_alloc_record<blockinfo_stage>(deal);
  if (!t) return nullptr;
  t->bis_name = s.stage_name;
  t->bis_date = s.stage_date;
  t->bis_trigger = s.stage_when_expr;
  if (current) t->bis_triggered = stage_entered(s);
  t->bis_info = new_record(deal);
  if (!t->bis_info) return t;
  uint8_t given[12];
  stage_given(s, given);
  for (int32_t item = OCMO_BIS_DAYCOUNT; item <= OCMO_BIS_COUPON_INDEX_FLOOR; ++item)
    if (given[item] == 1) t->bis_flags[item] = stage_item(deal, b, s, item, t->bis_info);
  return t;
}

// The transitions of the stages behind the base stage, with the stage in force at the
// next pay date (current terms) or the first pay date made current.
void fill_stage_transitions(cmop deal, blkp b, int32_t current, blockinfo *info) {
  cmo_set_current_stagep(deal, b, current ? b->b_settle_paydate : b->b_first_paydate, 1);
  cmo_free_v_blkstage_transitionp(deal, info);
  int32_t n = 0;
  for (const stage *s = b->blk_base_stage.stage_next; s; s = s->stage_next) ++n;
  info->bi_vstages = cmo_alloc_vector<blockinfo_stage *>(deal, n + 1);
  if (!info->bi_vstages) return;
  int32_t k = 0;
  for (const stage *s = b->blk_base_stage.stage_next; s; s = s->stage_next) {
    blockinfo_stage *t = stage_transition(deal, *b, *s, current);
    if (!t) break;
    info->bi_vstages[k++] = t;
  }
  info->bi_nstages = k;
}

// The frequencies under the stage in force at settlement (current terms) or at
// the dated date; the current stage is put back afterwards.
void fill_frequencies(cmop deal, blkp b, int32_t current, blockinfo *info) {
  stagep saved = b->blk_cur_stage;
  const bool staged = b->blk_base_stage.stage_next != nullptr;
  if (staged) cmo_set_current_stagep(deal, b, current ? deal->settle_date : b->blk_dated_date, 1);
  info->bi_pay_per_year = info->bi_pay_per_year2 = per_year(b->blk_cur_stage->stage_freq);
  // A block without a reset period of its own resets with every payment.
  info->bi_reset_per_year =
      b->blk_reset_freq == 0 ? info->bi_pay_per_year : per_year(b->blk_reset_freq);
  info->bi_first_accrual_per = b->b_first_pay_per - b->blk_base_stage.stage_freq;
  if (staged) cm_restore_stagep(deal, b, saved);
}

// The coupon terms of the stage in force.
void fill_coupon_terms(cmop deal, blkp b, blockinfo *info) {
  const stage &s = *b->blk_cur_stage;
  info->bi_delay = b->blk_delay >= 0 ? b->blk_delay : (b->blk_trp ? b->blk_trp->t_delay : 0);
  info->bi_surplus_flags[0] = deal->blocks.cmo_surplus_blkno == b->blk_no ? 1 : 0;
  info->bi_coupon = b->blk_origcpn;
  info->bi_is_floater = b->blk_float != 0 && s.stage_fixed_cpn != 1 ? 1 : 0;
  cm_coupon_index_to_blockinfo(deal, &s, info);
  info->bi_index_lag = cmo_block_index_lag_to_report(deal, b);
  if (!s.stage_formula) {
    cm_coupon_margin_to_blockinfo(deal, &s, info);
    cm_coupon_index_ceiling_to_blockinfo(deal, &s, info);
  }
  info->bi_index_floor =
      s.stage_index_floor == 0.0 ? OCMO_BLOCKINFO_NO_INDEX_FLOOR : s.stage_index_floor;
}

// What a notional block's balance follows and its ratio to it.
void fill_notional(cmop deal, blkp b, blockinfo *info) {
  info->bi_notional_ratio = 1.0;
  info->bi_notional_sched = b->blk_notional_sched;
  info->bi_notional_sched_when = b->blk_notional_sched > 0 ? (b->blk_notional_sched_begin ? 1 : 2) : 0;
  if (b->blk_notional == 0) return;
  const int32_t kind = std::min<int32_t>(b->blk_notional, kNotionalGroupKind);
  info->bi_notional_kind = kind;
  info->bi_notional_begin = b->blk_notional_begin;
  info->bi_notional_end = b->blk_notional_end;
  double base = 0.0;
  switch (kind) {
  case 1: base = deal->clock.bal_totals.deal_orig_bal; break;
  case 2:
  case 3:
    for (const int32_t *n = b->blk_notional_list; n && *n >= 0; ++n) {
      ++info->bi_notional_n;
      if (kind == 2) {
        trp t = cmo_trancheno_p(deal, *n);
        if (t) base += cm_tr_curbal(deal, t, 1, 0);
      } else {
        blkp src = cmo_blockno_p(deal, *n);
        if (src) base += src->blk_curbal;
      }
    }
    info->bi_notional_list = b->blk_notional_list;
    break;
  case 6:
    info->bi_notional_list = &b->blk_notional_sched;
    info->bi_notional_n = 1;
    return;
  case kNotionalGroupKind:
    info->bi_notional_list = &b->blk_notional_group;
    info->bi_notional_n = 1;
    return;
  default: return;
  }
  info->bi_notional_ratio = base > 0.0 ? b->blk_origbal / base : 0.0;
}

// The effective cap and floor.
void fill_caps_floors(const block &b, const stage &s, blockinfo *info) {
  if (b.blk_capflr) {
    if (b.blk_n_capflr > 0) {
      const capflr_entry &last = b.blk_capflr[b.blk_n_capflr - 1];
      info->bi_cap = last.capflr_cap_prev ? -1.0 : last.capflr_cap;
      info->bi_floor = last.capflr_floor_prev ? -1.0 : last.capflr_floor;
    }
    info->bi_capfloor_n = b.blk_n_capflr;
    info->bi_capfloor = b.blk_capflr;
    return;
  }
  info->bi_cap = s.stage_ceiling.value;
  info->bi_floor = s.stage_floor.value;
  const double margin = s.stage_margin.value;
  if (info->bi_index_floor != OCMO_BLOCKINFO_NO_INDEX_FLOOR && !s.stage_margin.expr &&
      margin < CMO_SCHEDULE_CODE) {
    info->bi_floor = info->bi_index_floor + margin;
    if (s.stage_floor.value != 0.0 && s.stage_floor.value > info->bi_floor)
      info->bi_floor = s.stage_floor.value;
  }
  // The deal model keeps no deal-level cap/floor record to hand out: the shared empty
  // schedule of keyword floaters is read by the runs and is not written here.
}

// The coupon cap, dates and groups.
void fill_clock_and_groups(cmop deal, blkp b, blockinfo *info) {
  info->bi_couponcap = b->blk_cpncap_expr;
  info->bi_couponcap_daycount = b->blk_cpncap_daycount ? b->blk_cpncap_daycount->method : 0;
  info->bi_couponcap_businessday = b->blk_cpncap_busday > 0 ? b->blk_cpncap_busday : 0;
  info->bi_accrued_days = b->b_days_accrued;
  info->bi_days_to_next_pay = b->b_days_to_next_pay;
  info->bi_pays_first = b->b_settle_paydate != 0 &&
                                b->b_settle_paydate == deal->blocks.cmo_first_block_paydate
                            ? 1
                            : 0;
  info->bi_groupno = b->blk_groupno;
  info->bi_support_group =
      b->blk_support_basis_group ? b->blk_support_basis_group : b->blk_support_groupno;
  info->bi_support_group2 = b->blk_support_groupno;
  info->bi_dated = b->blk_dated_date;
  info->bi_first_paydate = b->b_first_paydate;
  info->bi_next_paydate = b->b_settle_paydate;
  info->bi_settle = b->blk_settle_date ? b->blk_settle_date : deal->settle_date;
  info->bi_creation = b->blk_creation_date;
  info->bi_flags = b->blk_notional != 0 ? 1 : 0;
  const stage &s = *b->blk_cur_stage;
  info->bi_daycount = s.stage_daycount ? s.stage_daycount->method : 0;
}

} // namespace

void cm_businessdayp_to_blockinfo(cmop deal, const businessday *bd, blockinfo *info) {
  std::fill(std::begin(info->bi_businessday), std::end(info->bi_businessday), 0);
  info->bi_center_code = 0;
  info->bi_business_center = 0;
  if (!bd || bd->convention <= 0) return;
  const int32_t centre = bd->calendar ? bd->calendar->number : 0;
  info->bi_businessday[0] = bd->convention;
  info->bi_businessday[1] = bd->count;
  info->bi_businessday[2] = centre;
  const cmo_bdcenter_table &table = cm_thread_get_cmoenvp(deal)->conv.bdcenters;
  if (table.last < 1) return;
  info->bi_business_center = centre;
  info->bi_center_code = kOtherCentre;
  if (centre <= 0 || static_cast<size_t>(centre) >= table.names.size()) return;
  for (int32_t k = 0; k < kOtherCentre; ++k)
    if (table.names[static_cast<size_t>(centre)] == kCentreCodes[k]) info->bi_center_code = k;
}

void cm_coupon_index_to_blockinfo(cmop deal, const stage *s, blockinfo *info) {
  cmo_release(deal, info->bi_index_name);
  if (has_index(*s)) {
    info->bi_index = s->stage_index;
    info->bi_index_name = name_copy(deal, cm_env_index_name(deal, s->stage_index));
    info->bi_multiplier = s->stage_multiplier;
  } else {
    info->bi_index = -1;
    info->bi_index_name = name_copy(deal, kNoIndexName);
    info->bi_multiplier = 0.0;
  }
}

void cm_coupon_margin_to_blockinfo(cmop, const stage *s, blockinfo *info) {
  rate_or_schedule(s->stage_margin.value, &info->bi_margin, &info->bi_margin_sched);
}

void cm_coupon_index_ceiling_to_blockinfo(cmop, const stage *s, blockinfo *info) {
  rate_or_schedule(s->stage_index_ceiling, &info->bi_index_ceiling, &info->bi_index_ceiling_sched);
}

int32_t cmo_block_index_lag_to_report(cmop deal, blkp block) {
  const stage &s = *block->blk_cur_stage;
  int32_t lag = block->blk_index_lag;
  if (lag == CMO_NO_INDEX_LAG)
    lag = s.stage_ref_index == s.stage_index && s.stage_ref_lag != 0 ? s.stage_ref_lag : 1;
  lag -= lag >= kLagFromFreq ? kLagFreqBase + s.stage_freq : 1;
  return lag - (1 - deal->clock.dci.dci_idx_deal_offset);
}

int32_t count_xrs_ground_groups(cmop deal, int32_t groupno) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0;
  if (cm_group_is_ground(g)) return 1;
  int32_t n = 0;
  for (int32_t k = 0; k < g->gp_nsubgroups; ++k) n += count_xrs_ground_groups(deal, g->gp_vsubgroups[k]);
  return n;
}

void fill_xrs_pointer_vec(cmop deal, int32_t groupno, int32_t *n, const void **out) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  if (cm_group_is_ground(g)) {
    out[(*n)++] = g->gp_nxrs > 0 && g->gp_vxrs ? g->gp_vxrs[0] : nullptr;
    return;
  }
  for (int32_t k = 0; k < g->gp_nsubgroups; ++k) fill_xrs_pointer_vec(deal, g->gp_vsubgroups[k], n, out);
}

void fill_payblock_xrs_info(cmop deal, blkp block, blockinfo *info) {
  cmo_release(deal, info->bi_vxrs);
  info->bi_nxrs = 0;
  info->bi_xrs_ordinal = block->blk_xrs_groupno;
  if (block->blk_nxrs_bands > 0 && block->blk_xrs_bands) {
    info->bi_vxrs = cmo_alloc_vector<const void *>(deal, block->blk_nxrs_bands);
    if (!info->bi_vxrs) return;
    for (int32_t k = 0; k < block->blk_nxrs_bands; ++k) info->bi_vxrs[k] = block->blk_xrs_bands[k];
    info->bi_nxrs = block->blk_nxrs_bands;
    return;
  }
  const group *g = cm_resolve_groupno(deal, block->blk_groupno);
  if (!g || cm_group_is_ground(g) || g->gp_nsubgroups <= 0) return;
  const int32_t counted = count_xrs_ground_groups(deal, block->blk_groupno);
  if (counted <= 0) return;
  info->bi_vxrs = cmo_alloc_vector<const void *>(deal, counted);
  if (!info->bi_vxrs) return;
  int32_t filled = 0;
  fill_xrs_pointer_vec(deal, block->blk_groupno, &filled, info->bi_vxrs);
  if (filled != counted) {
    cm_errdie(deal, 0, nullptr, kXrsCountMsg, "", "");
    return;
  }
  info->bi_nxrs = filled;
}

namespace {

// A floating coupon formula a × (a group's collateral net rate) + b is reported as that rate's
// index code, multiplier a and margin b. At the LIGHT check level the group of the formula is
// compared with the block's: that check needs the deal's paid-down mark and the message
// suppression around it, which are not built, so a formula naming a group outside the block's
// stops there instead of passing unchecked.
void fill_linear_netrate(cmop deal, blkp block, blockinfo *info) {
  int32_t g = -1;
  double a = 0.0, b = 0.0;
  if (!cm_is_linear_coll_netrate_expr(deal, block->blk_cur_stage->stage_formula, &g, &a, &b))
    return;
  if (cm_errchk_applies(deal, CMO_ERRCHK_LIGHT) && g >= 0 && block->blk_groupno > 0 &&
      !cm_group_is_in_groupX(deal, g, block->blk_groupno, 0)) {
    cm_not_supported(deal, "The LIGHT check of a linear collateral-rate coupon's group against",
                     "its block's group");
    return;
  }
  info->bi_index = OCMO_BLOCKINFO_LINEAR_COLLAT_INDEX;
  info->bi_margin = b;
  info->bi_multiplier = a;
}

} // namespace

void cmo_payblock_to_blockinfo(cmop deal, blkp block, int32_t linear, int32_t current,
                               blockinfo *info) {
  stagep in_force = block->blk_cur_stage;
  if (block->blk_base_stage.stage_next) fill_stage_transitions(deal, block, current, info);
  info->bi_origbal =
      block->b_pbbr_applied && block->b_pbbr_applied->pbbr_balance <= 0.0 ? 0.0 : block->blk_origbal;
  info->bi_factor = block->blk_factor;
  info->bi_factor2 = block->blk_upd_factor;
  info->bi_settle_factor = block->blk_latest_factor;
  info->bi_couponcap_rate = block->blk_cdu_couponcap_rate;
  fill_frequencies(deal, block, current, info);
  fill_coupon_terms(deal, block, info);
  fill_notional(deal, block, info);
  if (linear && info->bi_is_floater && block->blk_cur_stage->stage_formula)
    fill_linear_netrate(deal, block, info);
  fill_caps_floors(*block, *block->blk_cur_stage, info);
  fill_clock_and_groups(deal, block, info);
  cm_businessdayp_to_blockinfo(deal, block_busday(*block, *block->blk_cur_stage), info);
  if (deal->grp.cmo_xrs_flags & CMO_XRS_HAS_BANDS) fill_payblock_xrs_info(deal, block, info);
  if (block->blk_cur_stage != in_force) cm_restore_stagep(deal, block, in_force);
}

int32_t cmo_make_tranche_block_list(cmop deal, int32_t trno, int32_t mode, int32_t linear,
                                    blockinfo **head, int32_t) {
  cmo_free_tranche_block_list(deal, head);
  if (mode < CMO_BLOCKLIST_CURRENT || mode > CMO_BLOCKLIST_DEPENDENT) return 0;
  trp t = cm_tr_lookup(deal, trno);
  if (!t) return 0;
  const int32_t current = mode == CMO_BLOCKLIST_DECLARED ? 0 : 1;
  blockinfo **tail = head;
  int32_t n = 0;
  for (trblk *link = t->t_blocks; link && n < t->t_nblocks; link = link->next) {
    blkp b = cmo_link_blockp(deal, link);
    if (!b) return n;
    blockinfo *info = new_record(deal);
    if (!info) return n;
    *tail = info;
    tail = &info->bi_next;
    ++n;
    info->bi_blockno = b->blk_no;
    cmo_payblock_to_blockinfo(deal, b, linear, current, info);
    // A dependent block is reported whole.
    const bool whole = mode == CMO_BLOCKLIST_DEPENDENT;
    info->bi_prin_share = whole ? 1.0 : link->prin_share;
    info->bi_int_share = whole ? 1.0 : link->int_share;
  }
  return n;
}

void cmo_free_v_blkstage_transitionp(cmop deal, blockinfo *info) {
  if (info->bi_vstages) {
    for (int32_t k = 0; k < info->bi_nstages; ++k) {
      blockinfo_stage *&t = info->bi_vstages[k];
      if (!t) continue;
      if (t->bis_info) {
        release_record_parts(deal, t->bis_info);
        cmo_free_record(deal, t->bis_info);
      }
      cmo_free_record(deal, t);
    }
    cmo_release(deal, info->bi_vstages);
  }
  info->bi_nstages = 0;
}

void cmo_free_tranche_block_list(cmop deal, blockinfo **head) {
  if (!head) return;
  blockinfo *info = *head;
  while (info) {
    blockinfo *next = info->bi_next;
    cmo_free_v_blkstage_transitionp(deal, info);
    release_record_parts(deal, info);
    cmo_free_record(deal, info);
    info = next;
  }
  *head = nullptr;
}
