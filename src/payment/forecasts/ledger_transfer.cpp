// The ledger-transfer forecast (see payment/forecasts/ledger_transfer.h).
#include "payment/forecasts/ledger_transfer.h"

#include <algorithm>
#include <cctype>

#include "deal/items/classes.h"
#include "deal/items/deal_items.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

namespace {

// Fund kinds of a sub-ledger, by the position of its upper-cased name (0 when not listed).
const char *const kFundKinds[] = {"???", "INTEREST FUNDS", "PRINCIPAL FUNDS", nullptr};

// The texts are static, so refusal() can return a pointer to one and use NULL for a sound record.
const char kMsgNotSupported[] = "deal does not support LEDGER_XFER_FCAST";
const char kMsgBadFrom[] = "invalid ocmolxf_from_ledgerno";
const char kMsgBadTo[] = "invalid ocmolxf_to_ledgerno";
const char kMsgSameLedgers[] = "ocmolxf_from_ledgerno same as ocmolxf_to_ledgerno";
const char kMsgBadCount[] = "invalid ocmolxf_n_targetamts";

// The whole name must match, in any letter case: "Interest Funds" gives 1, while "Interest Funds
// A" gives 0. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
int32_t fund_kind(const std::string &name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (int32_t k = 0; kFundKinds[k]; ++k)
    if (upper == kFundKinds[k]) return k;
  return 0;
}

// The release the deal frees its record with.
void release_record(cmo_ledger_xferp *r) { std::unique_ptr<cmo_ledger_xferp> owned(r); }

// The first CLASS ledger of the root class, or NULL.
wtrledger *root_class_ledger(cmop deal) {
  const cmo_class *root = deal->items.cmo_root_classp;
  if (!root) return nullptr;
  // The ledger stays owned by the deal's ledger list; the caller gets a plain pointer.
  for (const auto &l : deal->items.rules.wtr.ledgers)
    if (l->kind == CMO_LEDGER_CLASS && l->number == root->class_no) return l.get();
  return nullptr;
}

// The refusal of a caller's record, or NULL when it is sound.
const char *refusal(const cmo_ledger_xferp &r, const ocmolxf &rec) {
  // Ledger numbers run from 1 to n and index lxf_v_subledgers directly, so this range test
  // protects the set-up's reads. A count without a vector passes, since the set-up sets it to 0.
  const int32_t n = r.lxf_n_subledgers;
  if (rec.ocmolxf_from_ledgerno < 1 || rec.ocmolxf_from_ledgerno > n) return kMsgBadFrom;
  if (rec.ocmolxf_to_ledgerno < 1 || rec.ocmolxf_to_ledgerno > n) return kMsgBadTo;
  if (rec.ocmolxf_from_ledgerno == rec.ocmolxf_to_ledgerno) return kMsgSameLedgers;
  if (rec.ocmolxf_v_targetamts && rec.ocmolxf_n_targetamts < 1) return kMsgBadCount;
  return nullptr;
}

// The cumulative targets of the settings' vector (read during the set-up only): a vector ending
// in a positive amount goes on repeating it. What is not a positive amount adds nothing, so that
// neither a negative target nor one that is not a number reaches the ledgers.
void cumulate(cmo_ledger_xferp &r, const ocmolxf &s) {
  // The vector is read from position 1 to n, and entry 0 of the sums stays 0. Targets 100, 50 give
  // 100, 150, 200, 250 and so on, while 100, 0 give 100, 100 and stop. A negative target counts as
  // 0: 100, -20, 30 give 100, 100, 130, 160.
  const int32_t n = s.ocmolxf_n_targetamts;
  const double *v = s.ocmolxf_v_targetamts;
  r.lxf_n_cum = !(v[n] <= 0.0) ? CM_LXF_OPEN_ENDED_PERIODS : n;
  r.lxf_v_cum.assign(r.lxf_n_cum + 1, 0.0);
  for (int32_t i = 1; i <= r.lxf_n_cum; ++i) {
    const double target = v[std::min(i, n)];
    r.lxf_v_cum[i] = r.lxf_v_cum[i - 1] + (target > 0.0 ? target : 0.0);
  }
}

// Moves what the from ledger can cover, at most once a period. With a target of 100 and a balance
// of 60 it moves 60 and leaves 40 in lxf_remain. The shortfall is made up later through the
// cumulative targets, not by adding lxf_remain.
void transfer(cmop deal, cmo_ledger_xferp &r, ocmolxf &s) {
  if (r.lxf_done || !r.lxf_from_var) return;
  const double target = s.ocmolxf_cur_target;
  // The sub-ledgers' balances are the current values of their variables.
  symvar *from = cm_symvar_entry(deal, r.lxf_from_var);
  symvar *to = cm_symvar_entry(deal, r.lxf_to_var);
  double amount = std::min(target, from ? from->sv_value : 0.0);
  // An overdrawn from ledger would otherwise give a negative amount and pull money back out of the
  // to ledger.
  if (amount < 0.0) amount = 0.0;
  if (from) from->sv_value -= amount;
  if (to) to->sv_value += amount;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "iiii   LEDGER TRANSFER FCAST %.2f (target %.2f) from %s to %s\n", amount,
                  target, cm_show_varname(deal, r.lxf_from_var),
                  cm_show_varname(deal, r.lxf_to_var));
  r.lxf_remain = target > 0.0 ? target - amount : 0.0;
  // The next period's target is worked out from this sum, so it takes the amount moved and not the
  // target.
  s.ocmolxf_cum_xfer += amount;
  s.ocmolxf_cur_target = s.ocmolxf_prev_remain = 0.0;
  r.lxf_done = 1;
}

} // namespace

cmo_ledger_xferp &cm_create_cmo_ledger_xferp(cmop deal) {
  cmo_ledger_xferp_owner &owner = deal->cmo_ledger_xfer;
  // The record is built once per deal; later calls return it unchanged, including one left without
  // settings.
  if (owner) return *owner;
  owner =
      cmo_ledger_xferp_owner(std::make_unique<cmo_ledger_xferp>().release(), {&release_record});
  cmo_ledger_xferp &r = *owner;
  wtrledger *root = root_class_ledger(deal);
  // Each early return leaves lxf_settings NULL, and that is how the set-up and the phase handler
  // recognise a deal without sub-ledgers to transfer between.
  if (!root || root->subledgers.empty()) return r;
  root->xfer_fcast_mark = 1;
  // The null entry at position 0 makes the sub-ledger numbers start at 1, which is why the count
  // below is one less than the size.
  r.lxf_v_subledgers.push_back(nullptr);
  for (wtrledger *l : root->subledgers)
    if (l && l->kind == CMO_LEDGER_SUBACCOUNT) r.lxf_v_subledgers.push_back(l);
  r.lxf_n_subledgers = static_cast<int32_t>(r.lxf_v_subledgers.size()) - 1;
  if (r.lxf_n_subledgers == 0) return r;
  for (int32_t no = 1; no <= r.lxf_n_subledgers; ++no) {
    wtrledger &l = *r.lxf_v_subledgers[no];
    l.subledger_no = no;
    l.fund_kind = fund_kind(l.name);
  }
  r.caller_ledgers.assign(r.lxf_v_subledgers.begin(), r.lxf_v_subledgers.end());
  r.lxf_settings = std::make_unique<ocmolxf>();
  r.lxf_copy = std::make_unique<ocmolxf>();
  r.lxf_settings->ocmolxf_n_ledgers = r.lxf_n_subledgers;
  // The settings point into caller_ledgers, so that vector must not be resized while they are in
  // use.
  r.lxf_settings->ocmolxf_v_ledgers = r.caller_ledgers.data();
  return r;
}

// Returns 1 when the forecast is set up and 0 with a message when it is refused, the reverse of
// the reset forecast checks. A refused record leaves the earlier settings and targets as they
// were.
int cm_ledger_xfer_fcast_setup(cmop deal, const ocmolxf *rec, std::string &message) {
  cmo_ledger_xferp &r = cm_create_cmo_ledger_xferp(deal);
  if (!r.lxf_settings) {
    message = kMsgNotSupported;
    return 0;
  }
  ocmolxf &s = *r.lxf_settings;
  if (rec) {
    if (const char *why = refusal(r, *rec)) {
      message = why;
      return 0;
    }
    s.ocmolxf_from_ledgerno = rec->ocmolxf_from_ledgerno;
    s.ocmolxf_to_ledgerno = rec->ocmolxf_to_ledgerno;
    s.ocmolxf_n_targetamts = rec->ocmolxf_n_targetamts;
    s.ocmolxf_v_targetamts = rec->ocmolxf_v_targetamts;
  } else {
    // A NULL record clears the forecast: with both ledger numbers 0 the variables stay 0 and
    // transfer() does nothing.
    s.ocmolxf_from_ledgerno = s.ocmolxf_to_ledgerno = s.ocmolxf_n_targetamts = 0;
    s.ocmolxf_v_targetamts = nullptr;
  }
  if (!s.ocmolxf_v_targetamts) s.ocmolxf_n_targetamts = 0;
  // The old sums are dropped first, because cumulate() runs only when there is a target vector.
  r.lxf_n_cum = 0;
  r.lxf_v_cum.clear();
  r.lxf_from_var = r.lxf_to_var = 0;
  if (s.ocmolxf_from_ledgerno) {
    r.lxf_from_var = r.lxf_v_subledgers[s.ocmolxf_from_ledgerno]->number;
    r.lxf_to_var = r.lxf_v_subledgers[s.ocmolxf_to_ledgerno]->number;
  }
  if (s.ocmolxf_v_targetamts) cumulate(r, s);
  // Resets the running amounts, so that nothing transferred under the earlier settings counts
  // against the new targets.
  cm_handle_ledger_xfer_fcast(deal, CM_LXF_RUN_START);
  return 1;
}

// Expected order is RUN_START once, then PERIOD_START, TRANSFER and PERIOD_END in each period.
// Without settings each phase does nothing.
void cm_handle_ledger_xfer_fcast(cmop deal, int32_t phase) {
  cmo_ledger_xferp *r = deal->cmo_ledger_xfer.get();
  if (!r || !r->lxf_settings) return;
  ocmolxf &s = *r->lxf_settings;
  switch (phase) {
  case CM_LXF_RUN_START:
    // The cumulative targets are kept, so a new run starts from zero transfers without another
    // set-up.
    s.ocmolxf_cur_target = s.ocmolxf_cum_xfer = s.ocmolxf_prev_remain = 0.0;
    r->lxf_remain = 0.0;
    r->lxf_done = 0;
    break;
  case CM_LXF_PERIOD_START: {
    s.ocmolxf_prev_remain = r->lxf_remain;
    r->lxf_remain = 0.0;
    r->lxf_done = 0;
    s.ocmolxf_cur_target = 0.0;
    if (r->lxf_n_cum > 0) {
      // Past the last sum the period is held at it, so a finished schedule asks only for what is
      // still owed.
      const int32_t p = std::clamp(deal->clock.collatper, 0, r->lxf_n_cum);
      // With 100 due each period and 60 moved in the first, the second period's target is 200 - 60
      // = 140, which includes the missing 40.
      s.ocmolxf_cur_target = std::max(r->lxf_v_cum[p] - s.ocmolxf_cum_xfer, 0.0);
    }
    break;
  }
  case CM_LXF_TRANSFER: transfer(deal, *r, s); break;
  case CM_LXF_PERIOD_END:
    // A transfer has already stored its remainder; running on would replace it with 0, since the
    // current target is cleared by then.
    if (r->lxf_done) break;
    // No transfer took place in this period, so the whole target is left over. It is read before
    // the next line clears it.
    r->lxf_remain = s.ocmolxf_cur_target > 0.0 ? s.ocmolxf_cur_target : 0.0;
    s.ocmolxf_cur_target = s.ocmolxf_prev_remain = 0.0;
    r->lxf_done = 1;
    break;
  default: break;
  }
}
