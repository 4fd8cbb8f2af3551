// The BLOCK lines of a tranche, the old block% list and the USE clause.
#include "parser/tranches/tranche_blocks.h"

#include <cstring>
#include <string>
#include <vector>

#include "clock/tranche_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_records.h"
#include "deal/items/group_rates.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/driver/rectype.h"
#include "parser/features/daycount_rates.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_floaters.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_record.h"
#include "parser/tranches/block_use.h"

const char CMO_MSG_NO_BLOCK_DEPS[] = "No block dependencies for tranche";
const char CMO_MSG_REPLACE_TOO_MANY[] = "Can't REPLACE more blocks than in original tranche: %s";
const char CMO_MSG_REPLACE_TOO_FEW[] = "Didn't REPLACE enough blocks of tranche %s";
const char CMO_MSG_USE_WITH_KEYWORD[] = "Block keyword not allowed in a USE block";
const char CMO_MSG_DEFINED_FIRST[] = "Tranche defined first must also be declared first";
const char CMO_MSG_FIRST_BLOCK_DELAY[] = "First block needs explicit DELAY";
const char CMO_MSG_PCT_NEEDS_NOTIONAL[] = "Block PCT must be used with NOTIONAL WITH";
const char CMO_MSG_PCT_COUPON_BAL[] = "Can't use BLOCK PCT with NOTIONAL COUPON_BAL. Use WITH";
const char CMO_MSG_CALC_CPN_NEEDS_FLOAT[] =
    "Block must FLOAT for calculated initial coupon. Otherwise specify AT explicit rate.";
const char CMO_MSG_PASS_THRU_AT[] = "! PASS_THRU_RATE needed for  Block AT PASS_THRU";
const char CMO_MSG_BLKPCT_EOF[] = "EOF in block% list";
const char CMO_MSG_NO_BLKPCT_LIST[] = "Tranche has no block list %s";

namespace {

constexpr double kZeroBalance = 0.0005;
constexpr uint8_t kDefinedAhead = 'c';
constexpr uint16_t kTrancheFlagBits = 131; // bits 0, 1 and 7 of blk_flags fold into t_cs_flags

const char *trname(trp t) { return cm_longname(&t->t_name); }

void fatal(cmop deal, const char *message) {
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, message, "", "");
}

// The record at the cursor begins with the word BLOCK (the cursor then follows it).
bool begins_with_block(cmop deal) {
  pars_skip_blanks(deal);
  return pars_maybe_word(deal, "BLOCK") != 0;
}

trblk *append_link(cmop deal, trp t) {
  trblk **tail = &t->t_blocks;
  while (*tail) tail = &(*tail)->next;
  trblk *link = cmo_alloc_record<trblk>(deal);
  if (!link) return nullptr;
  *tail = link;
  ++t->t_nblocks;
  return link;
}

// The block defaults of a BLOCK line, in their order; the whole-loan markers and flags come
// from the tranche.
void set_block_defaults(cmop deal, blkp b, trp t, uint16_t tranche_flags) {
  stage &base = b->blk_base_stage;
  base.stage_freq = 1;
  cm_init_current_stagep(deal, b);
  b->blk_reset_freq = b->blk_cur_freq;
  b->blk_index_lag = CMO_NO_INDEX_LAG;
  b->blk_xrs_groupno = -999;
  b->blk_first_coupon = CMO_UNSET_AMOUNT;
  b->blk_index = base.stage_index = base.stage_ref_index = CMO_INDEX_NONE;
  cmo_release(deal, base.stage_index_subname);
  base.stage_index_subname = cmo_copy_text(deal, "NONAME");
  b->blk_declared = t->t_declared;
  b->blk_tr_kind = t->t_kind;
  const uint8_t marks[6] = {t->t_wl_spread, t->t_wl_senior, t->t_wl_mezz,
                            t->t_wl_junior, t->t_wl_subord, t->t_wl_nonpart};
  std::memcpy(b->blk_wl_marks, marks, sizeof marks);
  b->blk_xrs_strip = t->t_xrs_strip;
  b->blk_is_xrs = t->t_is_xrs;
  if (t->t_wac_io) b->blk_wac_io = 1;
  b->blk_flags |= tranche_flags;
  b->blk_collection = b->blk_fungible = b->blk_nonfungible = 0;
  if (t->t_wl_senior) ++deal->blocks.cmo_n_senior_blocks;
  if (t->t_wl_subord) ++deal->blocks.cmo_n_subord_blocks;
  b->blk_cdi_factor = b->blk_upd_factor = b->blk_factor = b->blk_factor_kw = 1.0;
  base.stage_ceiling.value = CMO_NO_CEILING; // 9999 is "no ceiling" for every coupon check
}

// A number, replaced by the one after CLOSING when the deal is not opened as of settlement.
double amount_or_closing(cmop deal, double value) {
  if (!pars_maybe_word(deal, "CLOSING")) return value;
  const double closing = pars_dbl(deal);
  return deal->open_mode != 0 ? closing : value;
}

// The amount and rate at the head of a BLOCK line; returns whether PCT was given.
bool read_amount_and_rate(cmop deal, blkp b) {
  const bool pct = pars_maybe_word(deal, "PCT") != 0;
  b->blk_curbal = b->blk_origbal = amount_or_closing(deal, pars_dbl(deal));
  if (!pars_maybe_word(deal, "AT")) {
    b->blk_calc_cpn = 1;
    return pct;
  }
  pars_skip_blanks(deal);
  double rate = 0.0;
  if (pars_peek_len(deal, "PASS_THRU")) {
    skip_past_end_of_tkn(deal);
    rate = cm_pass_thru_rate(deal, b->blk_groupno, 0, CMO_MSG_PASS_THRU_AT);
  } else {
    rate = amount_or_closing(deal, pars_dbl(deal));
  }
  b->blk_origcpn = b->blk_curcpn = b->blk_init_cpn = rate;
  return pct;
}

// The clock of a new block: block 1 gives its own (DELAY is then required), every later one
// starts from block 1's.
void set_basic_clock(cmop deal, blkp b) {
  if (b->blk_no == 1) {
    b->blk_delay = -1;
  } else {
    const blkp first = deal->items.cmo_blkp_list;
    if (first && first->blk_declared == kDefinedAhead) return fatal(deal, CMO_MSG_DEFINED_FIRST);
    copy_basic_block_info(deal, b, nullptr);
  }
  b->blk_settle_date = deal->settle_date;
}

// The credit-support flags of the tranche follow its blocks: the first block's are taken, each
// later block keeps only those it has too.
void fold_tranche_flags(trp t, const trblk *link, uint16_t bits) {
  if (link == t->t_blocks) t->t_cs_flags |= bits;
  else t->t_cs_flags &= bits;
}

// The block's notional base as a coupon-balance notional of its NOTIONAL WITH kind, with no
// period; the block's own coupon-balance kind is put back however the call is left.
double notional_base(cmop deal, blkp b) {
  struct restore {
    blkp b;
    uint8_t kind;
    ~restore() { b->blk_cpnbal_notional = kind; }
  } guard{b, b->blk_cpnbal_notional};
  b->blk_cpnbal_notional = b->blk_notional;
  return cm_notional_blkbal2(deal, b, 0, 0, 0, -1);
}

// PCT: the amount is a percentage of the block's notional base.
void apply_pct(cmop deal, blkp b) {
  if (!b->blk_notional) return fatal(deal, CMO_MSG_PCT_NEEDS_NOTIONAL);
  if (b->blk_cpnbal_notional) return fatal(deal, CMO_MSG_PCT_COUPON_BAL);
  b->blk_curbal = b->blk_origbal = b->blk_origbal * notional_base(deal, b) * 0.01;
}

// The coupon-cap day count and business-day method default to the block's own.
void default_cpncap_conventions(cmop deal, blkp b) {
  if (!b->blk_cpncap_daycount && b->blk_base_stage.stage_daycount)
    b->blk_cpncap_daycount = cm_cpymalloc_daycount(deal, b->blk_base_stage.stage_daycount.get());
  if (b->blk_cpncap_busday != -1) return;
  const businessday *own = b->blk_accrual_busday_given ? b->blk_accrual_busday.get()
                                                       : b->blk_base_stage.stage_busday.get();
  b->blk_cpncap_busday = static_cast<int8_t>(own ? own->convention : 0);
}

// The whole-loan and XRS effects on the block's collateral group: the first fixed MEZ or JUN
// block gives the group its subordinate coupon; an XRS strip block (no block has its own band
// list yet) marks a group without bands as waiting for them.
void group_effects(cmop deal, blkp b) {
  const bool subordinate = (b->blk_wl_marks[2] || b->blk_wl_marks[3]) && !b->blk_float;
  if (!subordinate && !b->blk_xrs_strip) return;
  group *g = cm_resolve_groupno(deal, b->blk_groupno);
  if (!g) return;
  if (subordinate && !g->grp_sub_cpn_set) {
    g->grp_sub_cpn_set = 1;
    g->grp_sub_cpn = b->blk_origcpn;
  }
  if (b->blk_xrs_strip) {
    if (g->gp_nxrs == 0) g->gp_nxrs = CMO_XRS_DEFAULTS_PENDING;
    deal->blocks.cmo_xrs_flags |= 2;
  }
}

// The deal facts a finished block gives (after its keywords and floater lines).
void finish_block(cmop deal, blkp b, trp t, bool pct) {
  cmo_block_fields &f = deal->blocks;
  if (pct) apply_pct(deal, b);
  if (f.cmo_surplus_blkno != 0 && f.cmo_surplus_blkno == b->blk_no) f.cmo_surplus_trno = t->t_trno;
  cm_note_block_paydate(deal, b->blk_base_stage.stage_nextpay);
  if (b->blk_eval_cpn_with_cf == 2) f.cmo_eval_cpn_with_cf = 2;
  // The block holds a link of its own to the tranche's formula: each of the two drops its link.
  if (t->t_paid_down_when) b->blk_paid_down_when_expr = expr_add_link(t->t_paid_down_when);
  b->blk_prev_cpn = b->blk_prev_cpn2 = b->blk_origcpn;
  cmo_clock &c = deal->clock;
  if (b == deal->items.cmo_blkp_list && c.clock_payrule_freq == 0) {
    c.clock_payrule_freq = c.clock_months = b->blk_cur_freq;
    if (c.max_clock_months < b->blk_cur_freq) c.max_clock_months = b->blk_cur_freq;
  }
  cm_set_block_pay_lag(deal, b);
  if (b->blk_calc_cpn && !b->blk_float) return fatal(deal, CMO_MSG_CALC_CPN_NEEDS_FLOAT);
  group_effects(deal, b);
  default_cpncap_conventions(deal, b);
}

// The keywords of the line, the floater lines after it and the checks of the block.
void read_block_terms(cmop deal, blkp b, trp t, const trblk *link, bool pct) {
  cmo_pars_blk_keys(deal, b, nullptr, t, BLK_KEYS_TO_END);
  if (b->blk_factor_kw != 1.0) b->blk_curbal = b->blk_origbal * b->blk_factor_kw;
  fold_tranche_flags(t, link, b->blk_flags & kTrancheFlagBits);
  if (b->blk_no == 1 && b->blk_delay < 0) return fatal(deal, CMO_MSG_FIRST_BLOCK_DELAY);
  if (b->blk_float >= 100) {
    const int32_t partner = b->blk_float - 100;
    blkp paired = partner >= 1 && partner <= deal->items.cmo_nblocks
                      ? cmo_blockno_p(deal, partner)
                      : nullptr;
    if (!paired) {
      cm_block_errdieno(deal, partner);
      return;
    }
    pair_blk_floater(deal, b, paired, t);
    b->blk_float = 1;
  } else {
    pars_blk_floater(deal, b, t);
  }
  finish_block(deal, b, t, pct);
}

// A USE line: the link takes the used block's share; a component pseudo tranche takes the used
// block's whole-loan markers and credit-support flags.
void read_use_line(cmop deal, trp t, trblk *link) {
  pars_blk_use(deal, link, 1);
  if (pars_data_remains(deal)) return fatal(deal, CMO_MSG_USE_WITH_KEYWORD);
  if (t->t_kind != 2) return;
  const blkp used = cmo_link_blockp(deal, link);
  if (!used) return;
  uint8_t *marks[5] = {&t->t_wl_spread, &t->t_wl_senior, &t->t_wl_mezz, &t->t_wl_junior,
                       &t->t_wl_subord};
  for (int i = 0; i < 5; ++i) *marks[i] = used->blk_wl_marks[i];
  t->t_cs_flags |= used->blk_flags & 3;
}

// The block record of a BLOCK line: under REPLACE the link's block, emptied of what it owns;
// else a new block at the tail of the deal's list, linked to the tranche.
blkp line_block(cmop deal, trp t, trblk *link, bool replace) {
  if (replace) {
    blkp b = cmo_link_blockp(deal, link);
    if (!b) return nullptr;
    cmo_free_blkp_elements(deal, b);
    return b;
  }
  blkp b = cmo_append_block(deal);
  if (!b) return nullptr;
  b->blk_no = deal->items.cmo_nblocks;
  link->blk_no = b->blk_no;
  b->blk_trp = t;
  b->blk_tr_pos = t->t_nblocks;
  return b;
}

// One BLOCK line (cursor after the word BLOCK); false when it could not be read.
bool read_block_line(cmop deal, trp t, trblk *link, bool replace, uint16_t tranche_flags,
                     blkp *made) {
  link->prin_share = link->int_share = 1.0;
  if (pars_maybe_word(deal, "USE")) {
    read_use_line(deal, t, link);
    return true;
  }
  blkp b = line_block(deal, t, link, replace);
  if (!b) return false;
  set_block_defaults(deal, b, t, tranche_flags);
  const bool pct = read_amount_and_rate(deal, b);
  set_basic_clock(deal, b);
  read_block_terms(deal, b, t, link, pct);
  *made = b;
  return true;
}

// The old form after the TRANCHE record: a date and a number (read and dropped), the delay, then
// the block% list.
int read_old_form(cmop deal, trp t) {
  pars_date_chk_errlevel(deal, 0);
  cm_drive_next_record(deal);
  pars_dbl(deal);
  cm_drive_next_record(deal);
  t->t_delay = pars_longint(deal);
  cm_pars_blkpct_list(deal, t);
  if (t->t_nblocks == 0) fatal(deal, CMO_MSG_NO_BLOCK_DEPS);
  return 0;
}

// Coupon-balance notionals of no balance: when every block of the tranche is one, the tranche
// becomes a notional tranche whose blocks carry their notional bases as balances.
bool zero_balance_cpnbal(const blkp b) {
  return b && b->blk_cpnbal_notional && b->blk_origbal < kZeroBalance;
}

void make_notional_blocks(cmop deal, trp t) {
  cmo_block_fields &f = deal->blocks;
  f.cmo_notional_eval |= 1;
  struct clear_eval {
    cmo_block_fields &f;
    ~clear_eval() { f.cmo_notional_eval &= static_cast<uint8_t>(~1u); }
  } guard{f};
  for (trblk *link = t->t_blocks; link; link = link->next) {
    blkp b = cmo_link_blockp(deal, link);
    if (!zero_balance_cpnbal(b)) continue;
    b->blk_origbal = cm_notional_blkbal2(deal, b, 0, 0, 0, -1);
    if (!b->blk_notional) {
      b->blk_flags |= 1;
      fold_tranche_flags(t, link, b->blk_flags & 1);
    }
    b->blk_notional = b->blk_cpnbal_notional;
    b->blk_cpnbal_notional = 0;
    b->blk_cdi_factor = b->blk_upd_factor = b->blk_factor = 1.0;
  }
}

void zero_balance_cpnbal_notionals(cmop deal, trp t, blkp last_made) {
  if (!last_made || !last_made->blk_cpnbal_notional) return;
  int32_t count = 0;
  if (t->t_nblocks == 1) {
    count = zero_balance_cpnbal(last_made) ? 1 : 0;
  } else {
    for (trblk *link = t->t_blocks; link; link = link->next)
      if (zero_balance_cpnbal(cmo_link_blockp(deal, link))) ++count;
  }
  if (count > 0 && count == t->t_nblocks) make_notional_blocks(deal, t);
}

} // namespace

void cm_pars_blkpct_list(cmop deal, trp t) {
  if (cm_drive_next_record(deal)) return fatal(deal, CMO_MSG_BLKPCT_EOF);
  while (!cm_pars_end_of_datelist(deal, 0)) {
    const int32_t blockno = pars_longint(deal);
    const double prin = pars_dbl_pctfrac(deal);
    const double interest = pars_dbl_pctfrac(deal);
    trblk *link = append_link(deal, t);
    if (!link) return;
    link->blk_no = blockno;
    link->prin_share = prin;
    link->int_share = interest;
    if (cm_drive_next_record(deal)) return fatal(deal, CMO_MSG_BLKPCT_EOF);
  }
  if (t->t_nblocks == 0) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_BLKPCT_LIST, trname(t));
}

int cm_pars_tranche_blocks(cmop deal, trp t, int replace) {
  const uint16_t tranche_flags = t->t_cs_flags & 3;
  if (cm_drive_next_record(deal)) {
    if (!replace) fatal(deal, CMO_MSG_NO_BLOCK_DEPS);
    else if (t->t_blocks) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_REPLACE_TOO_FEW, trname(t));
    return 1;
  }
  if (!begins_with_block(deal)) return read_old_form(deal, t);
  trblk *next_replaced = t->t_blocks;
  blkp last_made = nullptr;
  do {
    trblk *link = nullptr;
    if (replace) {
      link = next_replaced;
      if (!link) {
        // When the error comes back the line is passed over: the dispatcher reads on.
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_REPLACE_TOO_MANY, trname(t));
        return 0;
      }
      next_replaced = link->next;
    } else {
      link = append_link(deal, t);
    }
    if (!link || !read_block_line(deal, t, link, replace, tranche_flags, &last_made)) return 0;
  } while (!cm_drive_next_record(deal) && begins_with_block(deal));
  if (replace && next_replaced)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_REPLACE_TOO_FEW, trname(t));
  zero_balance_cpnbal_notionals(deal, t, last_made);
  return 1;
}
