// Opening and releasing a deal-database index handle: the modes, the index directory, the CUSIP
// table, the tranche index (its header line, its own or the built-in format, the records read
// whole) and the data-history files.
#include <cstdio>
#include <cstring>
#include <string>

#include "api/dbindex/index_desc.h"
#include "api/dbindex/index_errors.h"
#include "api/ocmo_vscan.h"
#include "api/ocmodb.h"
#include "deal/errors/errdie.h"
#include "deal/input/file_location.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/environment.h"
#include "deal/record/teardown.h"
#include "parser/front/name_classes.h"
#include "parser/lexer/keywords.h"
#include "util/c_boundary.h"
#include "util/case_files.h"
#include "util/text.h"

// Builds an index handle from a path or a settings record, and later tears it down. The mode is
// applied first, because it picks the file names, the kind and the identifier choice that the
// later steps read; then come the directory, the CUSIP table, the default identifier tables and
// last the performance data or the index file. File names pass through cmodb_resolve, so a
// caller's file-open callback has to be installed before the first open. A step that fails
// releases the half-built handle and yields null. The date below is shared by all handles and
// holds the as-of date of the tranche index opened last.
int32_t cmodbinf_curdate = 0;

// The fields of the tranche index in the order of its built-in format.
const char *const cmodbinf_fld_names[] = {
    "DEALNAME", "TRNAME",   "TRCUSIP",  "TRTYPE",   "INDEXDEP", "COLTYPE",  "NETRATE",
    "WAC",      "WAM",      "WALA",     "RPSA",     "PWAL",     "PLOCKMM",  "PLOCKYY",
    "PMATURMM", "PMATURYY", "RWAL",     "RLOCKMM",  "RLOCKYY",  "RMATURMM", "RMATURYY",
    "COLLARLO", "COLLARHI", nullptr};
// The closing nullptr is what ends the lookup loop in open_index_file, so a new name goes before
// it.
const char *const datahist_fld_names[] = {"DEALNAME",     "ITEMNAME",  "TRGRPNAME", "LATESTDATE",
                                          "EARLIESTDATE", "DATAVAL_N", "DATAVAL[1]", nullptr};
// Opening performance data returns from init before open_index_file runs, so these names are not
// looked up there.
const char *const datahist_perfdata_fld_names[] = {
    "DEALNAME",     "DEAL_NAME", "ITEMNAME", "ITEM_NAME", "ENTITY_NAME", "ENTITY_TYPE",
    "LATESTDATE",   "EARLIESTDATE", "DATAVAL_N", "DATAVAL", nullptr};
// File names of the data-history modes 6 to 9.
const char *const datahist_file_names[] = {"", "abshist.inf", "cmbshist.inf", "wlhist.inf",
                                           nullptr};

namespace {

constexpr int32_t kHeaderLineMax = 500;

// Positions of the tranche index fields (cmodbinf_fld_names).
enum : int32_t {
  // These values index desc.fldnos, which open_index_file fills in the order of
  // cmodbinf_fld_names. A field added or moved here must be added or moved at the same place in
  // that list, or records are filled from the wrong columns.
  F_DEALNAME, F_TRNAME, F_TRCUSIP, F_TRTYPE, F_INDEXDEP, F_COLTYPE, F_NETRATE, F_WAC, F_WAM,
  F_WALA, F_RPSA, F_PWAL, F_PLOCKMM, F_PLOCKYY, F_PMATURMM, F_PMATURYY, F_RWAL, F_RLOCKMM,
  F_RLOCKYY, F_RMATURMM, F_RMATURYY, F_COLLARLO, F_COLLARHI,
};

// The built-in format of the tranche index: blank-separated fields, the windows written as
// month/year-month/year.
const char *const kIndexFormat[] = {
    "=MAX_RECORD_LENGTH 140",
    "=N_DATA_FIELDS 25",
    "=END_WITH_NEWLINE",
    "=SOFT_FLDPOS",
    "=FORMAT",
    "SNAME____ SPOSMARK EPOSMARK REPTYPE___",
    "DEALNAME  \"\"       \" \"      CHAR",
    "TRNAME    \" \"      \" \"      CHAR",
    "TRCUSIP   \" \"      \" \"      CHAR",
    "TRTYPE    \" \"      \" \"      CHAR",
    "INDEXDEP  \" \"      \" \"      CHAR",
    "COLTYPE   \" \"      \" \"      CHAR",
    "NETRATE   \" \"      \" \"      FLOAT",
    "WAC       \" \"      \" \"      FLOAT",
    "WAM       \" \"      \" \"      INT",
    "WALA      \" \"      \" \"      INT",
    "RPSA      \" \"      \" \"      FLOAT",
    "PWAL      \" \"      \" \"      FLOAT",
    "PLOCKMM   \" \"      \"/\"      INT",
    "PLOCKYY   \"/\"      \"-\"      INT",
    "PMATURMM  \"-\"      \"/\"      INT",
    "PMATURYY  \"/\"      \" \"      INT",
    "RWAL      \" \"      \" \"      FLOAT",
    "RLOCKMM   \" \"      \"/\"      INT",
    "RLOCKYY   \"/\"      \"-\"      INT",
    "RMATURMM  \"-\"      \"/\"      INT",
    "RMATURYY  \"/\"      \" \"      INT",
    "COLLARLO  \" \"      \" \"      FLOAT",
    "COLLARHI  \" \"      \" \"      FLOAT",
    "=END",
    nullptr};

// Errors raised through the index's allocation context end here and do not return, which is why
// the code below uses allocated memory without testing it for null.
void index_ctx_errfcn(void *, const char *message) { cmodbinf_errdie(message); }
orvexsys index_ctx_record{index_ctx_errfcn, nullptr, nullptr};

// The private deal record through which the index resolves its file names (name cache,
// alternate paths, the caller's file-open callback), made once.
void make_private_deal(cmodb_desc &desc) {
  // Several set-up steps call this, so an existing deal is kept, together with a callback already
  // installed in it.
  if (desc.altcmop) return;
  cmop deal = cmo_allocate_cmop();
  if (!deal) cmodbinf_errdie(ORVEX_OUT_OF_MEMORY_MSG);
  desc.altcmop.reset(deal);
  deal->envp = cmo_alloc_cmoenvp(deal, nullptr, 0);
  ++deal->envp->use_count;
}

// The caller's file-open callback, installed in the private deal.
void set_altfile_callback(cmodb_desc &desc, ocmo_callback_fcn fcn, void *userp) {
  // The callback lives in the private deal, so the deal must exist before the two fields are set.
  make_private_deal(desc);
  desc.altcmop->altu_altfile_fcn = reinterpret_cast<altu_altfile_fcn_t>(fcn);
  desc.altcmop->altu_altfile_userp = userp;
}

// Loads the performance-data file descriptions; false when it cannot be loaded. Its message, of a
// failure or a warning, goes to the settings record, whose caller owns it afterwards.
bool open_perfdata(cmodb_desc &desc, OCMODB_INITARGS &args) {
  desc.pd = std::make_unique<cmodb_pd>();
  desc.pd->pd_all_deals = args.all_deals;
  // cmodb_pd_load_spec tells a missing file by an empty resolved name. Without the private deal
  // cmodb_resolve would hand the name back unchanged, so the deal is made first even when the
  // caller gave no callback.
  make_private_deal(desc);
  const bool loaded = cmodb_pd_load_spec(desc);
  // Copied with a null context, not the index's own, because the text passes to the caller and
  // outlives the handle when loading fails and init releases it.
  if (!desc.pd->pd_msg.empty()) args.errmsg = orvexsys_cpymalloc(desc.pd->pd_msg.c_str(), nullptr);
  return loaded;
}

// Applies an opening mode; false for a refused one.
bool apply_mode(cmodb_desc &desc, OCMODB &db, int32_t mode) {
  desc.mode = mode;
  switch (mode) {
  case OCMODB_INIT_CMODBINF: desc.cusip_choice = CMODB_CUSIP_CMOCUSIP; return true;
  case OCMODB_INIT_CUSIPS: desc.cusip_choice = CMODB_CUSIP_CMOCUSIP; db.ocmodb_ids_only = 1; return true;
  case OCMODB_INIT_CMODBINF_MUSIP: desc.cusip_choice = CMODB_CUSIP_CMOMUSIP; return true;
  case OCMODB_INIT_MUSIPS: desc.cusip_choice = CMODB_CUSIP_CMOMUSIP; db.ocmodb_ids_only = 1; return true;
  case OCMODB_INIT_CMODBID:
  case OCMODB_INIT_UMBSPOOL:
    desc.cusip_choice = CMODB_CUSIP_NONE;
    desc.kind = mode == OCMODB_INIT_CMODBID ? CMODB_KIND_IDS : CMODB_KIND_UMBSPOOL;
    db.ocmodb_ids_only = 1;
    return true;
  case OCMODB_INIT_DATAHIST:
  case OCMODB_INIT_ABSHIST:
  case OCMODB_INIT_CMBSHIST:
  case OCMODB_INIT_WLHIST:
    desc.cusip_choice = CMODB_CUSIP_NONE;
    desc.kind = CMODB_KIND_DATAHIST;
    desc.fldnames = datahist_fld_names;
    // The subtraction relies on the four history modes being consecutive and in the order of the
    // table: mode 7 gives entry 1, "abshist.inf". OCMODB_INIT_DATAHIST gives entry 0, an empty
    // name, so the caller's path must itself name the file.
    desc.fname = datahist_file_names[mode - OCMODB_INIT_DATAHIST];
    return true;
  case OCMODB_INIT_PERFDATA:
    desc.cusip_choice = CMODB_CUSIP_NONE;
    desc.kind = CMODB_KIND_PERFDATA;
    desc.fldnames = datahist_perfdata_fld_names;
    desc.fname = "";
    return true;
  default: return false;
  }
}

// The index directory: empty without a path; the path itself when it names the file; else the
// path with a separator.
void set_directory(cmodb_desc &desc, const char *path) {
  desc.dir = path ? path : "";
  if (desc.dir.empty()) return;
  // An empty file name means the path is already the whole file name, and a separator would spoil
  // it. Performance data also has an empty name, but its path is a directory to which PD_FILE.INF
  // is appended, so it goes on.
  if (!*desc.fname && desc.kind != CMODB_KIND_PERFDATA) return;
  const char last = desc.dir.back();
  // "data" becomes "data/", while "data/" and "C:" stay as they are, so a file name can be
  // appended directly.
  if (last != '/' && last != ':') desc.dir += '/';
}

// Opens the CUSIP table of the set-up; false when it cannot be opened or has no key field.
bool open_cusip_table(cmodb_desc &desc, OCMODB &db) {
  // init calls this only when a table is wanted, so a choice other than CMODB_CUSIP_CMOCUSIP means
  // the CMOMUSIP table here.
  const char *name = desc.cusip_choice == CMODB_CUSIP_CMOCUSIP ? "CMOCUSIP.INF" : "CMOMUSIP.INF";
  const std::string path = cmodb_resolve(desc, desc.dir + name);
  std::unique_ptr<csptb> table = csptb_init(path, nullptr);
  // Returning here destroys the table through its unique_ptr; the descriptor takes ownership only
  // once both checks have passed.
  if (!table->dp || table->f_key < 0) return false;
  desc.files[CMODB_FILE_CUSIP] = std::move(table);
  cmodb_set_text(&db.ocmodb_cusip_fn, path);
  return true;
}

// The header scan of a tranche index: the as-of date and version of the second line, and where
// the data starts. -1 when the file cannot be read or ends during the scan; 0 when the file
// carries its own format.
int64_t scan_index_header(const std::string &path, OCMODB &db) {
  // Binary mode makes ftell a plain byte offset, which open_index_file later hands to the datapipe
  // as data_start.
  FILE *fp = locase_fopen(path.c_str(), "rb");
  if (!fp) return -1;
  // Room for 500 characters, the newline and the terminator.
  char line[kHeaderLineMax + 2];
  // Stays -1 unless a line that does not begin with '!' is met, so an empty file or one holding
  // only '!' lines counts as unreadable.
  int64_t start = -1;
  for (int32_t n = 1; std::fgets(line, sizeof line, fp); ++n) {
    if (line[0] == '=') {
      start = 0;
      break;
    }
    if (line[0] != '!') {
      // The first line that starts with neither '!' nor '=' has already been consumed, so the data
      // starts on the line after it.
      start = std::ftell(fp);
      break;
    }
    if (n == 2) {
      // line + 1 steps over the '!', and strtol stops at the first character that is no digit.
      // "!20200131 version 3" gives the date 20200131 and, once upper-cased, the version 3 read
      // from just behind the seven letters of VERSION.
      db.ocmodb_asof_date = static_cast<int32_t>(std::strtol(line + 1, nullptr, 10));
      upcasestr(line);
      if (const char *v = std::strstr(line, "VERSION"))
        db.ocmodb_version = static_cast<int32_t>(std::strtol(v + 7, nullptr, 10));
    }
  }
  std::fclose(fp);
  return start;
}

// A principal window month YY*100 + MM; 0 when the month is missing or not positive or the year
// is missing or negative.
int32_t window(dpp dp, int32_t mm_fldno, int32_t yy_fldno) {
  // The flags tell a missing field from a stored 0, which matters for the year: 6/0 is valid and
  // gives 6, while 6 with no year gives 0. A window of 3/25 gives 25 * 100 + 3 = 2503.
  bool has_mm = false, has_yy = false;
  const int32_t mm = cmodb_int_field(dp, mm_fldno, &has_mm);
  const int32_t yy = cmodb_int_field(dp, yy_fldno, &has_yy);
  if (!has_mm || mm <= 0 || !has_yy || yy < 0) return 0;
  return yy * 100 + mm;
}

// Turns an index name into its code, ignoring case. "." gives -1 and "MULT" gives -2 before the
// lists are searched; index2_list comes first, so a name found in both lists takes its code from
// there. An unknown name gives -1, the same as ".".
int32_t index_code(const std::string &text) {
  std::string up = text;
  upcasestr(up.data());
  if (up == ".") return -1;
  if (up == "MULT") return -2;
  int32_t k = cmpclist(up.c_str(), index2_list);
  if (k < 0) k = cmpclist(up.c_str(), index_list);
  return k < 0 ? -1 : k;
}

// Turns a collateral type into its agency code, ignoring case. FHLMG and GNMA2 have fixed codes
// that are tested before the name table, and a name that is not found gives -1.
int32_t agency_code(const std::string &text) {
  std::string up = text;
  upcasestr(up.data());
  if (up == "FHLMG") return 8;
  if (up == "GNMA2") return 7;
  const int32_t k = cmpclist(up.c_str(), ocmoagency_name_mbs);
  return k < 0 ? -1 : k;
}

} // namespace

// Callers rely on this not returning: make_private_deal, for one, goes on to use the pointer it
// has just found null.
void cmodbinf_errdie(const char *message) { ocmo_errdie(message); }

// Replaces a text owned by the handle. The slot must hold null or a text allocated through
// cmodb_ctx, because the old one is freed with that context before the copy is stored.
void cmodb_set_text(char **slot, const std::string &text) {
  orvexsys_free(*slot, 0, cmodb_ctx());
  *slot = orvexsys_cpymalloc(text.c_str(), cmodb_ctx());
}

// One static record serves every handle. Memory taken with this context is given back with it as
// well, so the two calls must be kept matched.
orvexsysp cmodb_ctx() { return &index_ctx_record; }

// cmo_ifini takes the address of a deal pointer, so a local copy is passed.
void cmodb_deal_release::operator()(cmo *deal) const {
  cmop d = deal;
  cmo_ifini(&d);
}

// Raises a fatal error with the caller's message for a null handle, a wrong tag or a handle
// without a descriptor. The order of the tests matters, since the tag can be read only once the
// pointer is known not to be null.
void cmodb_check_handle(const OCMODB *db, const char *message) {
  if (!db || db->ocmodb_tag != OCMODB_TAG || !db->ocmodb_desc)
    cm_errdie(nullptr, CMO_ERRCHK_FATAL, nullptr, message, "", "");
}

// Gives the name to open for a wanted file. Without a private deal that is the name unchanged;
// with one, cmo_maybe_altfile decides, and its null answer becomes an empty string, so callers can
// test for empty.
std::string cmodb_resolve(cmodb_desc &desc, const std::string &name) {
  if (!desc.altcmop) return name;
  const char *path = cmo_maybe_altfile(desc.altcmop.get(), name.c_str(), 0, nullptr);
  return path ? path : "";
}

// Gives the text of a string or character field. A field number out of range, as for a name the
// file lacks, a record without values, a null string and a value of another kind all give an empty
// string, so numeric fields never come back as text.
std::string cmodb_field_text(dpp dp, int32_t fldno) {
  if (!dp || fldno < 0 || fldno >= dp->nflds || !dp->vals) return "";
  const dataval &v = dp->vals[fldno];
  if (v.kind == DPV_STRING) return v.v.s ? v.v.s : "";
  if (v.kind == DPV_CHAR) return v.v.c ? std::string(1, v.v.c) : "";
  return "";
}

// Reads a numeric field as an integer, dropping the fraction: 359.7 gives 359. A negative field
// number and the NA double both count as missing and return 0; present, which may be null, is how
// a caller tells that from a real 0.
int32_t cmodb_int_field(dpp dp, int32_t fldno, bool *present) {
  const double v = fldno >= 0 ? dp_fld_dblval(dp, fldno, nullptr) : DP_NA_DBL;
  if (present) *present = v != DP_NA_DBL;
  return v == DP_NA_DBL ? 0 : static_cast<int32_t>(v);
}

// Works like cmodb_int_field but keeps the fraction, and lets the caller choose what a missing
// value becomes.
double cmodb_double_field(dpp dp, int32_t fldno, double missing) {
  const double v = fldno >= 0 ? dp_fld_dblval(dp, fldno, nullptr) : DP_NA_DBL;
  return v == DP_NA_DBL ? missing : v;
}

// Cuts the text to room - 1 characters and terminates it, so an overlong field is shortened
// without notice.
void cmodb_copy_field(dpp dp, int32_t fldno, char *out, size_t room) {
  std::snprintf(out, room, "%s", cmodb_field_text(dp, fldno).c_str());
}

// Converts the datapipe's current record into a caller's record. It needs an open datapipe and the
// field numbers looked up by open_index_file. The link to the next record is left alone, so list
// handling stays with the caller.
void cmodb_fill_index_record(const cmodb_desc &desc, OCMODBREC *rec) {
  dpp dp = desc.idx_dpp;
  auto fld = [&](int32_t k) { return desc.fldnos[static_cast<size_t>(k)]; };
  cmodb_copy_field(dp, fld(F_DEALNAME), rec->dealname, sizeof rec->dealname);
  cmodb_copy_field(dp, fld(F_TRNAME), rec->trname, sizeof rec->trname);
  const std::string cusip = cmodb_field_text(dp, fld(F_TRCUSIP));
  // A CUSIP starting with '.' marks an absent one and is stored as empty text.
  std::snprintf(rec->trcusip, sizeof rec->trcusip, "%s", cusip[0] == '.' ? "" : cusip.c_str());
  cmodb_copy_field(dp, fld(F_TRTYPE), rec->trtype, sizeof rec->trtype);
  rec->indexdep = index_code(cmodb_field_text(dp, fld(F_INDEXDEP)));
  rec->coltype = agency_code(cmodb_field_text(dp, fld(F_COLTYPE)));
  rec->netrate = cmodb_double_field(dp, fld(F_NETRATE));
  rec->wac = cmodb_double_field(dp, fld(F_WAC));
  rec->wam = cmodb_int_field(dp, fld(F_WAM));
  rec->wala = cmodb_int_field(dp, fld(F_WALA));
  rec->rpsa = cmodb_double_field(dp, fld(F_RPSA));
  rec->pwal = cmodb_double_field(dp, fld(F_PWAL));
  rec->plock = window(dp, fld(F_PLOCKMM), fld(F_PLOCKYY));
  rec->pmatur = window(dp, fld(F_PMATURMM), fld(F_PMATURYY));
  rec->rwal = cmodb_double_field(dp, fld(F_RWAL));
  rec->rlock = window(dp, fld(F_RLOCKMM), fld(F_RLOCKYY));
  rec->rmatur = window(dp, fld(F_RMATURMM), fld(F_RMATURYY));
  rec->collarlo = cmodb_double_field(dp, fld(F_COLLARLO));
  rec->collarhi = cmodb_double_field(dp, fld(F_COLLARHI));
}

namespace {

// Opens the tranche index or the data-history file; false when it cannot be opened or read.
bool open_index_file(cmodb_desc &desc, OCMODB &db, int32_t load_all) {
  const std::string path = cmodb_resolve(desc, desc.dir + desc.fname);
  cmodb_set_text(&db.ocmodb_inf_fn, path);
  int64_t start = 0;
  // Only the tranche index has the '!' header to scan; the other kinds keep start at 0 and are
  // opened with the format inside the file.
  if (desc.kind == CMODB_KIND_INDEX) {
    start = scan_index_header(path, db);
    if (start < 0) return false;
    cmodbinf_curdate = db.ocmodb_asof_date;
  }
  const bool own_format = desc.kind != CMODB_KIND_INDEX || start == 0;
  desc.idx_dpp = own_format ? dp_open_datapipe_orvexsysp(path.c_str(), DP_READ, path.c_str(),
                                                          DP_FMT_IN_DATA, nullptr, nullptr, cmodb_ctx())
                            : dp_open_datapipe_orvexsysp(path.c_str(), DP_READ, kIndexFormat,
                                                          DP_FMT_LINES, nullptr, nullptr, cmodb_ctx());
  if (!desc.idx_dpp) return false;
  if (!own_format) {
    // The built-in format knows nothing of the '!' lines, so the start found by the scan is set by
    // hand, and the seek follows so that reading begins from there.
    desc.idx_dpp->data_start = start;
    dp_seek_datapipe(desc.idx_dpp, 0, 0);
  }
  // Each name gets an entry even when the file lacks the field, which keeps fldnos in step with
  // the names; the field readers treat a negative number as missing.
  for (int32_t k = 0; desc.fldnames[k]; ++k)
    desc.fldnos.push_back(dp_fldname_to_fldno(desc.idx_dpp, desc.fldnames[k]));
  desc.n_fldnames = static_cast<int32_t>(desc.fldnos.size());
  // Without load_all, and for data history in any case, the datapipe stays open in the descriptor
  // for reading later on.
  if (desc.kind != CMODB_KIND_INDEX || !load_all) return true;
  OCMODBREC **tail = &db.ocmodb_reclist;
  while (dp_read_datapipe(desc.idx_dpp) == 0) {
    auto *rec = static_cast<OCMODBREC *>(
        orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(OCMODBREC)), cmodb_ctx(), nullptr));
    cmodb_fill_index_record(desc, rec);
    *tail = rec;
    // tail points at the link to fill next, so records keep the order of the file and the first
    // one needs no special case.
    tail = &rec->next;
  }
  dp_close_datapipe(&desc.idx_dpp);
  return true;
}

// Frees the handle and what it owns, also when init gave up halfway. The link is read before its
// record is freed, and the criteria and performance data go before the descriptor and the handle
// through which they are reached.
void release(OCMODB *db) {
  for (OCMODBREC *r = db->ocmodb_reclist; r;) {
    OCMODBREC *next = r->next;
    orvexsys_free(r, static_cast<int32_t>(sizeof(OCMODBREC)), cmodb_ctx());
    r = next;
  }
  orvexsys_free(db->ocmodb_cusip_fn, 0, cmodb_ctx());
  orvexsys_free(db->ocmodb_inf_fn, 0, cmodb_ctx());
  orvexsys_free(db->ocmodb_errmsg, 0, cmodb_ctx());
  cmodb_release_criteria(db);
  cmodb_pd_free(db->ocmodb_desc->pd);
  delete db->ocmodb_desc;
  orvexsys_free(db, static_cast<int32_t>(sizeof(OCMODB)), cmodb_ctx());
}

// The default identifier tables of a mode.
void setup_default_tables(OCMODB *db, int32_t mode) {
  // The order counts, because setup_default_tables passes only a leading part: OCMODB_INIT_CMODBID
  // takes all seven, the other modes the first five, leaving out BBGTK and BBGDEAL.
  static const int32_t kDefault[] = {OCMODB_ALTID_TBL_CUSIP, OCMODB_ALTID_TBL_ISIN,
                                     OCMODB_ALTID_TBL_MBSCUSIP, OCMODB_ALTID_TBL_CSI,
                                     OCMODB_ALTID_TBL_BBGID, OCMODB_ALTID_TBL_BBGTK,
                                     OCMODB_ALTID_TBL_BBGDEAL};
  static const int32_t kUmbs[] = {OCMODB_ALTID_TBL_UMBSPOOL};
  if (mode == OCMODB_INIT_UMBSPOOL) ocmodb_setup_altid_tbls(db, 1, kUmbs, nullptr);
  else ocmodb_setup_altid_tbls(db, mode == OCMODB_INIT_CMODBID ? 7 : 5, kDefault, nullptr);
}

// Does the work of ocmodb_init. The pointer is a path, or a settings record when the mode is
// OCMODB_INIT_WITH_ARGS; in that case the real mode and path are taken from the record.
OCMODB *init(const void *path_or_args, int32_t load_all, int32_t mode) {
  auto *db = static_cast<OCMODB *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(OCMODB)), cmodb_ctx(), nullptr));
  // Only the tag and the descriptor are set here, while release walks the record list and frees
  // the texts even after an early failure, so the allocation has to come back zeroed.
  db->ocmodb_tag = OCMODB_TAG;
  db->ocmodb_desc = new cmodb_desc;
  cmodb_desc &desc = *db->ocmodb_desc;
  desc.fldnames = cmodbinf_fld_names;
  const char *path = static_cast<const char *>(path_or_args);
  auto *args = mode == OCMODB_INIT_WITH_ARGS
                   ? static_cast<OCMODB_INITARGS *>(const_cast<void *>(path_or_args))
                   : nullptr;
  if (args) {
    mode = args->mode;
    path = args->path;
    if (args->altfile_fcn) set_altfile_callback(desc, args->altfile_fcn, args->altfile_userp);
  }
  // A settings record may not name OCMODB_INIT_WITH_ARGS again, and performance data needs a
  // settings record because open_perfdata writes its message there. apply_mode runs only when both
  // tests pass.
  const bool refused = mode == OCMODB_INIT_WITH_ARGS || (!args && mode == OCMODB_INIT_PERFDATA) ||
                       !apply_mode(desc, *db, mode);
  if (refused) {
    release(db);
    return nullptr;
  }
  set_directory(desc, path);
  if (desc.cusip_choice != CMODB_CUSIP_NONE && !open_cusip_table(desc, *db)) {
    release(db);
    return nullptr;
  }
  // The comparison relies on the numeric order of the modes: those above OCMODB_INIT_UMBSPOOL get
  // no identifier tables.
  if (mode <= OCMODB_INIT_UMBSPOOL) setup_default_tables(db, mode);
  if (mode == OCMODB_INIT_PERFDATA) {
    if (open_perfdata(desc, *args)) return db;
    release(db);
    return nullptr;
  }
  // Modes that serve identifiers only never open the tranche index, so their handle is complete
  // already.
  if (!db->ocmodb_ids_only && !open_index_file(desc, *db, load_all)) {
    release(db);
    return nullptr;
  }
  return db;
}

} // namespace

extern "C" {

OCMODB *ocmodb_init(const void *path_or_args, int32_t load_all, int32_t mode) {
  return cmodb_c_boundary([&] { return init(path_or_args, load_all, mode); });
}

// A null argument or an already null handle is ignored. Otherwise the tag is checked before
// anything is freed, and the caller's pointer is cleared afterwards, so a second call with the
// same variable does nothing.
void ocmodb_free(OCMODB **handle) {
  cmodb_c_boundary([&] {
    if (!handle || !*handle) return;
    cmodb_check_handle(*handle, "OCMODB_FREE:  bad OCMODB pointer");
    release(*handle);
    *handle = nullptr;
  });
}

} // extern "C"
