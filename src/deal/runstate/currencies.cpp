// The environment's currency list, the reading of currency files and the foreign-exchange
// table.
#include "deal/runstate/currencies.h"

#include <cstring>
#include <string>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/input/file_location.h"
#include "deal/runstate/forex.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "util/sort.h"

namespace {

// Answers currency requests from a linked list kept by the environment, where a record's index is
// its place in the list. A code not yet listed is looked up in the currency files, then in the
// built-in table, and the record found is appended. A worker thread first walks the records its
// own copy counts; whatever that does not settle goes to the shared environment under the currency
// mutex. The foreign-exchange table is a square over the same indexes, so once one exists,
// appending to the list is followed by rebuilding it at the new size.
constexpr const char *kReadAll = "READ ALL";
constexpr const char *kGetFirst = "GET FIRST";
constexpr const char *kSetFirstUsd = "SET_FIRST_TO_USD";
constexpr const char *kInternalMsg = "Internal error: cmo_get_currency";
constexpr const char *kBadIndexMsg = "CM_CURRENCYNO_P: bad curr_index";
constexpr const char *kShrinkMsg = "CM_BUILD_FOREX: Attempt to resize FOREX table to a smaller size";

// The built-in currency table.
struct builtin_currency {
  const char *code, *name;
  int32_t number;
  const char *local, *intl;
  int8_t precedes;
};
constexpr builtin_currency kBuiltin[] = {{"USD", "Dollars", 840, "$", "US$", 1}};

// The record after c among the n an environment counts, NULL after the last: the last one's link
// is not read, since another thread may be appending to the shared list behind it.
currency_rec *next_visible(const currency_rec *c, int32_t n) {
  return c->index + 1 < n ? c->next : nullptr;
}

// Every text is copied, because cm_free_currencyp releases the texts of built-in records and of
// file records alike.
currency_rec *from_builtin(cmop deal, const builtin_currency &b) {
  auto *c = cmo_alloc_record<currency_rec>(deal);
  c->code = cmo_copy_text(deal, b.code);
  c->name = cmo_copy_text(deal, b.name);
  c->number = b.number;
  c->symb_local = cmo_copy_text(deal, b.local);
  c->symb_intl = cmo_copy_text(deal, b.intl);
  c->symb_precedes = b.precedes;
  return c;
}

void free_list(cmop deal, currency_rec *c) {
  while (c) {
    // The link is read first, since the record is gone after the call.
    currency_rec *next = c->next;
    cm_free_currencyp(deal, &c);
    c = next;
  }
}

// Links the record after the tail (or as the head) with the next index and grows the table.
void append(cmop deal, cmoenv *env, currency_rec *&tail, currency_rec *c) {
  // A record coming from a merge may still point at its old neighbour; the merge holds the others
  // in an array, so the link can be cut here.
  c->next = nullptr;
  c->index = tail ? tail->index + 1 : 0;
  (tail ? tail->next : env->run.currencies) = c;
  tail = c;
  // Counted only once it is linked, because the walks stop at this count: with USD alone at index
  // 0 and a count of 1, the next record gets index 1 and the count becomes 2.
  ++env->run.n_currencies;
}

// The last record the environment counts, or NULL for an empty list, which append takes as the
// request to set the head.
currency_rec *visible_tail(cmoenv *env) {
  currency_rec *tail = nullptr;
  for (currency_rec *c = env->run.currencies; c && c->index < env->run.n_currencies; c = c->next)
    tail = c;
  return tail;
}

const char *field_text(dpp dp, int32_t f) {
  // A negative number means that the file has no such column. The text returned still belongs to
  // the pipe's current row, so callers copy it before reading on.
  if (f < 0) return nullptr;
  const dataval &v = dp->vals[f];
  return v.kind == DPV_STRING ? v.v.s : nullptr;
}

// Appends a currency file of that name, not yet opened, at *tail, which moves past it.
void append_currfile(cmop deal, currfile **&tail, const char *name) {
  auto *f = cmo_alloc_record<currfile>(deal);
  if (!f) return;
  f->fname = cmo_copy_text(deal, name);
  // No column is known until cm_currdata_search opens the file and looks the names up; 0 would be
  // a valid column number.
  f->f_code = f->f_num = f->f_name = f->f_symb_local = f->f_symb_intl = f->f_symb_precedes = -1;
  *tail = f;
  tail = &f->next;
}

} // namespace

void cm_init_currdata(cmop deal) {
  cmoenv *env = deal->envp;
  // The file list is built once per environment; later calls leave it, and any open pipes in it,
  // as they are.
  if (!env || env->run.currfiles) return;
  const std::string dir = deal->cdi_dir ? deal->cdi_dir : "";
  // A directory "/data" gives "/data/CURRENCY.IDL", "/data/" gives the same, and no directory
  // gives the bare file name.
  const std::string sep = dir.empty() || dir.back() == '/' ? "" : "/";
  currfile **tail = &env->run.currfiles;
  append_currfile(deal, tail, (dir + sep + "CURRENCY.IDL").c_str());
  const auto *more = deal->altu ? static_cast<char *const *>(deal->altu->altu_addl_currency_files)
                                : nullptr;
  // The additional files follow the standard one, and this order matters: for a single code the
  // first file that has it wins.
  for (; more && *more; ++more) append_currfile(deal, tail, *more);
}

void cm_close_currdata(cmop deal) {
  cmoenv *env = deal->envp;
  // Only the pipes are closed here; the entries and their names stay until cm_free_env_currencies.
  for (currfile *f = env ? env->run.currfiles : nullptr; f; f = f->next)
    if (f->dp) dp_close_datapipe(&f->dp);
}

currency_rec *cm_create_currency_from_dp(cmop deal, currfile *file, dpp dp) {
  auto *c = cmo_alloc_record<currency_rec>(deal);
  // The copies run inside an error frame so that a failure halfway frees the partly filled record
  // instead of losing it.
  cm_with_error_frame(
      deal,
      [&] {
        c->code = cmo_copy_text(deal, field_text(dp, file->f_code));
        c->name = cmo_copy_text(deal, field_text(dp, file->f_name));
        c->symb_local = cmo_copy_text(deal, field_text(dp, file->f_symb_local));
        c->symb_intl = cmo_copy_text(deal, field_text(dp, file->f_symb_intl));
        if (file->f_num >= 0) c->number = dp->vals[file->f_num].v.i;
        if (file->f_symb_precedes >= 0)
          c->symb_precedes = static_cast<int8_t>(dp->vals[file->f_symb_precedes].v.c);
      },
      [&] { cm_free_currencyp(deal, &c); });
  return c;
}

// The result is not yet in the environment's list and belongs to the caller: one record for a
// code, or a chain of all rows in reading order for READ ALL.
currency_rec *cm_currdata_search(cmop deal, currfile *file, const char *code, int keep_open) {
  if (!file->fname) return nullptr;
  if (!file->dp) {
    file->dp = cmo_open_datapipe(deal, file->fname);
    if (!file->dp) return nullptr;
    dp_load_all_data_in_cache(file->dp);
    file->f_code = dp_fldname_to_fldno(file->dp, "CURR_CODE");
    file->f_num = dp_fldname_to_fldno(file->dp, "CURR_NUM");
    file->f_name = dp_fldname_to_fldno(file->dp, "CURR_NAME");
    file->f_symb_local = dp_fldname_to_fldno(file->dp, "CURR_SYMB_LOCAL");
    file->f_symb_intl = dp_fldname_to_fldno(file->dp, "CURR_SYMB_INTL");
    file->f_symb_precedes = dp_fldname_to_fldno(file->dp, "CURR_SYMB_PRECEDES");
    // The code column is the only one required, as both the seek and the merge depend on it; the
    // other columns may be absent.
    if (file->f_code < 0) {
      dp_close_datapipe(&file->dp);
      return nullptr;
    }
  }
  dpp dp = file->dp;
  // A pipe kept open stands wherever the previous search left it, so each search positions it
  // anew.
  dp_seek_datapipe(dp, 0, 0);
  currency_rec *result = nullptr;
  if (std::strcmp(code, kReadAll) != 0) {
    dataval &v = dp->vals[file->f_code];
    dp_clear_dataval_fld(dp, &v);
    bool found = false;
    if (v.kind == DPV_STRING) {
      // The search key is lent, not copied: owns_string 0 marks it as not the pipe's to free, and
      // the pointer is taken out again after the seek so that the row does not keep the caller's
      // string.
      v.v.s = const_cast<char *>(code);
      v.owns_string = 0;
      found = dp_seek_datapipe(dp, 4, file->f_code) == 0;
      if (v.v.s == code) v.v.s = nullptr;
    } else if (dp->msgfcn) {
      dp->msgfcn(dp->msgarg, "ERROR: DP_SET_DATAVAL: data type mismatch");
    }
    if (found && dp_read_datapipe(dp) == 0) result = cm_create_currency_from_dp(deal, file, dp);
  } else {
    currency_rec **tail = &result;
    while (dp_read_datapipe(dp) == 0) {
      *tail = cm_create_currency_from_dp(deal, file, dp);
      tail = &(*tail)->next;
    }
  }
  if (!keep_open) dp_close_datapipe(&file->dp);
  return result;
}

// Both the sorting and the merge walk use this comparison; they must agree, or the walk would miss
// matching codes.
int cm_qwiksort_currencyp(void *, const void *a, const void *b) {
  return std::strcmp(static_cast<const currency_rec *>(a)->code,
                     static_cast<const currency_rec *>(b)->code);
}

// The caller gives up all the records: each is either linked into the environment's list or freed,
// so the chain must not be used afterwards.
void cmo_merge_currency_list(cmop deal, currency_rec **head) {
  if (!head || !*head) return;
  cmoenv *env = deal->envp;
  if (!env->run.currencies) {
    // With nothing to compare against, the whole chain becomes the list in its present order,
    // numbered from 0.
    int32_t i = 0;
    for (currency_rec *c = *head; c; c = c->next) c->index = i++;
    env->run.currencies = *head;
    env->run.n_currencies = i;
    *head = nullptr;
    return;
  }
  // Only these pointer arrays are sorted. The list keeps its order, because indexes already given
  // out and the foreign-exchange rows depend on it.
  std::vector<void *> fresh, old;
  for (currency_rec *c = *head; c; c = c->next) fresh.push_back(c);
  currency_rec *tail = nullptr;
  for (currency_rec *c = env->run.currencies; c && c->index < env->run.n_currencies; c = c->next) {
    old.push_back(c);
    tail = c;
  }
  orvexsys_qwiksort2(static_cast<int32_t>(fresh.size()), fresh.data(), nullptr, nullptr,
                     cm_qwiksort_currencyp, &deal->ctx, nullptr);
  orvexsys_qwiksort2(static_cast<int32_t>(old.size()), old.data(), nullptr, nullptr,
                     cm_qwiksort_currencyp, &deal->ctx, nullptr);
  bool added = false;
  size_t i = 0, j = 0;
  while (i < fresh.size()) {
    // With EUR and USD listed and CAD and USD new, CAD sorts before EUR and is appended, EUR is
    // passed over, and the new USD matches and stays in its array. Once the old codes run out, the
    // 1 makes the remaining new ones be appended.
    const int cmp = j < old.size() ? cm_qwiksort_currencyp(nullptr, old[j], fresh[i]) : 1;
    if (cmp < 0) {
      ++j;
    } else if (cmp == 0) {
      ++i;
      ++j;
    } else {
      append(deal, env, tail, static_cast<currency_rec *>(fresh[i]));
      // An emptied slot marks a record the list now owns; what is left in the array are
      // duplicates, freed below.
      fresh[i++] = nullptr;
      added = true;
    }
  }
  for (void *p : fresh) {
    auto *c = static_cast<currency_rec *>(p);
    if (c) cm_free_currencyp(deal, &c);
  }
  if (added && env->run.forex) cmo_build_forex(deal);
}

namespace {

// cmo_get_currency on the shared environment; the caller holds the currency mutex.
currency_rec *get_currency(cmop deal, cmoenv *env, const char *code, int search_files,
                           int builtin) {
  if (std::strcmp(code, kGetFirst) == 0) return env->run.currencies;
  const bool set_first = std::strcmp(code, kSetFirstUsd) == 0;
  if (set_first) {
    code = "USD";
    // USD can be made the first currency only while the list is empty, since indexes are never
    // renumbered here.
    if (env->run.currencies) {
      cm_errdie(deal, 0, nullptr, kInternalMsg, "", "");
      return nullptr;
    }
  }
  const bool read_all = std::strcmp(code, kReadAll) == 0;
  // This look at the shared list is needed even after a worker's own search failed: another thread
  // may have added the code before the mutex was obtained.
  if (!read_all)
    for (currency_rec *c = env->run.currencies; c && c->index < env->run.n_currencies; c = c->next)
      if (std::strcmp(c->code, code) == 0) return c;
  if ((deal->accept_currency == 2 && deal->rec_file_kind == CMO_PARSED) || (!search_files && !builtin))
    return read_all ? env->run.currencies : nullptr;
  currency_rec *found = nullptr;
  if (search_files) {
    cm_init_currdata(deal);
    // For a single code the loop ends at the first file that has it; for READ ALL found stays
    // NULL, so each file is merged in turn.
    for (currfile *f = env->run.currfiles; f && !found; f = f->next) {
      currency_rec *list = cm_currdata_search(deal, f, code, deal->rec_file_kind < CMO_PARSED);
      if (read_all) {
        cmo_merge_currency_list(deal, &list); // takes or frees every record
      } else {
        found = list;
      }
    }
  }
  if (builtin && !found) {
    currency_rec *list = nullptr;
    currency_rec **tail = &list;
    for (const builtin_currency &b : kBuiltin) {
      if (!read_all && std::strcmp(b.code, code) != 0) continue;
      *tail = from_builtin(deal, b);
      tail = &(*tail)->next;
    }
    if (read_all) {
      cmo_merge_currency_list(deal, &list);
    } else {
      found = list;
    }
  }
  if (read_all) return env->run.currencies;
  if (!found) return nullptr;
  currency_rec *tail = visible_tail(env);
  // A child deal's list must start with USD. If its first request is for EUR, the nested call adds
  // USD at index 0 and EUR then gets index 1.
  if (!tail && deal->parent && !set_first && std::strcmp(found->code, "USD") != 0) {
    get_currency(deal, env, kSetFirstUsd, 0, 1);
    // The nested call has changed the list; with the old NULL tail, append would overwrite the
    // head and lose USD.
    tail = visible_tail(env);
  }
  append(deal, env, tail, found);
  if (env->run.forex) cmo_build_forex(deal);
  return found;
}

} // namespace

// The list is shared by every thread of the deal. A worker finds a currency its copy counts
// already without a lock; anything else is asked of the shared environment under the currency
// mutex (cm_thread_get_currency), so that two workers asking for one new currency add it once.
currency_rec *cmo_get_currency(cmop deal, cmoenv *env, const char *code, int search_files,
                               int builtin) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, env)) {
    // The three command words are not codes, so they go straight to the shared environment.
    if (std::strcmp(code, kGetFirst) != 0 && std::strcmp(code, kReadAll) != 0 &&
        std::strcmp(code, kSetFirstUsd) != 0)
      for (currency_rec *c = env->run.n_currencies ? env->run.currencies : nullptr; c;
           c = next_visible(c, env->run.n_currencies))
        if (std::strcmp(c->code, code) == 0) return c;
    return cm_thread_get_currency(deal, env, code, search_files, builtin);
  }
  cm_currency_hold hold(deal);
  return get_currency(deal, env, code, search_files, builtin);
}

currency_rec *cm_thread_get_currency(cmop deal, cmoenv *copy, const char *code, int search_files,
                                     int builtin) {
  // The currency mutex is always taken after the global lock (see cm_currency_hold).
  cmoth_global_lock_hold global(deal);
  return cm_thread_guarded(deal, copy, CMOTH_MUTEX_CURRENCY, CMOTH_PART_CURRENCY,
                           [&](cmoenv *shared) {
                             return get_currency(deal, shared, code, search_files, builtin);
                           });
}

currency_rec *cm_currencyno_p(cmop deal, int32_t index, int error_flag) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  // An index equal to the count is already out of range; the caller chooses between a plain NULL
  // and an error.
  if (index >= 0 && index < env->run.n_currencies)
    for (currency_rec *c = env->run.currencies; c; c = next_visible(c, env->run.n_currencies))
      if (c->index == index) return c;
  if (error_flag) cm_errdie(deal, 0, nullptr, kBadIndexMsg, "", "");
  return nullptr;
}

forex_table *cmo_build_forex(cmop deal) {
  cmoenv *env = deal->envp;
  forex_table *old = env->run.forex;
  const int32_t n = env->run.n_currencies;
  // Old rows are copied whole into the new ones, so the table may grow or keep its size but not
  // shrink.
  if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0 && old && old->dim > n) {
    cm_errdie(deal, 0, nullptr, kShrinkMsg, "", "");
    return old;
  }
  auto *t = cmo_alloc_record<forex_table>(deal);
  cm_with_error_frame(
      deal,
      [&] {
        t->dim = n;
        t->rows = cmo_alloc_vector<forex_data **>(deal, n);
        for (int32_t i = 0; i < n; ++i) {
          t->rows[i] = cmo_alloc_vector<forex_data *>(deal, n);
          if (old && i < old->dim) {
            // Only the cell pointers move: going from 3 to 4 currencies, the first three cells of
            // a row are taken over, and the pair data stay where they are.
            std::memcpy(t->rows[i], old->rows[i], sizeof(forex_data *) * old->dim);
            cmo_release(deal, old->rows[i]);
          }
        }
      },
      [&] { cm_free_forex_table(deal, t, 0), cmo_release(deal, t); });
  if (old) {
    t->npairs = old->npairs;
    // The cells now belong to the new table, so just the old row array and the table record are
    // released, not the pair data.
    cmo_release(deal, old->rows);
    cmo_release(deal, old);
  }
  env->run.forex = t;
  return t;
}

// Does not unlink the record, so a caller walking a chain must have saved the next link.
void cm_free_currencyp(cmop deal, currency_rec **slot) {
  if (!slot || !*slot) return;
  currency_rec *c = *slot;
  cmo_release(deal, c->name);
  cmo_release(deal, c->code);
  cmo_release(deal, c->symb_local);
  cmo_release(deal, c->symb_intl);
  cmo_release(deal, *slot);
}

void cm_free_env_currencies(cmop deal, cmoenv *env) {
  cm_free_forex(deal, &env->run.forex);
  free_list(deal, env->run.currencies);
  env->run.currencies = nullptr;
  env->run.n_currencies = 0;
  while (currfile *f = env->run.currfiles) {
    // The head moves on before the entry is released, so the list never starts at a freed entry.
    env->run.currfiles = f->next;
    if (f->dp) dp_close_datapipe(&f->dp);
    cmo_release(deal, f->fname);
    cmo_release(deal, f);
  }
}
