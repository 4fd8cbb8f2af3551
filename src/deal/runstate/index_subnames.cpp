// Registration and look-up of index sub-series. Name comparisons are exact byte comparisons.
#include "deal/runstate/index_subnames.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deal/record/deal_alloc.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "util/strvec.h"

namespace {

// Keeps, for each index of a deal, a list of sub-series histories sorted by name and a list of
// named forecasts, along with marks of who uses them. Registration runs through set_index_used,
// which checks the index number, marks the use, follows the proxy, and then finds, renames or
// creates the sub-series. The look-ups read the lists it built; cmo_index_subname_to_no registers
// the name first. A record named NONAME holds the place until a real name arrives. Releasing the
// lists also makes later deals in the tree drop pointers to the forecast vectors being freed.
constexpr const char *kBadIndex = "CM_SET_INDEX_USED: bad index#";
constexpr const char *kTooLongFmt =
    "subname %s has %d characters and exceeds memory allocated for it "
    "(OCMO_MAX_INDEXSUBNAME_CHARS = %d) bytes.  You may need to shorten a deal or bond name.";
constexpr const char *kOnePerIndexFmt =
    "Index %s requested in user 1period info function is not referenced in deal.";
constexpr const char *kOnePerSubFmt =
    "Subname %s for index %s requested in user 1period info function is not referenced in deal.";
constexpr const char *kProxyLoopFmt = "CM_SET_INDEX_USED: PROXY chain of index %s leads back to it";
constexpr const char *kNotSetFmt = "CM_SUBNAME_TO_CMIHIST: Index %s required but not set";
constexpr const char *kDefineVarFmt =
    "Index %s(\"%s\") required but not set.If %s used in #define variable put there explicit "
    "%s(\"%s\")";
constexpr const char *kNoName = "NONAME";

// The indexes whose registration is in progress, innermost first: a proxy that is already on
// the chain would make the walk endless.
struct proxy_chain {
  int32_t index;
  // Points into the calling set_index_used frame, so a chain node is valid only while that call
  // runs.
  const proxy_chain *outer;
};

bool on_chain(const proxy_chain *c, int32_t index) {
  for (; c; c = c->outer)
    if (c->index == index) return true;
  return false;
}

bool no_name(const char *s) { return !s || !*s || std::strcmp(s, kNoName) == 0; }

// Reads vindex_info without a range check, so the index must have passed record() first.
const char *index_name(cmop deal, int32_t index) {
  cmo_vindex_info *rec = deal->vindex_info[index];
  return rec && rec->cmi_name ? rec->cmi_name : "";
}

cmo_vindex_info *record(cmop deal, int32_t index) {
  // The bound is inclusive: with cmo_nindex_info at 5, the indexes 0 to 5 are accepted.
  if (index < 0 || index > deal->cmo_nindex_info || !deal->vindex_info || !deal->vindex_info[index])
    return nullptr;
  return deal->vindex_info[index];
}

// The derived sub-series that need no history of their own.
bool needs_hist(const std::string &name) {
  if (name == kNoName || name == "0DELAY" || name == "RDELAY" || name == "IAC") return false;
  // Something must follow the prefix: LOOKBK2 needs no history, while LOOKBK alone does.
  return !(name.size() >= 7 && name.compare(0, 6, "LOOKBK") == 0);
}

bool env_lists(cmop deal, int32_t index, const std::string &name) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (!env || !env->run.index_subname_lists || index >= env->run.n_index_subname_lists) return false;
  const char *list = env->run.index_subname_lists[index];
  if (!list) return false;
  // A leading star lists every name.
  if (list[0] == '*') return true;
  std::string text(list);
  size_t pos = 0;
  // Entries are split at blanks and commas, and at most 100 are read. For "AB, CD" the first entry
  // spans 0 to 2, the next starts at 4 and runs to the end of the text.
  for (int32_t n = 0; n < 100 && pos < text.size(); ++n) {
    const size_t start = text.find_first_not_of(" ,", pos);
    if (start == std::string::npos) break;
    const size_t end = text.find_first_of(" ,", start);
    if (text.compare(start, end == std::string::npos ? std::string::npos : end - start, name) == 0 &&
        (end == std::string::npos ? text.size() - start : end - start) == name.size())
      return true;
    pos = end == std::string::npos ? text.size() : end;
  }
  return false;
}

bool one_period_window(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  return env && env->run.one_period_info;
}

// True when the name fits the name fields of the sub-series and forecast records. A longer name
// is a fatal error; when an error trap takes it, the caller stores nothing.
bool name_fits(cmop deal, const std::string &name) {
  // The limit is inclusive and leaves out the terminating zero. The strcpy calls into the name
  // fields have no check of their own and rely on this one.
  if (static_cast<int32_t>(name.size()) <= OCMO_MAX_INDEXSUBNAME_CHARS) return true;
  cm_errdief(deal, 0, kTooLongFmt, name.c_str(), static_cast<int>(name.size()),
             OCMO_MAX_INDEXSUBNAME_CHARS);
  return false;
}

// The prepay-definition state while a prepayment model declares its indexes (2 once the model
// is set up, 3 for a deal with a prepayment script: uses then count by their own bits).
constexpr uint8_t kPrepayDeclaring = 1;

// Marks `flag` with the use bits (32 while the prepayment model declares its indexes); inside
// the one-period-information window an index the deal did not use is an error.
void mark(cmop deal, int32_t index, uint8_t &flag, uint8_t bits, int32_t used_on_entry) {
  // This case comes first, so the caller's bits are dropped here and even bits of 0 set the prepay
  // mark.
  if (deal->run.prepay_def_setup == kPrepayDeclaring) {
    flag |= CMI_USE_PREPAY;
  } else if (!one_period_window(deal)) {
    flag |= bits;
  } else if (used_on_entry == 0) {
    // Tests the use state from before the call, because set_index_used may already have set
    // cmi_used when it marks the sub-series.
    cm_errdief(deal, 0, kOnePerIndexFmt, index_name(deal, index));
  }
}

cmifcast *append_fcast(cmop deal, cmi_use &u, const std::string &name) {
  // Walking the address of the link lets an empty list and a filled one be extended the same way.
  cmifcast **tail = &u.cmi_fcastp;
  while (*tail) tail = &(*tail)->cmifcast_next;
  *tail = cmo_alloc_record<cmifcast>(deal);
  std::strcpy((*tail)->cmifcast_name, name.c_str());
  return *tail;
}

cmifcast *find_fcast(cmi_use &u, const char *name) {
  for (cmifcast *f = u.cmi_fcastp; f; f = f->cmifcast_next)
    if (std::strcmp(f->cmifcast_name, name) == 0) return f;
  return nullptr;
}

// Inserts the record after every record whose name compares lower or equal.
void insert_sorted(cmi_use &u, cmihist *h) {
  // The order is by byte value, so B lands between A and C. The head matters, as a request without
  // a name is given the first record.
  cmihist **at = &u.cmi_histp;
  while (*at && std::strcmp((*at)->cmihist_name, h->cmihist_name) <= 0) at = &(*at)->cmihist_next;
  h->cmihist_next = *at;
  *at = h;
}

cmihist *unlink(cmi_use &u, cmihist *h) {
  for (cmihist **at = &u.cmi_histp; *at; at = &(*at)->cmihist_next)
    if (*at == h) {
      *at = h->cmihist_next;
      h->cmihist_next = nullptr;
      break;
    }
  return h;
}

// While this holds, set_index_used still marks the index as used but neither looks up nor creates
// a sub-series, and hands back a null one.
bool older_update_being_read(cmop deal) {
  return deal->rec_file_kind == CMO_PARSE_UPDATE_FILE &&
         deal->clock.cdu_date != deal->clock.latest_cdu_date && deal->run.index_hist_state == 0;
}

cmo_vindex_info *set_index_used(cmop deal, int32_t index, const char *subname,
                                const char *coupon_item, uint8_t bits, cmihist **out,
                                const proxy_chain *chain) {
  cmo_vindex_info *rec = record(deal, index);
  if (!rec) {
    cm_errdieno(deal, kBadIndex, index);
    return nullptr;
  }
  cmi_use &u = rec->use;
  const int32_t used_on_entry = u.cmi_used;
  // Must be tested before cmi_used is set below. The mark later exempts the index from the error
  // in cm_subname_to_cmihist_errdie.
  if (u.cmi_used == 0 && deal->rec_file_kind != CMO_PARSE_INTERFACE_EXPR &&
      (!deal->rec_fname || deal->rec_file_kind == CMO_PARSED))
    u.cmi_used_after_parse = 1;
  mark(deal, index, u.cmi_referenced_by_flag, bits, used_on_entry);
  std::string name = subname ? subname : "";
  // Bits of 0 register a name without counting as a use: cmi_used stays as it is and the proxy is
  // not followed.
  if (bits) {
    deal->run.deal_uses_indexes = 1;
    if (name == "PROXY") {
      // The value 2 means reached only as a proxy. It never replaces a 1, while a later direct use
      // turns it into 1.
      if (u.cmi_used == 0) u.cmi_used = 2;
      name = "IAC";
    } else {
      u.cmi_used = 1;
    }
    if (u.cmi_proxyp && *u.cmi_proxyp != CMO_NO_PROXY) {
      const int32_t proxy = *u.cmi_proxyp;
      // The index itself is on the chain, so a self-proxy is caught too. If 3 has proxy 7 and 7
      // has proxy 3, the nested call for 7 finds 3 on its chain and stops there.
      const proxy_chain here{index, chain};
      if (on_chain(&here, proxy)) {
        cm_errdief(deal, 0, kProxyLoopFmt, index_name(deal, index));
      } else {
        set_index_used(deal, proxy, "PROXY", nullptr, bits, nullptr, &here);
      }
    }
  }
  // An index that the deal's files never registered, first used once the deal is parsed (no
  // record being read, or the parse over), has no history of the deal's own: cell 0 of its
  // forecast is its value for every date.
  if (used_on_entry == 0 && u.cmi_used != 0 &&
      (!deal->rec_fname || deal->rec_file_kind == CMO_PARSED))
    rec->fc.ix_use_vindex0 = 1;
  cmihist *result = nullptr;
  bool search = true;
  if (name.empty() || name == kNoName) {
    // A request without a name takes the first record as it is; its own use flag is not marked,
    // only the index's.
    if (u.cmi_histp) {
      result = u.cmi_histp;
      search = false;
    } else {
      name = kNoName;
    }
  } else if (!name_fits(deal, name)) {
    // The marks on the index stay set, and out is not written on this path or for a bad index
    // number.
    return nullptr;
  }
  const int32_t resolution = deal->index_forecast_resolution;
  if (search && older_update_being_read(deal)) search = false;
  if (search) {
    cmihist *reuse = nullptr;
    for (cmihist *h = u.cmi_histp; h; h = h->cmihist_next) {
      if (name == h->cmihist_name) {
        result = h;
        break;
      }
      // The first real name takes over the placeholder with its number and values. Child use does
      // not, and gets a record beside it.
      if (bits != CMI_USE_CHILD && std::strcmp(h->cmihist_name, kNoName) == 0) {
        reuse = h;
        break;
      }
    }
    if (!result) {
      if (reuse) {
        // Taken out before the rename, because its place in the list depends on the name.
        unlink(u, reuse);
        // The placeholder forecast is renamed along with the history, so that a look-up by the new
        // name finds both.
        if (resolution == 1 || (resolution == 2 && !coupon_item))
          for (cmifcast *f = u.cmi_fcastp; f; f = f->cmifcast_next)
            if (std::strcmp(f->cmifcast_name, kNoName) == 0) std::strcpy(f->cmifcast_name, name.c_str());
      } else if (one_period_window(deal)) {
        cm_errdief(deal, 0, kOnePerSubFmt, name.c_str(), index_name(deal, index));
      }
      result = reuse ? reuse : cmo_alloc_record<cmihist>(deal);
      std::strcpy(result->cmihist_name, name.c_str());
      insert_sorted(u, result);
      // Worked out again for a reused record too, since the answer depends on the new name.
      result->cmihist_needs_hist = needs_hist(name) ? 1 : 0;
      if (result->cmihist_needs_hist && env_lists(deal, index, name)) result->cmihist_flags |= 1;
      if (!reuse) {
        // Numbers follow creation, not sort order, and start at 1, which leaves 0 free to mean not
        // found.
        result->cmihist_no = ++u.cmi_nhist;
        result->cmihist_idxfile_col = CMO_NO_IDXFILE_COL;
        // Reads the flag of the whole index, so earlier coupon, deal or collateral uses count as
        // well as this one.
        result->cmihist_direct_use =
            (u.cmi_referenced_by_flag & (CMI_USE_COUPON | CMI_USE_DEAL | CMI_USE_COLLAT)) ? 1 : 0;
        result->cmihist_init_val = CMO_NO_INIT_INDEX_VALUE;
        if (resolution == 1 || (resolution == 2 && !coupon_item && bits != CMI_USE_CHILD))
          append_fcast(deal, u, name);
      }
    }
    mark(deal, index, result->cmihist_referenced_by_flag, bits, used_on_entry);
  }
  if (resolution == 2 && coupon_item) {
    const std::string item = coupon_item;
    // Such items keep their name; others get the deal name in front, so item X of deal ABC becomes
    // ABC:X. The length check then applies to the joined name.
    const bool as_is = item.find(':') != std::string::npos || item == "IAC" ||
                       (item.size() >= 6 && item.compare(0, 6, "LOOKBK") == 0);
    const std::string fname = as_is ? item : deal->deal_name + ":" + item;
    if (!find_fcast(u, fname.c_str()) && name_fits(deal, fname)) append_fcast(deal, u, fname);
  }
  if (out) *out = result;
  return rec;
}

cmo_vindex_info *checked(cmop deal, int32_t index) {
  cmo_vindex_info *rec = record(deal, index);
  if (!rec) cm_index_errdieno(deal, index);
  return rec;
}

bool only_collat_or_prepay(uint8_t bits) {
  // The accepted values are 4 and 16, alone or together (20), and 32 and 64, alone or together
  // (96). A mix across the pairs, such as 36, is refused, and so is 0.
  switch (bits) {
  case 4: case 16: case 20: case 32: case 64: case 96: return true;
  default: return false;
  }
}

} // namespace

cmo_vindex_info *cm_set_index_used2(cmop deal, int32_t index, const char *subname,
                                    const char *coupon_item, uint8_t bits, cmihist **out) {
  return set_index_used(deal, index, subname, coupon_item, bits, out, nullptr);
}

// Returns 1 on every path; the tests only decide whether the message is raised.
int cm_subname_to_cmihist_errdie(cmop deal, int32_t index, const char *message) {
  cmo_vindex_info *rec = checked(deal, index);
  if (!rec || !cm_errchk_applies(deal, 12)) return 1;
  const cmi_use &u = rec->use;
  if (deal->use_vindex0 || u.cmi_used_after_parse || only_collat_or_prepay(u.cmi_referenced_by_flag))
    return 1;
  if (deal->open_mode == OCMODEAL_NEW || deal->open_mode == OCMODEAL_SEASONED_SCHED) return 1;
  if (deal->run.debugger_eval || (deal->parent && deal->run.as_of_closing)) return 1;
  cm_graded_errdief(deal, 12, "%s", message);
  return 1;
}

cmihist *cm_subname_to_cmihist(cmop deal, int32_t index, const char *subname) {
  cmo_vindex_info *rec = checked(deal, index);
  if (!rec) return nullptr;
  cmi_use &u = rec->use;
  const uint8_t f = u.cmi_referenced_by_flag;
  // An index marked with nothing but these bits gives null without a message.
  if (f == 32 || f == 64 || f == 96) return nullptr;
  char msg[CMO_MSGBUF_SIZE];
  if (u.cmi_used == 0 || !u.cmi_histp) {
    std::snprintf(msg, sizeof msg, kNotSetFmt, index_name(deal, index));
    cm_subname_to_cmihist_errdie(deal, index, msg);
    return nullptr;
  }
  if (subname && *subname)
    for (cmihist *h = u.cmi_histp; h; h = h->cmihist_next)
      if (std::strcmp(h->cmihist_name, subname) == 0) return h;
  cmihist *def = nullptr;
  for (cmihist *h = u.cmi_histp; h && !def; h = h->cmihist_next) {
    const uint8_t b = h->cmihist_referenced_by_flag;
    // Takes the first record in name order that has none of the bits 8, 16 and 64, or has one of
    // 1, 2 and 4 beside them: 16 is passed over, 17 and 0 are taken. If none qualifies, the head
    // of the list serves.
    if (!(b & (8 | 16 | 64)) || (b & (1 | 2 | 4))) def = h;
  }
  if (!def) def = u.cmi_histp;
  // The default is given silently when no name was asked for or an item is being evaluated.
  // Otherwise an unknown name leads to the message and null.
  if (no_name(subname) || deal->run.cur_eval_item) return def;
  const char *n = index_name(deal, index);
  std::snprintf(msg, sizeof msg, kDefineVarFmt, n, subname, n, n, subname);
  cm_subname_to_cmihist_errdie(deal, index, msg);
  return nullptr;
}

cmifcast *cm_subname_to_cmifcast(cmop deal, int32_t index, const char *name) {
  cmo_vindex_info *rec = record(deal, index);
  // A bad index gives null without an error, unlike the look-ups that go through checked().
  if (!rec || !name) return nullptr;
  return find_fcast(rec->use, name);
}

int cmo_index_has_subname(cmop deal, int32_t index, const char *name) {
  cmo_vindex_info *rec = checked(deal, index);
  if (!rec) return 0;
  for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next) {
    // Placeholders do not count, so a null name asks whether the index has any real sub-series.
    if (no_name(h->cmihist_name)) continue;
    if (!name || std::strcmp(h->cmihist_name, name) == 0) return 1;
  }
  return 0;
}

int32_t cmo_index_subname_to_no(cmop deal, int32_t index, const char *name) {
  // Registering first means that a new name can get its record and number from this very call.
  cm_set_index_used2(deal, index, name, deal->run.cur_coupon_item, 0, nullptr);
  cmo_vindex_info *rec = record(deal, index);
  if (!rec || !name) return 0;
  for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
    if (std::strcmp(h->cmihist_name, name) == 0) return h->cmihist_no;
  return 0;
}

const char *cmo_index_no_to_subname(cmop deal, int32_t index, int32_t number) {
  cmo_vindex_info *rec = checked(deal, index);
  if (!rec) return nullptr;
  // The returned text is the record's own field: it goes with the record and changes if a
  // placeholder is renamed.
  for (cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
    if (h->cmihist_no == number) return h->cmihist_name;
  return nullptr;
}

void cm_free_cmi_use(cmop deal, cmi_use *use) {
  if (!use) return;
  while (cmihist *h = use->cmi_histp) {
    // The head moves on before the record is freed, so the list does not point at freed memory.
    use->cmi_histp = h->cmihist_next;
    cmo_release(deal, h->cmihist_vvals);
    cmo_release(deal, h->cmihist_saved_vvals);
    cmo_free_record(deal, h);
  }
  while (cmifcast *f = use->cmi_fcastp) {
    use->cmi_fcastp = f->cmifcast_next;
    for (int32_t k = 0; k < f->fc_nslots; ++k) {
      // Must come before the block is released, as later deals may still point at this vector. The
      // deal's own current forecast is not cleared here; cmo_index_reset does that itself.
      cm_children_let_go_of_index_vector(deal, f->fc_slots[k].fs_vect);
      cmo_release(deal, f->fc_slots[k].fs_block);
    }
    cmo_release(deal, f->fc_slots);
    cmo_release(deal, f);
  }
  use->cmi_nhist = 0;
}

// Drops the reference and the fill state without freeing the vector.
void cm_index_forecast_let_go(cmo_index_fcast_fields &fx) {
  fx.ix_vect = nullptr;
  fx.ix_vect_len = 0;
  fx.ix_sched_pos = 0;
  fx.ix_filled = 0;
}

void cm_named_forecast_let_go(cmifcast &f) {
  f.fc_vect = nullptr;
  f.fc_vrates = nullptr;
  f.fc_n = 0;
  f.fc_filled = 0;
}

void cm_children_let_go_of_index_vector(cmop deal, const cmo_index_vector *v) {
  if (!deal || !v) return;
  // Starts past the deal itself, so its own records are not touched and only deals further along
  // the list are searched.
  for (cmop d = deal->next_in_tree; d; d = d->next_in_tree) {
    if (d == deal || !d->vindex_info) continue;
    for (int32_t i = 0; i <= d->cmo_nindex_info; ++i) {
      cmo_vindex_info *rec = d->vindex_info[i];
      if (!rec) continue;
      if (rec->fc.ix_vect == v) cm_index_forecast_let_go(rec->fc);
      for (cmifcast *f = rec->use.cmi_fcastp; f; f = f->cmifcast_next)
        if (f->fc_vect == v) cm_named_forecast_let_go(*f);
    }
  }
}
