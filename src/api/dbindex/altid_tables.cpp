// The identifier tables of a deal-database index: the table handle and its keyed search, the
// configuration of the tables a search tries, and the identifier search with its length rules
// and its cross routes between CUSIPs and ISINs.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/dbindex/index_desc.h"
#include "api/ocmodb.h"
#include "deal/items/item_name.h"
#include "parser/lexer/item_names.h"
#include "util/case_files.h"
#include "util/security_ids.h"

namespace {

// The longest name an output holds, leaving one byte for the terminator.
constexpr int32_t kNameChars = OCMODB_NAME_SIZE - 1;
constexpr int32_t kMaxPrefixes = 100;

// The built-in format of BDCCUSIP.INF: one sorted eight-character CUSIP per record.
const char *const kBdcFormat[] = {"=N_DATA_FIELDS 1",
                                  "=MAX_RECORD_LENGTH 8",
                                  "=FORMAT",
                                  "SNAME____ LENGTH  REPTYPE",
                                  "CUSIP          8  CHAR",
                                  "=SORT_FIELD CUSIP",
                                  "=END",
                                  nullptr};

// One row of the table below, which is indexed directly by table type: the order of the rows must
// follow the values of the types.
struct table_file {
  // Types that read the same file share a slot, so the three BBG types work on one open table and
  // differ only in key field and kind.
  int32_t slot;     // the descriptor's per-file slot
  const char *name; // NULL: the CUSIP table of the set-up
  int32_t kind;     // default identifier kind
};

// Per table type: its file and its default identifier kind (type 11 takes the caller's kind).
const table_file kTableFiles[] = {
    {CMODB_FILE_CUSIP, nullptr, OCMODB_IDTYPE_CUSIP},
    {CMODB_FILE_MBSCUSIP, "MBSCUSIP.INF", OCMODB_IDTYPE_CUSIP},
    {CMODB_FILE_MGPCUSIP, "MGPCUSIP.INF", OCMODB_IDTYPE_CUSIP},
    {CMODB_FILE_DUSCUSIP, "DUSCUSIP.INF", OCMODB_IDTYPE_CUSIP},
    {CMODB_FILE_BDCCUSIP, "BDCCUSIP.INF", OCMODB_IDTYPE_CUSIP},
    {CMODB_FILE_ISIN, "CMOISIN.INF", OCMODB_IDTYPE_ISIN},
    {CMODB_FILE_BBGID, "CMOBBGID.INF", OCMODB_IDTYPE_BBGID},
    {CMODB_FILE_BBGID, "CMOBBGID.INF", OCMODB_IDTYPE_BBGTICKER},
    {CMODB_FILE_BBGID, "CMOBBGID.INF", OCMODB_IDTYPE_BBGDEAL},
    {CMODB_FILE_CSI, "CMOCSI.INF", OCMODB_IDTYPE_CSI},
    {CMODB_FILE_UMBSPOOL, "UMBSPOOL.INF", OCMODB_IDTYPE_UMBSPOOL},
};

// Guards the indexing of kTableFiles; the user type lies outside the range because it has no row
// there.
bool is_file_type(int32_t type) { return type >= 0 && type <= OCMODB_ALTID_TBL_UMBSPOOL; }

// The handle owns its message: the previous one is freed and the new text copied, so callers may
// pass a temporary.
void set_errmsg(OCMODB *db, const std::string &text) {
  orvexsys_free(db->ocmodb_errmsg, 0, cmodb_ctx());
  db->ocmodb_errmsg = orvexsys_cpymalloc(text.c_str(), cmodb_ctx());
}

// The first byte of a file, or -1 when it cannot be read.
int first_byte(const std::string &path) {
  // An empty file also gives a negative result, since fgetc returns EOF, and so counts as
  // unreadable.
  FILE *fp = locase_fopen(path.c_str(), "rb");
  if (!fp) return -1;
  const int c = std::fgetc(fp);
  std::fclose(fp);
  return c;
}

// A table field's text into a 20-character name output; a longer tranche name is stored in its
// short form.
void copy_name(const std::string &text, char *out, bool tranche) {
  if (tranche && text.size() > static_cast<size_t>(kNameChars)) {
    cmo_itemname shortname{};
    if (cm_embed_longname_in_shortname(nullptr, &shortname, kNameChars, text.c_str(),
                                       static_cast<int32_t>(text.size()), 2) == 0) {
      // The short form is a fixed field (a terminator inside it): copied whole.
      static_assert(sizeof shortname.text == OCMODB_NAME_SIZE);
      std::memcpy(out, shortname.text, OCMODB_NAME_SIZE);
      return;
    }
  }
  // A table's deal names hold at most 20 characters; a longer one is cut to the output's room.
  std::snprintf(out, OCMODB_NAME_SIZE, "%s", text.c_str());
}

// The key field a search of the type reads.
int32_t key_field(const csptb &t, int32_t type) {
  // A negative result means that the table lacks the field, and csptb_search then reports a miss.
  // Only the BBGID search has a second choice, the general key.
  switch (type) {
  case OCMODB_ALTID_TBL_BBGID: return t.f_bbgid >= 0 ? t.f_bbgid : t.f_key;
  case OCMODB_ALTID_TBL_BBGTK: return t.f_bbgticker;
  case OCMODB_ALTID_TBL_BBGDEAL: return t.f_bbgdeal;
  default: return t.f_key;
  }
}

// Seeks the next record whose key equals (exact) or begins with the id and reads it.
bool seek_and_read(dpp dp, int32_t fldno, const std::string &id, bool exact) {
  // The search key is handed over through the field's own value in the datapipe, so the old value
  // is cleared first. A key field that is not a string cannot be searched.
  dataval &v = dp->vals[fldno];
  dp_clear_dataval_fld(dp, &v);
  if (v.kind != DPV_STRING) return false;
  // The id's characters are only lent: owns_string = 0 marks them as not the datapipe's to free,
  // and the pointer is taken back after the seek, before the read and before the id goes out of
  // scope.
  v.v.s = const_cast<char *>(id.c_str());
  v.owns_string = 0;
  const bool found = dp_seek_datapipe(dp, exact ? 4 : 7, fldno) == 0;
  if (v.v.s == id.c_str()) v.v.s = nullptr;
  return found && dp_read_datapipe(dp) == 0;
}

// The ISIN table's country prefixes: its COUNTRY_CODE_PREFIXES value split at "," (at most 100
// trimmed entries), else US and CA; read once.
const std::vector<std::string> &country_prefixes(csptb &isin) {
  // The flag is set before the lookup, so a table without the value is not asked again. "US, CA"
  // splits into "US" and " CA", and trimming turns the second into "CA".
  if (isin.prefixes_read) return isin.prefixes;
  isin.prefixes_read = true;
  const dataval *v = isin.dp ? dp_get_envval(isin.dp, "COUNTRY_CODE_PREFIXES") : nullptr;
  if (v && (v->kind == DPV_STRING || v->kind == DPV_CHAR)) {
    const std::string text = v->kind == DPV_STRING ? (v->v.s ? v->v.s : "") : std::string(1, v->v.c);
    size_t from = 0;
    while (from <= text.size() && static_cast<int32_t>(isin.prefixes.size()) < kMaxPrefixes) {
      const size_t comma = text.find(',', from);
      std::string entry = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      const size_t a = entry.find_first_not_of(" \t");
      const size_t b = entry.find_last_not_of(" \t");
      isin.prefixes.push_back(a == std::string::npos ? "" : entry.substr(a, b - a + 1));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  if (isin.prefixes.empty()) isin.prefixes = {"US", "CA"};
  return isin.prefixes;
}

// The search mode a kind gives an id of this length: 1 exact, 0 partial, -1 never found.
int32_t length_rule(int32_t kind, size_t len) {
  // Lengths 8 and 11 are a CUSIP and an ISIN without their check digit, hence partial; 9 and 12
  // are the complete codes. A CUSIP of 10 characters gives -1 and its table is not even opened.
  switch (kind) {
  case OCMODB_IDTYPE_ANY: return len == 8 || len == 11 ? 0 : 1;
  case OCMODB_IDTYPE_CUSIP: return len == 8 ? 0 : len == 9 ? 1 : -1;
  case OCMODB_IDTYPE_ISIN:
  case OCMODB_IDTYPE_BBGID: return len == 11 ? 0 : len == 12 ? 1 : -1;
  case OCMODB_IDTYPE_BBGTICKER:
  case OCMODB_IDTYPE_BBGDEAL: return 1;
  case OCMODB_IDTYPE_CSI: return len == 6 || len == 7 || len == 9 ? 1 : -1;
  case OCMODB_IDTYPE_UMBSPOOL: return len == 6 ? 1 : -1;
  default: return -1;
  }
}

// Declared ahead because the two cross routes below call it and it calls them. They pass slot -1,
// which keeps the inner search from taking a cross route again and so ends the recursion.
int32_t cmo_altid_search(cmodb_desc &desc, csptb *table, int32_t slot, int32_t type,
                         const std::string &id, int32_t kind, char *dealname_out,
                         char *trname_out);

// A missed ISIN: its CUSIP in the CUSIP table, and for a US ISIN in the agency pool table.
int32_t isin_by_cusip(cmodb_desc &desc, const std::string &isin, char *dealname_out,
                      char *trname_out) {
  // Room for nine characters and the terminator. An empty result means that the ISIN yields no
  // CUSIP, and the search ends as a miss.
  char cusip[10];
  const int32_t us = cmo_conv_isin_to_cusip(isin.c_str(), cusip);
  if (!cusip[0]) return 0;
  if (cmo_altid_search(desc, cmodb_load_inf_file(desc, -1, OCMODB_ALTID_TBL_CUSIP), -1,
                       OCMODB_ALTID_TBL_CUSIP, cusip, OCMODB_IDTYPE_CUSIP, dealname_out, trname_out))
    return 1;
  if (!us) return 0;
  if (!cmo_altid_search(desc, cmodb_load_inf_file(desc, -1, OCMODB_ALTID_TBL_MBSCUSIP), -1,
                        OCMODB_ALTID_TBL_MBSCUSIP, cusip, OCMODB_IDTYPE_CUSIP, dealname_out,
                        trname_out))
    return 0;
  // A pool hit always gets tranche "1", the same name altid_search presets when it searches the
  // pool tables directly.
  std::snprintf(trname_out, OCMODB_NAME_SIZE, "%s", "1");
  return 1;
}

// A missed CUSIP: the ISIN of each country prefix in the ISIN table.
int32_t cusip_by_isin(cmodb_desc &desc, const std::string &cusip, char *dealname_out,
                      char *trname_out) {
  // A table that could not be opened has no datapipe; leaving here avoids converting the CUSIP for
  // each prefix in vain.
  csptb *isin = cmodb_load_inf_file(desc, -1, OCMODB_ALTID_TBL_ISIN);
  if (!isin || !isin->dp) return 0;
  for (const std::string &prefix : country_prefixes(*isin)) {
    // Twelve characters and the terminator. Prefixes are tried in list order and the first hit
    // wins; one for which the conversion gives an empty code is skipped.
    char code[13];
    cm_conv_cusip_to_isin(cusip.c_str(), prefix.c_str(), code);
    if (code[0] && cmo_altid_search(desc, isin, -1, OCMODB_ALTID_TBL_ISIN, code,
                                    OCMODB_IDTYPE_ISIN, dealname_out, trname_out))
      return 1;
  }
  return 0;
}

// The search of one configured table, with the cross routes of a missed ISIN or CUSIP.
int32_t cmo_altid_search(cmodb_desc &desc, csptb *table, int32_t slot, int32_t type,
                         const std::string &id, int32_t kind, char *dealname_out,
                         char *trname_out) {
  // The length is checked before the table is loaded, so an id that cannot match never causes a
  // file to be opened.
  const int32_t rule = length_rule(kind, id.size());
  if (rule < 0) return 0;
  if (!table) {
    if (slot < 0) return 0;
    table = cmodb_load_inf_file(desc, slot, type);
  }
  if (csptb_search(table, id.c_str(), type, rule == 1, dealname_out, trname_out)) return 1;
  // A slot below 0 marks a search that is itself a cross route: it stops at its own table.
  // Otherwise a missed ISIN would look for its CUSIP, whose miss would look for the ISIN again.
  if (slot < 0) return 0;
  if (type == OCMODB_ALTID_TBL_ISIN) return isin_by_cusip(desc, id, dealname_out, trname_out);
  if (type == OCMODB_ALTID_TBL_CUSIP) return cusip_by_isin(desc, id, dealname_out, trname_out);
  return 0;
}

// The id as searched: upper-cased, trailing blanks and control characters removed.
std::string search_text(const char *id) {
  std::string text = id;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  // The cast to unsigned char is required: toupper is undefined for the negative values a plain
  // char may hold.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Sets up one configuration entry; false with the reason in the handle's message.
bool setup_entry(OCMODB *db, cmodb_tbl_entry &e, const char *file) {
  // File-based types are only accepted here and keep a null table until the first search loads
  // them. A user table is opened at once, so that a bad file name is reported by the set-up.
  cmodb_desc &desc = *db->ocmodb_desc;
  if (e.type == OCMODB_ALTID_TBL_CUSIP) {
    // Borrowed from the descriptor, and null if that file is not loaded yet; the search then loads
    // it.
    e.table = desc.files[CMODB_FILE_CUSIP].get();
  } else if ((e.type == OCMODB_ALTID_TBL_BBGTK || e.type == OCMODB_ALTID_TBL_BBGDEAL) &&
             desc.mode != OCMODB_INIT_CMODBID) {
    set_errmsg(db, e.type == OCMODB_ALTID_TBL_BBGTK
                       ? "ocmodb_setup_altid_tbls: setup OCMODB_ALTID_TBL_BBGTK allowed only "
                         "for OCMODB_INIT_CMODBID"
                       : "ocmodb_setup_altid_tbls: setup OCMODB_ALTID_TBL_BBGDEAL allowed only "
                         "for OCMODB_INIT_CMODBID");
    return false;
  } else if (e.type == OCMODB_ALTID_TBL_USER) {
    if (!file || !*file) {
      set_errmsg(db, "user altid_tbl fn missing");
      return false;
    }
    const std::string path = cmodb_resolve(desc, file);
    // The entry owns a user table, while the other tables belong to the descriptor's file slots.
    // csptb_init returns an object even on failure, so the datapipe is what tells whether the file
    // opened.
    e.owned = csptb_init(path, nullptr);
    if (!e.owned->dp) {
      char msg[1200];
      // The precision limits the name to 1000 characters, so the whole message fits the buffer.
      std::snprintf(msg, sizeof msg, "failed to read user altid_tbl %.1000s",
                    path.empty() ? file : path.c_str());
      set_errmsg(db, msg);
      return false;
    }
    e.table = e.owned.get();
  } else if (!is_file_type(e.type)) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "unknown altid_tbl type: %d", e.type);
    set_errmsg(db, msg);
    return false;
  }
  return true;
}

// Replaces the whole configuration. The order of the types is the order in which a search tries
// the tables. Returns 1 on failure, with the reason in the handle's message.
int32_t setup_tables(OCMODB *db, int32_t n, const int32_t *types, const char *const *user_files) {
  cmodb_check_handle(db, "OCMODB_SETUP_ALTID_TBLS: bad OCMODB pointer");
  orvexsys_free(db->ocmodb_errmsg, 0, cmodb_ctx());
  // Must be null before set_errmsg can run, which frees the field again. It also leaves no old
  // message after a successful set-up.
  db->ocmodb_errmsg = nullptr;
  if (!types) {
    set_errmsg(db, "altid_tbl_types missing");
    return 1;
  }
  cmodb_desc &desc = *db->ocmodb_desc;
  const int32_t count = n > 0 ? n : 0;
  desc.n_tbls = count;
  desc.tbl_types.assign(types, types + count);
  // Clearing before the resize releases the old entries with the user tables they own, instead of
  // carrying them over into the new configuration.
  desc.tbls.clear();
  desc.tbls.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    cmodb_tbl_entry &e = desc.tbls[static_cast<size_t>(i)];
    e.type = types[i];
    if (!setup_entry(db, e, user_files ? user_files[i] : nullptr)) {
      // The entries before the failing one stay configured.
      desc.n_tbls = i;
      // The count and both vectors shrink together, since the search indexes the entries up to
      // n_tbls. If the third of four types fails, i is 2 and the first two remain.
      desc.tbls.resize(static_cast<size_t>(i));
      desc.tbl_types.resize(static_cast<size_t>(i));
      return 1;
    }
  }
  return 0;
}


// Tries the configured tables in order and stops at the first hit. A null id or a miss everywhere
// returns 0 with both outputs empty.
int32_t altid_search(OCMODB *db, const char *id, int32_t idtype, char *dealname_out,
                     char *trname_out) {
  cmodb_check_handle(db, "OCMODB_ALTID_SEARCH:  bad OCMODB pointer");
  dealname_out[0] = trname_out[0] = '\0';
  if (!id) return 0;
  const std::string text = search_text(id);
  cmodb_desc &desc = *db->ocmodb_desc;
  for (int32_t i = 0; i < desc.n_tbls; ++i) {
    cmodb_tbl_entry &e = desc.tbls[static_cast<size_t>(i)];
    // Preset before the search because csptb_search writes only the names whose fields the table
    // has; a table without TRNAME leaves this value standing.
    if (e.type >= OCMODB_ALTID_TBL_MBSCUSIP && e.type <= OCMODB_ALTID_TBL_DUSCUSIP)
      std::snprintf(trname_out, OCMODB_NAME_SIZE, "%s", "1");
    // The size 13 leaves room for "BDC#", eight characters and the terminator: "123456789" gives
    // "BDC#12345678", without the ninth character.
    if (e.type == OCMODB_ALTID_TBL_BDCCUSIP)
      std::snprintf(dealname_out, 13, "BDC#%s", text.c_str());
    int32_t kind = idtype;
    if (e.type != OCMODB_ALTID_TBL_USER) {
      const int32_t dflt = kTableFiles[e.type].kind;
      // A nonzero idtype skips the tables of other kinds. Otherwise each table applies the length
      // rule of its own kind, so a 12-character id passes by a CUSIP table but is searched in an
      // ISIN table.
      if (idtype && dflt != idtype) continue;
      kind = dflt;
    }
    if (cmo_altid_search(desc, e.table, i, e.type, text, kind, dealname_out, trname_out)) {
      // This is the kind of the configured table, even if a cross route made the hit: an ISIN
      // found through the CUSIP table is still reported as an ISIN.
      db->ocmodb_found_idtype = kind;
      // A deal key identifies no single tranche, so a name taken from the matching record is
      // dropped.
      if (kind == OCMODB_IDTYPE_BBGDEAL) trname_out[0] = '\0';
      return 1;
    }
  }
  // Removes the presets that missed tables left behind.
  dealname_out[0] = trname_out[0] = '\0';
  return 0;
}

} // namespace

// Never returns null: a table without a datapipe stands for a missing or unreadable file, and
// searches in it miss. A null format means that the file carries its format at its own head.
std::unique_ptr<csptb> csptb_init(const std::string &file, const char *const *format) {
  auto t = std::make_unique<csptb>();
  if (file.empty()) return t;
  t->dp = format ? dp_open_datapipe_orvexsysp(file.c_str(), DP_READ, format, DP_FMT_LINES,
                                              nullptr, nullptr, cmodb_ctx())
                 : dp_open_datapipe_orvexsysp(file.c_str(), DP_READ, file.c_str(),
                                              DP_FMT_IN_DATA, nullptr, nullptr, cmodb_ctx());
  if (!t->dp) return t;
  t->f_key = dp_fldname_to_fldno(t->dp, "CUSIP");
  // The general key is CUSIP where the table has that field, else ALTID. Fields that are absent
  // keep a negative number, which the search tests before using them.
  if (t->f_key < 0) t->f_key = dp_fldname_to_fldno(t->dp, "ALTID");
  t->f_dealname = dp_fldname_to_fldno(t->dp, "DEALNAME");
  t->f_trname = dp_fldname_to_fldno(t->dp, "TRNAME");
  t->f_bbgid = dp_fldname_to_fldno(t->dp, "BBGID");
  t->f_bbgticker = dp_fldname_to_fldno(t->dp, "BBGTICKER");
  t->f_bbgdeal = dp_fldname_to_fldno(t->dp, "BBGDEAL");
  t->f_primary = dp_fldname_to_fldno(t->dp, "PRIMARY");
  t->f_idtype = dp_fldname_to_fldno(t->dp, "IDTYPE");
  return t;
}

// Returns 1 with the names of the first acceptable record, else 0 with the outputs untouched.
int32_t csptb_search(csptb *table, const char *id, int32_t type, bool exact, char *dealname_out,
                     char *trname_out) {
  if (!table || !table->dp) return 0;
  dpp dp = table->dp;
  const int32_t fldno = key_field(*table, type);
  if (fldno < 0) return 0;
  std::string key = id;
  // A table keyed by eight characters holds no check digit, so a nine-character id loses its last
  // one: "123456789" is sought as "12345678". The search stays exact if it was.
  if ((type == OCMODB_ALTID_TBL_BDCCUSIP || type == OCMODB_ALTID_TBL_USER) &&
      dp->fmts[fldno].length == 8 && key.size() == 9)
    key.resize(8);
  // The table stays open between searches, so the position is set anew before the loop, whose
  // seeks then move on from match to match.
  dp_seek_datapipe(dp, 0, 0);
  for (;;) {
    if (!seek_and_read(dp, fldno, key, exact)) return 0;
    if (exact) break;
    // A partial id lacks at most its check digit.
    const size_t found = cmodb_field_text(dp, fldno).size();
    // A longer field only shares the beginning, and the loop goes on to the next match: for an
    // 8-character id, fields of 8 or 9 characters are accepted and one of 12 is passed over.
    if (found == key.size() || found == key.size() + 1) break;
  }
  const std::string deal = cmodb_field_text(dp, table->f_dealname);
  const std::string tranche = cmodb_field_text(dp, table->f_trname);
  // A record whose name field exists but is empty counts as a miss. A table without the field is
  // no obstacle, as the caller's preset then stands.
  if ((table->f_dealname >= 0 && deal.empty()) || (table->f_trname >= 0 && tranche.empty()))
    return 0;
  if (table->f_dealname >= 0) copy_name(deal, dealname_out, false);
  if (table->f_trname >= 0) copy_name(tranche, trname_out, true);
  return 1;
}

// Opens a table's file on first use and returns a pointer that the descriptor keeps owning.
// Callers without a configuration entry pass slot -1.
csptb *cmodb_load_inf_file(cmodb_desc &desc, int32_t slot, int32_t type) {
  if (!is_file_type(type)) return nullptr;
  const table_file &f = kTableFiles[type];
  // A table whose file failed to open is held as well, so the open is not repeated at each search.
  // Only an unreadable BDCCUSIP file is not held and gets tried again.
  std::unique_ptr<csptb> &held = desc.files[static_cast<size_t>(f.slot)];
  if (!held) {
    const char *name = f.name ? f.name
                              : desc.cusip_choice == CMODB_CUSIP_CMOMUSIP ? "CMOMUSIP.INF"
                                                                          : "CMOCUSIP.INF";
    const std::string path = cmodb_resolve(desc, desc.dir + name);
    if (type == OCMODB_ALTID_TBL_BDCCUSIP) {
      // A leading "=" shows that the file begins with its own format lines; any other first byte
      // means bare records, read with the built-in format.
      const int c = path.empty() ? -1 : first_byte(path);
      if (c < 0) return nullptr;
      held = csptb_init(path, c == '=' ? nullptr : kBdcFormat);
    } else {
      held = csptb_init(path, nullptr);
    }
  }
  // Stores the table in the configuration entry, so later searches of that entry skip the load.
  if (slot >= 0 && slot < desc.n_tbls) desc.tbls[static_cast<size_t>(slot)].table = held.get();
  return held.get();
}

extern "C" {

// user_files may be null when no user table is configured. If given, it runs parallel to types and
// needs a place for every entry, since each position is read whatever its type.
int32_t ocmodb_setup_altid_tbls(OCMODB *db, int32_t n, const int32_t *types,
                                const char *const *user_files) {
  return cmodb_c_boundary([&] { return setup_tables(db, n, types, user_files); });
}

int32_t ocmodb_setup_cusip_tbls(OCMODB *db, int32_t n, const int32_t *types,
                                const char *const *user_files) {
  return ocmodb_setup_altid_tbls(db, n, types, user_files);
}

// Both outputs are written at once and must have room for OCMODB_NAME_SIZE bytes each.
int32_t ocmodb_altid_search(OCMODB *db, const char *id, int32_t idtype, char *dealname_out,
                            char *trname_out) {
  return cmodb_c_boundary([&] { return altid_search(db, id, idtype, dealname_out, trname_out); });
}

// Built-in tables still apply their own kind's length rule here; user tables take the rule for any
// kind, partial at 8 or 11 characters and exact otherwise.
int32_t ocmodb_cusip_to_bond(OCMODB *db, const char *cusip, char *dealname_out,
                             char *trname_out) {
  return ocmodb_altid_search(db, cusip, OCMODB_IDTYPE_ANY, dealname_out, trname_out);
}

} // extern "C"
