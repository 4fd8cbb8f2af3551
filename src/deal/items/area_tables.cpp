// The ZIP and MSA tables and their lookups (see deal/items/area_tables.h).
#include "deal/items/area_tables.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>

#include "datapipe/datapipe.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/idl_fields.h"
#include "deal/input/reference_cache.h"
#include "deal/items/loan_data.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"

// Loads the ZIP and MSA reference tables when a lookup first needs them and answers area questions
// from memory afterwards. Both tables hang on the environment that tables_of finds for the deal
// and are vectors indexed directly by numeric code, where an empty vector means not loaded. A ZIP
// row supplies area numbers, and MSA, CBSA and division numbers are all looked up in the one MSA
// table. cm_conv_zipcode_to_msa returns a bare number or links named items onto the handle; the
// two functions after it return texts that belong to the table.
const char CMO_MSG_AREA_MISSING_FILE[] = "Missing or bad file: \"%s\"";
const char CMO_MSG_AREA_MISSING_FIELD[] = "Missing field \"%s\" in file \"%s\"";
// row_key chooses between an invalid and a duplicate message at run time and passes the same
// arguments to either, so each must take the value first and the file second.
const char CMO_MSG_ZIP_INVALID[] = "Invalid zipcode value \"%s\" in file \"%s\"";
const char CMO_MSG_ZIP_DUPLICATE[] = "Duplicate zipcode value \"%s\" in file \"%s\"";
const char CMO_MSG_MSA_INVALID[] = "Invalid MSA value \"%s\" in file \"%s\"";
const char CMO_MSG_MSA_DUPLICATE[] = "Duplicate MSA value \"%s\" in file \"%s\"";
const char CMO_MSG_CBSA_INVALID[] = "Invalid CBSA value \"%s\" in file \"%s\"";
const char CMO_MSG_DIV_INVALID[] = "Invalid Div value \"%s\" in file \"%s\"";

namespace {

// One slot more than the highest code, so that a code is its own index; slot 0 stays unused.
constexpr int32_t kTableSize = CMO_AREA_CODE_MAX + 1;
// A ZIP text this long or longer is no ZIP code.
constexpr size_t kMaxZipText = 30;

// The result items' names, in chain order.
enum { I_ZIP_CODE, I_MSA_NUM, I_MSA_DESC, I_CBSA_NUM, I_CBSA_DESC, I_CBSA_RANK, I_AREA_TEST,
       I_DIV_NUM, I_DIV_DESC };
// Must keep the order of the I_ constants above, which index both these names and the result
// items.
constexpr const char *kItemNames[CMO_N_AREA_ITEMS] = {
    "ZIP_CODE", "MSA_NUM", "MSA_DESC", "CBSA_NUM", "CBSA_DESC",
    "CBSA_RANK", "AREA_TEST", "DIV_NUM", "DIV_DESC"};

// Makes the tables record on first use and throws std::bad_alloc if there is none to return, so
// callers can use the reference unchecked.
cmo_area_tables &tables_of(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (!env->area_tables) env->area_tables = cmo_alloc_record<cmo_area_tables>(deal);
  if (!env->area_tables) throw std::bad_alloc();
  return *env->area_tables;
}

// The decimal value of a text's leading digits; 0 when it has none.
int32_t decimal(const std::string &text) {
  // Leading zeros vanish, so "02139" gives 2139. The entries therefore keep the key text as
  // written.
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool in_range(int32_t code) { return code >= 1 && code <= CMO_AREA_CODE_MAX; }

// A reference table opened with its fields; `names` are required up to `n_required`.
struct idl_file {
  cmop deal;
  std::string path;
  dpp dp = nullptr;
  std::vector<int32_t> fields;
};

bool open_table(idl_file &f, const char *file, const std::vector<const char *> &names,
                size_t n_required) {
  f.path = f.deal->conv.idl_dir + file;
  f.dp = setup_idl_dpp(f.deal, f.path.c_str());
  if (!f.dp) {
    cm_graded_errdief(f.deal, CMO_ERRCHK_EXTENDED, CMO_MSG_AREA_MISSING_FILE, f.path.c_str());
    return false;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // A missing optional column is still pushed with its negative number, so that `fields[i]`
    // keeps matching `names[i]`; field() then reports it as having no value.
    f.fields.push_back(dp_fldname_to_fldno(f.dp, names[i]));
    if (f.fields.back() < 0 && i < n_required) {
      cm_graded_errdief(f.deal, CMO_ERRCHK_EXTENDED, CMO_MSG_AREA_MISSING_FIELD, names[i],
                        f.path.c_str());
      return false;
    }
  }
  return true;
}

// The text of a field of the current row; false when the field is missing or has no value.
bool field(const idl_file &f, size_t i, std::string &out) {
  out.clear();
  return f.fields[i] >= 0 && cm_idl_field_text(f.dp, f.fields[i], out);
}

// The key of the current row: 0 for a comment row or a row without a key; -1 for an invalid
// or repeated key (reported); else the code.
template <class Entry>
int32_t row_key(const idl_file &f, const std::vector<std::unique_ptr<Entry>> &table,
                std::string &text, const char *invalid, const char *duplicate) {
  if (!field(f, 0, text) || text.empty() || text[0] == '!') return 0;
  // The range is tested before the table is indexed. In a repeated key the first row wins and the
  // later one is skipped.
  const int32_t key = decimal(text);
  const char *problem = !in_range(key) ? invalid : table[key] ? duplicate : nullptr;
  if (!problem) return key;
  cm_graded_errdief(f.deal, CMO_ERRCHK_EXTENDED, problem, text.c_str(), f.path.c_str());
  return -1;
}

// An area number of a ZIP row: "0" or 1 to 99999, absent leaves 0. False for an invalid one
// (reported), which ends the row.
bool area_number(const idl_file &f, size_t i, const char *invalid, int32_t &out) {
  std::string text;
  if (!field(f, i, text)) return true;
  const int32_t number = decimal(text);
  // Only the exact text "0" passes as zero. "000" or "abc" also converts to 0 but is reported as
  // invalid.
  if (text != "0" && !in_range(number)) {
    cm_graded_errdief(f.deal, CMO_ERRCHK_EXTENDED, invalid, text.c_str(), f.path.c_str());
    return false;
  }
  out = number;
  return true;
}

std::optional<std::string> optional_text(const idl_file &f, size_t i) {
  std::string text;
  if (!field(f, i, text)) return std::nullopt;
  return text;
}

void read_zip_rows(idl_file &f, std::vector<std::unique_ptr<cmo_zip_entry>> &table) {
  std::string key_text;
  while (dp_read_datapipe(f.dp) == 0) {
    const int32_t key = row_key(f, table, key_text, CMO_MSG_ZIP_INVALID, CMO_MSG_ZIP_DUPLICATE);
    if (key <= 0) continue;
    auto entry = std::make_unique<cmo_zip_entry>();
    entry->zip_code = key_text;
    // The reference stays valid after the move below, since moving the unique_ptr hands over the
    // pointer and leaves the entry where it is. The entry is stored before its numbers are read,
    // so a row with a bad CBSA number still keeps its MSA number.
    cmo_zip_entry &e = *entry;
    table[key] = std::move(entry);
    // The numbers are read in order; an invalid one ends the row with what came before.
    if (area_number(f, 1, CMO_MSG_MSA_INVALID, e.msa_num) &&
        area_number(f, 2, CMO_MSG_CBSA_INVALID, e.cbsa_num))
      area_number(f, 3, CMO_MSG_DIV_INVALID, e.div_num);
  }
}

void read_msa_rows(idl_file &f, std::vector<std::unique_ptr<cmo_msa_entry>> &table) {
  std::string key_text;
  while (dp_read_datapipe(f.dp) == 0) {
    const int32_t key = row_key(f, table, key_text, CMO_MSG_MSA_INVALID, CMO_MSG_MSA_DUPLICATE);
    if (key <= 0) continue;
    auto entry = std::make_unique<cmo_msa_entry>();
    entry->msa_num = key_text;
    entry->description = optional_text(f, 1);
    entry->region = optional_text(f, 2);
    entry->cbsa_rank = optional_text(f, 3);
    entry->area_type = optional_text(f, 4);
    table[key] = std::move(entry);
  }
}

// The entry of a table at a code, or NULL (also for a code outside the table).
template <class Entry>
const Entry *entry_at(const std::vector<std::unique_ptr<Entry>> &table, int32_t code) {
  // Code 0, which a ZIP row holds for an area it does not name, is out of range and so gives NULL.
  return in_range(code) && !table.empty() ? table[code].get() : nullptr;
}

// The loader returns nothing, so a table that is still empty is the sign that it failed.
bool zip_loaded(cmop deal) {
  cm_load_zip_codes(deal);
  return !tables_of(deal).zip.empty();
}

bool msa_loaded(cmop deal) {
  cm_load_msa_codes(deal);
  return !tables_of(deal).msa.empty();
}

// The result chain being built on the handle.
struct result_chain {
  // Items are linked in the order they are added, through `tail`, which starts at the handle's
  // head pointer. An item without a value is never linked, so the chain may hold fewer than nine.
  cmop deal;
  std::vector<cmo_loandata_item> &items;
  cmo_loandata_item **tail;

  // An absent value adds nothing, while an empty text that is present still makes an item.
  void text(int32_t which, const std::optional<std::string> &value) {
    if (value) add(which).ld.ld_strval = cm_intern_loandata_text(deal, *value);
  }
  void text(int32_t which, const std::string &value) { text(which, std::optional(value)); }
  void number(int32_t which, const std::optional<std::string> &value) {
    if (!value) return;
    cmo_loandata_item &item = add(which);
    // The rank is kept as text in the table and becomes a number only here; `ld_numeric` marks
    // which of the two fields holds the value.
    item.ld.ld_value = std::strtod(value->c_str(), nullptr);
    item.ld.ld_numeric = 1;
  }
  cmo_loandata_item &add(int32_t which) {
    // `items` must already have its full size and must not grow while the chain is built, because
    // the links are addresses inside the vector.
    cmo_loandata_item &item = items[static_cast<size_t>(which)];
    item.ld_name = cm_intern_loandata_text(deal, kItemNames[which]);
    *tail = &item;
    tail = &item.next;
    return item;
  }
};

// Makes or empties the nine result items: no name, no value, no text, no next item.
void empty_items(std::vector<cmo_loandata_item> &items) {
  // The items live in the shared tables, not in the handle, so building a new chain overwrites the
  // one built before it.
  items.assign(CMO_N_AREA_ITEMS, cmo_loandata_item{});
}

// The CBSA record's items, in mode 2 and in mode 3 alike.
void cbsa_items(result_chain &chain, const cmo_msa_entry *cbsa, bool with_number) {
  if (!cbsa) return;
  // Mode 3 leaves the number out, as the caller supplied it.
  if (with_number) chain.text(I_CBSA_NUM, cbsa->msa_num);
  chain.text(I_CBSA_DESC, cbsa->description);
  chain.number(I_CBSA_RANK, cbsa->cbsa_rank);
  chain.text(I_AREA_TEST, cbsa->area_type);
}

} // namespace

void cm_load_zip_codes(cmop deal) {
  cmo_area_tables &t = tables_of(deal);
  // A failed load leaves the vector empty, so the next call opens the file again and reports the
  // error again.
  if (!t.zip.empty()) return;
  idl_file f{deal, {}, nullptr, {}};
  // Only the ZIP and MSA columns are required; without the other two, the CBSA and division
  // numbers stay 0.
  if (!open_table(f, "ZIPCODE.IDL", {"ZIP_CODE", "MSA_NUM", "CBSA_NUM", "DIV_NUM"}, 2)) return;
  // Sizing the vector marks the table as loaded, even if no row turns out to be usable. It must
  // come before the reading, which indexes it by code.
  t.zip.resize(kTableSize);
  read_zip_rows(f, t.zip);
}

void cm_load_msa_codes(cmop deal) {
  cmo_area_tables &t = tables_of(deal);
  if (!t.msa.empty()) return;
  idl_file f{deal, {}, nullptr, {}};
  // The first three columns are required; rank and area type may be missing.
  if (!open_table(f, "MSACODE.IDL",
                  {"MSA_NUM", "MSA_DESCRIPTION", "MSA_REGION", "CBSA_RANK", "AREA_TYPE"}, 3))
    return;
  t.msa.resize(kTableSize);
  read_msa_rows(f, t.msa);
}

// Returns 1 when the handle has no deal or a needed table cannot be loaded, and 0 otherwise,
// including for a code that is malformed or unknown. A caller tells success from not found by
// `*msa` or the handle's chain. `msa` must not be null, as it is cleared before any check.
int32_t cm_conv_zipcode_to_msa(OCMO *handle, const char *zip, int32_t mode, int32_t *msa) {
  *msa = 0;
  if (!handle || !handle->ocmo_cmop) return 1;
  if (!zip || !*zip || std::strlen(zip) >= kMaxZipText) return 0;
  cmop deal = handle->ocmo_cmop;
  handle->ocmo_zipcode_info = nullptr;
  std::string code(zip);
  // Drops a ZIP+4 suffix: "12345-6789" becomes "12345". Without a hyphen, find gives npos and the
  // whole text is kept.
  code = code.substr(0, code.find('-'));
  const int32_t number = decimal(code);
  if (!in_range(number)) return 0;
  if (!zip_loaded(deal)) return 1;
  if (mode == CMO_AREA_DESCRIBED && !msa_loaded(deal)) return 1;
  cmo_area_tables &t = tables_of(deal);
  // In CMO_AREA_DESCRIBED mode the number is an area code and is looked up in the MSA table, so
  // exactly one of the two pointers can be set.
  const cmo_zip_entry *z = mode == CMO_AREA_DESCRIBED ? nullptr : entry_at(t.zip, number);
  const cmo_msa_entry *area = mode == CMO_AREA_DESCRIBED ? entry_at(t.msa, number) : nullptr;
  if (!z && !area) return 0;
  // The lower modes need just the number and return before the MSA table is loaded.
  if (mode < CMO_ZIP_TO_AREAS) {
    *msa = z->msa_num;
    return 0;
  }
  if (mode != CMO_ZIP_TO_AREAS && mode != CMO_AREA_DESCRIBED) return 0;
  if (!msa_loaded(deal)) return 1;
  empty_items(t.items);
  result_chain chain{deal, t.items, &handle->ocmo_zipcode_info};
  if (mode == CMO_AREA_DESCRIBED) {
    cbsa_items(chain, area, false);
    return 0;
  }
  // Each area is looked up separately, so a ZIP with MSA 0 and a known CBSA yields its ZIP and
  // CBSA items while `*msa` stays 0.
  const cmo_msa_entry *msa_rec = entry_at(t.msa, z->msa_num);
  const cmo_msa_entry *div_rec = entry_at(t.msa, z->div_num);
  chain.text(I_ZIP_CODE, z->zip_code);
  if (msa_rec) {
    chain.text(I_MSA_NUM, msa_rec->msa_num);
    chain.text(I_MSA_DESC, msa_rec->description);
    *msa = z->msa_num;
  }
  cbsa_items(chain, entry_at(t.msa, z->cbsa_num), true);
  if (div_rec) {
    chain.text(I_DIV_NUM, div_rec->msa_num);
    chain.text(I_DIV_DESC, div_rec->description);
  }
  return 0;
}

// The caller's `region` buffer must hold CMO_AREA_TEXT_SIZE bytes; longer text is cut to fit. It
// is emptied first, so it is a valid string on failure too.
const char *cm_conv_msa_to_name(cmop deal, int32_t number, char *region) {
  if (region) *region = '\0';
  if (!deal || !msa_loaded(deal)) return nullptr;
  const cmo_msa_entry *e = entry_at(tables_of(deal).msa, number);
  // An entry without a region counts as not found, even if it has a description.
  if (!e || !e->region) return nullptr;
  if (region) std::snprintf(region, CMO_AREA_TEXT_SIZE, "%s", e->region->c_str());
  return e->description ? e->description->c_str() : nullptr;
}

// Gives the number as the file wrote it, leading zeros included.
const char *cm_msa_num_text(cmop deal, int32_t number) {
  if (!deal || !msa_loaded(deal)) return nullptr;
  const cmo_msa_entry *e = entry_at(tables_of(deal).msa, number);
  return e ? e->msa_num.c_str() : nullptr;
}

// Texts returned by the two functions above point into these tables and must not be used after
// this call.
void cmo_free_area_tables(cmop deal, cmoenv *env) { cmo_free_record(deal, env->area_tables); }
