// The number-to-record vectors of the deal: tranches, blocks, classes, schedules.
#include "deal/items/record_vectors.h"

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/tranches/class_records.h"

// ---- Tranches and blocks ----

namespace {

// The block of a link's number, through the block vector below its bound, else the list; NULL
// (after "Bad block# %d ") for a number that is no block.
blkp link_block(cmop deal, int32_t no) {
  const cmo_items &it = deal->items;
  // Zero is refused along with the numbers above the count, because blocks are numbered from 1 and
  // entry 0 of the vector holds no block.
  if (no < 1 || no > it.cmo_nblocks) {
    cm_block_errdieno(deal, no);
    return nullptr;
  }
  // The bound is strict although the vector also holds the last block. With 5 blocks the kept
  // count is 5, so numbers 1 to 4 come from the vector and 5 goes through the list look-up.
  if (it.cmo_blkp_vect && no < it.cmo_nblkp_vect) return it.cmo_blkp_vect[no];
  return cmo_blockno_p(deal, no);
}

// The tranche of that number, through the tranche vector when it covers the number.
trp tranche_at(cmop deal, int32_t trno) {
  const cmo_items &it = deal->items;
  // There is no lower bound here, so the caller must have refused negative numbers already. A
  // number above the count the vector was built for, as after tranches were added, falls through
  // to the list.
  if (it.cmo_vtranches && trno <= it.cmo_nvtranches) return it.cmo_vtranches[trno];
  return cmo_trancheno_p(deal, trno);
}

} // namespace

blkp cmo_link_blockp(cmop deal, trblk *link) {
  // A failed look-up leaves the link's record NULL, so the next call tries again and raises the
  // error again.
  if (!link->blk) link->blk = link_block(deal, link->blk_no);
  return link->blk;
}

void make_vtranches(cmop deal) {
  cmo_items &it = deal->items;
  // The count is the only sign of a stale vector, so a change that leaves the number of tranches
  // the same does not cause a rebuild.
  if (it.cmo_vtranches && it.cmo_nvtranches == it.cmo_ntranches) return;
  cmo_release(deal, it.cmo_vtranches);
  it.cmo_vtranches = cmo_alloc_vector<trp>(deal, it.cmo_ntranches + 1);
  // The kept count may still be the old one here; tranche_at tests the pointer before it reads the
  // count.
  if (!it.cmo_vtranches) return;
  it.cmo_nvtranches = it.cmo_ntranches;
  int32_t k = 0;
  // With 3 tranches besides the residual, entries 0 to 3 are filled. The test on k keeps a list
  // longer than the count from writing past the end.
  for (trp t = it.cmo_trp_list; t && k <= it.cmo_ntranches; t = t->t_next) it.cmo_vtranches[k++] = t;
}

void make_vblocks(cmop deal) {
  cmo_items &it = deal->items;
  // Dropping a stale vector also zeroes its count. The build below runs only because the release
  // leaves the pointer null.
  if (it.cmo_blkp_vect && it.cmo_nblkp_vect != it.cmo_nblocks) {
    cmo_release(deal, it.cmo_blkp_vect);
    it.cmo_nblkp_vect = 0;
  }
  if (!it.cmo_blkp_vect) {
    it.cmo_blkp_vect = cmo_alloc_vector<blkp>(deal, it.cmo_nblocks + 1);
    if (!it.cmo_blkp_vect) return;
    it.cmo_nblkp_vect = it.cmo_nblocks;
    int32_t k = 1;
    for (blkp b = it.cmo_blkp_list; b && k <= it.cmo_nblocks; b = b->blk_next)
      it.cmo_blkp_vect[k++] = b;
  }
  // This runs even when the vector was kept, since links may have been added since the last call.
  // It follows the build because link_block reads the vector; links that already have a record are
  // left as they are.
  for (trp t = it.cmo_trp_list; t; t = t->t_next)
    for (trblk *link = t->t_blocks; link; link = link->next) cmo_link_blockp(deal, link);
}

int32_t cm_tranche_groupno(cmop deal, int32_t trno) {
  if (trno < 0 || trno > deal->items.cmo_ntranches) {
    cm_tranche_errdieno(deal, trno);
    return 0;
  }
  const trp t = tranche_at(deal, trno);
  if (!t) return 0;
  // The start value -1 means that no block has been seen, which keeps group 0 distinct. Blocks in
  // groups 2 and 2 give 2, while 0 and then 1 give -999 at the second link.
  int32_t ref = -1;
  for (trblk *link = t->t_blocks; link; link = link->next) {
    const blkp b = cmo_link_blockp(deal, link);
    // One link that can't be resolved ends the search with 0, so the answer does not rest on the
    // remaining blocks alone.
    if (!b) return 0;
    if (ref < 0) ref = b->blk_groupno;
    else if (b->blk_groupno != ref) return -999;
  }
  return ref >= 0 ? ref : 0;
}

// ---- Classes ----

const char CMO_MSG_AUTO_TREE_NO_SUB[] =
    "Could not build a class tree automatically - need at least one non-notional block for SUB "
    "class ";
const char CMO_MSG_CLASS_NOT_FILLED[] = "Explicit Class not filled #%d";

namespace {

// The whole-loan markers of a block (blk_wl_marks) that make it senior or subordinate.
constexpr int32_t kWlSenior = 1;
constexpr int32_t kWlSubord = 4;
// Notional kinds that depend on one tranche or one block.
constexpr uint8_t kNotionalTranche = 2;
constexpr uint8_t kNotionalBlock = 3;

// The last tranche in list order whose only block is the block numbered b; -1 without one.
int32_t only_block_tranche(cmop deal, int32_t b) {
  // The result -1 is also what find_ntl_dep_blocks takes as "no target", so a block without such a
  // tranche matches no tranche-dependent notional.
  int32_t t = -1;
  for (trp tr = deal->items.cmo_trp_list; tr; tr = tr->t_next)
    if (tr->t_nblocks == 1 && tr->t_blocks && tr->t_blocks->blk_no == b) t = tr->t_trno;
  return t;
}

// Walks the list and raises no error for an unknown number, unlike link_block.
blkp block_numbered(cmop deal, int32_t no) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_no == no) return b;
  return nullptr;
}

// A block bears interest when it has a coupon or a coupon formula.
bool bears_interest(const block *b) {
  return b->blk_origcpn != 0.0 || b->blk_base_stage.stage_formula != nullptr;
}

// The ground classes of the subordinate blocks, in the order SUB lists them.
std::vector<std::string> sub_ground_classes(cmop deal) {
  std::vector<std::string> names;
  // find_ntl_dep_blocks writes through a bare pointer and checks no bound, so the room has to be
  // provided here.
  std::vector<int32_t> deps(static_cast<size_t>(deal->items.cmo_nblocks) + 1);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    // Notional blocks are passed over as starting points; they enter the list beside the block
    // they depend on.
    if (!b->blk_wl_marks[kWlSubord] || b->blk_notional) continue;
    const int32_t n = find_ntl_dep_blocks(deal, b, deps.data());
    // Only the first dependent in block-list order is paired with the block.
    const blkp dep = n > 0 ? block_numbered(deal, deps[0]) : nullptr;
    if (!dep) {
      add_sub_groundclass(deal, b, names);
    } else if (bears_interest(b)) {
      add_sub_groundclass(deal, b, names);
      add_sub_groundclass(deal, dep, names);
    } else {
      // A block without interest follows its notional dependent. If block 7 depends on block 4,
      // the order is 4, 7 when block 4 has a coupon and 7, 4 when it has none.
      add_sub_groundclass(deal, dep, names);
      add_sub_groundclass(deal, b, names);
    }
  }
  return names;
}

// SENIOR, SUB and ROOT over the deal's senior and subordinate blocks.
void make_default_tree(cmop deal) {
  cmo_items &it = deal->items;
  std::vector<const char *> tops;
  if (it.cmo_n_senior_blocks > 0) {
    std::vector<int32_t> seniors;
    for (blkp b = it.cmo_blkp_list; b; b = b->blk_next)
      if (b->blk_wl_marks[kWlSenior]) seniors.push_back(b->blk_no);
    pars_class(deal, "SENIOR", 0, nullptr, static_cast<int32_t>(seniors.size()), seniors.data());
    tops.push_back("SENIOR");
  }
  if (it.cmo_n_subord_blocks > 0) {
    const std::vector<std::string> names = sub_ground_classes(deal);
    // When the error comes back, SENIOR may already be declared, but ROOT is not made and the
    // automatic-tree mark stays unset.
    if (names.empty()) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AUTO_TREE_NO_SUB);
      return;
    }
    // These pointers refer into the strings of `names`, which must stay alive and unchanged until
    // pars_class returns.
    std::vector<const char *> members;
    for (const std::string &n : names) members.push_back(n.c_str());
    pars_class(deal, "SUB", static_cast<int32_t>(members.size()), members.data(), 0, nullptr);
    tops.push_back("SUB");
  }
  // ROOT gets at least one member, because make_vclasses returns early when both block counts are
  // zero.
  pars_class(deal, "ROOT", static_cast<int32_t>(tops.size()), tops.data(), 0, nullptr);
  it.cmo_auto_class_tree = 1;
}

} // namespace

int32_t find_ntl_dep_blocks(cmop deal, blkp block, int32_t *out) {
  const int32_t b = block->blk_no;
  const int32_t t = only_block_tranche(deal, b);
  int32_t n = 0;
  for (blkp d = deal->items.cmo_blkp_list; d; d = d->blk_next) {
    // Each kind is compared with its own number: if block 3 is the only block of tranche 5, a kind
    // 2 list is searched for 5 and a kind 3 list for 3. Other kinds get -1, which also ends the
    // lists, and are skipped.
    const int32_t target = d->blk_notional == kNotionalTranche ? t
                           : d->blk_notional == kNotionalBlock ? b
                                                               : -1;
    if (target == -1 || !d->blk_notional_list) continue;
    for (const int32_t *ref = d->blk_notional_list; *ref != -1; ++ref)
      if (*ref == target) out[n++] = d->blk_no;
  }
  return n;
}

void add_sub_groundclass(cmop deal, blkp block, std::vector<std::string> &names) {
  const std::string name = dbgname_from_blockno(deal, block->blk_no);
  const int32_t number = block->blk_no;
  // A class that could not be made is left out, so SUB does not name it. If this happens for every
  // block, the empty list leads to the fatal error in make_default_tree.
  if (!pars_class(deal, name.c_str(), 0, nullptr, 1, &number)) return;
  names.push_back(name);
}

void make_vclasses(cmop deal, int default_tree) {
  cmo_items &it = deal->items;
  if (it.cmo_vclasses) {
    if (it.cmo_nvclasses == it.cmo_nclasses) return;
    cmo_release(deal, it.cmo_vclasses);
    it.cmo_nvclasses = 0;
  }
  if (default_tree && it.cmo_nclasses == 0) {
    if (it.cmo_n_senior_blocks <= 0 && it.cmo_n_subord_blocks <= 0) return;
    make_default_tree(deal);
  }
  // The class count is read only now, because building the default tree declares classes. The
  // vector stays local until it is complete.
  classp *v = cmo_alloc_vector<classp>(deal, it.cmo_nclasses + 2);
  if (!v) return;
  int32_t pos = 1;
  for (classp c = it.cmo_classp_list; c && pos <= it.cmo_nclasses; c = c->class_next, ++pos) {
    if (!c->class_name.text[0]) {
      cmo_release(deal, v); // no vector with holes in it, should the error come back
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_NOT_FILLED, pos);
      return;
    }
    v[pos] = c;
  }
  it.cmo_vclasses = v;
  it.cmo_nvclasses = it.cmo_nclasses;
}

// ---- Schedules ----

void make_vschedules(cmop deal) {
  cmo_items &it = deal->items;
  cmo_release(deal, it.cmo_vschedules);
  // The old vector is already released, so a negative count leaves the deal without one; a count
  // of 0 still gets a vector with the empty slot 0.
  if (it.n_schedules < 0) return;
  // The count is widened before 1 is added, so the largest 32-bit count does not overflow.
  it.cmo_vschedules = cmo_alloc_vector<schedp>(deal, int64_t{it.n_schedules} + 1);
  if (!it.cmo_vschedules) return;
  it.cmo_vschedules[0] = nullptr;
  int32_t k = 1;
  for (schedp s = it.schedules; s && k <= it.n_schedules; s = s->s_next) it.cmo_vschedules[k++] = s;
  // A list shorter than the count leaves NULL slots: with a count of 4 and 2 schedules listed,
  // slots 3 and 4 are cleared here.
  for (; k <= it.n_schedules; ++k) it.cmo_vschedules[k] = nullptr;
}
