// DELINQUENCY_LOSS, SPECIAL_HAZARD, BANKRUPTCY, FRAUD, INTEREST_SHORTFALL, MASTER_SERVICE_FEE
// and TRUSTEE_FEE.
#include "parser/records/loss_fee_records.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/section_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/group_copies.h"
#include "expr/parseval.h"
#include "parser/driver/drive_slots.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/miscvars_record.h"
#include "parser/records/record_words.h"
#include "parser/records/section_groups.h"

const char CMO_MSG_BAD_LOSS_TYPE[] = "PARS_HAZBANKFRAUD: Bad loss_type";
const char CMO_MSG_INTSHORT_TWICE[] = "INTEREST_SHORTFALL rule for group %d defined twice";
const char CMO_MSG_MASTER_SERV_COMPENSATE[] = "MASTER_SERVICING only with COMPENSATE";
const char CMO_MSG_MASTER_SERV_UNDEFINED[] = "MASTER_SERVICING_FEE not yet defined";
const char CMO_MSG_PCT_COMPENSATE[] = "PCT only with COMPENSATE";
const char CMO_MSG_AMOUNT_COMPENSATE[] = "AMOUNT only with COMPENSATE";
const char CMO_MSG_OLD_COMPOUND[] = "Old syntax, don't use COMPOUND";
const char CMO_MSG_DUP_MASTER_SERV_FEE[] =
    "For deal %.200s duplicated MASTER_SERVICE_FEE for the same group";
const char CMO_MSG_DUP_TRUSTEE_FEE[] = "For deal %.200s duplicated TRUSTEE_FEE for the same group";

namespace {

constexpr int kPrefix = 0;
constexpr int kPrefixToken = 1;

// The group values of the record's group reference; NULL (reported) when the group has no
// record or the reference failed.
cmo_group_sections *record_group(cmop deal) {
  const int32_t g = cm_sect_group(deal);
  if (g < 0) return nullptr;
  cmo_group_sections *gs = cm_sect_group_values(deal, g);
  if (!gs) cm_group_errdieno(deal, g);
  return gs;
}

// DELINQUENCY_LOSS words, by code (prefix match: the longer ACCUM_ words first).
enum { DL_ACCUM_LIQUIDATE, DL_ACCUM_DEFAULT, DL_ACCUM, DL_DELINQ_HIST, DL_PMTDUE_HIST };
const char *const kDelinqWords[] = {
    "ACCUM_LIQUIDATE", // DL_ACCUM_LIQUIDATE n (latest update file only)
    "ACCUM_DEFAULT",   // DL_ACCUM_DEFAULT n (latest update file only)
    "ACCUM",           // DL_ACCUM n
    "DELINQ_HIST",     // DL_DELINQ_HIST x1 .. x12
    "PMTDUE_HIST",     // DL_PMTDUE_HIST x1 .. x12
    nullptr,
};

// Twelve numbers into a new history vector (the old one is released first, so that a number
// that fails to read leaves no half-filled vector behind).
void read_history(cmop deal, double *&slot) {
  cmo_release(deal, slot);
  double hist[CMO_DELINQ_HIST_LEN];
  for (double &x : hist) x = pars_dbl(deal);
  slot = cmo_alloc_vector<double>(deal, CMO_DELINQ_HIST_LEN);
  if (slot) std::copy(hist, hist + CMO_DELINQ_HIST_LEN, slot);
}

// Replaces an owned expression handle.
void set_expr(char *&slot, char *e) {
  free_expr_unlink(slot);
  slot = e;
}

// Loss-kind words, by code.
enum { LW_WHEN, LW_LIMIT, LW_NO_LIMIT, LW_ACCUM };
const char *const kLossWords[] = {
    "WHEN",     // LW_WHEN condition
    "LIMIT",    // LW_LIMIT n | NO_LIMIT
    "NO_LIMIT", // LW_NO_LIMIT
    "ACCUM",    // LW_ACCUM n
    nullptr,
};
// The accumulated-loss name of each kind, by kind - 1.
const char *const kLossAccumNames[] = {"HAZARD_LOSS_ACCUM", "BANKRUPT_LOSS_ACCUM",
                                       "FRAUD_LOSS_ACCUM"};

bool number_starts(const char *p) {
  return std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+';
}

// WHEN condition: "<kind's name> >= n" (or ">") is the limit n itself; with more text after the
// number, the text after the comparison is evaluated once as the limit. Any other condition is
// the kind's WHEN formula, with limit 0.
void loss_when(cmop deal, cmo_loss_cover &cover, const char *accum_name) {
  set_expr(cover.when, nullptr);
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  if (pars_maybe_len(deal, accum_name) && !cm_is_word_char(*deal->rec_cursor)) {
    pars_skip_blanks(deal);
    if (pars_maybe_len(deal, ">=") || pars_maybe_char(deal, '>')) {
      pars_skip_blanks(deal);
      char *const after_comparison = deal->rec_cursor;
      if (number_starts(after_comparison)) {
        cover.limit = pars_dbl(deal);
        if (!pars_data_remains(deal)) return;
        deal->rec_cursor = after_comparison;
        cover.limit = cm_pars_eval_free_expr(deal);
        return;
      }
    }
  }
  deal->rec_cursor = start;
  set_expr(cover.when, cm_rec_formula(deal));
  cover.limit = 0.0;
}

// The INTEREST_SHORTFALL part words, each a required choice.
const char *const kFullPrepay[] = {"FULL_PREPAY", nullptr};
const char *const kPartPrepay[] = {"PART_PREPAY", "PARTIAL_PREPAY", nullptr};
const char *const kBondLoss[] = {"BOND", "LOSS", nullptr};
const char *const kCompensation[] = {"NO_COMPENSATE", "COMPENSATE", "ALL_COMPENSATE", nullptr};
const char *const kAllocation[] = {"SUBORDINATED", "PRO_RATA", nullptr};

// A required part word; false when it is missing and the error came back.
bool part_word(cmop deal, const char *const *words) {
  pars_skip_blanks(deal);
  return pars_ith_name_from_list2(deal, words, 0, 1, kPrefixToken, -1) >= 0;
}

// A compensation source that needs COMPENSATE: false when the check failed and came back.
bool needs_compensate(cmop deal, const cmo_intshort_rule &r, const char *message) {
  if (r.compensation == CMO_INTSHORT_COMPENSATE) return true;
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, message, "", "");
  return false;
}

// MASTER_SERV, PCT n or AMOUNT formula after the compensation word.
void compensation_source(cmop deal, cmo_intshort_rule &r) {
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, "MASTER_SERV")) {
    while (cm_is_word_char(*deal->rec_cursor)) ++deal->rec_cursor; // MASTER_SERVICING
    if (!needs_compensate(deal, r, CMO_MSG_MASTER_SERV_COMPENSATE)) return;
    if (!deal->sect.cmo_has_master_serv_fee) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_MASTER_SERV_UNDEFINED, "", "");
      return;
    }
    r.compensation = CMO_INTSHORT_FROM_MASTER_SERV;
  } else if (pars_maybe_word(deal, "PCT")) {
    if (!needs_compensate(deal, r, CMO_MSG_PCT_COMPENSATE)) return;
    r.compensation = CMO_INTSHORT_BY_PCT;
    r.percentage = pars_dbl(deal);
  } else if (pars_maybe_word(deal, "AMOUNT")) {
    if (!needs_compensate(deal, r, CMO_MSG_AMOUNT_COMPENSATE)) return;
    r.compensation = CMO_INTSHORT_BY_AMOUNT;
    pars_skip_blanks(deal);
    set_expr(r.amount, cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0));
    cm_pars_end_expr(deal);
  }
}

} // namespace

void pars_delinq(cmop deal) {
  cmo_group_sections *gs = record_group(deal);
  if (!gs) return;
  pars_skip_blanks(deal);
  const int32_t word = pars_ith_name_from_list2(deal, kDelinqWords, 0, 1, kPrefix, -1);
  const bool latest = deal->clock.cdu_date == deal->clock.latest_cdu_date;
  switch (word) {
  case DL_ACCUM_LIQUIDATE:
  case DL_ACCUM_DEFAULT: {
    const double v = pars_dbl(deal);
    if (latest) (word == DL_ACCUM_LIQUIDATE ? gs->grp_accum_liquidate : gs->grp_accum_default) = v;
    break;
  }
  case DL_ACCUM: gs->grp_delinq_accum = pars_dbl(deal); break;
  case DL_DELINQ_HIST: read_history(deal, gs->grp_vdelinq_hist); break;
  case DL_PMTDUE_HIST: read_history(deal, gs->grp_vpmtdue_hist); break;
  default: break;
  }
}

void pars_hazbankfraud(cmop deal, int32_t loss_type) {
  if (loss_type < CMO_LOSSREC_HAZARD || loss_type > CMO_LOSSREC_FRAUD) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_BAD_LOSS_TYPE, "", "");
    return;
  }
  cmo_group_sections *gs = record_group(deal);
  if (!gs) return;
  cmo_loss_cover &cover = gs->grp_loss[loss_type - 1];
  pars_skip_blanks(deal);
  switch (pars_ith_name_from_list2(deal, kLossWords, 0, 1, kPrefix, -1)) {
  case LW_WHEN: loss_when(deal, cover, kLossAccumNames[loss_type - 1]); break;
  case LW_LIMIT:
    pars_skip_blanks(deal);
    cover.limit = pars_maybe_word(deal, "NO_LIMIT") ? CMO_NO_LOSS_LIMIT : pars_dbl(deal);
    break;
  case LW_NO_LIMIT: cover.limit = CMO_NO_LOSS_LIMIT; break;
  case LW_ACCUM: cover.accum = pars_dbl(deal); break;
  default: break;
  }
}

void cm_pars_group_intshort(cmop deal, cmo_group_sections *gs, int32_t part) {
  cmo_intshort_rule *&slot = gs->grp_intshort_rules[part];
  if (!slot) slot = cmo_alloc_record<cmo_intshort_rule>(deal);
  if (!slot) return;
  cmo_intshort_rule &r = *slot;
  r.part = part;
  pars_skip_blanks(deal);
  const int32_t comp = pars_ith_name_from_list2(deal, kCompensation, 0, 0, kPrefixToken, -1);
  r.compensation = static_cast<uint8_t>(comp < 0 ? CMO_INTSHORT_NO_WORD : comp);
  compensation_source(deal, r);
  pars_skip_blanks(deal);
  if (r.compensation == CMO_INTSHORT_ALL_COMPENSATE) {
    r.allocation = CMO_INTSHORT_PRO_RATA;
  } else {
    const int32_t alloc = pars_ith_name_from_list2(deal, kAllocation, 0, 1, kPrefixToken, -1);
    if (alloc < 0) return;
    r.allocation = static_cast<uint8_t>(alloc);
  }
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "NO_ACCUM") || pars_maybe_word(deal, "ACCUM")) continue;
    if (!pars_maybe_word(deal, "COMPOUND")) return;
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_OLD_COMPOUND);
  }
}

void cm_pars_fees(cmop deal, int master) {
  cmo_group_sections *gs = record_group(deal);
  if (!gs) return;
  cmo_group_fee &fee = master ? gs->grp_master_serv : gs->grp_trustee;
  if (fee.has)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED,
                      master ? CMO_MSG_DUP_MASTER_SERV_FEE : CMO_MSG_DUP_TRUSTEE_FEE,
                      deal->deal_name.c_str());
  fee.has = 1;
  fee.rate = pars_dbl(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "ADDL_AMT")) set_expr(fee.addl_amt, cm_rec_formula(deal));
}

int cm_pars_delinq_record(cmop deal, int32_t) {
  pars_delinq(deal);
  return 0;
}

int cm_pars_hazbankfraud_record(cmop deal, int32_t rectype) {
  const int32_t kind = rectype == CMO_RT_SPECIAL_HAZARD ? CMO_LOSSREC_HAZARD
                       : rectype == CMO_RT_BANKRUPTCY   ? CMO_LOSSREC_BANKRUPTCY
                       : rectype == CMO_RT_FRAUD        ? CMO_LOSSREC_FRAUD
                                                        : 0;
  pars_hazbankfraud(deal, kind);
  return 0;
}

int cm_pars_intshort_record(cmop deal, int32_t) {
  const int32_t g = cm_sect_group(deal);
  if (g < 0) return 0;
  cmo_group_sections *gs = cm_sect_group_values(deal, g);
  if (!gs) {
    cm_group_errdieno(deal, g);
    return 0;
  }
  if (gs->grp_intshort_rules[CMO_INTSHORT_FULL_PREPAY])
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_INTSHORT_TWICE, g);
  if (group *gr = cm_group_at(deal, g)) gr->grp_has_intshort = 1;
  if (!part_word(deal, kFullPrepay)) return 0;
  cm_pars_group_intshort(deal, gs, CMO_INTSHORT_FULL_PREPAY);
  if (!part_word(deal, kPartPrepay)) return 0;
  cm_pars_group_intshort(deal, gs, CMO_INTSHORT_PART_PREPAY);
  if (!part_word(deal, kBondLoss)) return 0;
  cm_pars_group_intshort(deal, gs, CMO_INTSHORT_BOND_LOSS);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "SSRA")) {
    deal->sect.cmo_uses_ssra = 1;
    cm_pars_group_intshort(deal, gs, CMO_INTSHORT_SSRA);
  }
  // The deal handles the group's interest shortfalls in every period of its runs.
  if (deal->intshort_mode == 0) deal->intshort_mode = 1;
  if (group *gr = cm_group_at(deal, g)) cm_make_group_intshort_records(deal, gr);
  return 0;
}

int cm_pars_fee_record(cmop deal, int32_t rectype) {
  const bool master = rectype == CMO_RT_MASTER_SERVICE_FEE;
  cm_pars_fees(deal, master ? 1 : 0);
  (master ? deal->sect.cmo_has_master_serv_fee : deal->sect.cmo_has_trustee_fee) = 1;
  return 0;
}
