// The exchange of a COMBINE_CLASSES class (see deal/items/combine_exchanges.h).
#include "deal/items/combine_exchanges.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

// Builds and keeps the exchange record of a class that combines other classes. The entry function
// at the end allocates the record and hangs it on the class. It fills the left and right sides,
// each a pair of parallel vectors of tranche numbers and shares, then settles the kind and runs
// the checks. Both sides must be complete before the kind is derived, because that step reads
// their first entries and sizes. The deal-level checks come last, because they read the class's
// exchange type, which the kind step may have just written.
const char CMO_MSG_XD_ZERO_SHARE[] =
    "Incorrect specification of tranche percentages in MACR exchange define with COMBINE_CLASSES";
const char CMO_MSG_XD_CHILD_PAIR[] =
    "Exchange pair %s - %s must have identical CREDIT_SUPPORT_FROM_CHILD_DEAL declarations";
const char CMO_MSG_XD_REFI[] =
    " Class %s from COMBINE_CLASSES could not have tranche %s used in REFI EXCHANGE";
const char CMO_MSG_XD_MACR_BLOCKS[] =
    "MACR COMBINE_CLASSES exchange must contain all blocks of tranches being exchanged.  Exchange "
    "%s does not contain all blocks of %s.";

namespace {

// Exchange kinds the builder derives (the COMBINE_CLASSES type codes).
constexpr int32_t kNoKind = 0;
constexpr int32_t kCurrency = 2;
constexpr int32_t kFrequency = 4;

const char *name_of(const cmo_class *c) { return cm_longname(&c->class_name); }

// Refers to the two vectors of one side in the exchange record, so a copy passed by value still
// fills that record. Entry i of one vector belongs to entry i of the other; both must grow
// together.
struct side {
  std::vector<int32_t> &trnos;
  std::vector<double> &shares;
  // The first share given for a tranche stands and shares are not summed: adding 7 with 0.5 and
  // then 7 with 0.25 leaves 7 at 0.5.
  void add(int32_t trno, double share) {
    if (std::find(trnos.begin(), trnos.end(), trno) != trnos.end()) return;
    trnos.push_back(trno);
    shares.push_back(share);
  }
};

// The tranche numbers under the class, each tranche once in the order met. The room is the
// class's block count (every level), which no expansion can exceed.
std::vector<int32_t> class_tranches(cmop deal, classp k) {
  // The extra entry keeps the buffer non-empty for a class without blocks, and the max stops a
  // negative count from turning into a huge size.
  std::vector<int32_t> out(static_cast<size_t>(std::max<int32_t>(k->class_nblocks, 0)) + 1);
  int32_t *cursor = out.data();
  cm_expand_class_to_tranches(deal, k, &cursor, deal->items.cmo_nclasses + 1,
                              static_cast<int32_t>(out.size()), 0);
  // The cursor has moved one place per number written, so its distance from the start is the
  // count: three tranches found in a buffer of nine cut it to three.
  out.resize(static_cast<size_t>(cursor - out.data()));
  return out;
}

// The share is given whole to each tranche under the class, not divided among them.
void add_class(cmop deal, side s, classp k, double share) {
  for (int32_t trno : class_tranches(deal, k)) s.add(trno, share);
}

// The class's own tranches. Member percentages of a class of blocks are kept by member block:
// a tranche takes the percentage of its first block in the class.
void build_left(cmop deal, cmo_class *c, cmo_exchange *x) {
  side left{x->xd_vleft, x->xd_vleft_share};
  // A class with subclasses returns before the block walk, so its member percentages are not read.
  if (c->class_nsub > 0) {
    for (int32_t i = 0; i < c->class_nsub; ++i)
      if (c->class_vsub[i]) add_class(deal, left, c->class_vsub[i], 1.0);
    return;
  }
  for (int16_t i = 0; i < c->class_nblocks; ++i) {
    const blkp b = c->class_vblocks[i];
    if (!b || !b->blk_trp) continue;
    const double share = c->class_vmember_pct ? c->class_vmember_pct[i] : 1.0;
    const int32_t trno = b->blk_trp->t_trno;
    // Tested before the zero check, so only the percentage that would be used can raise the error:
    // blocks of one tranche at 0.25 and then 0.0 keep 0.25 without it.
    if (std::find(x->xd_vleft.begin(), x->xd_vleft.end(), trno) != x->xd_vleft.end()) continue;
    if (share == 0.0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_XD_ZERO_SHARE);
    left.add(trno, share);
  }
}

// A tranche under two combined classes takes the percentage of the one listed first: at 0.4 in the
// first and 0.6 in the second it gets 0.4.
void build_right(cmop deal, const cmo_class *c, cmo_exchange *x) {
  side right{x->xd_vright, x->xd_vright_share};
  for (int16_t i = 0; i < c->class_ncombine; ++i)
    if (c->class_vcombine[i])
      add_class(deal, right, c->class_vcombine[i],
                c->class_vcombine_pct ? c->class_vcombine_pct[i] : 1.0);
}

const currency_rec *currency_of(cmop deal, const tranche *t) {
  return t->t_currency ? t->t_currency : deal->run.deal_currency;
}

// Reads the first block only, where the current stage's frequency goes before the block's own.
// Without a block it gives 0, so two tranches lacking one compare as equal.
int32_t pay_freq(cmop deal, const tranche *t) {
  if (!t->t_blocks) return 0;
  const blkp b = t->t_blocks->blk ? t->t_blocks->blk : cmo_blockno_p(deal, t->t_blocks->blk_no);
  if (!b) return 0;
  return b->blk_cur_stage ? b->blk_cur_stage->stage_freq : b->blk_cur_freq;
}

// Kind 5 (CROSSED_SUBS) needs the crossed-subordination link of a class, which the class
// records do not carry: no class is ever linked, so the kind is never derived.
int32_t derived_kind(cmop deal, const tranche *r, const tranche *l, const cmo_exchange *x) {
  // Currencies are compared as record addresses, and before the size test, so this kind can arise
  // with several tranches on a side.
  if (currency_of(deal, r) != currency_of(deal, l)) return kCurrency;
  if (x->xd_vright.size() == 1 && x->xd_vleft.size() == 1)
    return pay_freq(deal, r) == pay_freq(deal, l) ? kNoKind : kFrequency;
  return kNoKind;
}

// A missing tranche name on either side counts as a mismatch, which also keeps NULL away from
// strcmp.
bool same_child_declaration(const tranche *r, const tranche *l) {
  return r->t_cs_childref == l->t_cs_childref && r->t_cs_childref_trname &&
         l->t_cs_childref_trname &&
         std::strcmp(r->t_cs_childref_trname, l->t_cs_childref_trname) == 0;
}

bool in_refi_exchange(cmop deal, int32_t trno) {
  for (const cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next) {
    if (x->xd_kind != CMO_EXCHANGE_REFI) continue;
    for (const std::vector<int32_t> *v : {&x->xd_vright, &x->xd_vleft})
      if (std::find(v->begin(), v->end(), trno) != v->end()) return true;
  }
  return false;
}

bool class_holds_block(const cmo_class *k, const block *b) {
  for (int16_t i = 0; i < k->class_nblocks; ++i)
    if (k->class_vblocks[i] == b) return true;
  return false;
}

// Every block of the tranche lies in one of the classes.
bool blocks_covered(cmop deal, const tranche *t, const std::vector<const cmo_class *> &classes) {
  // A link whose block cannot be found is passed over, so it does not make the tranche uncovered;
  // a tranche without blocks counts as covered.
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
    if (!b) continue;
    bool held = false;
    for (const cmo_class *k : classes) held = held || (k && class_holds_block(k, b));
    if (!held) return false;
  }
  return true;
}

// The two checks are independent, so one tranche can raise both messages.
void check_side(cmop deal, const cmo_class *c, const std::vector<int32_t> &trnos,
                const std::vector<const cmo_class *> &holders) {
  for (int32_t trno : trnos) {
    const tranche *t = cmo_trancheno_p(deal, trno);
    if (!t) continue;
    if (in_refi_exchange(deal, trno))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_XD_REFI, name_of(c),
                        cm_longname(&t->t_name));
    if (c->class_combine_type == CMO_COMBINE_MACR && !blocks_covered(deal, t, holders))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_XD_MACR_BLOCKS, name_of(c),
                        cm_longname(&t->t_name));
  }
}

void check_top_deal(cmop deal, const cmo_class *c, const cmo_exchange *x) {
  if (deal->parent || !cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  // The list may hold NULL entries from class_vcombine; blocks_covered steps over them.
  std::vector<const cmo_class *> combined(c->class_vcombine, c->class_vcombine + c->class_ncombine);
  check_side(deal, c, x->xd_vright, combined);
  check_side(deal, c, x->xd_vleft, {c});
}

// The kind and the check of a pair of single tranches, from the first tranche of each side.
void classify(cmop deal, cmo_class *c, cmo_exchange *x) {
  const tranche *r = x->xd_vright.empty() ? nullptr : cmo_trancheno_p(deal, x->xd_vright[0]);
  const tranche *l = x->xd_vleft.empty() ? nullptr : cmo_trancheno_p(deal, x->xd_vleft[0]);
  // A type given on the class wins, and the currencies and frequencies are then not compared.
  if (c->class_combine_type != 0) x->xd_kind = c->class_combine_type;
  else if (r && l) x->xd_kind = derived_kind(deal, r, l, x);
  if (r && l && x->xd_vright.size() == 1 && x->xd_vleft.size() == 1 &&
      (r->t_cs_childref || l->t_cs_childref) && !same_child_declaration(r, l))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_XD_CHILD_PAIR, cm_longname(&r->t_name),
                      cm_longname(&l->t_name));
  // Only a type of 0 is replaced. This must precede check_top_deal, whose block check depends on
  // the class's type.
  if (c->class_combine_type == 0) c->class_combine_type = static_cast<uint8_t>(x->xd_kind);
}

} // namespace

cmo_exchange *cm_get_exchange_from_combine_class(cmop deal, cmo_class *c) {
  if (!c) return nullptr;
  // Climbs the parents until a class that combines something is found; the NULL parent at the top
  // ends the recursion.
  if (c->class_ncombine == 0) return cm_get_exchange_from_combine_class(deal, c->class_parent);
  if (c->class_exchange) return c->class_exchange;
  cmo_exchange *x = cmo_alloc_record<cmo_exchange>(deal);
  if (!x) return nullptr;
  c->class_exchange = x;
  x->xd_wrapped = c->class_wrapped;
  build_left(deal, c, x);
  x->xd_ocmop = deal->ocmop;
  build_right(deal, c, x);
  classify(deal, c, x);
  check_top_deal(deal, c, x);
  return x;
}
