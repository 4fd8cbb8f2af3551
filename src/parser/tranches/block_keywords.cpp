// The block keyword loop: matching, allowed lists, CONTINUED, dispatch to the keyword families
// and the completion of the block.
#include "parser/tranches/block_keywords.h"

#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/input/temp_buffers.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_keyword_call.h"
#include "parser/tranches/keyword_checks.h"
#include "parser/tranches/xrs_groups.h"

// Reads the keywords after a block's declaration one at a time, hands each to the routine of its
// family, and then completes the block. The deal's record cursor drives the loop: matching and the
// family routines move it on, and CONTINUED replaces the record under it. What one keyword leaves
// for a later step travels in the blk_keys_call object, which lives for one call. The position of
// a word in this table is its code, so the order must agree with the BLK_KW_ constants, and the
// closing null ends the search.
const char *const blk_keyword_list[] = {
    "FLOAT",                      // 0
    "FREQ",                       // 1
    "DELAY",                      // 2
    "DATED",                      // 3
    "NEXT",                       // 4
    "USE",                        // 5
    "COLLECTION",                 // 6
    "FUNGIBLE",                   // 7
    "NONFUNGIBLE",                // 8
    "NOTIONAL",                   // 9
    "SURPLUS_EXPECTED",           // 10
    "INTFREQ",                    // 11
    "GROUP",                      // 12
    "NO_NEG_SPREAD",              // 13
    "NO_NEG_COLL_I",              // 14
    "INTBAL_DELAY",               // 15
    "NO_NEG_ACCOUNT",             // 16
    "NO_INTSHORT_ACCUM_COMPOUND", // 17
    "NO_INTSHORT_ACCUM",          // 18
    "XRS",                        // 19
    "DAYCOUNT",                   // 20
    "BUSINESS_DAY",               // 21
    "BUSINESS_CENTER",            // 22
    "NO_CLEANUP",                 // 23
    "SURPLUS",                    // 24
    "COUPONCAP",                  // 25
    "INTPAY_WHEN",                // 26
    "SETTLE",                     // 27
    "EVAL_COUPON_WITH_CF",        // 28
    "CREATION",                   // 29
    "NO_SUPPORT_COUPON",          // 30
    "INTSHORT_CAP",               // 31
    "SHORTFALL_COMPOUND_RATE",    // 32
    "WAC_IO",                     // 33
    "EXCLUDE_FROM_CREDSUPP",      // 34
    "NO_SUPPORT_BALANCE",         // 35
    "NEXTSTAGE",                  // 36
    "NO_BUILD_TRANCHE",           // 37
    "OUTSIDE_OF_DEAL",            // 38
    "COUPON_INDEX",               // 39
    "COUPON_MULTIPLIER",          // 40
    "COUPON_MARGIN",              // 41
    "COUPON_FORMULA",             // 42
    "COUPON_CEILING",             // 43
    "COUPON_FLOOR",               // 44
    "ACCRUE_ON_NONPAY_BALRED",    // 45
    "CONTINUED",                  // 46
    "COUPON_INDEX_CEILING",       // 47
    "COUPON_FIX",                 // 48
    "CDU_STARTBAL",               // 49
    "FACTOR",                     // 50
    "INCLUDE_IN_CREDSUPP",        // 51
    "SHORTFALL_COMPOUND",         // 52
    "SUPPLEMENTAL",               // 53
    "PAY_INT_ON_NONPAY_BALRED",   // 54
    "ORIGBAL_REDUCED_TO",         // 55
    "ORIGBAL_CHANGED_TO",         // 56
    "INTRINSIC_BALANCE_RATIO",    // 57
    "COUPON_INDEX_FLOOR",         // 58
    "MAY_RESURRECT_BY_RPL",       // 59
    "PAY_AT_PAYRULE_DATES",       // 60
    nullptr,
};

// The precision in %.200s prints at most 200 characters of the deal name; the block name and the
// word have no such limit here.
const char CMO_MSG_BLK_NOT_A_KEYWORD[] = "For deal %.200s tranche/block %s not a valid keyword %s ";
const char CMO_MSG_BLK_CONTINUED_LAST[] =
    "For deal %.200s block %s. CONTINUED could be used only as the last keyword on the line";
const char CMO_MSG_BLK_KEYWORD_NOT_SUPPORTED[] = "Block keyword %s is not supported yet";
const char CMO_MSG_BLK_NEXT_AFTER_PBBR[] =
    "NEXT keyword must be used before ORIGBAL_REDUCED_TO keyword";

namespace {

constexpr int32_t kMaxReportedWord = 100;
constexpr int32_t kWholeWord = 2;
constexpr int32_t kPrefixToken = 1;

// Which family a code belongs to.
enum class family { clock, coupon, continued, schedule, balance };

// A code without a case of its own counts as a balance keyword: NOTIONAL (9) gets there by
// default, while ORIGBAL_REDUCED_TO (55) is named and goes to the schedule family. A new clock or
// coupon keyword therefore needs a case here, or it silently reaches blk_balance_keyword.
family family_of(int32_t code) {
  switch (code) {
  case BLK_KW_FREQ:
  case BLK_KW_DELAY:
  case BLK_KW_DATED:
  case BLK_KW_NEXT:
  case BLK_KW_INTFREQ:
  case BLK_KW_DAYCOUNT:
  case BLK_KW_BUSINESS_DAY:
  case BLK_KW_BUSINESS_CENTER:
  case BLK_KW_INTPAY_WHEN:
  case BLK_KW_SETTLE:
  case BLK_KW_CREATION:
  case BLK_KW_PAY_AT_PAYRULE_DATES: return family::clock;
  case BLK_KW_FLOAT:
  case BLK_KW_NO_NEG_SPREAD:
  case BLK_KW_NO_NEG_COLL_I:
  case BLK_KW_NO_NEG_ACCOUNT:
  case BLK_KW_NO_INTSHORT_ACCUM_COMPOUND:
  case BLK_KW_NO_INTSHORT_ACCUM:
  case BLK_KW_COUPONCAP:
  case BLK_KW_EVAL_COUPON_WITH_CF:
  case BLK_KW_INTSHORT_CAP:
  case BLK_KW_SHORTFALL_COMPOUND_RATE:
  case BLK_KW_NEXTSTAGE:
  case BLK_KW_COUPON_INDEX:
  case BLK_KW_COUPON_MULTIPLIER:
  case BLK_KW_COUPON_MARGIN:
  case BLK_KW_COUPON_FORMULA:
  case BLK_KW_COUPON_CEILING:
  case BLK_KW_COUPON_FLOOR:
  case BLK_KW_COUPON_INDEX_CEILING:
  case BLK_KW_COUPON_FIX:
  case BLK_KW_SHORTFALL_COMPOUND:
  case BLK_KW_COUPON_INDEX_FLOOR: return family::coupon;
  case BLK_KW_CONTINUED: return family::continued;
  case BLK_KW_ORIGBAL_REDUCED_TO:
  case BLK_KW_ORIGBAL_CHANGED_TO: return family::schedule;
  default: return family::balance;
  }
}

// The code of the keyword at the cursor: a whole word of the table, else (after the report of
// an unknown word at EXTENDED, which consumes it) the first keyword the text begins with. -1 in
// mode 2 for a word that is no keyword, and when nothing is left after a skipped report.
int32_t match_keyword(blk_keys_call &c, int32_t mode) {
  cmop deal = c.deal;
  // The whole-word pass comes first, so a word that is itself in the table is never taken for a
  // shorter keyword that begins it.
  int32_t code = pars_ith_name_from_list2(deal, blk_keyword_list, 0, 0, kWholeWord, -1);
  if (code >= 0) return code;
  // This return stands before the report and the prefix pass because in this mode a foreign word
  // ends the list normally and belongs to the caller.
  if (mode == BLK_KEYS_UNTIL_OTHER) return -1;
  if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) {
    // One byte more than the longest word reported, for the terminator.
    char word[kMaxReportedWord + 1];
    cm_pars_word(deal, word, kMaxReportedWord, 1);
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_BLK_NOT_A_KEYWORD, c.dealname(),
                      c.blockname().c_str(), word);
    if (!pars_data_remains(deal)) return -1;
  }
  // When the report above did not apply, this pass looks at the same text the whole-word pass
  // refused; after a report it looks at the text behind the skipped word.
  return pars_ith_name_from_list2(deal, blk_keyword_list, 0, 1, kPrefixToken, -1);
}

// CONTINUED: the keywords go on in the next record; text after the keyword is reported and
// never read.
void continued(blk_keys_call &c) {
  // The test has to come before the next record is read, since afterwards the cursor no longer
  // tells what followed the keyword.
  if (pars_data_remains(c.deal))
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, CMO_MSG_BLK_CONTINUED_LAST, c.dealname(),
                      c.blockname().c_str());
  // The loop in read_keywords tests the cursor again after this and so goes on with the new
  // record. Under BLK_KEYS_ONE, CONTINUED is itself the one keyword: the next record is read, but
  // no keyword is taken from it.
  cm_rdrec_v3(c.deal, 1, 3, nullptr);
}

void dispatch(blk_keys_call &c, int32_t code) {
  // XRS has no case in family_of and would fall to the balance family, so it is taken out first.
  if (code == BLK_KW_XRS) return cm_pars_blkkey_xrs(c.deal, c.b);
  switch (family_of(code)) {
  case family::clock: blk_clock_keyword(c, code); return;
  case family::coupon: blk_coupon_keyword(c, code); return;
  case family::continued: continued(c); return;
  case family::schedule: cm_pars_block_origbal_reduced_to(c, code); return;
  case family::balance: blk_balance_keyword(c, code); return;
  }
}

void read_keywords(blk_keys_call &c, const int32_t *allowed, int32_t mode) {
  cmop deal = c.deal;
  while (pars_data_remains(deal)) {
    // Saved before matching moves the cursor. If an unknown word is reported and skipped, this
    // still points at that word, not at the keyword found after it.
    c.keyword_start = deal->rec_cursor;
    const int32_t code = match_keyword(c, mode);
    if (code < 0) break;
    // Negative codes have left the loop by now, so the code can index the table. The check does
    // not choose the path: if it returns, the keyword is dispatched as usual.
    if (allowed)
      cmo_check_keyword_allowed(deal, nullptr, code, blk_keyword_list[code], allowed,
                                CMO_ERRCHK_MODERATE, 1, nullptr);
    dispatch(c, code);
    if (mode == BLK_KEYS_ONE) break;
  }
}

// The completion steps after the last keyword, in their order.
void complete(blk_keys_call &c, const char *entry_subseries) {
  // These steps run at the end of each call that reads its keywords without an error, even if it
  // found none, so a BLK_KEYS_ONE caller completes the block after every single keyword.
  blk_cpncap_daycount_completion(c);
  blk_delayed_busday_check(c);
  blk_intbal_delay_check(c);
  blk_cpncap_busday_check(c);
  blk_var_freq_check(c);
  blk_multiplier_default(&c.b->blk_base_stage);
  blk_attach_holiday_centres(c);
  // Keywords may have changed the index sub-series; the three steps below already run under the
  // caller's value.
  c.deal->blocks.cmo_idx_subseries = entry_subseries;
  blk_credit_support_bits(c);
  blk_max_float_delay(c);
  blk_supplemental_check(c);
}

} // namespace

// Returned by value: a c_str() taken from it inside a call's argument list lasts only until that
// call ends.
std::string blk_keys_call::blockname() const { return dbgname_from_blockno(deal, b->blk_no); }

const char *blk_keys_call::trname() const { return t ? cm_longname(&t->t_name) : nullptr; }

// A block without a tranche is not ordinary, and the test of t also guards the reads of t_kind.
bool blk_keys_call::ordinary() const {
  return !b->blk_pseudo && t && (t->t_kind == CMO_TK_ORDINARY || t->t_kind == CMO_TK_EXCHANGE);
}

void cmo_pars_blk_keys(cmop deal, blkp block, const int32_t *allowed, trp tranche, int32_t mode) {
  blk_keys_call c{deal, block, tranche};
  // Taken before any keyword is read; the guard, the completion and the error path all put back
  // this one value.
  const char *const entry_subseries = deal->blocks.cmo_idx_subseries;
  // The temporary business-centre name and the sub-series go back however the call is left.
  struct call_guard {
    // The guard refers to c and is declared after it, so it is destroyed first and still finds the
    // buffer pointer as the keywords left it.
    blk_keys_call &c;
    const char *subseries;
    ~call_guard() {
      if (c.bdcenter) cm_free_tmpbuff(c.deal, &c.bdcenter);
      c.deal->blocks.cmo_idx_subseries = subseries;
    }
  } guard{c, entry_subseries};
  cm_with_error_frame(
      deal,
      [&] {
        read_keywords(c, allowed, mode);
        // Completion shares the error frame with the reading, so an error raised in a completion
        // step also puts the sub-series back.
        complete(c, entry_subseries);
      },
      // The zones of index references that were open have put the deal's list back on the
      // way out already.
      [&] { deal->blocks.cmo_idx_subseries = entry_subseries; });
}
