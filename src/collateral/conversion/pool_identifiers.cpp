// The CUSIP and the unique identifier of a pool record.
#include "collateral/conversion/pool_identifiers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "deal/items/blocks.h"
#include "deal/items/loan_data.h"
#include "deal/items/pool_child_deal.h"
#include "parser/features/loan_data_list.h"
#include "parser/lexer/item_names.h"

namespace {

constexpr char kNoCusip[] = "XXXXXXXXX";
constexpr size_t kPoolNumberLen = 6;
constexpr size_t kCusipLen = 9;

const char *child_tranche_cusip(const pool *pip) {
  cmop child = cm_pi_parsed_child(pip);
  if (!child) return nullptr;
  const tranche *t = get_tranche_trp_choice(child, pip->pi_pooltype);
  if (!t || !t->t_cusip[0] || std::strcmp(t->t_cusip, kNoCusip) == 0) return nullptr;
  return t->t_cusip;
}

// A six-character pool number may carry a CUSIP behind its terminator: "@" and nine characters.
const char *pool_number_cusip(const pool *pip) {
  const char *p = pip->pi_pnum;
  // The length test must come first: it puts the terminator at index 6, so the "@" is looked for
  // at index 7 and the CUSIP starts at index 8.
  if (std::strlen(p) != kPoolNumberLen || p[kPoolNumberLen + 1] != '@') return nullptr;
  const char *cusip = p + kPoolNumberLen + 2;
  // The scan is bounded by the bytes left in pi_pnum, so a tail without a terminator is not read
  // past the array.
  return strnlen(cusip, sizeof pip->pi_pnum - kPoolNumberLen - 2) == kCusipLen ? cusip : nullptr;
}

const char *loan_data_cusip(cmop deal, const pool *pip) {
  const cmo_loandata_item *item = cmo_find_pi_loandatap(deal, pip, -1, "CUSIP");
  return item && item->ld.ld_strval && item->ld.ld_strval[0] ? item->ld.ld_strval : nullptr;
}

// The main pool of a note pool: the pool's first note names the pool itself.
const pool *note_main_pool(const pool *pip) {
  const cmo_pnote *note = pip->pi_loanattrp ? pip->pi_loanattrp->la_pnote_list : nullptr;
  // The test that the note's loan differs from the pool keeps cm_gen_unique_pip_id from calling
  // itself again with the same pool.
  return note && note->pip == pip && note->loan != pip ? note->loan : nullptr;
}

// A pool number of digits only whose value is 0 (the empty one included) names no loan.
bool unnamed_loan(const char *pnum) {
  for (const char *c = pnum; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  // "000" and "" give 0 and count as unnamed; "0012" gives 12 and is a name, as is "12A", which
  // the loop has already turned away.
  return std::strtol(pnum, nullptr, 10) == 0;
}

int32_t list_position(cmop deal, const pool *pip) {
  int32_t n = 1;
  for (const pool *p = deal->run.pools; p; p = p->pi_next, ++n)
    if (p == pip) return n;
  // Positions count from 1, so 0 marks a pool that is not in the deal's list.
  return 0;
}

std::string formatted(const char *fmt, const char *a, const char *b) {
  // The first call only measures the text. The second may write one byte more than size(), because
  // the terminator falls on the string's own closing null.
  const int n = std::snprintf(nullptr, 0, fmt, a, b);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, a, b);
  return out;
}

} // namespace

const char *cm_get_pip_cusip(cmop deal, const pool *pip) {
  if (const char *cusip = child_tranche_cusip(pip)) return cusip;
  if (const char *cusip = pool_number_cusip(pip)) return cusip;
  return loan_data_cusip(deal, pip);
}

std::string cm_gen_unique_pip_id(cmop deal, const pool *pip, int32_t with_cusip) {
  if (const pool *main = note_main_pool(pip)) return cm_gen_unique_pip_id(deal, main, with_cusip);
  // Only a pool with pi_cmop set has its CUSIP looked up here; for others the form with CUSIP
  // comes from the kept identifier or not at all.
  if (with_cusip && pip->pi_cmop)
    if (const char *cusip = cm_get_pip_cusip(deal, pip))
      return std::string(unique_pip_id_prefix_list[CMO_UNIQUE_ID_CUSIP]) + cusip;
  const pi_internal *block = pip->pi_internalp;
  const char *kept = block ? (with_cusip ? block->pint_unique_id2 : block->pint_unique_id1) : nullptr;
  if (kept) return kept;
  const char *dealname = deal->deal_name.c_str();
  if (pip->pi_cmop) return formatted("RE%s-%s", pip->pi_pnum, pip->pi_pooltype);
  if (!unnamed_loan(pip->pi_pnum)) return formatted("LN%s-%s", dealname, pip->pi_pnum);
  // The temporary string lives until the full expression ends, so its pointer stays valid during
  // the call. The third pool of deal "X", numbered "000", becomes "LIX-3".
  return formatted("LI%s-%s", dealname, std::to_string(list_position(deal, pip)).c_str());
}
