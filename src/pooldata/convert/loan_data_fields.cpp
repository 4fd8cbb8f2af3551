// The loan-data fields of POOLPIPE records.
#include "pooldata/convert/loan_data_fields.h"

#include <cstring>
#include <string>

#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/loan_data_items.h"

namespace {

// The prefixes cannot be confused: they differ at the fourth character, so "@LDX_FOO" never
// matches "@LD_" and the order of the tests in one_record is free.
constexpr const char *kIndexField = "@LDI";
constexpr const char *kValuePrefix = "@LD_";
constexpr const char *kInstructionPrefix = "@LDX_";
constexpr const char *kMosExtended = "MOS_EXTENDED";
constexpr int32_t kOverrideSlotA = 3;
constexpr int32_t kOverrideSlotB = 4;

bool begins_with(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// One field value as the conversion sees it: missing, a number or a text.
struct field_value {
  bool present = false;
  bool is_text = false;
  double number = 0.0;
  std::string text;
};

// A one-character field holds a text like any longer one: its character is not a number.
field_value value_of(const dataval &v) {
  // Stays missing for a null string or binary, a zero character or date, and the NA int or double;
  // an empty string is still a present text.
  field_value out;
  switch (v.kind) {
  case DPV_STRING:
    if (v.v.s) out = {true, true, 0.0, v.v.s};
    break;
  case DPV_CHAR:
    if (v.v.c) out = {true, true, 0.0, std::string(1, v.v.c)};
    break;
  case DPV_INT:
    if (v.v.i != DP_NA_INT) out = {true, false, static_cast<double>(v.v.i), {}};
    break;
  case DPV_DATE:
    if (v.v.date != 0) out = {true, false, static_cast<double>(v.v.date), {}};
    break;
  case DPV_DOUBLE:
    if (v.v.d != DP_NA_DBL) out = {true, false, v.v.d, {}};
    break;
  case DPV_BINARY:
    if (v.v.b) out = {true, false, 0.0, {}};
    break;
  default: break;
  }
  return out;
}

bool integer_field(const datafldfmt &f) {
  return f.reptype == DP_REP_INT || f.reptype == DP_REP_SINT;
}

// The 1 returned here passes up through one_record and pool_dpp_to_ldp and ends the conversion;
// items stored before it stay in the list.
int32_t fail(mpl *m, const std::string &line) {
  mpl_set_msg(m, line);
  m->mpl_msg_flag = 1;
  return 1;
}

// The state of one conversion.
struct ldp_run {
  mpl *m;
  cmop deal;
  cmo_loandata_item **head;
  mpl_ldp_callback callback;
};

int32_t instruction(ldp_run &r, const char *field, const field_value &v) {
  if (!v.present || !v.is_text) return 0;
  const char *name = field + std::strlen(kInstructionPrefix);
  if (v.text == "OVER_ALL" || v.text == "KEEP_LATEST") return 0;
  if (v.text == "REMOVE") {
    pool_name_remove_ldp(r.deal, r.head, name);
    return 0;
  }
  if (v.text == "REMOVE_ASOF") {
    // The last argument 0 only looks the name up, so there may be no item whose as-of can be
    // cleared.
    if (cmo_loandata_item *e = pool_name_to_ldp(r.deal, r.head, name, 0)) e->ld.ld_asof = 0;
    return 0;
  }
  return fail(r.m, mpl_format("ERROR: LOANDATA field (%s) holds invalid keyword "
                              "(use:OVER_ALL,KEEP_LATEST,REMOVE,REMOVE_ASOF)\n",
                              field));
}

// Values of override files 3 and 4 are marked, except on a request that reads a deal file.
bool override_value(const mpl *m) {
  // A request without a file list counts as not reading a deal file, so its values are marked.
  if (m->mpl_ovr_slot != kOverrideSlotA && m->mpl_ovr_slot != kOverrideSlotB) return false;
  return !(m->mpl_files && m->mpl_files[0].mplfile_agency == MPL_DEAL_FILE);
}

int32_t value(ldp_run &r, const char *field, const field_value &v, bool indexed, int32_t index) {
  std::string name(field + std::strlen(kValuePrefix));
  // With an "@LDI" of 2, "@LD_MAX_WARM" is stored as MAX_WARM_2. The length test below therefore
  // counts the suffix, and it fails a long name even when the value is missing.
  if (indexed) name = mpl_format("%s_%d", name.c_str(), index);
  if (name.size() > MPL_LD_MAX_NAME)
    return fail(r.m, mpl_format("ERROR: LOANDATA field name too long (%s)\n", field));
  if (!v.present) return 0;
  mpl *m = r.m;
  // A prefix match, so that indexed names such as MOS_EXTENDED_2 set the flag too.
  if (begins_with(name.c_str(), kMosExtended)) m->mpl_mos_extended = 1;
  cmo_loandata_item *e = pool_name_to_ldp(r.deal, r.head, name.c_str(), 1);
  if (!e) return 0;
  if (v.is_text) {
    pool_ldp_set_strval(static_cast<OCMO *>(m->mpl_ocmop), &e, v.text.c_str());
  } else {
    e->ld.ld_value = v.number;
    e->ld.ld_numeric = 1;
    // The callback needs the number already stored, because it may change it in place:
    // data_adjustment_callback_fcn turns a balance of 100 into 80 when the lagged factor is 0.5
    // and the forward one 0.4. It gets the list as well, to find a balance's percentage item or
    // the reverse. Texts skip it.
    if (r.callback) r.callback(m, *r.head, e);
  }
  e->ld.ld_asof = 0;
  if (override_value(m)) e->ld.ld_flags |= MPL_LD_FROM_OVERRIDE;
  return 0;
}

int32_t one_record(ldp_run &r, dpp dp, const dataval *vals, int32_t index_fldno) {
  bool indexed = false;
  int32_t index = 0;
  if (index_fldno >= 0) {
    const field_value v = value_of(vals[index_fldno]);
    // A missing index leaves this record's names without a suffix; 0 is an index like any other
    // and gives "_0".
    if (v.present && !v.is_text) {
      indexed = true;
      index = static_cast<int32_t>(v.number);
    }
  }
  // Fields act in layout order: a REMOVE deletes what an earlier field stored under that name,
  // while a later field can add it again.
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const char *field = dp->fmts[i].name;
    if (!field) continue;
    int32_t rc = 0;
    if (begins_with(field, kInstructionPrefix)) rc = instruction(r, field, value_of(vals[i]));
    else if (begins_with(field, kValuePrefix))
      rc = value(r, field, value_of(vals[i]), indexed, index);
    if (rc) return rc;
  }
  return 0;
}

} // namespace

int32_t pool_dpp_to_ldp(mpl *m, dpp dp, const rpi_loandata *first, cmo_loandata_item **head,
                        mpl_ldp_callback callback) {
  // One lookup serves the whole chain, as the records share the layout dp. A negative result means
  // no index field, which is allowed; one of another type fails before the list is touched.
  const int32_t index_fldno = dp_fldname_to_fldno(dp, kIndexField);
  if (index_fldno >= 0 && !integer_field(dp->fmts[index_fldno]))
    return fail(m, mpl_format("ERROR: LOANDATA field (%s) needs to be an Int\n", kIndexField));
  ldp_run r{m, mpl_ldp_deal(m), head, callback};
  for (const rpi_loandata *rec = first; rec; rec = rec->next)
    if (rec->vals)
      if (const int32_t rc = one_record(r, dp, rec->vals, index_fldno)) return rc;
  return 0;
}
