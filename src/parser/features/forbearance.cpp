// Forbearance and deferred interest (see parser/features/forbearance.h).
#include "parser/features/forbearance.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/loan_dates.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_FORB_NO_LOSS[] = "deal without loss can't have FORBEARANCE_AMOUNT";
const char CMO_MSG_FORB_NEGATIVE[] = "asset %s has negative FORBEARANCE_AMOUNT (%.2f)";
const char CMO_MSG_FORB_NO_DEFAULT_AMT[] =
    "asset %s has FORBEARANCE_AMOUNT (%.2f), but TREAT_FORBEARANCE_AS_xxx is not explicitly set";
const char CMO_MSG_FORB_NO_DEFAULT[] =
    "asset %s has FORBEARANCE_AMOUNT, but TREAT_FORBEARANCE_AS_xxx is not explicitly set";
const char CMO_MSG_FORB_MISSING_METHOD[] =
    "asset %s has FORBEARANCE_AMOUNT, but missing AS_LOSS|AS_NONPBAL";
const char CMO_MSG_FORB_NEED_SPACE[] = "Need a space before %.20s ";
const char CMO_MSG_FORB_ADDL_EXPECTED[] = "ADDL_FORBEARANCE_METHOD AS_LOSS|AS_NONPBAL expected";
const char CMO_MSG_FORB_MUST_EXPLICIT[] =
    "must have explicit ADDL_FORBEARANCE_METHOD AS_LOSS|AS_NONPBAL";
const char CMO_MSG_DEFERINT_NEGATIVE[] = "DEFERINT CURAMT can't be negative (%.2f)";

namespace {

// The servicing record, made when missing and marked as carrying keyword terms.
cmpiserv *marked_servicing(cmop deal, pool *pip) {
  cm_malloc_piservp(deal, pip);
  if (pip->pi_cmpiservp) pip->pi_cmpiservp->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  return pip->pi_cmpiservp;
}

bool amount_follows(cmop deal) {
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  return (c >= '0' && c <= '9') || c == '(' || c == '-' || c == '.';
}

// AS_LOSS or AS_NONPBAL at the cursor (its treatment), else CMO_FORB_NONE; a keyword run into
// the next text is reported at EXTENDED.
uint8_t pars_treatment(cmop deal) {
  uint8_t t = CMO_FORB_NONE;
  if (pars_maybe_word(deal, "AS_LOSS")) t = CMO_FORB_AS_LOSS;
  else if (pars_maybe_word(deal, "AS_NONPBAL")) t = CMO_FORB_AS_NONPBAL;
  else if (pars_maybe_len(deal, "AS_LOSS")) t = CMO_FORB_AS_LOSS;
  else if (pars_maybe_len(deal, "AS_NONPBAL")) t = CMO_FORB_AS_NONPBAL;
  else return t;
  const char c = *deal->rec_cursor;
  if (c != '\0' && !cm_is_blank(c))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FORB_NEED_SPACE, deal->rec_cursor);
  if (t == CMO_FORB_AS_LOSS && deal->coll.forb_recovery_rpl) deal->coll.forb_rpl_as_loss = 1;
  return t;
}

// One amount with its treatment; false when the loop ends after it.
bool one_amount(cmop deal, pool *pip, cmpiserv &serv) {
  double amount = pars_dbl(deal);
  if (amount < 0.0) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FORB_NEGATIVE, pip->pi_pnum, amount);
    amount = 0.0;
  }
  cmo_collat_fields &coll = deal->coll;
  if (amount != 0.0) {
    coll.has_forbearance = 1;
    if (coll.forb_default_treatment == CMO_FORB_NONE) {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FORB_NO_DEFAULT_AMT, pip->pi_pnum, amount);
      coll.forb_default_treatment = CMO_FORB_AS_NONPBAL;
    }
  }
  uint8_t t = pars_treatment(deal);
  const bool is_explicit = t != CMO_FORB_NONE;
  if (!is_explicit) {
    if (serv.serv_forb_treatment != CMO_FORB_NONE) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FORB_MISSING_METHOD, pip->pi_pnum);
      return false;
    }
    t = coll.forb_default_treatment;
  }
  if (t != CMO_FORB_NONE) {
    if (is_explicit)
      serv.serv_forb_treatment =
          serv.serv_forb_treatment == CMO_FORB_NONE || serv.serv_forb_treatment == t ? t
                                                                                     : CMO_FORB_MIXED;
    (t == CMO_FORB_AS_LOSS ? serv.serv_forb_loss : serv.serv_forb_nonpbal) = amount;
    coll.forb_treatments |= static_cast<uint8_t>(1u << t);
  }
  return is_explicit && amount_follows(deal);
}

} // namespace

void cm_pars_forb_amount(cmop deal, pool *pip) {
  if (!deal->losses_flag) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_FORB_NO_LOSS);
    return;
  }
  cmpiserv *serv = marked_servicing(deal, pip);
  if (!serv) return;
  if (amount_follows(deal))
    while (one_amount(deal, pip, *serv)) {
    }
  serv->serv_forb_amount = serv->serv_forb_loss + serv->serv_forb_nonpbal;
  serv->serv_forb_factor = 1.0;
  const bool addl = pars_maybe_word(deal, "ADDL_FORBEARANCE_METHOD") != 0;
  if (addl || serv->serv_forb_treatment == CMO_FORB_NONE) {
    const uint8_t t = pars_treatment(deal);
    if (t != CMO_FORB_NONE) serv->serv_forb_treatment = t;
    else if (addl) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_FORB_ADDL_EXPECTED);
  }
  if (serv->serv_forb_treatment == CMO_FORB_MIXED) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_FORB_MUST_EXPLICIT);
    return;
  }
  if (serv->serv_forb_treatment == CMO_FORB_NONE) return;
  deal->coll.forb_treatments |= static_cast<uint8_t>(1u << serv->serv_forb_treatment);
  if (deal->coll.forb_default_treatment == CMO_FORB_NONE)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FORB_NO_DEFAULT, pip->pi_pnum);
}

namespace {

const char *const kDeferintKeywords[] = {"CURAMT", "COMPOUND", "SACTERM", "REPAY",
                                         "NEXT_REPAY_DATE", nullptr};
enum { kCuramt, kCompound, kSacterm, kRepay, kNextRepayDate };
const char *const kCompoundWords[] = {"FALSE", "TRUE", "AMORTTRUE", nullptr};
// Longer words first where one begins with another.
const char *const kRepayWords[] = {"FULL", "INSTALLMENT_INC_SACTERM", "INSTALLMENT", "SCHEDULE",
                                   nullptr};

constexpr int32_t kWholeWord = 2;

void one_deferint_term(cmop deal, pool *pip, cmpiserv_deferint &di) {
  switch (pars_ith_name_from_list2(deal, kDeferintKeywords, 0, 1, kWholeWord, -1)) {
  case kCuramt:
    if (pars_maybe_token(deal, "ROLL_FROM_ISSUE")) {
      di.di_curamt = CMO_DEFERINT_ROLL_FROM_ISSUE;
      break;
    }
    di.di_curamt = pars_dbl(deal);
    if (di.di_curamt < 0.0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFERINT_NEGATIVE, di.di_curamt);
      di.di_curamt = 0.0;
    }
    break;
  case kCompound: di.di_compound = pars_ith_name_from_list2(deal, kCompoundWords, 0, 1, kWholeWord, 0); break;
  case kSacterm:
    di.di_sacterm = pars_maybe_token(deal, "FULL") ? CMO_DEFERINT_SACTERM_FULL : pars_longint(deal);
    break;
  case kRepay: di.di_repay = pars_ith_name_from_list2(deal, kRepayWords, 0, 1, kWholeWord, 0); break;
  case kNextRepayDate:
    di.di_next_repay = pars_int_or_loan_date(deal, pip, CMO_LOAN_DATE_FROM_ISSUE, nullptr);
    break;
  default: break; // the keyword reader has reported it
  }
}

} // namespace

void cm_pars_loan_deferint(cmop deal, pool *pip) {
  cmpiserv *serv = marked_servicing(deal, pip);
  if (!serv) return;
  if (!serv->cmpiserv_deferintp) serv->cmpiserv_deferintp = cmo_alloc_record<cmpiserv_deferint>(deal);
  cmpiserv_deferint *di = serv->cmpiserv_deferintp;
  if (!di) return;
  di->di_kind = CMO_DEFERINT_KIND;
  pars_exact_char(deal, '(');
  while (!pars_maybe_char(deal, ')')) {
    char *before = deal->rec_cursor;
    if (!pars_data_remains(deal)) {
      pars_exact_char(deal, ')');
      return;
    }
    one_deferint_term(deal, pip, *di);
    if (deal->rec_cursor == before) return; // a taken error read nothing: no endless loop
  }
}
