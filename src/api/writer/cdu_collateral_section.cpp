// The tranche variance check and the collateral section of the update-file writer.
//
// The collateral factor date is written as a record, not as a comment: the update-file reader
// of this library opens the file's collateral section with that COLLATERAL record, and without
// it would take the pool lines for unknown records. The per-group balance lines are comments for
// the same reason.
#include "api/writer/cdu_collateral_section.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "api/writer/cdu_pool_conversion.h"
#include "api/writer/cdu_pool_line.h"
#include "api/writer/cdu_tranche_factors.h"
#include "deal/items/blocks.h"
#include "deal/items/entity_names.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "util/text.h"

namespace {

constexpr double kNotFound = 8888888.0;

// The tranche's balance as its blocks give it, each block by its principal share; blocks that do
// not count toward the deal balance are left out.
double computed_balance(const tranche &t) {
  // A link without a block is passed over, and a tranche without links yields 0.
  double sum = 0.0;
  for (const trblk *l = t.t_blocks; l; l = l->next)
    if (l->blk && !l->blk->blk_outside_of_deal) sum += l->blk->blk_curbal * l->prin_share;
  return sum;
}

// Compares the balance implied by the reported factor with the one its blocks give, lets the hook
// alter the figures and the message, then adds the difference to w.variance and keeps the largest
// percentage.
void check_tranche(cdu_write_state &w, const tranche &t) {
  if (t.t_kind != CMO_TK_ORDINARY && t.t_kind != CMO_TK_EXCHANGE) return;
  if (!cm_wcdu_tranche_reported(t)) return;
  const double factor = cm_wcdu_reported_factor(t);
  double tfac = factor * t.t_origbal;
  // With almost no original balance the product would be near zero, so in a wide category the
  // factor itself is taken as the balance.
  if (cm_wcdu_wide_category(w.h->ocmo_deal_category) && t.t_origbal < 0.0005) tfac = factor;
  double calc = computed_balance(t);
  if (t.t_trno == 0 && tfac == 0.0) return;
  // The block balance is turned into a factor, truncated and scaled back, so that it is compared
  // at a truncated factor's precision. The test on t_origbal also prevents a division by zero.
  if (w.legend.factor_trunc > 0 && t.t_origbal > 0.0)
    calc = truncdbl(calc / t.t_origbal, w.legend.factor_trunc) * t.t_origbal;
  double diff = 0.0, absdiff = 0.0;
  if (t.t_origbal > 0.0 || tfac > 0.0) {
    diff = calc - tfac;
    absdiff = std::fabs(diff);
  }
  // Differences under ten dollars count to the cent.
  if (absdiff < 10.0) absdiff = static_cast<int64_t>(absdiff * 100.0 + 0.5) / 100.0;
  // The hook may replace these figures. absdiff is already fixed, so changes reach the message and
  // the percentage base, not the amount added to w.variance.
  w.ask(cdu_format("TR_VARIANCE_TFAC_BAL:%d", t.t_trno), &tfac);
  w.ask(cdu_format("TR_VARIANCE_ORVEX_BAL:%d", t.t_trno), &calc);
  w.ask(cdu_format("TR_VARIANCE_DIFF_BAL:%d", t.t_trno), &diff);
  std::string message = cdu_format("TR \"%s\" variance = $%.2f, tfac = $%.2f, calc = $%.2f",
                                   cm_longname(&t.t_name), diff, tfac, calc);
  if (w.hook) {
    const std::string tag = cdu_format("TR_VARIANCE:%d", t.t_trno);
    std::vector<char> text(message.begin(), message.end());
    // The zero-filled spare room lets the hook lengthen the message in place, and the result is
    // read back up to its first NUL.
    text.resize(message.size() + 4096, '\0');
    std::vector<char> tag_text(tag.begin(), tag.end());
    tag_text.push_back('\0');
    w.hook(tag_text.data(), text.data(), nullptr);
    message = text.data();
  }
  // A hook that blanks the message takes the tranche out of both the sum and the maximum.
  if (message.empty()) return;
  w.variance += absdiff;
  double pct = 0.0;
  // With tfac 2000 and calc 1995, absdiff 5 gives 0.25 percent. When tfac is 0 the block balance
  // serves as the base instead.
  if (tfac != 0.0) pct = absdiff / tfac * 100.0;
  else if (absdiff > 0.01 && calc != 0.0) pct = absdiff / calc * 100.0;
  // The strict comparison keeps the first tranche on a tie; the starting value of -1 lets even 0
  // percent register.
  if (pct > w.max_pct) {
    w.max_pct = pct;
    w.max_pct_trno = t.t_trno;
  }
}

bool skipped_pool(const pool &p) {
  return std::strcmp(p.pi_pnum, "WAVG") == 0 || std::strcmp(p.pi_pnum, "DEAL_PP") == 0 ||
         p.pi_agency == CMO_AGENCY_CASH;
}

// The pool's balance as the collateral section counts it.
double pool_balance(const pool &p) {
  // Without an original balance the factor field is itself taken as the amount, except in category
  // 9, where the product gives 0.
  if (p.pi_origbal == 0.0 && p.pi_category != 9) return p.pi_factor;
  return p.pi_factor * p.pi_origbal;
}

void collateral_header(cdu_write_state &w) {
  w.out.put("!\n! START_COLLAT:\n");
  w.out.put("!\n! START_COLLAT_HEADER:\n");
  if (w.legend.gnma_tape)
    w.out.putf("!\n Collateral factor date:  %ld GNMA_TAPE %c\n",
               static_cast<long>(w.update_date), w.legend.gnma_tape);
  else
    w.out.putf("!\n Collateral factor date:  %ld\n", static_cast<long>(w.update_date));
  w.out.put("!\n! Pool #  Type      Net    Current       Original       Fee       Maturity  Orig  "
            "  ARM       Net      #mos   #mos  P#mos P#mos    Life   Reset   Life    Max  Look \n");
  // No line break ends this heading: a pool's context line and the balance lines after the last
  // pool each begin with their own.
  w.out.put("!                 Coupon   Factor        Balance     P/Y    BV    P/Y   BV  Term    "
            "Index    Margin    ToRst RstPer ToRst RstPer    Cap   Cap     Floor  Negam  Back ");
}

void write_pool(cdu_write_state &w, pool &p, int32_t &count) {
  if (skipped_pool(p)) return;
  // The marker -999 is overwritten in the pool itself, so w.block_bal must be final by now. Blocks
  // of 750 on a size of 1000 give 0.75.
  if (p.pi_factor == -999.0) p.pi_factor = w.size > 0.0 ? w.block_bal / w.size : 0.0;
  ++count;
  if (w.full_check && p.pi_xrs_frac) {
    // Clearing the pointer after the release keeps later users of the pool from reaching freed
    // memory.
    cmo_release(w.deal, p.pi_xrs_frac);
    p.pi_xrs_frac = nullptr;
  }
  const std::string prefix = w.context_prefix(p.pi_groupno);
  if (!prefix.empty()) w.out.putf("\n! COLLAT_CONTEXSEN %s _", prefix.c_str());
  cdu_pool_line_args a;
  a.handle = w.h;
  a.arm = p.pi_armp;
  a.no_check = w.legend.no_check;
  a.hook = w.hook;
  a.update_date = w.update_date;
  {
    // The inner braces end this object's life before pool_balance reads the pool below.
    const cm_pool_converted_for_write converted(w.deal, &p);
    cm_write_cdu_1pool(w.out, p, a);
  }
  if (!prefix.empty()) w.out.put("\n!");
  // pi_pct is in percent: factor 0.5 on an original 1,000,000 at 40 percent counts 200,000.
  const double bal = pool_balance(p) * p.pi_pct / 100.0;
  w.collat_bal += bal;
  // The bounds protect the group_bal array; a pool outside them still counts in the overall
  // balance.
  if (p.pi_groupno > 0 && p.pi_groupno < CMO_WCDU_GROUP_SLOTS) {
    w.group_bal[p.pi_groupno] += bal;
    if (p.pi_groupno > w.top_group) w.top_group = p.pi_groupno;
  }
}

} // namespace

void cm_wcdu_tranche_variance(cdu_write_state &w) {
  w.variance = 0.0;
  w.max_pct = -1.0;
  w.max_pct_trno = -1;
  // A tranche numbered 0 or below is checked only if it has blocks.
  for (trp t = w.deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno > 0 || t->t_nblocks > 0) check_tranche(w, *t);
}

// Expects w.deal_bal and w.block_bal to be set beforehand. The collateral balances are added to,
// not reset, here.
void cm_wcdu_collateral_section(cdu_write_state &w) {
  collateral_header(w);
  int32_t count = 0;
  for (pool *p = w.deal->run.pools; p; p = p->pi_next) write_pool(w, *p, count);
  w.out.putf("\n!\n! Outstanding Collateral balance = $%.2f  (%d pools)\n", w.collat_bal, count);
  for (int32_t g = 1; g <= w.top_group; ++g) {
    if (!cm_group_at(w.deal, g)) continue;
    w.out.putf("!  Outstanding Collateral balance %s = $%.2f\n",
               cm_entity_name(w.deal, CMO_ENTITY_GROUP, g).c_str(), w.group_bal[g]);
  }
  w.out.put("!\n!                 Deal        Blocks      Collateral\n");
  w.out.putf("!  (in $):       %.0f    %.0f    %.0f\n", w.deal_bal, w.block_bal, w.collat_bal);
}
