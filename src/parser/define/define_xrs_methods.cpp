// DEFINE XRSFRAC, RPL_METHOD, LPL_METHOD and FCP_METHOD (see
// parser/define/define_xrs_methods.h).
#include "parser/define/define_xrs_methods.h"

#include <memory>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "expr/parseval.h"
#include "parser/define/define_names.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"

const char CMO_MSG_XRSFRAC_BAD_NUMBER[] = "bad XRS number";
const char CMO_MSG_XRSFRAC_TWICE[] = "XRSFRAC for group %d xrs %d defined twice";
const char CMO_MSG_RPL_TREAT_TWICE[] = "For deal %.200s duplicated DEFINE RPL_METHOD TREAT_AS_X";

namespace {

constexpr int32_t kWholeWord = 2;
// XRSFRAC check modes of a group.
constexpr int8_t kChecked = 1;
constexpr int8_t kNoCheck = 2;
// Writeup bits of the RPL method.
constexpr int32_t kWriteupLossBlocks = 1;
constexpr int32_t kWriteupPaiddown = 2;
constexpr int32_t kWriteupUnlimited = 4;
// The deal's include-paid-down writeup mark as the RPL method sets it.
constexpr uint8_t kPaiddownByRplMethod = 1;

// RPL keywords; the treatment words in treatment order (1 to 5).
enum : int32_t {
  kNetWithLpl,
  kTurboAmb,
  kTurboNonPo,
  kAlwaysReduceLossAccum,
  kTreatAsNegLoss,
  kTreatAsPrepay,
  kTreatAsCash,
  kTreatAsSched,
  kTreatAsInterest,
  kWriteupLoss,
  kWriteupLossInclPaiddown,
};
const char *const rpl_keyword_list[] = {
    "NET_WITH_LPL",                           // kNetWithLpl
    "TURBO_AMB",                              // kTurboAmb
    "TURBO_NON_PO",                           // kTurboNonPo
    "ALWAYS_REDUCE_LOSS_ACCUM",               // kAlwaysReduceLossAccum
    "TREAT_AS_NEG_LOSS",                      // kTreatAsNegLoss: treatment 1
    "TREAT_AS_PREPAY",                        // kTreatAsPrepay: 2
    "TREAT_AS_CASH",                          // kTreatAsCash: 3
    "TREAT_AS_SCHED",                         // kTreatAsSched: 4
    "TREAT_AS_INTEREST",                      // kTreatAsInterest: 5
    "WRITEUP_LOSS_BLOCKS",                    // kWriteupLoss
    "WRITEUP_LOSS_BLOCKS_INCLUDING_PAIDDOWN", // kWriteupLossInclPaiddown
    nullptr,
};
// Modifiers after a writeup keyword.
enum : int32_t { kIncPaiddown, kUnlimitCombineClass };
const char *const rpl_writeup_modifier_list[] = {"INC_PAIDDOWN", "UNLIMIT_COMBINE_CLASS", nullptr};

// LPL keywords; the treatment words in treatment order (1 to 3).
enum : int32_t { kLplNetWithRpl, kLplTurboAmb, kTreatAsNegRec };
const char *const lpl_keyword_list[] = {
    "NET_WITH_RPL",                    // kLplNetWithRpl
    "TURBO_AMB",                       // kLplTurboAmb
    "TREAT_AS_NEG_REC",                // kTreatAsNegRec: treatment 1
    "TREAT_AS_NEG_PREP",               // treatment 2
    "TREAT_AS_NEG_PREP_AND_ADDL_LOSS", // treatment 3
    nullptr,
};
const char *const fcp_keyword_list[] = {"TREAT_AS_MISC_INTEREST", nullptr};

cmo_rpl_method &method(cmop deal) {
  auto &slot = deal->define.rpl_method;
  if (!slot) slot = std::make_unique<cmo_rpl_method>();
  return *slot;
}

// The keyword at the cursor from the table; -1 (its error having come back) when none.
int32_t pars_method_keyword(cmop deal, const char *const *table) {
  pars_skip_blanks(deal);
  return pars_ith_name_from_list2(deal, table, 0, 1, kWholeWord, -1);
}

void include_paiddown(cmop deal, cmo_rpl_method &m) {
  m.rpl_writeup |= kWriteupPaiddown;
  deal->blocks.cmo_writeup_incl_paiddown = kPaiddownByRplMethod;
}

// The modifiers after a writeup keyword, while the next word is one of them.
void pars_writeup_modifiers(cmop deal, cmo_rpl_method &m) {
  while (pars_data_remains(deal)) {
    const int32_t mod =
        pars_ith_name_from_list2(deal, rpl_writeup_modifier_list, 0, 0, kWholeWord, -1);
    if (mod == kIncPaiddown) include_paiddown(deal, m);
    else if (mod == kUnlimitCombineClass) m.rpl_writeup |= kWriteupUnlimited;
    else return;
  }
}

void apply_rpl_keyword(cmop deal, cmo_rpl_method &m, int32_t kw) {
  switch (kw) {
  case kNetWithLpl: m.rpl_net_with_lpl = 1; break;
  case kTurboAmb: m.rpl_turbo_amb = 1; break;
  case kTurboNonPo: m.rpl_turbo_non_po = 1; break;
  case kAlwaysReduceLossAccum: m.rpl_always_reduce_loss_accum = 1; break;
  case kWriteupLoss:
    m.rpl_writeup = kWriteupLossBlocks;
    pars_writeup_modifiers(deal, m);
    break;
  case kWriteupLossInclPaiddown:
    m.rpl_writeup = kWriteupLossBlocks;
    include_paiddown(deal, m);
    pars_writeup_modifiers(deal, m);
    break;
  default: m.rpl_treat = kw - kTreatAsNegLoss + 1; break;
  }
}

} // namespace

void cm_pars_define_xrsfrac(cmop deal) {
  pars_skip_blanks(deal);
  const bool no_check = pars_maybe_word(deal, "NO_CHECK");
  pars_skip_blanks(deal);
  const int32_t no = cm_pars_maybe_group(deal);
  pars_skip_blanks(deal);
  if (!pars_exact_word(deal, "XRS")) return;
  const int32_t strip = pars_longint(deal);
  group *g = cm_resolve_groupno(deal, no);
  if (!g) return;
  if (strip < 1 || strip > g->gp_nxrs || !g->gp_vxrs || !g->gp_vxrs[strip - 1]) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XRSFRAC_BAD_NUMBER);
    return;
  }
  if (no_check) g->gp_xrsfrac_mode = kNoCheck;
  else if (g->gp_xrsfrac_mode == 0) g->gp_xrsfrac_mode = kChecked;
  xrs_band &band = *g->gp_vxrs[strip - 1];
  if (band.xrs_frac_expr) {
    free_expr_slot(band.xrs_frac_expr);
    if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_XRSFRAC_TWICE, no, strip);
  }
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '=')) return;
  band.xrs_frac_expr = cm_pars_define_formula(deal);
}

void cm_pars_define_rpl_method(cmop deal) {
  const bool treated = deal->define.rpl_method && deal->define.rpl_method->rpl_treat != 0;
  cmo_rpl_method &m = method(deal);
  if (treated && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_RPL_TREAT_TWICE, deal->deal_name.c_str());
  while (pars_data_remains(deal)) {
    const int32_t kw = pars_method_keyword(deal, rpl_keyword_list);
    if (kw < 0) return;
    apply_rpl_keyword(deal, m, kw);
  }
}

void cm_pars_define_lpl_method(cmop deal) {
  cmo_rpl_method &m = method(deal);
  while (pars_data_remains(deal)) {
    const int32_t kw = pars_method_keyword(deal, lpl_keyword_list);
    if (kw < 0) return;
    if (kw == kLplNetWithRpl) m.lpl_net_with_rpl = 1;
    else if (kw == kLplTurboAmb) m.lpl_turbo_amb = 1;
    else m.lpl_treat = kw - kTreatAsNegRec + 1;
  }
}

void cm_pars_define_fcp_method(cmop deal) {
  cmo_rpl_method &m = method(deal);
  do {
    if (pars_method_keyword(deal, fcp_keyword_list) < 0) return;
    m.fcp_treat_as_misc_interest = 1;
  } while (pars_data_remains(deal));
}
