// Item lists, coverage, claim buckets and block marks of credit enhancement records.
#include "parser/credit/credit_items.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/deal_items.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/block_keywords.h"

// Reads the structured pieces of a credit enhancement record at the deal's parse cursor and later
// turns them into marks on blocks. Item lists come first: pars_cred_on_items stores the ON list,
// and the FOR lists read by pars_cred_covers are checked against it, so ON must stand before any
// COVERS with FOR. Coverage is kept as flags and optional block lists on the enhancement, while
// claim buckets hang on its own list. Once the whole record is known, cm_set_blocks_has_cred walks
// the ON items and copies what matters to each block. After an error that comes back, the
// functions stop early and keep what was stored before it.
const char CMO_MSG_CRED_TRANCHE_UNDEFINED[] =
    "CREDIT component with a tranche not yet defined. %s %s ";
const char CMO_MSG_CRED_SINGLE_ITEM[] = "CREDIT component only works with a single item. %s %s";
const char CMO_MSG_ON_CLASS_UNDEFINED[] = "class not yet defined. %s";
const char CMO_MSG_ON_TRANCHE_UNDEFINED[] = "tranche not yet defined. %s";
const char CMO_MSG_BAD_ONLIST[] = "PARS_ON_ITEMS: bad cmo_onlist";
const char CMO_MSG_CRED_PARAM_ONLY[] = "Credit enhancement parameter only valid for";
const char CMO_MSG_COVERS_FOR_NEEDS_ON[] =
    "For Credit enhancement %s Tranche list in COVERS %s FOR requires ON TRANCHE list";
const char CMO_MSG_COVERS_FOR_NOT_IN_ON[] =
    "For Credit enhancement %s Tranche %s referenced by COVERS %s FOR should be presented in ON "
    "TRANCHE list";
const char CMO_MSG_COVERS_FOR_UNSUPPORTED[] =
    "For Credit enhancement %s  COVERS %s FOR is not supported ";
const char CMO_MSG_BAD_COVER_TYPE[] = "PARS_CRED_COVERS: bad cover_type";
const char CMO_MSG_SHORTFALL_NOT_IMPL[] =
    " For deal %.200s Credit enhancement %s : COVERS %s SHORTFALLS is not implemented ";
const char CMO_MSG_BUCKET_UNKNOWN[] = "CLAIM_BUCKET \"%s\" for \"%s\" unknown";
const char CMO_MSG_BUCKET_DECLARED[] = "CLAIM_BUCKET \"%s\" for \"%s\" already declared";
const char CMO_MSG_FOR_CLASS_NO_BLOCKS[] = "class \"%s\" not declared yet";

namespace {

constexpr int32_t kPrefix = 0;
constexpr int32_t kPrefixToken = 1;
constexpr int32_t kWholeWord = 2;
constexpr const char kMoveCredit[] = "Move  ! CREDIT  after definition of tranche";
constexpr const char kSeveralBlocks[] = "Tranche has more than one block";
constexpr const char kSecondOn[] =
    "ON TRANCHE has already been declared.  Please remove duplicate or combine on the same line "
    "so ON TRANCHE is used only once";
constexpr int32_t kBucketNameMax = 500;

// The order must match the enum below, because the matched index is used as the case label.
// Whole-word matching is needed here: ACCUM_DEFERCLAIM is also the start of ACCUM_DEFERCLAIM_INT.
const char *const kClaimBucketKeywords[] = {"AT", "FOR", "ACCUM_DEFERCLAIM_INT", "ACCUM_DEFERCLAIM",
                                            "DEFERCLAIM_INT_PAYAS_WITHDRAW", nullptr};
enum { kAt, kFor, kAccumInt, kAccum, kPayasWithdraw };

const char *credit_name(const credp c) { return cm_longname(&c->cr_name); }

// Every file kind other than the deal file counts as an update file.
bool in_update_file(cmop deal) { return deal->rec_file_kind != CMO_PARSE_DEAL_FILE; }

// Appends to a growable integer vector (room doubling from `start`).
bool append(cmop deal, int32_t *&v, int32_t &n, int32_t value, int32_t start) {
  return cmo_append_vect(deal, v, n, value, start);
}

// The numbers of a tranche's blocks in its block order.
std::vector<int32_t> tranche_blocks(const trp t) {
  // The order follows the tranche's links, not the block numbers. A tranche without blocks gives
  // an empty vector, which pars_cred_fromto_blks answers with 0 items.
  std::vector<int32_t> out;
  for (const trblk *l = t->t_blocks; l; l = l->next) out.push_back(l->blk_no);
  return out;
}

} // namespace

// The source words are tried first, then a tranche or block name, and the found numbers are
// gathered in a local vector before anything is written to the caller. A failure therefore returns
// 0 with *out and *count as they were. Block numbers and source codes share one integer: a value
// below CMO_CRED_COLLAT is a block, and a value from there up is a source word.
int32_t pars_cred_fromto_blks(cmop deal, int32_t *count, int32_t **out) {
  std::vector<int32_t> items;
  pars_skip_blanks(deal);
  const int32_t source = pars_ith_name_from_list2(deal, cred_source_list, 0, 0, kPrefixToken, -1);
  if (source >= 0) {
    // The position in the source list is the offset from the first code, so the third word, at
    // index 2, becomes 9890 + 2 = 9892. The order of cred_source_list is therefore part of the
    // stored values.
    items.push_back(CMO_CRED_COLLAT + source);
  } else {
    pars_maybe_word(deal, "TRANCHE");
    cm_pars_tmp_trname(deal);
    std::string name = cm_longname(&deal->items.tmp_trname);
    // A name with a block part gives exactly one block. A bare tranche name goes the other way and
    // gives all of the tranche's blocks.
    if (trblkname_ith_bpct(name.data(), 0) > 0) {
      const int32_t b = trblkname_trno_blockno(deal, name.data(), 1);
      if (b <= 0) return 0;
      items.push_back(b);
    } else {
      const trp t = get_tranche_trp_choice(deal, name.c_str());
      if (!t) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CRED_TRANCHE_UNDEFINED, kMoveCredit,
                   name.c_str());
        return 0;
      }
      items = tranche_blocks(t);
      if (items.empty()) return 0;
      // The single form has room for one number only, so a tranche of two blocks is refused rather
      // than cut to its first. In the list form the same tranche adds both.
      if (items.size() > 1 && !count) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CRED_SINGLE_ITEM, kSeveralBlocks, name.c_str());
        return 0;
      }
    }
  }
  // The vector cannot be empty here, since each path above either added an item or returned. In
  // this form *out must already point at the caller's integer.
  if (!count) {
    **out = items.front();
    return 1;
  }
  // Only items that were really appended are counted, so a failed append lowers the result. A
  // block already in the list is added again, because duplicates are not looked for.
  int32_t stored = 0;
  for (int32_t item : items)
    if (append(deal, *out, *count, item, deal->items.cmo_nblocks + 1)) ++stored;
  return stored;
}

namespace {

// The two vectors of an item list while it is read.
struct item_list {
  // The two vectors run in parallel: entry i of `kinds` says how to read entry i of `numbers`.
  // Filling them only through add() keeps them the same length.
  cmop deal;
  std::vector<uint8_t> kinds;
  std::vector<int32_t> numbers;
  void add(uint8_t kind, int32_t number) {
    kinds.push_back(kind);
    numbers.push_back(number);
  }
};

// A BLOCK item (or a TRANCHE item read as blocks): the blocks of one source item.
void read_block_items(item_list &list) {
  // The list form is used so that a tranche of several blocks is accepted. When the name is bad, n
  // stays 0 and nothing is added. The temporary vector is released here because the numbers have
  // been copied into the list.
  int32_t *blocks = nullptr;
  int32_t n = 0;
  pars_cred_fromto_blks(list.deal, &n, &blocks);
  for (int32_t i = 0; i < n; ++i) list.add(CMO_ON_BLOCK, blocks[i]);
  cmo_release(list.deal, blocks);
}

// A CLASS or TRANCHE item: a name that `find` turns into its number (-1: none, which is the
// fatal `missing` message). False when the error came back.
template <class Find> bool named_item(item_list &list, uint8_t kind, const char *missing, Find find) {
  // The name is copied out of the deal's shared temporary name field before the lookup, so it does
  // not depend on that field during the lookup or the error.
  cm_pars_tmp_trname(list.deal);
  const std::string name = cm_longname(&list.deal->items.tmp_trname);
  const int32_t number = find(name.c_str());
  if (number < 0) {
    cm_errdief(list.deal, CMO_ERRCHK_FATAL, missing, name.c_str());
    return false;
  }
  list.add(kind, number);
  return true;
}

// One item of the list; false when an error came back and the list must end.
bool read_item(item_list &list, int tranches_as_blocks) {
  cmop deal = list.deal;
  pars_skip_blanks(deal);
  int32_t kind = pars_ith_name_from_list2(deal, cmo_onlist, 0, 0, kPrefixToken, -1);
  // A missing kind word is no error: the text is then read as a block or tranche name. An item
  // `A#2` therefore means the same as `BLOCK A#2`.
  if (kind < 0) kind = CMO_ON_BLOCK;
  switch (kind) {
  // The number kept for COLLAT is a group number, not a block, so it must not be compared with
  // block numbers without looking at the kind.
  case CMO_ON_COLLAT: list.add(CMO_ON_COLLAT, cm_pars_maybe_group(deal)); return true;
  // This returns true even when the name gave no block, so the list goes on after the next
  // separator. A class or tranche that is not found ends the list instead.
  case CMO_ON_BLOCK: read_block_items(list); return true;
  case CMO_ON_CLASS:
    return named_item(list, CMO_ON_CLASS, CMO_MSG_ON_CLASS_UNDEFINED, [&](const char *name) {
      const classp c = get_class_classp_choice(deal, name);
      return c ? c->class_no : -1;
    });
  case CMO_ON_TRANCHE:
    if (tranches_as_blocks) {
      read_block_items(list);
      return true;
    }
    return named_item(list, CMO_ON_TRANCHE, CMO_MSG_ON_TRANCHE_UNDEFINED, [&](const char *name) {
      const trp t = get_tranche_trp_choice(deal, name);
      return t ? static_cast<int32_t>(t->t_trno) : -1;
    });
  default: cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BAD_ONLIST); return false;
  }
}

template <typename T> T *copy_vector(cmop deal, const std::vector<T> &v) {
  // The two spare entries mean that even an empty list asks for a real allocation.
  // pars_cred_on_items relies on this, since it takes a non-null kinds vector as the sign that an
  // ON list was read.
  T *out = cmo_alloc_vector<T>(deal, static_cast<int64_t>(v.size()) + 2);
  if (out && !v.empty()) std::memcpy(out, v.data(), v.size() * sizeof(T));
  return out;
}

} // namespace

// Items are read until no separator follows or one of them fails; those read before the failure
// are still copied out and counted. The caller receives two new vectors in parallel order and owns
// them.
int32_t pars_on_items(cmop deal, uint8_t **kinds, int32_t **numbers, int tranches_as_blocks) {
  item_list list{deal, {}, {}};
  do {
    if (!read_item(list, tranches_as_blocks)) break;
  } while (pars_block_separator(deal));
  *kinds = copy_vector(deal, list.kinds);
  *numbers = copy_vector(deal, list.numbers);
  return static_cast<int32_t>(list.kinds.size());
}

void pars_cred_on_items(cmop deal, credp credit) {
  // The pointer, not the count, tells whether ON was read, so a first list that ended up empty
  // also blocks a second one.
  if (credit->cr_on_types) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s %s", CMO_MSG_CRED_PARAM_ONLY, kSecondOn);
    return;
  }
  // The last argument turns TRANCHE items into blocks. A tranche with blocks 3 and 4 is stored as
  // two CMO_ON_BLOCK entries, which lets the FOR check compare plain block numbers.
  credit->cr_n_on = pars_on_items(deal, &credit->cr_on_types, &credit->cr_on_numbers, 1);
  for (int32_t i = 0; i < credit->cr_n_on; ++i) {
    if (credit->cr_on_types[i] != CMO_ON_COLLAT) continue;
    if (group *g = cm_resolve_groupno(deal, credit->cr_on_numbers[i])) g->gp_has_credit = 1;
  }
}

// ---- Coverage ----

namespace {

// The sub-kind table of each coverage word (NULL: RULES checks none).
const char *const kTrancheWord[] = {"TRANCHE", nullptr};
// The maturity coverages fall to the default table, whose one word TRANCHE gives sub-kind 0. RULES
// has no table, and pars_cred_covers returns before asking for one.
const char *const *sub_kind_table(int32_t cover) {
  switch (cover) {
  case CMO_COVERS_LOSSES: return loss_name_list;
  case CMO_COVERS_SHORTFALLS: return shortfall_name_list;
  case CMO_COVERS_ROUNDING: return paywhat_list;
  case CMO_COVERS_COLLECTION: return miscvar_account_types;
  case CMO_COVERS_RULES: return nullptr;
  default: return kTrancheWord;
  }
}

// Reads the FOR block list into `blocks`; false when an error came back.
bool read_for_list(cmop deal, credp c, int32_t cover, std::vector<int32_t> &blocks) {
  const char *const word = cred_covers_list[cover];
  // A FOR list narrows the ON list, so it needs block items to be there already.
  if (c->cr_n_on < 1 || c->cr_on_types[0] != CMO_ON_BLOCK) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COVERS_FOR_NEEDS_ON, credit_name(c), word);
    return false;
  }
  // The list is collected in a vector that grows with it, so that a list naming blocks more
  // than once is kept whole rather than cut at the deal's block count.
  struct collected {
    cmop deal;
    int32_t *items = nullptr;
    int32_t n = 0;
    ~collected() { cmo_release(deal, items); } // also when an item's error leaves
  } list{deal};
  do {
    pars_cred_fromto_blks(deal, &list.n, &list.items);
  } while (pars_block_separator(deal));
  blocks.assign(list.items, list.items + list.n);
  // Each FOR block must be among the ON blocks. With ON blocks 3 and 4, a FOR list of 4 passes,
  // while 4 and 5 fails at 5 and nothing of the list is kept.
  for (int32_t b : blocks) {
    bool in_on = false;
    for (int32_t i = 0; i < c->cr_n_on && !in_on; ++i) in_on = c->cr_on_numbers[i] == b;
    if (!in_on) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COVERS_FOR_NOT_IN_ON, credit_name(c),
                 dbgname_from_blockno(deal, b).c_str(), word);
      return false;
    }
  }
  return true;
}

// A kept FOR list: a new vector of its length + 1 entries owned by the record.
void keep_for_list(cmop deal, const std::vector<int32_t> &blocks, int32_t *&v, int32_t &n) {
  // The old list is released first, so a repeated COVERS with FOR replaces the earlier list
  // instead of adding to it. The extra entry keeps the vector non-null when the list is empty.
  // That matters because a null vector means every ON block is covered, while a non-null empty one
  // covers none.
  cmo_release(deal, v);
  v = cmo_alloc_vector<int32_t>(deal, static_cast<int64_t>(blocks.size()) + 1);
  if (!v) {
    n = 0;
    return;
  }
  for (size_t i = 0; i < blocks.size(); ++i) v[i] = blocks[i];
  n = static_cast<int32_t>(blocks.size());
}

// NSINT stands for its full prepayment, partial prepayment, loss and SSRA parts as well, so
// setting it sets all five flags.
void set_nsint_kinds(uint8_t *flags) {
  flags[CMO_SHORTFALL_NSINT] = 1;
  flags[CMO_SHORTFALL_NSINT_FULLPREPAY] = 1;
  flags[CMO_SHORTFALL_NSINT_PARTPREPAY] = 1;
  flags[CMO_SHORTFALL_NSINT_LOSS] = 1;
  flags[CMO_SHORTFALL_NSINT_SSRA] = 1;
}

} // namespace

// The sub-kind stands before the coverage word, but its table depends on that word. So the first
// word is skipped, the coverage word and what follows it are read, and then the cursor goes back
// for the sub-kind and returns to the end. The result is 1 for the coverages that ask for block
// marks, and 0 for losses, collection, rules and errors.
int pars_cred_covers(cmop deal, credp c) {
  pars_skip_blanks(deal);
  // COLLECTION with no word before it has no sub-kind to skip, so it must be caught here. It means
  // the interest account.
  if (pars_maybe_len(deal, "COLLECTION")) {
    c->cr_has_loss_cover = 1;
    c->cr_covers_collection[CMO_ACCOUNT_INTEREST] = 1;
    return 0;
  }
  char *const sub_kind_at = deal->rec_cursor;
  skip_next_name_tkn(deal);
  const int32_t cover = pars_ith_name_from_list2(deal, cred_covers_list, 0, 1, kWholeWord, -1);
  if (cover < 0) return 0;
  if (cover == CMO_COVERS_RULES) {
    c->cr_covers_rules = 1;
    return 0;
  }
  std::vector<int32_t> for_list;
  bool has_for = false;
  if (pars_maybe_word(deal, "FOR")) {
    has_for = true;
    if (!read_for_list(deal, c, cover, for_list)) return 0;
  }
  double rounding_unit = 0.0;
  // The rounding unit follows the coverage word and has to be read before `after` is saved.
  // Otherwise the record's keyword loop would meet the number as if it were a keyword.
  if (cover == CMO_COVERS_ROUNDING) rounding_unit = pars_dbl(deal);
  char *const after = deal->rec_cursor;
  const char *const word = cred_covers_list[cover];
  // This check comes after the FOR list was read and verified, so a list that also names a block
  // outside ON gives that error first.
  if (has_for && (cover == CMO_COVERS_ROUNDING || cover == CMO_COVERS_MATURITY_WRITEDOWNS ||
                  cover == CMO_COVERS_COLLECTION)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COVERS_FOR_UNSUPPORTED, credit_name(c), word);
    return 0;
  }
  // The sub-kind word, read from the coverage's own table.
  deal->rec_cursor = sub_kind_at;
  const int32_t sub = pars_ith_name_from_list2(deal, sub_kind_table(cover), 0, 1, kWholeWord, -1);
  const std::string sub_word(sub_kind_at, static_cast<size_t>(deal->rec_cursor - sub_kind_at));
  // The cursor is restored before the failure test, so an unknown sub-kind still leaves the reader
  // behind the whole coverage.
  deal->rec_cursor = after;
  if (sub < 0) return 0;
  // Maturity interest alone does not count as loss coverage, but it also does not clear the flag
  // set by an earlier COVERS.
  c->cr_has_loss_cover = cover != CMO_COVERS_MATURITY_INT ? 1 : c->cr_has_loss_cover;
  switch (cover) {
  case CMO_COVERS_LOSSES:
    c->cr_covers_losses[sub] = 1;
    if (has_for) keep_for_list(deal, for_list, c->cr_loss_for[sub], c->cr_n_loss_for[sub]);
    return 0;
  case CMO_COVERS_SHORTFALLS:
    c->cr_covers_shortfalls[sub] = 1;
    // The extra flags are set only for NSINT itself; a list given with FOR is stored under NSINT
    // and not under the parts.
    if (sub == CMO_SHORTFALL_NSINT) set_nsint_kinds(c->cr_covers_shortfalls);
    if (has_for)
      keep_for_list(deal, for_list, c->cr_shortfall_for[sub], c->cr_n_shortfall_for[sub]);
    // The coverage is stored before this graded message, so it stays in force when the deal's
    // error level lets the message pass.
    if (sub != CMO_SHORTFALL_INTEREST_LOSS && sub != CMO_SHORTFALL_INTEREST &&
        sub != CMO_SHORTFALL_NSINT)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SHORTFALL_NOT_IMPL,
                        deal->deal_name.c_str(), credit_name(c), shortfall_name_list[sub]);
    return 1;
  case CMO_COVERS_ROUNDING:
    c->cr_covers_rounding[sub] = 1;
    c->cr_rounding_unit[sub] = rounding_unit;
    deal->items.credit.cmo_has_cred_rounding = 1;
    return 1;
  case CMO_COVERS_MATURITY_BAL:
  // Both maturity coverages share one bit field, so two COVERS add up. FOR was refused above for
  // write-downs, which means a list arriving here belongs to the maturity balance.
  case CMO_COVERS_MATURITY_WRITEDOWNS:
    c->cr_covers_maturity |= cover == CMO_COVERS_MATURITY_BAL ? CMO_COVERS_MATURITY_BAL_BIT
                                                              : CMO_COVERS_MATURITY_WRITEDOWNS_BIT;
    deal->items.credit.cmo_has_cred_maturity = 1;
    if (has_for) keep_for_list(deal, for_list, c->cr_maturity_bal_for, c->cr_n_maturity_bal_for);
    return 1;
  case CMO_COVERS_COLLECTION: c->cr_covers_collection[sub] = 1; return 0;
  case CMO_COVERS_MATURITY_INT:
    c->cr_covers_maturity_int = 1;
    if (has_for) keep_for_list(deal, for_list, c->cr_maturity_int_for, c->cr_n_maturity_int_for);
    return 1;
  default: cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BAD_COVER_TYPE); return 0;
  }
}

// ---- Claim buckets ----

namespace {

// FOR: class names give every block of the class, other names a tranche or tranche#n block.
void read_bucket_for(cmop deal, cbtp b) {
  // The class lookup goes first, so a name that is both a class and a tranche gives the class. An
  // error ends the list but leaves the blocks of earlier names in the bucket.
  do {
    cm_pars_tmp_trname(deal);
    std::string name = cm_longname(&deal->items.tmp_trname);
    std::vector<blkp> blocks;
    if (const classp k = get_class_classp_choice(deal, name.c_str())) {
      if (!k->class_vblocks) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FOR_CLASS_NO_BLOCKS, name.c_str());
        return;
      }
      blocks.assign(k->class_vblocks, k->class_vblocks + k->class_nblocks);
    } else {
      const int32_t no = trblkname_trno_blockno(deal, name.data(), 1);
      if (no <= 0) return;
      if (blkp blk = cmo_blockno_p(deal, no)) blocks.push_back(blk);
    }
    for (blkp blk : blocks) {
      blk->blk_has_claim_bucket = 1;
      cmo_append_vect(deal, b->cbt_for_blocks, b->cbt_n_for_blocks, blk, 4);
    }
  } while (pars_block_separator(deal));
}

// ACCUM_DEFERCLAIM[_INT]: kept only from the deal's latest update file.
void read_accum(cmop deal, double &slot) {
  // The number is read in every case, because the cursor must pass it even when the value is
  // dropped. In a deal file it is never stored.
  const double v = pars_dbl(deal);
  if (in_update_file(deal) && deal->clock.cdu_date == deal->clock.latest_cdu_date) slot = v;
}

} // namespace

void cm_pars_cred_claim_bucket(cmop deal, credp c) {
  pars_skip_blanks(deal);
  char *name = nullptr;
  cm_pars_quoted_string(deal, &name, 1, 1, "parsing CLAIM_BUCKET", "name");
  if (!name) return;
  // The last argument allows a new bucket to be made. A bucket still without cbt_name is one made
  // by this very call, and that is how the two branches below tell new from known.
  cbtp b = cm_get_cred_cbtp(deal, c, name, 1);
  if (!b) {
    cmo_release(deal, name);
    return;
  }
  if (!b->cbt_name) {
    if (in_update_file(deal)) {
      // The bucket just made is taken back, so that an update file adds none.
      credp owner = c;
      // The walk expects b to be on this enhancement's list and to be the last entry, because the
      // slot is set to null rather than to b's successor. The deal's bucket count goes down with
      // it.
      cbtp *slot = &owner->cr_claim_buckets;
      while (*slot != b) slot = &(*slot)->cbt_next;
      *slot = nullptr;
      cmo_free_record(deal, b);
      --deal->items.credit.cmo_n_claim_buckets;
      const std::string text = name;
      cmo_release(deal, name); // before the error, which may not come back
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BUCKET_UNKNOWN, text.c_str(), credit_name(c));
      return;
    }
    // The bucket takes over the name, so it must not be released on this path.
    b->cbt_name = name;
  } else {
    const std::string text = name;
    cmo_release(deal, name); // the bucket keeps its own; released before the error
    // Only the deal file may declare, so a name seen twice there is an error. In an update file a
    // known name is the normal case, and its keywords change the existing bucket.
    if (!in_update_file(deal)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BUCKET_DECLARED, text.c_str(), credit_name(c));
      return;
    }
  }
  while (pars_data_remains(deal)) {
    char *const at = deal->rec_cursor;
    const int32_t k = pars_ith_name_from_list2(deal, kClaimBucketKeywords, 0, 0, kWholeWord, -1);
    if (k < 0) {
      deal->rec_cursor = at;
      return;
    }
    switch (k) {
    case kAt:
      // Each AT makes a new rate record, so a second one replaces the first, and the old record
      // goes with its owner.
      b->cbt_rate = cmo_intrate_owner(std::make_unique<intrate>().release());
      cm_pars_exprdbl(deal, &b->cbt_rate->value, 0);
      break;
    case kFor: read_bucket_for(deal, b); break;
    case kAccumInt: read_accum(deal, b->cbt_accum_deferclaim_int); break;
    case kAccum: read_accum(deal, b->cbt_accum_deferclaim); break;
    case kPayasWithdraw: b->cbt_payas_withdraw = 1; break;
    }
  }
}

// ---- Block marks ----

namespace {

bool in_list(const int32_t *v, int32_t n, int32_t value) {
  for (int32_t i = 0; i < n; ++i)
    if (v[i] == value) return true;
  return false;
}

} // namespace

// The enhancement must be complete before this runs, since the marks read its FOR lists and
// funding source. The NSINT and maturity marks follow one rule: no FOR list covers the block, and
// a list covers it only when it names the block.
void cm_set_1block_has_cred(cmop deal, credp c, blkp b) {
  const int32_t no = b->blk_no;
  const int32_t nsint = CMO_SHORTFALL_NSINT;
  if (c->cr_covers_shortfalls[nsint] &&
      (!c->cr_shortfall_for[nsint] ||
       in_list(c->cr_shortfall_for[nsint], c->cr_n_shortfall_for[nsint], no)))
    b->blk_nsint_covered = 1;
  // One rounded pay-what is enough, because the source is the same for all of them; the loop stops
  // at the first.
  for (int32_t k = 0; k < CMO_N_PAYWHAT; ++k) {
    if (!c->cr_covers_rounding[k]) continue;
    // Only a real block number is kept as the source. With funding from block 7 the mark is 7 and
    // block 7 points back to the enhancement; with CASH, 9892, the mark is CMO_CRED_COLLAT.
    if (c->cr_fund_from >= 1 && c->cr_fund_from < CMO_CRED_COLLAT) {
      b->blk_rounding_source = static_cast<int16_t>(c->cr_fund_from);
      if (blkp f = cmo_blockno_p(deal, c->cr_fund_from)) f->blk_rounding_cred = c;
    } else {
      b->blk_rounding_source = CMO_CRED_COLLAT;
    }
    break;
  }
  if (c->cr_covers_maturity &&
      (!c->cr_maturity_bal_for || in_list(c->cr_maturity_bal_for, c->cr_n_maturity_bal_for, no))) {
    // The bits are added, so a block covered by two enhancements keeps the maturity coverage of
    // both.
    b->blk_maturity_cover = CMO_MATURITY_COVERED;
    b->blk_maturity_cover_bits |= c->cr_covers_maturity;
  }
}

// COLLAT items give no block marks; pars_cred_on_items has already marked their group.
void cm_set_blocks_has_cred(cmop deal, credp c) {
  make_vblocks(deal);
  // This has to be noted before the loop, since a CLASS item may build the class vector. A vector
  // that existed before belongs to someone else and is left in place.
  const bool had_classes = deal->items.cmo_vclasses != nullptr;
  for (int32_t i = 0; i < c->cr_n_on; ++i) {
    const int32_t no = c->cr_on_numbers[i];
    switch (c->cr_on_types[i]) {
    case CMO_ON_BLOCK:
      if (blkp b = cmo_blockno_p(deal, no)) cm_set_1block_has_cred(deal, c, b);
      break;
    case CMO_ON_CLASS: {
      make_vclasses(deal, 0);
      const classp k = cm_resolve_classno(deal, no);
      for (int16_t j = 0; k && j < k->class_nblocks; ++j)
        cm_set_1block_has_cred(deal, c, k->class_vblocks[j]);
      break;
    }
    case CMO_ON_TRANCHE: {
      const trp t = cmo_trancheno_p(deal, no);
      for (trblk *l = t ? t->t_blocks : nullptr; l; l = l->next)
        if (blkp b = cmo_link_blockp(deal, l)) cm_set_1block_has_cred(deal, c, b);
      break;
    }
    default: break;
    }
  }
  // A class vector built only for the marks goes again.
  if (!had_classes) {
    cmo_release(deal, deal->items.cmo_vclasses);
    deal->items.cmo_nvclasses = 0;
  }
}
