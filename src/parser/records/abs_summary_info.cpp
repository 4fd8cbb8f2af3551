// The ABS_SUMMARY_INFO record (see parser/records/abs_summary_info.h).
#include "parser/records/abs_summary_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_valueless.h"
#include "deal/items/credits.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/items/triggers.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/forex.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "parser/front/arg_types.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/footnote_lists.h"
#include "parser/sections/group_refs.h"
#include "parser/sections/obsolete_groups.h"

// Reads an ABS_SUMMARY_INFO record and puts its values into the deal's summary records.
// cm_pars_abs_summary_info handles the leading keywords, readies the store and the identifier
// table, then calls read_item until the record ends. For one item, read_item takes type,
// footnotes, SAME_AS and target in that order, looks the record up, and passes it on to the
// deal-file or the update-file storing routine. Both leave the value itself to
// cm_pars_abs_summary_info_data. absi_item carries one item between these steps, while
// absi_record_state carries what outlives an item: the ADVANCED number, the last named group and
// the temporary record.
const char CMO_MSG_ABSI_ADVANCED_RANGE[] = "ADVANCED # must be between 1 and %d";
const char CMO_MSG_ABSI_MULTIPLE[] = "multiple sections of ABS_SUMMARY_INFO in CDI not allowed";
const char CMO_MSG_ABSI_UNKNOWN_TYPE[] = "ABS_SUMMARY_INFO \"%s\" not found in ABSSUMID.IDL";
const char CMO_MSG_ABSI_NO_SYMVAR[] = "ABS_SUMMARY_INFO #symvar not in CDI - %s";
const char CMO_MSG_ABSI_NO_TRIGGER[] = "ABS_SUMMARY_INFO trigger name not in CDI - %s";
const char CMO_MSG_ABSI_NO_FOREX[] = "ABS_SUMMARY_INFO forex combo not in CDI - %s";
const char CMO_MSG_ABSI_VALUE_NOT_ALLOWED[] = "ABS_SUMMARY_INFO data val not allowed here";
const char CMO_MSG_ABSI_REMOVE_EARLY[] = "Can't remove ABS_SUMMARY_INFO before declare section";

// Item types whose values post_reported_value can post to a group. The position in the list is the
// slot in the group's collat_pi_reported, so type 193 goes to slot 2; reordering the list would
// move the values.
const int32_t abs_info_collat_pi_reported_list[6] = {91, 136, 193, 256, 328, 102};

namespace {

// Longest type word accepted; read_type sizes its buffer one larger for the closing NUL.
constexpr int32_t kMaxTypeWord = 100;
constexpr int32_t kSameAsMax = 8;
// Length of a group's collat_pi_reported vector; it must stay above the highest slot, 5, that the
// reported list can give.
constexpr int32_t kReportedSlots = 7;
constexpr int32_t kLatestReportInfo = 1; // altu_latest_report_info: keep later-dated values
// Stored for a value written as NA. The record still counts as valued, so code reading absi_value
// has to test for this number.
constexpr double kUnsetValue = -1e20;
constexpr int32_t kType1moWam = 38;
constexpr int32_t kType1moBwam = 80;

// Footnote keywords of the types that have them.
const char *const accum_loss_footnote_list[] = {"DIRECT", "DIRECT_PCT", "LOSS_ROLL", nullptr};
const char *const base_rate_footnote_list[] = {"WAVG_COUPON",  "3MO_WAVG_COUPON",
                                               "STUB_WAVG_COUPON", "HFC_WAVG_COUPON",
                                               "A_COUPON",     "B_COUPON",
                                               "TRUST_WAVG_COUPONS", nullptr};
const char *const avail_enhancement_footnote_list[] = {"BY_COLLAT", "BY_CREDIT", nullptr};
const char *const cdr_footnote_list[] = {"LIQ", "NEWDEF", "DIRECT", nullptr};
const char *const cpr_footnote_list[] = {"COLLAT", "DIRECT", "UNSCHED_PRIN", "PRIN_COLLECTIONS",
                                         nullptr};
const char *const crr_footnote_list[] = {"DIRECT", "CPR_CDR_DIFF", nullptr};
const char *const prin_liq_footnote_list[] = {"DIRECT", "RECOV_LOSS_CALC", nullptr};
const char *const prin_recov_footnote_list[] = {"DIRECT", "ACCUM_RECOV_DIFF", nullptr};
const char *const prin_liq_accum_footnote_list[] = {"DIRECT", "LIQ_ROLL", nullptr};
const char *const severity_footnote_list[] = {"DIRECT", "LOSS_LIQ_CALC", nullptr};
const char *const prin_loss_footnote_list[] = {"DIRECT", "DIRECT_PCT", "ACCUM_LOSS_DIFF",
                                               nullptr};
const char *const prin_recov_accum_footnote_list[] = {"DIRECT", "RECOV_ROLL", nullptr};
const char *const prin_default_new_footnote_list[] = {"DIRECT", "ACCUM_DEF_DIFF", nullptr};

} // namespace

// The footnote keywords a type accepts, as a list closed by nullptr, or nullptr for a type without
// keywords. Several types may share a list, such as 33, 61 and 247. For a type without a list
// read_footnotes leaves the footnote code at -1.
const char *const *cm_absi_footnote_keywords(int32_t type) {
  switch (type) {
  case 4: return accum_loss_footnote_list;
  case 10: return base_rate_footnote_list;
  case 17: return avail_enhancement_footnote_list;
  case 33: case 61: case 247: return cdr_footnote_list;
  case 34: case 62: case 67: return cpr_footnote_list;
  case 35: case 63: case 253: return crr_footnote_list;
  case 87: return prin_liq_footnote_list;
  case 89: return prin_recov_footnote_list;
  case 219: return prin_liq_accum_footnote_list;
  case 236: case 237: case 250: return severity_footnote_list;
  case 256: return prin_loss_footnote_list;
  case 291: return prin_recov_accum_footnote_list;
  case 307: return prin_default_new_footnote_list;
  default: return nullptr;
  }
}

namespace {

// Any other file kind is handled as an update file throughout.
bool in_deal_file(const cmo *deal) { return deal->rec_file_kind == CMO_PARSE_DEAL_FILE; }

// A deal without alteropt settings counts as not keeping valueless records.
bool keeps_valueless(const cmo *deal) {
  return deal->alteropt && deal->alteropt->alto_keep_valueless_abs_summary_infos;
}

// One item as read, before its value is stored.
struct absi_item {
  int32_t type = -1;
  // Stays CMO_ABSI_DEAL unless a target is read; CMO_ABSI_NO_TARGET instead means that a target
  // was named but not found.
  int32_t itemno = CMO_ABSI_DEAL;
  int32_t footnote_code = -1;
  // Owned by the item until a record takes it. Whoever hands the list over must set this to
  // nullptr, because read_item frees whatever is left here.
  footnote *footnotes = nullptr;
  std::string same_as;
  std::string symvar; // the "#" word of a SYMVAR item
  bool group_given = false;    // "GROUP" and a reference
  bool group_obsolete = false; // ... to one of the deal's obsolete group names
  bool all_groups = false;     // "ALL_GROUPS"
  bool no_group = false;       // a GROUP item with neither form
};

// The state of one record.
struct absi_record_state {
  cmop deal;
  // Set once, before the first item, and in force for the whole record.
  int32_t advanced = 0;   // ADVANCED n in force; 0 none
  int32_t last_group = 0; // the group of the last "GROUP" target of the record
  // One record reused for successive items. The state owns its contents, which is why copying is
  // deleted and the destructor frees them on every return from the parser.
  absip temporary{};      // values read and dropped
  explicit absi_record_state(cmop d) : deal(d) {}
  absi_record_state(const absi_record_state &) = delete;
  absi_record_state &operator=(const absi_record_state &) = delete;
  ~absi_record_state() { cm_free_absip_contents(deal, temporary); }
};

// Loads the table when it is absent or has no name hash, then fetches it again because the load
// may have put a new one in place. The result can still be null or empty, so the caller tests it
// before reading items.
const cmo_abssumid_table *identifier_table(cmop deal) {
  const cmo_abssumid_table *ids = cm_abssumid_ids(deal);
  if (!ids || !ids->abssumid_names_hash) {
    cm_load_abssumid_idl(nullptr, deal, 0);
    ids = cm_abssumid_ids(deal);
  }
  return ids;
}

// Negative when there is no table or the word is no type name; callers only test the sign.
int32_t type_of_word(const cmo_abssumid_table *ids, const char *word) {
  if (!ids || !ids->abssumid_names_hash) return -1;
  return orvexsys_hash_lookup(word, static_cast<int32_t>(std::strlen(word)),
                              ids->abssumid_names_hash);
}

// The type of the next item: a "#" word is a symbol variable; an unknown word is reported and
// the words after it are passed over up to a known type name. -1 at the end of the record.
int32_t read_type(cmop deal, const cmo_abssumid_table *ids, absi_item &item) {
  // A "#" word is never looked up in the table. Its text is kept, "#" included, because
  // read_target needs it later to find the variable.
  if (*deal->rec_cursor == '#') {
    char *start = deal->rec_cursor;
    skip_next_name_tkn(deal);
    item.symvar.assign(start, static_cast<size_t>(deal->rec_cursor - start));
    return CMO_ABSI_TYPE_SYMVAR;
  }
  char word[kMaxTypeWord + 1];
  // The last argument makes a word longer than kMaxTypeWord a fatal error instead of a silent cut.
  if (cm_pars_word(deal, word, kMaxTypeWord, 1) <= 0) return -1;
  int32_t type = type_of_word(ids, word);
  if (type >= 0) return type;
  // If this error returns, the loop below resynchronises: with an unknown word followed by 5 and
  // then a known type name, the 5 is passed over and the known name starts the next item.
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_ABSI_UNKNOWN_TYPE, word);
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_at_record_end(deal)) return -1;
    char *start = deal->rec_cursor;
    skip_next_name_tkn(deal);
    std::string next(start, static_cast<size_t>(deal->rec_cursor - start));
    type = type_of_word(ids, next.c_str());
    if (type >= 0) return type;
  }
}

// Works out how the footnotes are written and which keyword, if any, leads them, then lets
// cm_pars_footnote_list read the list itself. Needs item.type to be set, since both the keywords
// and the name passed on depend on it.
void read_footnotes(cmop deal, const cmo_abssumid_table *ids, absi_item &item) {
  pars_skip_blanks(deal);
  int32_t mode = CMO_FOOTNOTE_BARE;
  // The longer opening must be tried first: a test for "<" alone would also match "<COMMENT:" and
  // leave "COMMENT:" in the text.
  if (pars_maybe_len(deal, "<COMMENT:"))
    mode = CMO_FOOTNOTE_COMMENT;
  else if (pars_maybe_char(deal, '<'))
    mode = CMO_FOOTNOTE_NAME;
  if (const char *const *keywords = cm_absi_footnote_keywords(item.type)) {
    pars_skip_blanks(deal);
    char *at = deal->rec_cursor;
    item.footnote_code = pars_ith_name_from_list2(deal, keywords, 0, 0, 2, -1);
    // The keyword was only looked at to get its code; the cursor goes back so that the list reader
    // meets it again.
    deal->rec_cursor = at;
  }
  // With neither an opening "<" nor a keyword there are no footnotes, and the text here belongs to
  // the next part of the item.
  if (item.footnote_code < 0 && mode == CMO_FOOTNOTE_BARE) return;
  const char *name = ids->v_abssumid_idl[item.type].abssumid_name;
  item.footnotes = cm_pars_footnote_list(deal, name ? name : "", mode);
}

void read_same_as(cmop deal, absi_item &item) {
  pars_skip_blanks(deal);
  if (!pars_maybe_word(deal, "SAME_AS")) return;
  pars_skip_blanks(deal);
  // Zero-filled and one longer than the limit, so that the name is terminated whatever its length.
  // A name of more than 8 characters is fatal, because a label is passed below.
  char name[kSameAsMax + 1] = {};
  pars_name_expand(deal, name, ' ', 1, kSameAsMax, "missing SAME_AS dealname");
  item.same_as = name;
}

// Leaves the text in the thread's message buffer without raising an error, so parsing goes on. fmt
// must hold exactly one %s; a long name is cut to the buffer size.
void note_missing(cmop deal, const char *fmt, const std::string &name) {
  std::snprintf(cm_thread_get_cmoerrp(deal)->msgbuf, CMO_MSGBUF_SIZE, fmt, name.c_str());
}

// Handles the three forms of a group item: ALL_GROUPS, GROUP with a reference, and neither. Only a
// valid reference changes last_group, which a later ALL_GROUPS item may use when its value is
// posted.
void read_group_target(cmop deal, absi_item &item, absi_record_state &state) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "ALL_GROUPS")) {
    item.all_groups = true;
    return;
  }
  if (!pars_maybe_word(deal, "GROUP")) {
    item.no_group = true;
    // In an update file the item is looked up under group 0; in the deal file it stays with
    // CMO_ABSI_DEAL.
    if (!in_deal_file(deal)) item.itemno = 0;
    return;
  }
  pars_skip_blanks(deal);
  const int32_t g = cm_pars_group(deal);
  // A failed reference leaves the item with CMO_ABSI_DEAL and group_given false.
  if (g < 0) return;
  item.group_given = true;
  item.itemno = g;
  state.last_group = g;
  if (const group *gp = cm_group_at(deal, g))
    item.group_obsolete = cm_is_obsolete_group_name(deal, cm_longname(&gp->gp_name));
}

// A quoted target of a named kind; "ALL_..." or no name is the deal.
template <class Lookup>
void read_named_target(cmop deal, absi_item &item, const char *all, Lookup lookup) {
  pars_skip_blanks(deal);
  if (all && pars_maybe_word(deal, all)) return;
  // Without a quote nothing is consumed: the text here is the value or the next item, and the item
  // stays with the deal.
  if (!pars_peek_char(deal, '"')) return;
  // The name is copied into a string of its own before the look-up runs.
  item.itemno = lookup(std::string(cm_arg_quoted_tmp_name(deal)));
}

// Sets item.itemno according to the kind of thing the type applies to. A name the deal lacks gives
// CMO_ABSI_NO_TARGET rather than an error here, so that the value behind it can still be read. A
// kind not listed consumes nothing and leaves the item with the deal.
void read_target(cmop deal, int32_t kind, absi_item &item, absi_record_state &state) {
  switch (kind) {
  case OCMOABSITRTYP_TRANCHE:
    read_named_target(deal, item, "ALL_TRANCHES", [&](const std::string &name) {
      // The tranche look-up upper-cases its text in place, so it gets a copy.
      std::string buf = name;
      const int32_t trno = get_tranche_int_choice(deal, buf.data());
      return trno < 0 ? CMO_ABSI_NO_TARGET : trno;
    });
    return;
  case OCMOABSITRTYP_GROUP: read_group_target(deal, item, state); return;
  case OCMOABSITRTYP_CREDIT:
    read_named_target(deal, item, "ALL_CREDITS", [&](const std::string &name) {
      const credp c = get_credit_credp_choice(deal, name.c_str());
      return c ? c->cr_number : CMO_ABSI_NO_TARGET;
    });
    return;
  case OCMOABSITRTYP_CLASS: {
    pars_skip_blanks(deal);
    // Only the beginning "ALL" is tested, and the whole token is then skipped, so any token
    // starting with it stands for all classes. That is why the call below passes no "all" word.
    if (pars_peek_len(deal, "ALL")) {
      skip_next_name_tkn(deal);
      return;
    }
    read_named_target(deal, item, nullptr, [&](const std::string &name) {
      const classp c = get_class_classp_choice(deal, name.c_str());
      return c ? c->class_no : CMO_ABSI_NO_TARGET;
    });
    return;
  }
  case OCMOABSITRTYP_SYMVAR: {
    // The word was already taken by read_type, so nothing is read from the record here.
    const int32_t slot = cm_symvar_lookup(deal, item.symvar.c_str());
    item.itemno = slot >= 0 ? slot : CMO_ABSI_NO_TARGET;
    if (slot < 0) note_missing(deal, CMO_MSG_ABSI_NO_SYMVAR, item.symvar);
    return;
  }
  case OCMOABSITRTYP_TRIGGER:
    read_named_target(deal, item, "ALL_TRIGGERS", [&](const std::string &name) {
      const cmo_trigger *t = cm_trigname_p(deal, name.c_str());
      if (!t) note_missing(deal, CMO_MSG_ABSI_NO_TRIGGER, name);
      return t ? t->trig_no : CMO_ABSI_NO_TARGET;
    });
    return;
  case OCMOABSITRTYP_FOREX:
    read_named_target(deal, item, "ALL_FOREX", [&](const std::string &name) {
      const int32_t no = cm_forexname_no(deal, name.c_str());
      if (no < 0) note_missing(deal, CMO_MSG_ABSI_NO_FOREX, name);
      return no < 0 ? CMO_ABSI_NO_TARGET : no;
    });
    return;
  default: return;
  }
}

// n runs from 1, the vector from 0: ADVANCED 1 is element 0. read_advanced must have sized the
// vector first.
absip *&advanced_head(cmop deal, int32_t n) {
  return cm_abssum_lists(deal)->cmo_v_abssum_advanced[static_cast<size_t>(n - 1)];
}

// The record of the item in ADVANCED list n, appended when the list has none.
absip *advanced_record(cmop deal, int32_t n, absi_item &item) {
  absip *&head = advanced_head(deal, n);
  // In an ADVANCED list an item without a group is kept under 0, both for the search and for a new
  // record.
  const int32_t itemno = item.no_group ? 0 : item.itemno;
  if (head)
    if (absip *r = cm_find_abs_summary_info(deal, head, item.type, itemno, 0)) return r;
  absip **tail = &head;
  while (*tail) tail = &(*tail)->absi_next;
  absip *rec = cmo_alloc_record<absip>(deal);
  if (!rec) return nullptr;
  cm_init_absip(deal, rec, item.type, itemno, item.footnote_code, item.footnotes, nullptr);
  item.footnotes = nullptr;
  *tail = rec;
  return rec;
}

void take_footnotes(cmop deal, absip *rec, absi_item &item) {
  cmo_free_footnote_list(deal, rec->absi_footnotes);
  rec->absi_footnotes = item.footnotes;
  item.footnotes = nullptr;
}

// A value kept in no record of its own: for the six reported collateral types, posted to the
// group the item names (for ALL_GROUPS the last group named before it; group 0 without one).
void post_reported_value(cmop deal, const absi_item &item, const absi_record_state &state,
                         double value) {
  // Types outside the reported list are left out, so their dropped value is simply lost.
  int32_t slot = -1;
  for (int32_t i = 0; i < 6; ++i)
    if (abs_info_collat_pi_reported_list[i] == item.type) slot = i;
  if (slot < 0) return;
  // An item naming group 3 posts to 3; an ALL_GROUPS item after it also posts to 3; an item with
  // neither posts to group 0.
  const int32_t g = item.group_given ? item.itemno : item.all_groups ? state.last_group : 0;
  if (g > deal->top_groupno) return;
  group *gp = cm_group_at(deal, g);
  if (!gp) {
    cm_group_errdieno(deal, g);
    return;
  }
  // The vector is made when the first value is posted to the group; later values only fill their
  // slot.
  if (!gp->collat_pi_reported)
    gp->collat_pi_reported = cmo_alloc_vector<double>(deal, kReportedSlots);
  gp->collat_pi_reported[slot] = value;
}

// Stores a deal-file item. A record is linked only when a value follows, except that with
// valueless records kept the records of the type are made first and searched again, so that the
// value lands in one of those.
void store_in_deal_file(cmop deal, absip *rec, absi_item &item) {
  if (!rec && item.itemno != CMO_ABSI_NO_TARGET && keeps_valueless(deal)) {
    cm_add_all_valueless_absi_for_abstype(cm_thread_get_cmoenvp(deal), deal, item.type);
    rec = cm_find_abs_summary_info(deal, nullptr, item.type, item.itemno, 0);
  }
  // A token holding a letter, such as the next type name, is not taken as a value. The cursor
  // stays on it, and the next call of read_item starts there.
  if (!cm_next_absi_token_is_num_or_expr(deal)) return;
  if (!rec) {
    rec = cmo_add_absi_link(deal, item.type, item.itemno, item.footnote_code, item.footnotes,
                            item.same_as.c_str());
    if (!rec) return;
    // The linked record has the list now; if the item kept it too, read_item would free it under
    // the record.
    item.footnotes = nullptr;
  }
  rec->absi_in_section = 1;
  cm_pars_abs_summary_info_data(deal, rec);
  // Deal-file values are dated with the issue date, update-file values with the date of the
  // update. store_in_update_file compares these dates.
  rec->absi_asof_date = deal->clock.issue_cdu_date;
}

// The temporary record of the state, initialised for the item.
absip *temporary_record(cmop deal, const absi_item &item, absi_record_state &state) {
  // Contents left by an earlier item must go before the record is initialised again.
  cm_free_absip_contents(deal, state.temporary);
  // The temporary record gets no footnotes; the item keeps them and read_item frees them.
  cm_init_absip(deal, &state.temporary, item.type, item.itemno, -1, nullptr, nullptr);
  return &state.temporary;
}

// Picks the record that receives an update-file value: the one found, one in an ADVANCED list, a
// newly linked one, or the temporary record when the value must not change the store. The value is
// read in each case where there is a record, since the cursor has to get past it for the next
// item.
void store_in_update_file(cmop deal, absip *rec, absi_item &item, absi_record_state &state) {
  // With ADVANCED n in force the ordinary record found must keep its value, so the item is
  // redirected to list n.
  if (state.advanced && rec) rec = advanced_record(deal, state.advanced, item);
  bool temporary = rec == &state.temporary;
  if (rec && !temporary) {
    const cmo_altu_settings *altu = deal->altu;
    // When later-dated values are to be kept, a record dated after this update is left as it is.
    // With a record date of 300 and an update date of 200, the new value goes to the temporary
    // record.
    if (altu && (altu->altu_latest_report_info & kLatestReportInfo) && !state.advanced &&
        rec->absi_asof_date > deal->clock.cdu_date) {
      rec = temporary_record(deal, item, state);
      temporary = true;
    } else {
      take_footnotes(deal, rec, item);
    }
  } else if (!rec && (keeps_valueless(deal) || (item.group_given && item.group_obsolete) ||
                      !deal->cmo_v_absi_refs)) {
    // Nothing new is added when valueless records are kept, when the group's name is obsolete, or
    // when the deal has no summary store. This is tested before ADVANCED, so such an item gets no
    // record in an ADVANCED list either.
    rec = temporary_record(deal, item, state);
    temporary = true;
  } else if (!rec && state.advanced) {
    rec = advanced_record(deal, state.advanced, item);
  } else if (!rec) {
    // An item without a group was looked up under 0, but a new ordinary record is linked under
    // CMO_ABSI_DEAL, as in the deal file.
    const int32_t itemno = item.no_group ? CMO_ABSI_DEAL : item.itemno;
    rec = cmo_add_absi_link(deal, item.type, itemno, item.footnote_code, item.footnotes,
                            item.same_as.c_str());
    item.footnotes = nullptr;
  }
  if (!rec) return;
  cm_pars_abs_summary_info_data(deal, rec);
  rec->absi_asof_date = deal->clock.cdu_date;
  // Only a keyword actually given replaces the code; an update without one leaves the earlier code
  // in place.
  if (item.footnote_code >= 0) rec->absi_footnote_code = item.footnote_code;
  // Must follow the reading of the value, because the temporary record is its only holder and is
  // cleared for reuse.
  if (temporary) post_reported_value(deal, item, state, rec->absi_value);
}

// One item; false at the end of the record.
bool read_item(cmop deal, const cmo_abssumid_table *ids, absi_record_state &state) {
  pars_skip_blanks(deal);
  if (pars_at_record_end(deal)) return false;
  absi_item item;
  item.type = read_type(deal, ids, item);
  if (item.type < 0) return false;
  // Clears what an earlier item left, so that a message found after read_target belongs to this
  // item.
  cm_thread_get_cmoerrp(deal)->msgbuf[0] = '\0';
  read_footnotes(deal, ids, item);
  read_same_as(deal, item);
  // Needs the type for the table entry and, for a symbol variable, the word kept by read_type.
  read_target(deal, ids->v_abssumid_idl[item.type].abssumid_applicable_to, item, state);
  // An item whose target the deal lacks is read into the temporary record and dropped.
  absip *rec = item.itemno == CMO_ABSI_NO_TARGET
                   ? temporary_record(deal, item, state)
                   : cm_find_abs_summary_info(deal, nullptr, item.type, item.itemno, 0);
  if (rec == &state.temporary) cmo_free_footnote_list(deal, item.footnotes);
  if (in_deal_file(deal))
    store_in_deal_file(deal, rec, item);
  else
    store_in_update_file(deal, rec, item, state);
  // Frees only a list that no record took over; the storing routines clear the pointer when they
  // hand it on.
  cmo_free_footnote_list(deal, item.footnotes);
  return true;
}

// With valueless records kept, the deal file's record starts from a fresh store and a fresh
// identifier table, whose load makes the valueless records of every type that applies to the
// deal. The table is the shared environment's; a worker thread's parse would free it under the
// other threads, so it is refused there. False when refused.
bool start_valueless_store(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, env)) {
    cm_not_supported(deal, "Valueless ABS summary records in a threaded parse",
                     "cm_add_all_valueless_absi_for_abstype");
    return false;
  }
  cmo_v_absi_refs_free(deal);
  cmo_free_v_abssumid_idl(deal, env);
  return true;
}

// Every group with a 1MO_WAM record and no 1MO_BWAM record gets a valueless 1MO_BWAM record of
// the same item and footnote code.
void add_missing_bwam_records(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    // Group numbers may have gaps, so a number without a group is passed over.
    if (!cm_group_at(deal, g)) continue;
    const absip *wam = cm_find_abs_summary_info(deal, nullptr, kType1moWam, g, 0);
    if (!wam || cm_find_abs_summary_info(deal, nullptr, kType1moBwam, g, 0)) continue;
    // The item number comes from the record found, not from g, so both records refer to the same
    // item.
    cmo_add_absi_link(deal, kType1moBwam, wam->absi_itemno, wam->absi_footnote_code, nullptr,
                      nullptr);
  }
}

// ADVANCED n: false when the rest of the record is to be ignored (not the latest update file).
bool read_advanced(cmop deal, absi_record_state &state) {
  pars_skip_blanks(deal);
  // The fraction is cut off: 2.7 selects list 2, and 0.5 becomes 0 and is refused by the range
  // test.
  const int32_t n = static_cast<int32_t>(pars_dbl(deal));
  if (n < 1 || n > CMO_ABSI_N_ADVANCED) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ABSI_ADVANCED_RANGE, CMO_ABSI_N_ADVANCED);
    return false;
  }
  if (deal->clock.cdu_date != deal->clock.latest_cdu_date) return false;
  cmo_abssum_lists *lists = cm_abssum_lists(deal);
  // Added lists start out empty. When the vector already has this size, the resize changes nothing
  // and lists filled by earlier records survive.
  lists->cmo_v_abssum_advanced.resize(CMO_ABSI_N_ADVANCED, nullptr);
  // Keeps the highest number used so far: after ADVANCED 3, an ADVANCED 1 leaves it at 3.
  if (lists->cmo_n_abssum_advanced < n) lists->cmo_n_abssum_advanced = n;
  state.advanced = n;
  return true;
}

} // namespace

// The keywords are tried in a fixed order: ADVANCED, REMOVE (deal file only), NEED_XTF, then the
// items. The result is 0 on every path, also when the record is skipped or refused, so a caller
// cannot tell these apart by it.
int cm_pars_abs_summary_info(cmop deal, int32_t) {
  if (deal->hdr.simulating_paiddown) return 0;
  absi_record_state state(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "ADVANCED") && !read_advanced(deal, state)) return 0;
  cmo_abssum_lists *lists = cm_abssum_lists(deal);
  if (in_deal_file(deal)) {
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "REMOVE")) {
      cm_pars_remove_abs_summary_info(deal);
      return 0;
    }
    if (lists->absi_section_seen)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_ABSI_MULTIPLE);
  }
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NEED_XTF")) lists->need_xtf = 1;
  // Has to come before the next two steps, because it frees both the summary references and the
  // identifier table that they set up again.
  if (in_deal_file(deal) && keeps_valueless(deal) && !start_valueless_store(deal)) return 0;
  if (in_deal_file(deal)) cm_alloc_absi_refs(deal);
  const cmo_abssumid_table *ids = identifier_table(deal);
  // Without identifiers no type word could be recognised, so the items are left unread.
  if (!ids || ids->n_abssumid_idl == 0) return 0;
  while (read_item(deal, ids, state)) {
  }
  if (in_deal_file(deal)) {
    if (keeps_valueless(deal)) add_missing_bwam_records(deal);
    // Set only after the items are read, so a record that returned early does not count as a
    // section for the duplicate check or for REMOVE.
    lists->absi_section_seen = 1;
  }
  return 0;
}

// Reads the value at the cursor into rec and marks it as valued. A null record is a fatal error,
// raised before anything is consumed.
void cm_pars_abs_summary_info_data(cmop deal, absip *rec) {
  if (!rec) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ABSI_VALUE_NOT_ALLOWED);
    return;
  }
  pars_skip_blanks(deal);
  if (rec->absi_type == CMO_ABSI_TYPE_PRINC_PHASE) {
    const int32_t code = pars_ith_name_from_list2(deal, abs_princphase_list, 0, 1, 1, -1);
    // No phase was recognised: the record keeps its old value and its valued mark is not set here.
    if (code < 0) return;
    const int32_t stored = code;
    // The phase code is kept as a 32-bit integer in the first four bytes of the double, not
    // converted to a number. Code that needs it must copy those bytes back out; reading absi_value
    // as a double would not give the code.
    std::memcpy(&rec->absi_value, &stored, sizeof stored);
  } else if (pars_maybe_word(deal, "NA")) {
    rec->absi_value = kUnsetValue;
  } else {
    rec->absi_value = pars_dbl(deal);
  }
  // NA sets this as well: it says that a value was written, not that it is a usable number.
  rec->absi_valued = 1;
}

// Frees the records of each type named up to the end of the record. If the error about a missing
// section returns, the removal still goes ahead. The names come from abs_info_list, so the
// identifier table need not be loaded.
void cm_pars_remove_abs_summary_info(cmop deal) {
  if (!cm_abssum_lists(deal)->absi_section_seen)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_ABSI_REMOVE_EARLY);
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_at_record_end(deal)) return;
    const int32_t type = pars_ith_name_from_list2(deal, abs_info_list, 0, 1, 1, -1);
    // The first word that is not in the list ends the removal; types named before it are already
    // gone.
    if (type < 0) return;
    cm_free_absi_type_chain(deal, type);
  }
}
