// The fixed argument forms of PAY rules that reach outside the deal's own tranches and classes:
// SAMEAS (a tranche of another deal), RECOLLAT (collateral moved between groups), BUY_COLLAT and
// SELL_COLLAT (collateral trading) and HEDGE (hedge legs the deal pays), and the check of PAY
// CASH_ACCOUNT rules.
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "parser/credit/amendment_records.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/explicit_forms.h"
#include "parser/rules/rule_arg_forms.h"
#include "parser/rules/rule_arg_read.h"

const char CMO_MSG_TBA_NEEDS_REINV_END[] = "REINV_END_DATE required for deals with TBA loans ";

namespace {

// Pay types of pay_list handled here.
enum : int32_t {
  PAY_SAMEAS = 16,
  PAY_CASH_ACCOUNT = 17,
  PAY_RECOLLAT = 18,
  PAY_BUY_COLLAT = 20,
  PAY_HEDGE = 22,
  PAY_SELL_COLLAT = 23,
};

// Typed argument kinds.
enum : int32_t { K_HEDGE = 1, K_KEYWORD = 3, K_FREE_NAME = 4, K_TRANCHE = 5,
                 K_AMOUNT = 7, K_GROUP = 11 };

constexpr int32_t kModifierShortfall = 9510;
constexpr uint8_t kTradingRecollat = 1;
constexpr uint8_t kTradingBuyCollat = 2;
// The open mode in which SAMEAS references are recorded without their kinds.
constexpr uint8_t kOpenModeNoChildren = 1;
// BUY_COLLAT: REINV_END_DATE NONE, and the TBA kinds of the first record's code.
constexpr int32_t kNoReinvEndDate = 99999999;
constexpr int32_t kBuyTba = 1;
constexpr int32_t kBuySyntheticTba = 2;

constexpr const char *kSameasText = "SAMEAS";
constexpr const char *kByExpectedFmt = "%s: keyword (BY) expected";
constexpr const char *kOfExpectedFmt = "%s: keyword (OF) expected";
constexpr const char *kPayCashAccountTipped =
    "PAY: CASH_ACCOUNT( ... ) statement useless because it occurs after bucket has been tipped";
constexpr const char *kPayLegFmt =
    "HEDGE (\"%s\", \"%s\") must be DEAL_PAYS to be valid in \"pay:\" rule";
constexpr const char *kSellTarget =
    "pay: SELL_COLLAT requires target_expression as a first argument ";

// The deal has been redeemed as of the update being read: an update file's optional redemption
// gave a redemption update date, and the current update date has reached it.
bool deal_redeemed(const cmo *deal) {
  return deal->clock.redeem_cdu_date != 0 && deal->clock.cdu_date >= deal->clock.redeem_cdu_date;
}

int sameas(pra_form &f) {
  cmop deal = f.deal;
  cmo_rule_arg_fields &marks = deal->items.rules.args;
  marks.dealref_kinds |= 1u << CMO_DEALREF_KIND_SAMEAS;
  marks.sameas = 1;
  if (!pra_form_open(f)) return 1;
  pra_form_read(f, K_TRANCHE);
  if (trp t = static_cast<trp>(f.current->pra_objp)) t->t_paid_sameas = 1;
  pra_form_read(f, K_KEYWORD);
  if (!pra_has_argkey(f.current, ARGKEY_BY)) {
    cm_errdief(deal, 0, kByExpectedFmt, kSameasText);
    return 1;
  }
  pra_form_read(f, K_FREE_NAME);
  const prap *other_tranche = f.current;
  pra_form_read(f, K_KEYWORD);
  if (!pra_has_argkey(f.current, ARGKEY_OF)) {
    cm_errdief(deal, 0, kOfExpectedFmt, kSameasText);
    return 1;
  }
  pra_form_read(f, K_FREE_NAME);
  prap *deal_name = f.current;
  cmo_dealref *ref = cm_addto_dealref(deal, cm_prap_name(deal_name),
                                      cm_prap_name(other_tranche), nullptr,
                                      CMO_DEALREF_KIND_SAMEAS);
  if (!ref) return 1;
  if (deal->open_mode == kOpenModeNoChildren || deal_redeemed(deal)) {
    ref->dr_kinds = 0;
    deal_name->pra_objp = nullptr;
    deal_name->pra_trname.text[0] = '\0';
  } else {
    deal_name->pra_objp = ref;
  }
  pra_form_close(f);
  return 1;
}

int recollat(pra_form &f) {
  cmop deal = f.deal;
  deal->items.rules.collat_trading |= kTradingRecollat;
  if (!pra_form_open(f)) return 1;
  pra_form_read(f, K_GROUP);
  group *g = cm_resolve_groupno(deal, f.current->pra_code);
  if (!g) return 1;
  if (g->gp_kind != CMO_GROUP_ORDINARY) deal->items.rules.args.collat_option2_cleared = 1;
  pra_form_close(f);
  return 1;
}

int buy_collat(pra_form &f) {
  cmop deal = f.deal;
  deal->items.rules.collat_trading |= kTradingBuyCollat;
  if (!pra_form_open(f)) return 1;
  bool price = pra_form_read(f, K_FREE_NAME) == 1;
  prap *loan = f.current;
  loan->pra_date = 0;
  if (pra_maybe_word(deal, "REINV_END_DATE")) {
    loan->pra_date = pra_maybe_word(deal, "NONE") ? kNoReinvEndDate
                                                   : pars_date_chk_errlevel(deal, 0);
    if (!pars_exact_char(deal, ',')) return 1;
  }
  loan->pra_code = 0;
  const bool tba = pra_maybe_word(deal, "TBA") != 0;
  const bool synthetic = !tba && pra_maybe_word(deal, "SYNTHETIC_TBA") != 0;
  if (tba || synthetic) {
    loan->pra_code = tba ? kBuyTba : kBuySyntheticTba;
    // A DEAL_AMENDED_ON section read before the rules may give the date once the deal is
    // parsed; cm_check_tba_reinv_end_date then asks again.
    if (deal->clock.reinv_end_date == 0 && !cm_deal_amends_reinv_end_date(deal)) {
      cm_errdief(deal, 0, "%s", CMO_MSG_TBA_NEEDS_REINV_END);
      return 1;
    }
    if (pars_maybe_char(deal, ',')) price = true;
  }
  // The commas of the form are optional, so a price also reads where none came before it
  // (`"T1" REINV_END_DATE NONE, 100` or `"T1" 100`): anything but ")" is the price.
  if (price || !pars_peek_char(deal, ')')) pra_form_read(f, K_AMOUNT);
  pra_form_close(f);
  return 1;
}

int hedge_legs(pra_form &f) {
  cmop deal = f.deal;
  if (pra_maybe_word(deal, "SHORTFALL")) f.rule->pr_kind = kModifierShortfall;
  if (!pra_form_open(f)) return 1;
  int more = pra_form_read(f, K_HEDGE);
  pra_form_take_hedge(f);
  if (!pra_form_hedge_legs(f, more, CMO_HLEG_DEAL_PAYS, kPayLegFmt)) return 1;
  pra_form_close(f);
  return 1;
}

int sell_collat(pra_form &f) {
  cmop deal = f.deal;
  deal->items.rules.sells_collat = 1;
  if (!pra_form_open(f)) return 1;
  pra_form_read(f, K_AMOUNT);
  if (f.current->pra_code != PRA_CODE_EXPR) {
    cm_errdief(deal, 0, "%s", kSellTarget);
    return 1;
  }
  if (pra_form_read(f, K_AMOUNT) == 1) pra_form_read(f, K_AMOUNT);
  pra_form_close(f);
  return 1;
}

} // namespace

int pra_pay_outside_form(cmop deal, payrule *block, prp *rule) {
  pra_form f{deal, block, rule};
  switch (rule->pr_subtype) {
  case PAY_SAMEAS: return sameas(f);
  case PAY_CASH_ACCOUNT: pra_check_bucket_tipped(deal, block, kPayCashAccountTipped); return 0;
  case PAY_RECOLLAT: return recollat(f);
  case PAY_BUY_COLLAT: return buy_collat(f);
  case PAY_HEDGE: return hedge_legs(f);
  case PAY_SELL_COLLAT: return sell_collat(f);
  default: return 0;
  }
}

void cm_check_tba_reinv_end_date(cmop deal) {
  if (deal->clock.reinv_end_date != 0 || !(deal->items.rules.collat_trading & kTradingBuyCollat))
    return;
  for (const pool *p : deal->coll.v_reinv)
    if (p && p->pi_loanattrp && p->pi_loanattrp->la_tba != 0) {
      cm_errdief(deal, 0, "%s", CMO_MSG_TBA_NEEDS_REINV_END);
      return;
    }
}
