// The credit-enhancement record of an update file. The update reader of credit enhancements
// takes every keyword written here (STARTING_BALANCE, TOTAL_PAYOUT_ACCUM, and CLAIM_BUCKET with
// ACCUM_DEFERCLAIM and ACCUM_DEFERCLAIM_INT on a financial guaranty). The claim buckets go behind
// the 3.3g version gate, which older readers skip.
#include "api/writer/cdu_credit_record.h"

#include "api/foundation/entry_shell.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/credits.h"
#include "deal/items/lookups.h"

namespace {

const char *const kCreditKindNames[] = {"RESERVE_FUND", "LETTER_OF_CREDIT", "FINANCIAL_GUARANTY"};

// A claim bucket's deferred amounts as of the update month; an amount the latest update file did
// not give stands at CMO_CBT_NOT_GIVEN and is not written.
void append_bucket(std::string &text, const cmo_claim_bucket &b) {
  bool written = false;
  const auto open = [&] {
    text += cdu_format(" {#VERCOMP}{3.3g}{CLAIM_BUCKET \"%s\"", b.cbt_name ? b.cbt_name : "");
    written = true;
  };
  if (b.cbt_accum_deferclaim > CMO_CBT_NOT_GIVEN) {
    open();
    text += cdu_format(" ACCUM_DEFERCLAIM %.2f", b.cbt_accum_deferclaim);
  }
  if (b.cbt_accum_deferclaim_int > CMO_CBT_NOT_GIVEN) {
    if (!written) open();
    else text += "  ";
    text += cdu_format(" ACCUM_DEFERCLAIM_INT %.2f", b.cbt_accum_deferclaim_int);
  }
  if (written) text += "}{}";
}

} // namespace

std::string cm_wcdu_credit_text(cmop deal, const OCMO_WCDUCRED &cred) {
  if (cred.wcducred_kind < 0 || cred.wcducred_kind > 2 || !cred.wcducred_name) {
    cm_errdief(deal, CMO_ERRCHK_FATAL,
               "Credit-enhancement record of kind %d (name %s) cannot be written",
               static_cast<int>(cred.wcducred_kind),
               cred.wcducred_name ? cred.wcducred_name : "missing");
    return "";
  }
  std::string text = cdu_format("%c %s %s STARTING_BALANCE %.2f TOTAL_PAYOUT_ACCUM %.2f", ' ',
                                kCreditKindNames[cred.wcducred_kind], cred.wcducred_name,
                                cred.wcducred_starting_balance, cred.wcducred_total_payout_accum);
  for (auto *b = static_cast<const cmo_claim_bucket *>(cred.wcducred_claim_buckets); b;
       b = b->cbt_next)
    append_bucket(text, *b);
  return text + "\n";
}

void cm_wcdu_write_credits(cdu_write_state &w) {
  cmop deal = w.deal;
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const cmo_credit *c = deal->items.credits[i];
    if (!c) continue;
    // The starting balance as of the update month is the one the latest update file gave (the
    // deal file's when there was none); a run does not change it.
    OCMO_WCDUCRED cred{c->cr_kind, cm_longname(&c->cr_name), c->cr_cdu_starting_balance,
                       c->cr_total_payout_accum, c->cr_claim_buckets};
    const std::string text = cm_wcdu_credit_text(deal, cred);
    if (text.empty()) return;
    w.out.put(text);
  }
  w.out.put("!\n");
}

extern "C" OCMO_API void ocmo_write_cdu_1credit(OCMO *ocmop, FILE *fp, char *mem,
                                                OCMO_WCDUCRED *cred, int32_t, int32_t) {
  ocmo_entry(ocmop, "OCMO_WRITE_CDU_1CREDIT", [&] {
    cdu_sink out{ocmop->ocmo_cmop, fp, mem};
    const std::string text = cm_wcdu_credit_text(ocmop->ocmo_cmop, *cred);
    if (!text.empty()) out.put(text);
  });
}
