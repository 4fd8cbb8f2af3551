// The loan data store (see deal/items/loan_data.h).
#include "deal/items/loan_data.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "deal/errors/graded_errors.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"

namespace {

// These sizes feed only the layout byte counts; the real allocation in cm_make_pi_loandata_vects
// uses sizeof, so changing them moves no memory.
constexpr int32_t kEntryHead = 28;        // value, next pointer
constexpr int32_t kByRefEntry = 35;       // "@", NUL, "@" and a pointer behind the head
constexpr int32_t kLongNameEntry = 72;
constexpr int32_t kListEntryHead = 29;
constexpr int32_t kListLongNameEntry = 69;
constexpr int32_t kByRefMinName = 4;      // shorter names are stored inline anyway
constexpr int32_t kSlotStart = 8;         // first capacity of the buffer's vectors
constexpr uint8_t kRequiredOnlyBit = 2;   // of alto_ignore_descriptive_info

// The pointer is nulled after the free, so releasing the same value twice does nothing the second
// time.
void release_forecast(cmop deal, cmo_loandata &v) {
  if (!v.ld_forecast) return;
  orvexsys_free(v.ld_forecast, 0, cmo_ctx(deal));
  v.ld_forecast = nullptr;
}

bool extended_level(cmop deal) { return cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED); }

bool optimize_access(cmop deal) {
  return deal->alteropt && deal->alteropt->alto_optimize_loandata_access == 1;
}

// One bit is tested, so settings 2 and 3 both count, whereas optimize_access wants exactly 1.
bool keeps_required_only(cmop deal) {
  return deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & kRequiredOnlyBit);
}

// A 3-character name is always inline and a 41-character one always by reference; from 4 to 40 the
// optimize flag decides.
bool stored_by_ref(int32_t namelen, bool optimize) {
  return namelen > CMO_LD_INLINE_NAME_MAX || (optimize && namelen >= kByRefMinName);
}

// The capacity orvexsys_extend_vect gives a count: 8, doubled until it holds the count.
size_t grown_capacity(size_t count) {
  size_t cap = kSlotStart;
  while (cap < count) cap *= 2;
  return cap;
}

cmo_loandata_tmpbuff &buffer(cmop deal) { return cm_loandata_envp(deal)->ldbuf; }

// The first match wins. The first characters are compared before strcmp, and an empty name has to
// match on that alone, because name + 1 would lie past its terminator.
cmo_loandata_item *find_in_list(cmo_loandata_item *head, const char *name) {
  for (cmo_loandata_item *e = head; e; e = e->next)
    if (e->ld_name[0] == name[0] && (name[0] == '\0' || std::strcmp(e->ld_name + 1, name + 1) == 0))
      return e;
  return nullptr;
}

cmo_loandata_item *new_list_entry(cmop deal, const char *name) {
  auto *e = cmo_alloc_record<cmo_loandata_item>(deal);
  if (!e) return nullptr;
  e->ld_name_owned = cmo_copy_text(deal, name);
  // A failed copy leaves an empty name rather than NULL, since find_in_list reads the first
  // character without a test.
  e->ld_name = e->ld_name_owned ? e->ld_name_owned : "";
  return e;
}

cmo_loandata_item *append(cmop deal, cmo_loandata_item **head, const char *name) {
  cmo_loandata_item **end = head;
  while (*end) end = &(*end)->next;
  *end = new_list_entry(deal, name);
  return *end;
}

// Unlinks and frees the first entry of that name in the list; true when one was found.
bool remove_from(cmop deal, cmo_loandata_item **head, const char *name) {
  // The search from *at returns *at itself only when that very entry matches, so the loop stops at
  // the first entry of the name.
  for (cmo_loandata_item **at = head; *at; at = &(*at)->next)
    if (find_in_list(*at, name) == *at) {
      // The local copy matters: cm_free_loandata nulls the pointer it is given, which must not be
      // the list slot that now holds the next entry.
      cmo_loandata_item *e = *at;
      *at = e->next;
      cm_free_loandata(deal, e);
      return true;
    }
  return false;
}

// Only a private internal block counts as the loan's own; for any other the callers act as if
// there were no block.
const pi_internal *own_block(const pool *pip) {
  return cm_pi_internal_is_private(pip) ? pip->pi_internalp : nullptr;
}

// The loan-attribute list when it is a list of its own (not the packed block).
cmo_loandata_item **attribute_list(pool *pip) {
  loanattr *la = pip->pi_loanattrp;
  if (!la) return nullptr;
  const pi_internal *b = own_block(pip);
  // Packed entries share one allocation, so handing them out as a list would let remove_from free
  // one from the middle of it.
  if (b && b->pint_loandata && la->la_loandata == b->pint_loandata) return nullptr;
  return &la->la_loandata;
}

// The packed last entry leads to the extended list.
void link_ext_list(pi_internal *b) {
  // Has to run after every change of the extended list's head, because the last packed entry keeps
  // its own copy of that pointer.
  if (b->pint_last_loandata) b->pint_last_loandata->next = b->pint_loandata_ext;
}

} // namespace

int32_t cm_loandata_packed_entry_size(int32_t namelen, bool optimize) {
  // Tested first because stored_by_ref is true for these names too. Below it, a 10-character name
  // takes 28 + 10 + 1 = 39, rounded to 40 bytes inline, or 35 by reference.
  if (namelen > CMO_LD_INLINE_NAME_MAX) return kLongNameEntry;
  if (stored_by_ref(namelen, optimize)) return kByRefEntry;
  return (kEntryHead + namelen + 1 + 3) / 4 * 4;
}

int32_t cm_loandata_list_entry_size(int32_t namelen) {
  return namelen > CMO_LD_INLINE_NAME_MAX ? kListLongNameEntry : kListEntryHead + namelen;
}

cmoenv *cm_loandata_envp(cmop deal) { return cm_thread_get_cmoenvp(deal); }

void cm_extend_cmoenv_tmpbuff_v_hash_to_loandata_offset(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (!env) return;
  cmo_loandata_tmpbuff &b = env->ldbuf;
  const int32_t n = deal->loandata.n;
  if (b.vsize >= n) return;
  b.v_hash_to_offset.resize(static_cast<size_t>(n), -1);
  if (extended_level(deal)) b.v_given_on_line.resize(static_cast<size_t>(n), 0);
  b.vsize = n;
}

void cmo_init_tmpbuff_loandatap(cmop deal) {
  cmo_loandata_tmpbuff &b = buffer(deal);
  // Growing sets only the new slots to -1, so the fill that follows is what drops the slot numbers
  // left by the previous list.
  cm_extend_cmoenv_tmpbuff_v_hash_to_loandata_offset(deal);
  std::fill(b.v_hash_to_offset.begin(), b.v_hash_to_offset.end(), -1);
  if (extended_level(deal))
    b.v_given_on_line.assign(static_cast<size_t>(b.vsize), 0);
  else
    b.v_given_on_line.clear();
}

void cmo_extend_tmpbuff_loandata_vects(cmop deal, int32_t used, int32_t extra) {
  cmo_loandata_tmpbuff &b = buffer(deal);
  const size_t need = static_cast<size_t>(used) + static_cast<size_t>(extra);
  if (b.tmpbuff_vals.size() >= need) return;
  // With capacity 8, 2 slots used and 10 more wanted, the need is 12 and the capacity becomes 32
  // (18 rounded up by doubling). The resize can move the values, so slot pointers taken earlier
  // are no longer valid.
  const size_t cap = grown_capacity(b.tmpbuff_vals.size() + static_cast<size_t>(extra));
  b.tmpbuff_vals.resize(cap < need ? grown_capacity(need) : cap, cmo_loandata{});
  b.tmpbuff_names.resize(b.tmpbuff_vals.size(), -1);
}

// The number must be a registered one, as it indexes the name vector unchecked. The returned
// pointer holds only until the buffer next grows. A number given a second slot maps to the newer
// one, while the older slot stays in the buffer.
cmo_loandata *cm_new_tmpbuff_slot(cmop deal, int32_t number, int32_t *nslots) {
  cmo_loandata_tmpbuff &b = buffer(deal);
  cmo_extend_tmpbuff_loandata_vects(deal, *nslots, 1);
  cm_extend_cmoenv_tmpbuff_v_hash_to_loandata_offset(deal);
  const int32_t slot = (*nslots)++;
  b.tmpbuff_vals[static_cast<size_t>(slot)] = cmo_loandata{};
  b.tmpbuff_names[static_cast<size_t>(slot)] = number;
  b.v_hash_to_offset[static_cast<size_t>(number)] = slot;
  return &b.tmpbuff_vals[static_cast<size_t>(slot)];
}

void cm_copy_pi_loandata_to_tmpbuff(cmop deal, pool *pip, pi_internal *block, int release,
                                    int32_t *nslots, cmop other) {
  if (!block || block->pint_n_loandata <= 0) return;
  cmo_extend_tmpbuff_loandata_vects(deal, *nslots, block->pint_n_loandata + 1);
  cmo_loandata_tmpbuff &b = buffer(deal);
  // Walks the name vector, not the entry chain, so new slots come out in order of name number and
  // extended entries are not copied.
  for (int32_t i = 0; i < block->pint_loandata_vsize; ++i) {
    const cmo_loandata_item *e = block->pint_v_loandata[i];
    if (!e) continue;
    int32_t number = i;
    cmo_loandata *slot = nullptr;
    if (other) {
      // Here i is a number of the other deal's register, so only the text can link the two.
      number = cmo_find_loandata_no(deal, e->ld_name);
      if (number < 0) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", "COPY_PI_LOANDATA_TO_TMPBUFF: internal error ");
        continue;
      }
    } else {
      cm_extend_cmoenv_tmpbuff_v_hash_to_loandata_offset(deal);
      // A name already in the buffer keeps its slot, and the block's value replaces the one there.
      const int32_t at = b.v_hash_to_offset[static_cast<size_t>(number)];
      if (at >= 0) slot = &b.tmpbuff_vals[static_cast<size_t>(at)];
    }
    if (!slot) slot = cm_new_tmpbuff_slot(deal, number, nslots);
    *slot = e->ld;
  }
  if (release) cmopiinternal_free_v_loandata(deal, pip, block);
}

void cm_make_pi_loandata_vects(cmop deal, pool *pip, int32_t nslots) {
  pi_internal *blk = cm_pi_private_internal(deal, pip);
  if (!blk) return;
  // The old block goes together with its entries' forecasts, so a caller that copied those entries
  // into the buffer first clears the forecast pointers in the old ones, as repack_block does. It
  // also clears an attribute list head that pointed at the block, which the joining of lists below
  // relies on.
  cmopiinternal_free_v_loandata(deal, pip, blk);
  const cmo_loandata_tmpbuff &b = buffer(deal);
  const int32_t vsize = deal->loandata.n;
  blk->pint_loandata_vsize = vsize;
  blk->pint_v_loandata = cmo_alloc_vector<cmo_loandata_item *>(deal, vsize + 3);
  const bool optimize = optimize_access(deal);
  // Starting at 1 keeps the request above zero for an empty list. Names of 3 and 10 characters
  // without optimizing give 1 + 4 + 11 = 16 inline bytes and 1 + 32 + 40 = 73 layout bytes.
  int64_t inline_bytes = 1;
  int32_t layout_bytes = 1;
  for (int32_t s = 0; s < nslots; ++s) {
    const cmo_loandata_entry *r = cmo_loandata_entry_of(deal, b.tmpbuff_names[static_cast<size_t>(s)]);
    const int32_t len = r ? r->ld_namelen : 0;
    layout_bytes += cm_loandata_packed_entry_size(len, optimize);
    if (!stored_by_ref(len, optimize)) inline_bytes += len + 1;
  }
  // One block: the entries back to back, then the inline names.
  const int64_t entry_bytes = static_cast<int64_t>(nslots) * sizeof(cmo_loandata_item);
  char *raw = cmo_alloc_vector<char>(deal, entry_bytes + inline_bytes);
  // The old block is already gone here, so on failure the loan is left with no packed data, and
  // the zero size keeps lookups away from the vector.
  if (!raw || !blk->pint_v_loandata) {
    cmo_release(deal, raw);
    cmo_release(deal, blk->pint_v_loandata);
    blk->pint_loandata_vsize = 0;
    return;
  }
  // The entries come first because they need the block's alignment; the names behind them need
  // none.
  auto *entries = reinterpret_cast<cmo_loandata_item *>(raw);
  char *names = raw + entry_bytes;
  for (int32_t s = 0; s < nslots; ++s) {
    const int32_t number = b.tmpbuff_names[static_cast<size_t>(s)];
    const cmo_loandata_entry *r = cmo_loandata_entry_of(deal, number);
    cmo_loandata_item *e = new (&entries[s]) cmo_loandata_item{};
    e->ld = b.tmpbuff_vals[static_cast<size_t>(s)];
    const char *name = r && r->ld_name ? r->ld_name : "";
    const int32_t len = r ? r->ld_namelen : 0;
    if (stored_by_ref(len, optimize)) {
      // The text belongs to the deal's name register, which therefore has to outlive the block.
      e->ld_name = name;
      e->ld_by_ref = 1;
    } else {
      std::memcpy(names, name, static_cast<size_t>(len) + 1);
      e->ld_name = names;
      names += len + 1;
    }
    if (s > 0) entries[s - 1].next = e;
    // When two slots carry the same number, the later entry is the one found by number, though
    // both stay in the chain.
    if (number >= 0 && number < vsize) blk->pint_v_loandata[number] = e;
  }
  blk->pint_loandata = entries;
  blk->pint_last_loandata = nslots > 0 ? &entries[nslots - 1] : nullptr;
  blk->pint_loandata_bytes = layout_bytes;
  // With required-only set, the attribute record is not pointed at the block, but lookups still
  // reach the entries through the name vector.
  if (!keeps_required_only(deal)) {
    if (loanattr *la = cm_pars_make_loanattrp(deal, pip)) {
      // Items the loan kept in its list before it was packed go on in its extended list.
      cmo_loandata_item **end = &blk->pint_loandata_ext;
      while (*end) end = &(*end)->next;
      *end = la->la_loandata;
      // The old list has just been moved behind the extended one, so each of its entries keeps a
      // single owner.
      la->la_loandata = entries;
    }
  }
  link_ext_list(blk);
  blk->pint_n_loandata = nslots;
}

cmo_loandata_item *cm_set_to_linked_list_loandatap(cmop deal, int required_only, const char *name,
                                                   cmo_loandata_item **head) {
  if (deal->loandata.n_req_loandata > 0) required_only = 0;
  if (required_only) return nullptr;
  if (cmo_loandata_item *e = find_in_list(*head, name)) return e;
  return append(deal, head, name);
}

cmo_loandata_item *cmo_addto_pi_loandata_ext_list(cmop deal, pool *pip, const char *name) {
  deal->loandata.has_ext_list = 1;
  if (cmo_find_loandata_no(deal, name) < 0) cmo_add_loandata_to_hash(deal, name);
  // No check for an existing entry is made: a repeated name gives a second one, and lookups go on
  // finding the first.
  const pi_internal *shared = own_block(pip);
  if (shared && shared->pint_loandata) {
    pi_internal *b = const_cast<pi_internal *>(shared);
    cmo_loandata_item *e = append(deal, &b->pint_loandata_ext, name);
    link_ext_list(b);
    return e;
  }
  loanattr *la = cm_pars_make_loanattrp(deal, pip);
  return la ? append(deal, &la->la_loandata, name) : nullptr;
}

int cmo_remove_from_pi_loandata_ext_list(cmop deal, pool *pip, const char *name) {
  if (cmo_find_loandata_no(deal, name) < 0) return 0;
  if (const pi_internal *shared = own_block(pip)) {
    pi_internal *b = const_cast<pi_internal *>(shared);
    if (remove_from(deal, &b->pint_loandata_ext, name)) {
      // If the removed entry was the head, the last packed entry would otherwise still lead to
      // freed memory.
      link_ext_list(b);
      return 1;
    }
  }
  cmo_loandata_item **list = attribute_list(pip);
  return list && remove_from(deal, list, name) ? 1 : 0;
}

cmo_loandata_item *cmo_find_pi_loandatap(cmop deal, const pool *pip, int32_t number,
                                         const char *name) {
  if (number < 0 && name) number = cmo_find_loandata_no(deal, name);
  const pi_internal *b = own_block(pip);
  // Packed entries are tried first, then the extended list, then the separate attribute list, so a
  // packed value hides a later one of the same name.
  if (number >= 0 && b && number < b->pint_loandata_vsize && b->pint_v_loandata &&
      b->pint_v_loandata[number])
    return b->pint_v_loandata[number];
  if (!name) {
    const cmo_loandata_entry *r = cmo_loandata_entry_of(deal, number);
    name = r ? r->ld_name : nullptr;
  }
  if (!name) return nullptr;
  if (b)
    if (cmo_loandata_item *e = find_in_list(b->pint_loandata_ext, name)) return e;
  cmo_loandata_item **list = attribute_list(const_cast<pool *>(pip));
  return list ? find_in_list(*list, name) : nullptr;
}

const char *cm_intern_loandata_text(cmop deal, std::string_view text) {
  // emplace keeps an equal text that is already there, so equal texts share one pointer.
  return deal->loandata.strings.emplace(text).first->c_str();
}

void cmopiinternal_free_v_loandata(cmop deal, pool *pip, pi_internal *block) {
  if (!block) return;
  cmo_release(deal, block->pint_v_loandata);
  if (block->pint_loandata) {
    // The comparison needs the block's address, so the head is cleared before the release. Names
    // need no freeing of their own: inline ones lie in the block and the others belong to the
    // register.
    if (pip && pip->pi_loanattrp && pip->pi_loanattrp->la_loandata == block->pint_loandata)
      pip->pi_loanattrp->la_loandata = nullptr;
    // The entries' forecast data are the values' own.
    for (int32_t i = 0; i < block->pint_n_loandata; ++i)
      release_forecast(deal, block->pint_loandata[i].ld);
    cmo_release(deal, block->pint_loandata);
  }
  block->pint_last_loandata = nullptr;
  block->pint_n_loandata = block->pint_loandata_vsize = block->pint_loandata_bytes = 0;
}

void cm_free_loandata(cmop deal, cmo_loandata_item *&item) {
  if (!item) return;
  release_forecast(deal, item->ld);
  cmo_release(deal, item->ld_name_owned);
  cmo_release(deal, item);
}

void cm_free_loandata_list(cmop deal, cmo_loandata_item *&head) {
  while (cmo_loandata_item *e = head) {
    // The head moves on before the entry is freed, as its next pointer goes with it.
    head = e->next;
    cm_free_loandata(deal, e);
  }
}

void cm_free_pi_loandata(cmop deal, pool *pip, pi_internal *block) {
  cmopiinternal_free_v_loandata(deal, pip, block);
  cm_free_loandata_list(deal, block->pint_loandata_ext);
  cmo_release(deal, block->pint_unique_id1);
  cmo_release(deal, block->pint_unique_id2);
}

void cm_free_la_loandata(cmop deal, const pool *pip, loanattr *la) {
  const pi_internal *b = own_block(pip);
  // Works before or after the packed block's release: before, the head equals the block and is
  // skipped; after, that release has cleared the head of the pool it was given.
  if (b && b->pint_loandata && la->la_loandata == b->pint_loandata) return;
  cm_free_loandata_list(deal, la->la_loandata);
}
