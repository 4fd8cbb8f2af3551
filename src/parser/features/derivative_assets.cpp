// Derivative assets of collateral lines (see parser/features/derivative_assets.h).
#include "parser/features/derivative_assets.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/item_name.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_lookup.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"
#include "symbols/functions/deal_callbacks.h"

// Reads and checks derivative lines of the types CDS, TRS and CPS. cm_pars_swap_asset reads the
// type and its parenthesised body, cm_pars_swap_addl_keyword adds the reference asset or its
// percentage, and cm_validate_parsed_swap_asset then checks the line against that reference. They
// share the pool's servicing record, which holds the reference, the percentage, the flags and the
// credit-default terms. Validation has to come last, since it fills in a missing CDS reference and
// derives the balance of a CPS from its reference.
const char CMO_MSG_NOT_DERIVATIVE_TYPE[] = "\"%s\" is not a valid Derivative Asset type";
const char CMO_MSG_CAP_NO_LONGER[] = "\"CAP\" is no longer supported. Please use \"FIXED_CAP\"";
const char CMO_MSG_VARIABLE_CAP_PREMIUM[] = "CDS with INTSHORT VARIABLE_CAP must have positive premium";
const char CMO_MSG_SWAP_ONLY[] = "\"%s\" can only be used with SWAP asset";
const char CMO_MSG_REF_TWICE[] = "REF_PNUM already defined";
const char CMO_MSG_REF_IN_REINV[] = "SWAP asset with REF_PNUM is not allowed in REINV_COLLAT ";
const char CMO_MSG_REF_NOT_PLACED[] = "Asset \"%s\" must be placed before it is used by REF_PNUM";
const char CMO_MSG_REF_IS_SWAP[] = "Can't use another SWAP asset as REF asset";
const char CMO_MSG_REF_PCT[] = "REF_PCT must be > 0";
const char CMO_MSG_CDS_BALANCE[] =
    "Inconsistent CDS/TRS balance (%.2f) vs Ref asset balance (%.2f) with REF_PCT = %.6f "
    "(pnum=%s)";
const char CMO_MSG_FUNDED_PO[] = "funded CDS/TRS may not have PO pct less than 100";
const char CMO_MSG_CDS_IO[] = "CDS/TRS may not have IO pct less than 100";
const char CMO_MSG_SWAP_NO_REF[] = "SWAP asset must have REF_PNUM info";
const char CMO_MSG_SWAP_AMORT[] =
    "SWAP asset with REF_PNUM can't have AMORT type other than AMORT NONE";
const char CMO_MSG_REF_NOT_NONPERF[] = "Asset %s is NON_PERFORMING but its reference asset is not";

namespace {

constexpr uint8_t kAmortNone = 2;       // pool_amort_namelist
constexpr int8_t kHedgeCode = 6;
constexpr int8_t kPseudoCategory = 13;  // pool_category_namelist
constexpr double kWholePct = 100.0;
// In balance units, not percent; a difference of exactly 1.0 still passes.
constexpr double kBalanceTolerance = 1.0;
constexpr uint8_t kLossWritedown = 1, kLossImplied = 2;
constexpr uint8_t kCoverIntshort = 1, kCoverFixedCap = 2, kCoverVariableCap = 3;

bool is_cds_or_trs(const pool *pip) {
  return pip->pi_agency == CMO_AGENCY_CDS || pip->pi_agency == CMO_AGENCY_TRS;
}

// The servicing record a derivative writes, marked as carrying swap terms.
cmpiserv *swap_servicing(cmop deal, pool *pip) {
  cm_malloc_piservp(deal, pip);
  cmpiserv *serv = pip->pi_cmpiservp;
  if (serv) serv->cmpiserv_flags |= CMO_SERV_SWAP_TERMS;
  return serv;
}

pi_cdsinfo *cdsinfo_of(cmop deal, cmpiserv *serv) {
  if (!serv->serv_cdsinfo) {
    serv->serv_cdsinfo = cmo_alloc_record<pi_cdsinfo>(deal);
    // Write-down is the loss mode from the start, so a line without a loss keyword has it too.
    if (serv->serv_cdsinfo) serv->serv_cdsinfo->cds_loss_mode = kLossWritedown;
  }
  return serv->serv_cdsinfo;
}

// An expression of the credit-default terms into its slot, in place of an earlier one. It ends
// where the expression does: the next term or the body's ")" follows it.
void pars_cds_expression(cmop deal, exprp &slot) {
  exprp e = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
  // The old expression is released only after the new one has been read, so the slot holds a live
  // handle while the reader runs.
  free_expr_slot(slot);
  slot = e;
}

// FUNDED AT: the line's gross rate becomes the funded spread plus the line's coupon, a formula
// in place of any earlier one; it depends on the run when it reads loan symbols.
void funded_gross_rate(cmop deal, const pool *pip, cmpiserv *serv, exprp spread) {
  if (!spread) return;
  // A coupon kept as a formula (its value unset until the run) is added as that formula.
  char number[32];
  std::snprintf(number, sizeof number, "%.12g", pip->pi_wac);
  const char *coupon = pip->pi_wac == CMO_PI_UNSET_DBL && serv->cmpiserv_expr_grossrate
                           ? serv->cmpiserv_expr_grossrate
                           : number;
  // The coupon may point into the gross-rate formula released below, so the text is built and
  // parsed before that release. With a coupon of 1.25 and a spread S the text is "(S + 1.25)".
  const std::string text = std::string("(") + spread + " + " + coupon + ")";
  exprp rate = cm_pars_expr_str(deal, text.c_str());
  free_expr_slot(serv->cmpiserv_expr_grossrate);
  serv->cmpiserv_expr_grossrate = rate;
  serv->cmpiserv_flags |= CMO_SERV_FUNDED_GROSS_RATE;
  if (cm_symbl_check_in_expr(deal, CMO_CHECK_USES_INDEX, rate))
    serv->cmpiserv_flags |= CMO_SERV_VAR_SCHEDCF;
}

// The remaining term, the WALA after ":" (a negative or absent one is 0) and the optional
// HEDGE of a TRS or CPS.
void pars_swap_terms(cmop deal, pool *pip, bool hedge_allowed) {
  cm_pars_wac(deal, pip, nullptr, CMO_ERRCHK_SERIOUS);
  cm_pars_remterm(deal, pip, nullptr, nullptr, cm_pool_line_late_level(deal));
  int32_t wala = cm_pars_wala(deal, pip);
  if (wala < 0) wala = 0;
  // The age must not be negative here, because finish_swap_terms adds it to the remaining term to
  // get the original term.
  pip->pi_wala = pip->pi_pars_wala = pip->pi_bv_wala = wala;
  // For a CDS the word HEDGE is not even tried, so it stays unread and fails at the closing
  // parenthesis.
  pip->pi_hedge_code = hedge_allowed && pars_maybe_word(deal, "HEDGE") ? kHedgeCode : 0;
}

void finish_swap_terms(pool *pip) {
  if (pip->pi_remterm < 0) pip->pi_remterm = 0;
  // A remaining term of 60 and an age of 12 give an original term of 72. The AMORT NONE set below
  // is what validation later demands of a line with a separate reference asset.
  pip->pi_origterm = pip->pi_wala + pip->pi_remterm;
  pip->pi_amort_type = kAmortNone;
}

void pars_cds_trs_body(cmop deal, pool *pip, cmpiserv *serv) {
  pars_exact_char(deal, '(');
  pip->pi_origbal = pars_dbl(deal);
  // The coupon has to be read before the credit terms: VARIABLE_CAP tests it and FUNDED AT adds it
  // to the spread.
  pars_swap_terms(deal, pip, pip->pi_agency == CMO_AGENCY_TRS);
  if (serv) cm_pars_cdsinfo(deal, pip, serv);
  pars_exact_char(deal, ')');
  // The line starts at full balance, so original balance times factor is the stated amount; a
  // balance of zero or less gets factor 0.
  pip->pi_factor = pip->pi_origbal > 0.0 ? 1.0 : 0.0;
  finish_swap_terms(pip);
  deal->coll.has_cds_trs = 1;
  const pi_cdsinfo *cds = serv ? serv->serv_cdsinfo : nullptr;
  if (!cds || !cds->cds_funded) {
    if (serv) serv->cmpiserv_flags |= CMO_SERV_UNFUNDED;
    deal->coll.has_unfunded_cds = 1;
  }
  if (cds && cds->cds_intshort) deal->coll.has_intshort_cds = 1;
}

// A CPS body states no balance; complete_cps takes balance and factor from the reference asset
// during validation.
void pars_cps_body(cmop deal, pool *pip) {
  pars_exact_char(deal, '(');
  pars_swap_terms(deal, pip, true);
  pars_exact_char(deal, ')');
  finish_swap_terms(pip);
  deal->coll.has_cps = 1;
}

// COVERS LOSS: one loss keyword at least.
bool pars_loss_keyword(cmop deal, pi_cdsinfo *cds) {
  // BY_RULES and AT_LIQUIDATION are separate marks that add up, while the two write-down words
  // share one field, where the last one read wins.
  if (pars_maybe_word(deal, "BY_RULES")) cds->cds_by_rules = 1;
  else if (pars_maybe_word(deal, "AT_LIQUIDATION")) cds->cds_at_liquidation = 1;
  else if (pars_maybe_word(deal, "IMPLIED_WRITEDOWN")) cds->cds_loss_mode = kLossImplied;
  else if (pars_maybe_word(deal, "WRITEDOWN")) cds->cds_loss_mode = kLossWritedown;
  else return false;
  return true;
}

// One credit-default term; false at a word that is none of them.
bool pars_cds_term(cmop deal, const pool *pip, cmpiserv *serv, pi_cdsinfo *cds) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "COVERS")) {
    if (pars_maybe_word(deal, "INTSHORT")) {
      // INTSHORT and the cap words write the same field, so the last one read decides: COVERS
      // INTSHORT VARIABLE_CAP ends as code 3.
      cds->cds_intshort = kCoverIntshort;
    } else if (pars_maybe_word(deal, "LOSS")) {
      if (!pars_loss_keyword(deal, cds))
        cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, "Not a valid keyword");
      while (pars_loss_keyword(deal, cds)) {}
    } else {
      cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, "Not a valid keyword");
    }
  } else if (pars_maybe_word(deal, "CAP")) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_CAP_NO_LONGER);
    // If the error above returns, the old word is still read as FIXED_CAP.
    cds->cds_intshort = kCoverFixedCap;
  } else if (pars_maybe_word(deal, "FIXED_CAP")) {
    cds->cds_intshort = kCoverFixedCap;
  } else if (pars_maybe_word(deal, "VARIABLE_CAP")) {
    cds->cds_intshort = kCoverVariableCap;
    pars_cds_expression(deal, cds->cds_variable_cap);
    if (!(pip->pi_wac > 0.0))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_VARIABLE_CAP_PREMIUM);
  } else if (pars_maybe_word(deal, "ACCUM_AMT")) {
    cds->cds_accum_amt = pars_dbl(deal);
  } else if (pars_maybe_word(deal, "ACCUM_PMT_AMT")) {
    cds->cds_accum_pmt_amt = pars_dbl(deal);
  } else if (pars_maybe_word(deal, "FUNDED")) {
    cds->cds_funded = 1;
    // FUNDED alone only marks the line as funded; the gross rate changes only with AT and a
    // spread.
    if (pars_maybe_word(deal, "AT")) {
      pars_cds_expression(deal, cds->cds_funded_spread);
      funded_gross_rate(deal, pip, serv, cds->cds_funded_spread);
    }
  } else {
    // Not an error here: the loop in cm_pars_cdsinfo stops, and the body then requires the closing
    // parenthesis at this word.
    return false;
  }
  return true;
}

void pars_reference(cmop deal, pool *pip, cmpiserv *serv) {
  // A line takes one reference only. Validation makes a CDS without one its own reference, which
  // also fills this field, so REF_PNUM has to be read before validation.
  if (serv->serv_ref_pip) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_REF_TWICE);
    return;
  }
  if (deal->coll.reading_reinv) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_REF_IN_REINV);
    return;
  }
  pars_skip_blanks(deal);
  cmo_itemname name;
  cm_pars_item_name(deal, &name, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, "REF_PNUM");
  // The name is copied into a string before its long form is freed, because the lookup and the
  // error message still need it.
  const std::string wanted = cm_longname(&name);
  cmo_free_embed_longname(deal, &name);
  // The line itself is no line placed before it.
  pool *ref = cm_pnum_to_pip(deal, wanted.c_str());
  if (ref == pip) ref = nullptr;
  if (!ref) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_REF_NOT_PLACED, wanted.c_str());
    return;
  }
  cm_malloc_piservp(deal, ref);
  cmpiserv *ref_serv = ref->pi_cmpiservp;
  if (!ref_serv) return;
  // A reference to another pool marks an asset as a derivative, while a reference to itself is
  // allowed. If B refers to A, a later C may refer to A but not to B.
  if (ref_serv->serv_ref_pip && ref_serv->serv_ref_pip != ref) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_REF_IS_SWAP);
    return;
  }
  // Zero means no REF_PCT was read yet. As REF_PCT itself must be positive, the two keywords can
  // come in either order: an earlier percentage is kept and a later one replaces this 100.
  if (serv->cmpiserv_ref_pct == 0.0) serv->cmpiserv_ref_pct = kWholePct;
  // The referenced asset becomes its own reference, which lets further lines share it under the
  // test above.
  ref_serv->serv_ref_pip = ref;
  serv->serv_ref_pip = ref;
  for (cmpiserv *s : {serv, ref_serv}) s->cmpiserv_flags |= CMO_SERV_FEATURES | CMO_SERV_NO_CLUSTER;
  deal->coll.uses_ref_assets = 1;
}

// The balance check of a CDS or TRS against its reference asset.
void check_balance(cmop deal, const pool *pip, const pool *ref, double pct, int at_line_parse) {
  // For a REMIC reference the comparison is left out while the line is being parsed, and is made
  // only when validation is called with at_line_parse 0.
  if (ref->pi_category == CMO_POOL_CAT_REMIC && at_line_parse) return;
  if (ref->pi_category == kPseudoCategory && ref->pi_cmop) {
    cm_not_supported(deal, "Payment-in-kind amount of the child tranche of asset", ref->pi_pnum);
    return;
  }
  const double line = pip->pi_origbal * pip->pi_factor;
  // A reference balance of 2,000,000 at 50 percent expects 1,000,000: a line of 1,000,000.80
  // passes, one of 1,000,002 is reported.
  const double expected = cm_pool_balance(ref) * pct / kWholePct;
  if (std::fabs(line - expected) > kBalanceTolerance)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_CDS_BALANCE, line, expected, pct,
                      pip->pi_pnum);
}

void mark_group(cmop deal, const pool *pip, const cmpiserv *serv) {
  // Repeats on the line's group the marks that parsing set on the whole deal; a group number that
  // resolves to nothing is passed over.
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return;
  const pi_cdsinfo *cds = serv->serv_cdsinfo;
  if (pip->pi_agency == CMO_AGENCY_CPS) {
    g->gp_has_cps = 1;
    return;
  }
  g->gp_has_cds_trs = 1;
  if (serv->cmpiserv_flags & CMO_SERV_UNFUNDED) g->gp_has_unfunded_cds = 1;
  if (cds && cds->cds_intshort) g->gp_has_intshort_cds = 1;
}

void check_cds_trs(cmop deal, pool *pip, cmpiserv *serv, int at_line_parse) {
  pool *ref = serv->serv_ref_pip;
  const pi_cdsinfo *cds = serv->serv_cdsinfo;
  // A CDS that is its own reference has nothing to be compared with, and a TRS without a reference
  // gets here with NULL and is refused later by the caller.
  if (ref && ref != pip) {
    // The reference is marked as referenced unless the terms say AT_LIQUIDATION; a line without
    // credit terms counts as not saying so.
    if ((!cds || !cds->cds_at_liquidation) && ref->pi_cmpiservp)
      ref->pi_cmpiservp->cmpiserv_flags |= CMO_SERV_REFERENCED;
    check_balance(deal, pip, ref, serv->cmpiserv_ref_pct, at_line_parse);
  }
  mark_group(deal, pip, serv);
  if (cds && cds->cds_funded && pip->pi_pct != kWholePct)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_FUNDED_PO);
  if (pip->pi_int_pct != kWholePct)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_CDS_IO);
}

void complete_cps(cmop deal, pool *pip, cmpiserv *serv) {
  pool *ref = serv->serv_ref_pip;
  if (ref) {
    // A reference of 500,000 at 40 percent and factor 0.8 gives an original balance of 200,000
    // and, with the same factor, a current one of 160,000.
    pip->pi_origbal = ref->pi_origbal * serv->cmpiserv_ref_pct / kWholePct;
    pip->pi_factor = ref->pi_factor;
    if (ref != pip && ref->pi_cmpiservp) ref->pi_cmpiservp->cmpiserv_flags |= CMO_SERV_REFERENCED;
  }
  mark_group(deal, pip, serv);
}

} // namespace

void cm_pars_swap_asset(cmop deal, pool *pip) {
  // Category 0 passes as no conflict; any other category than SWAP is reported and, if the error
  // returns, overwritten.
  if (pip->pi_category != 0 && pip->pi_category != CMO_POOL_CAT_SWAP)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_CONFLICTING_CATEGORY);
  pip->pi_category = CMO_POOL_CAT_SWAP;
  std::strcpy(pip->pi_pooltype, "00");
  cmpiserv *serv = swap_servicing(deal, pip);
  pars_skip_blanks(deal);
  const int32_t type = pars_agency(deal);
  // When no type word matches, the agency already on the pool stays and decides which body is
  // read.
  if (type >= 0) pip->pi_agency = type;
  if (pip->pi_agency == CMO_AGENCY_CPS) {
    pars_cps_body(deal, pip);
  } else if (is_cds_or_trs(pip)) {
    pars_cds_trs_body(deal, pip, serv);
  } else {
    // The name table is indexed only for a matched type; without one the message shows an empty
    // name.
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NOT_DERIVATIVE_TYPE,
               type >= 0 ? ocmoagency_name_mbs[type] : "");
  }
}

void cm_pars_cdsinfo(cmop deal, pool *pip, cmpiserv *serv) {
  pi_cdsinfo *cds = cdsinfo_of(deal, serv);
  if (!cds) return;
  // Terms may come in any order and may repeat; for a repeated value the later one replaces the
  // earlier.
  while (pars_cds_term(deal, pip, serv, cds)) {}
}

void cm_pars_swap_addl_keyword(cmop deal, pool *pip, int32_t code) {
  if (pip->pi_category != CMO_POOL_CAT_SWAP) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SWAP_ONLY, pi_addl_list[code]);
    return;
  }
  cmpiserv *serv = swap_servicing(deal, pip);
  if (!serv) return;
  // Every code other than REF_PCT is read as a reference name, so callers must pass only the
  // reference keywords.
  if (code != CMO_PK_REF_PCT) {
    pars_reference(deal, pip, serv);
    return;
  }
  const double pct = pars_dbl(deal);
  // Written as a negation so that a value that is not a number is refused as well.
  if (!(pct > 0.0)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_REF_PCT);
    return;
  }
  serv->cmpiserv_ref_pct = pct;
}

void cm_validate_parsed_swap_asset(cmop deal, pool *pip, int at_line_parse) {
  cmpiserv *serv = swap_servicing(deal, pip);
  if (!serv) return;
  // A CDS may stand alone: it becomes its own reference at 100 percent, which skips the balance,
  // AMORT and non-performing checks. TRS and CPS lines get no such default and fail below without
  // a reference.
  if (pip->pi_agency == CMO_AGENCY_CDS && !serv->serv_ref_pip) {
    serv->serv_ref_pip = pip;
    serv->cmpiserv_ref_pct = kWholePct;
  }
  // These run before the test for a missing reference, so both helpers have to accept a NULL one.
  if (is_cds_or_trs(pip)) check_cds_trs(deal, pip, serv, at_line_parse);
  else if (pip->pi_agency == CMO_AGENCY_CPS) complete_cps(deal, pip, serv);
  const pool *ref = serv->serv_ref_pip;
  if (!ref) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SWAP_NO_REF);
    return;
  }
  if (ref == pip) return;
  if (pip->pi_amort_type != kAmortNone) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SWAP_AMORT);
    return;
  }
  // A reference asset without a servicing record counts as performing.
  const bool ref_nonperf = ref->pi_cmpiservp && ref->pi_cmpiservp->cmpiserv_non_performing;
  if (serv->cmpiserv_non_performing && !ref_nonperf)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_REF_NOT_NONPERF,
                      pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum);
}
