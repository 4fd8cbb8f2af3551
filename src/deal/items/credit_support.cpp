// The credit-support records of blocks, the relation matrices and the choice of a tranche's
// least-support block (see deal/items/credit_support.h).
#include "deal/items/credit_support.h"

#include <cmath>

#include "deal/record/deal.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "expr/parseval.h"

namespace {

// Balances and ratios below these count as nothing.
constexpr double kMinBalance = 0.0005;
// Relative to the ratio, so that rounding noise between two equal ratios does not move the choice
// to a later block.
constexpr double kRatioTolerance = 1e-12;

// A block without a record of the credit model reads as an unsupported block with zero support.
const cmo_credsupp kNoRecord{};

// Finds the tranche's class by number in the deal's class list; the first match decides, and it
// counts as a top class when its parent is the root.
bool root_list_top_class(cmop deal, const tranche *t) {
  classp root = deal->items.cmo_root_classp;
  if (!root || root->class_distrib_class != CMO_DISTRIB_ROOTLIST) return false;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    if (c->class_no == t->t_class_no) return c->class_parent == root;
  return false;
}

} // namespace

// Bit 1 is tested first, so mode 5 reads the original slot, 4 the latest and 16 the current.
int32_t cmo_credsupp_slot(int32_t mode) {
  if (mode & 1) return CMO_CS_SLOT_ORIGINAL;
  if (mode & 4) return CMO_CS_SLOT_LATEST;
  return CMO_CS_SLOT_CURRENT;
}

blkp cm_trblk_block(cmop deal, const trblk *link) {
  if (link->blk) return link->blk;
  blkp b = cmo_blockno_p(deal, link->blk_no);
  if (!b) cm_block_errdieno(deal, link->blk_no);
  return b;
}

// Block numbers start at 1 and index the vector directly. The result points into that vector, so
// it holds only until the vector is resized.
cmo_blk_credsupp *cm_blk_credsupp(cmop deal, blkp block) {
  std::vector<cmo_blk_credsupp> &v = deal->credit_model.blocks;
  if (!block || block->blk_no < 1 || static_cast<size_t>(block->blk_no) >= v.size()) return nullptr;
  return &v[static_cast<size_t>(block->blk_no)];
}

void cm_free_credit_model(cmop deal) {
  cmo_credit_model &m = deal->credit_model;
  // Assigning an empty matrix also sets n to 0, after which cm_class_support_entry answers 0
  // instead of reading released cells.
  m.cmo_class_relations = {};
  m.cmo_tranche_relations = {};
  if (m.cmo_csb_formula) free_expr_unlink(m.cmo_csb_formula);
  m.cmo_csb_formula = nullptr;
  m.cmo_credsupp_state.reset();
}

void allocate_matrix(cmop, cmo_relation_matrix *m, int32_t n) {
  const auto size = static_cast<size_t>(n);
  m->cells.assign(size * size, 0);
  // The row pointers are set after the cells are sized, since resizing may move them. With n = 3,
  // row 2 starts at cell 6.
  m->rows.resize(size);
  for (size_t i = 0; i < size; ++i) m->rows[i] = m->cells.data() + i * size;
  m->n = n;
}

uint8_t cm_class_support_entry(cmop deal, classp row, classp col) {
  cmo_relation_matrix &m = deal->credit_model.cmo_class_relations;
  if (!row || !col) return 0;
  const int32_t r = row->class_no;
  const int32_t c = col->class_no;
  if (r < 0 || c < 0 || r >= m.n || c >= m.n) return 0;
  return m[r][c];
}

blkp cm_get_credsupp_min_blk(cmop deal, trp tranche, int32_t mode, int32_t which,
                             const cmo_credsupp **rec, int32_t *insured) {
  if (rec) *rec = nullptr;
  if (insured) *insured = 0;
  if (tranche->t_kind == 3 && which == 1 && root_list_top_class(deal, tranche)) return nullptr;
  const int32_t slot = cmo_credsupp_slot(mode);
  blkp best = nullptr;
  const cmo_credsupp *best_rec = nullptr;
  double ratio = 1.0;
  double min = 1.0;
  int32_t verdict = 0;
  bool first = true;
  for (const trblk *link = tranche->t_blocks; link; link = link->next) {
    blkp b = cm_trblk_block(deal, link);
    if (!b) continue;
    const cmo_blk_credsupp *part = cm_blk_credsupp(deal, b);
    const cmo_credsupp &r = !part        ? kNoRecord
                            : which == 1 ? part->grp_directed[slot]
                                         : part->own[slot];
    if (first) verdict = r.cs_fully_insured;
    first = false;
    // An unsupported block cannot be chosen, but it still counts for the verdict: one that is not
    // fully insured clears it.
    if (!part || !part->supported) {
      if (!r.cs_fully_insured) verdict = 0;
      continue;
    }
    const double balance = slot == CMO_CS_SLOT_ORIGINAL ? part->orig_bal : part->curbal;
    if (balance < kMinBalance || b->blk_notional != 0) continue;
    if (!best) {
      best = b;
      best_rec = &r;
    }
    // A support of 5 on a basis of 100 gives 0.05.
    if (r.cs_basis > 1.0) ratio = r.cs_orig / r.cs_basis;
    double d = ratio - min;
    if (std::fabs(d) < std::fabs(ratio) * kRatioTolerance) d = 0.0;
    // Ratios 0.08, 0.05 and 0.05 choose the second block; the third ties and changes nothing. A
    // less insured block wins even with a higher ratio, and the minimum then rises to that ratio.
    if (d < 0.0 || r.cs_fully_insured < best_rec->cs_fully_insured) {
      best = b;
      best_rec = &r;
      min = ratio;
      if (!r.cs_fully_insured) verdict = 0;
    }
  }
  std::vector<blkp> &kept = deal->credit_model.min_blk;
  if (tranche->t_trno >= 0) {
    const auto at = static_cast<size_t>(tranche->t_trno);
    if (kept.size() <= at) kept.resize(at + 1);
    // Stored even when NULL, so an earlier choice does not outlive a walk that finds no block. The
    // early return for a top class leaves the entry as it was.
    kept[at] = best;
  }
  if (rec) *rec = best_rec;
  if (insured) *insured = verdict;
  return best;
}
