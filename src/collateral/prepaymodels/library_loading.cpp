// Model information set-up and outside library loading.
#include "collateral/prepaymodels/library_loading.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>

#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/model_teardown.h"
#include "deal/record/deal.h"

// Builds the model record of a handle and fills its single table of outside entry points, in which
// the ADCO MBS, ADCO ABS, ADCO 5.0 and ESPIEL names each own a fixed range of slots. ppmdl_malloc
// sizes and clears the table, then load_library opens the shared objects for the model type and
// look_up writes each address into its range. Later callers get from a name back to its slot
// through ppmdl_entry_slot. Slots are found by position alone, so the name arrays, the counts
// passed with them and the base constants must change together.
const char *const CMO_PPMDL_ADCO_MBS_SYMBOLS[8] = {
    "adco_ovxsub_prepayment_forecast", "adco_ovxsub_prepayment_precalc", "adco_ovxsub_armppmodel",
    "adco_ovxsub_cc_calc", "adco_ovxsub_spread_calc", "adco_ovxsub_version_no",
    "adco_ovxsub_hybrid_precalc", "adco_ovxsub_hybrid_forecast"};

const char *const CMO_PPMDL_ADCO_ABS_SYMBOLS[11] = {
    "adco_orvex_abs_auto_ppsetup", "adco_orvex_abs_auto_ppforecast", "adco_orvex_abs_mh_ppsetup",
    "adco_orvex_abs_mh_ppforecast", "adco_orvex_abs_hel_ppsetup", "adco_orvex_abs_hel_ppforecast",
    "adco_abs_armhel_ppsetup", "adco_abs_armhel_ppforecast", "adco_version_no",
    "adco_abs_spread_calc", "adco_abs_cc_calc"};

// Looked up in array order, and one missing name fails the whole load. For the last two names
// dlsym gives the address of a variable, so a user must read through the pointer rather than call
// it.
const char *const CMO_PPMDL_ADCO50_SYMBOLS[70] = {
    // lists and elements
    "getListName", "getListDescription", "getElementName", "getElementDescription",
    "getElementDescriptionByName", "getElementCount", "getElementByName", "getIndexByName",
    "containsElement", "containsElementName", "getElemClassification",
    "getElemClassificationByName", "getElemName", "getElemDesc", "getClassification",
    // parameter setters
    "intParam", "doubleParam", "stringParam", "enumParam", "tsParam", "ptrParam",
    // value getters
    "intValue", "doubleValue", "stringValue", "enumValue", "tsValue", "ptrValue",
    // time series
    "constructAdcoTimeseries", "copyAdcoTimeseries", "getStartPeriod", "getStartYear",
    "getLastPeriod", "getLastYear", "getNobs", "getTSLength", "getTSValues", "getRawIdx", "getIdx",
    "getVal", "getValRange", "setVal", "setValFromVector", "setValFromTS", "setValFromList",
    "extendN", "extendRange", "truncateN", "truncateRange", "internalStore",
    "destroyAdcoTimeseries",
    // system and models
    "getSystemParamList", "getSystemModelList", "adppmdlFactory", "adppmdlFactoryByName",
    "getSystemParam", "getSystemParamByName", "setSystemParamByName", "adppmdlRecycle",
    "getModelList", "getModelParam", "getModelParamByName", "setModelParam", "unsetModelParam",
    "duplicateModel", "precalc", "forecast", "CreateSystem", "DestroySystem",
    // data symbols: the error status value and the monthly frequency value
    "C_ERR_ERROR", "C_MONTHLY"};

// A name's position here is the number used in kEspielBase, kEspielRequired and kAftSlots, so
// inserting or moving a name means renumbering those lists. For example, 6 there is the fine-tune
// initialiser and 7 is EsPModel_ovx.
const char *const CMO_PPMDL_ESPIEL_SYMBOLS[16] = {
    "EsPModel", "EsppVersion", "EspApiVersion", "createEspDefaultModelDials",
    "setDefaultValuesForEspDefaultModelDials", "freeEspDefaultModelDials",
    "EspPrep_initEspPrepayFineTuneStructToDefault", "EsPModel_ovx", "createEspDefaultModelInput",
    "freeEspDefaultModelInput", "createEspOvxAddlStruct", "freeEspOvxAddlStruct",
    "createArrEspLoanDataMtchStuct", "freeArrEspLoanDataMtchStuct",
    "createEspPrepaymentScoreStruct", "freeEspPrepaymentScoreStruct"};

namespace {

constexpr int kLazy = RTLD_LAZY; // mode 1
constexpr int kNow = RTLD_NOW;   // mode 2

// The ESPIEL slots every ESPIEL model looks up (EspApiVersion may be missing), and the further
// slots of the AFT default model, in lookup order.
constexpr int kEspielBase[] = {0, 1, 2, 6};
// Slot 2 is left out, so its entry may be NULL after a successful load and must be tested before
// it is called.
constexpr int kEspielRequired[] = {0, 1, 6};
constexpr int kAftSlots[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5};
// The lookup order of the ADCO MBS slots: version_no comes before cc_calc and spread_calc.
constexpr int kAdcoMbsOrder[] = {0, 1, 2, 5, 3, 4, 6, 7};

// Where each library's slots begin in the record's table of entry points.
constexpr size_t kMbsBase = 0;
// Each base is the one before plus that library's name count: 0, 8, 19 and 89, which with the 16
// ESPIEL names makes 105 slots.
constexpr size_t kAbsBase = kMbsBase + 8;
constexpr size_t kAdco50Base = kAbsBase + 11;
constexpr size_t kEspielBaseSlot = kAdco50Base + 70;
constexpr size_t kSlotCount = kEspielBaseSlot + 16;

// The loader's text of the last failed open (copied: the next loader call reuses its buffer).
std::string loader_text() {
  // dlerror clears the error as it returns it, so the result is kept; a second call would give
  // NULL.
  const char *why = dlerror();
  return why ? std::string(" - ") + why : std::string();
}

// Opens a library; on failure raises `what`, a blank and, when the loader tells why, " - " and
// its text.
void open_library(cmop deal, ppmdl_library &lib, const char *file, int mode, const char *what) {
  lib.handle = dlopen(file, mode);
  // ppmdl_raise can return, so callers may go on with a NULL handle; look_up allows for that.
  if (!lib.handle) ppmdl_raise(deal, std::string(what) + " " + loader_text());
}

// Looks the names up into slots base + k; true when every one was found.
bool look_up(ppi_pmdl &r, const ppmdl_library &lib, size_t base, const char *const *names,
             const int *order, size_t count) {
  bool all = true;
  for (size_t n = 0; n < count; ++n) {
    const size_t k = order ? static_cast<size_t>(order[n]) : n;
    // With a NULL handle dlsym could search the whole process, because glibc's RTLD_DEFAULT is
    // NULL, so the slot is set to NULL without a call.
    r.entry_points[base + k] = lib.handle ? dlsym(lib.handle, names[k]) : nullptr;
    // A miss does not end the loop, so every listed slot is written even when the result is false.
    all = all && r.entry_points[base + k] != nullptr;
  }
  return all;
}

// Reads slots that look_up has already filled and looks up nothing itself, which lets a caller
// judge a smaller set than it asked for.
bool all_found(const ppi_pmdl &r, size_t base, const int *slots, size_t count) {
  return std::all_of(slots, slots + count, [&](int k) { return r.entry_points[base + k]; });
}

void load_adco(cmop deal, ppi_pmdl &r) {
  const int32_t t = r.model_type;
  const bool mbs = t == OCMOSPDT_PPMDL_ADCO_MBS || t == OCMOSPDT_PPMDL_ADCO_MBS_ABS;
  const bool abs = t == OCMOSPDT_PPMDL_ADCO_ABS || t == OCMOSPDT_PPMDL_ADCO_MBS_ABS;
  std::string mbs_why, abs_why;
  // The loader's text is taken directly after each failed open, before the second dlopen can
  // replace it. Both opens are tried before either failure is raised.
  if (mbs && !(r.main_lib.handle = dlopen("libadppovxs.so", kLazy))) mbs_why = loader_text();
  if (abs && !(r.abs_lib.handle = dlopen("libadabsovx.so", kLazy))) abs_why = loader_text();
  if (mbs && !r.main_lib.handle)
    ppmdl_raise(deal, "Either can't load or can't find ADCO Library. " + mbs_why);
  if (abs && !r.abs_lib.handle)
    ppmdl_raise(deal, "Either can't load or can't find ADCO ABS Library. " + abs_why);
  const bool mbs_ok = !mbs || look_up(r, r.main_lib, kMbsBase, CMO_PPMDL_ADCO_MBS_SYMBOLS,
                                      kAdcoMbsOrder, 8);
  const bool abs_ok =
      !abs || look_up(r, r.abs_lib, kAbsBase, CMO_PPMDL_ADCO_ABS_SYMBOLS, nullptr, 11);
  // This stop ends the process, so when both libraries lack entry points the ABS message below is
  // not reached.
  if (!mbs_ok) ppmdl_fatal("Error loading  ADCO functions.");
  if (!abs_ok) ppmdl_raise(deal, "Error loading  ADCO ABS functions.");
}

void load_espiel(cmop deal, ppi_pmdl &r) {
  open_library(deal, r.main_lib, "libespmodel.so", kLazy, "Can't load ESPIEL Library.");
  // The result is ignored on purpose: it is also false when only the optional slot 2 is missing.
  // The all_found test below decides.
  look_up(r, r.main_lib, kEspielBaseSlot, CMO_PPMDL_ESPIEL_SYMBOLS, kEspielBase,
          std::size(kEspielBase));
  if (!all_found(r, kEspielBaseSlot, kEspielRequired, std::size(kEspielRequired)))
    ppmdl_raise(deal, "Error loading  ESPMODEL functions.");
  // Only the AFT default model needs the further twelve slots; for the plain ESPIEL model they
  // stay NULL.
  if (r.model_type != OCMOSPDT_PPMDL_AFT_DEFAULT) return;
  if (!look_up(r, r.main_lib, kEspielBaseSlot, CMO_PPMDL_ESPIEL_SYMBOLS, kAftSlots,
               std::size(kAftSlots)))
    ppmdl_raise(deal, "Error loading  AFT DEFAULT MODEL functions.");
}

void load_adco50(cmop deal, ppi_pmdl &r) {
  // RTLD_NOW resolves the library's undefined functions at once, so a broken dependency is
  // reported here and not at the first call into it.
  open_library(deal, r.main_lib, "libadppcwrap.so", kNow,
               "Either can't load or can't find ADCO 50 or Credit Model Library.");
  if (!look_up(r, r.main_lib, kAdco50Base, CMO_PPMDL_ADCO50_SYMBOLS, nullptr, 70))
    ppmdl_raise(deal, "Error loading  ADCO_5.0 or ADCO_CREDIT  functions.");
}

void load_library(cmop deal, ppi_pmdl &r) {
  switch (r.model_type) {
  case OCMOSPDT_PPMDL_ADCO_MBS:
  case OCMOSPDT_PPMDL_ADCO_ABS:
  case OCMOSPDT_PPMDL_ADCO_MBS_ABS:
    load_adco(deal, r);
    break;
  case OCMOSPDT_PPMDL_ESPIEL:
  case OCMOSPDT_PPMDL_AFT_DEFAULT:
    load_espiel(deal, r);
    break;
  case OCMOSPDT_PPMDL_ORVEXPPF:
    // The own prepay-function library is not loadable in this system: no library is opened,
    // so its handle and its entry are both missing.
    ppmdl_raise(deal, "Can't load OrvexPPF Library.");
    ppmdl_raise(deal, "Error loading  ADCO functions.");
    break;
  case OCMOSPDT_PPMDL_ADCO_50:
  case OCMOSPDT_PPMDL_ADCO_CREDIT:
    load_adco50(deal, r);
    break;
  // Other types, such as the demonstration model, open no library and keep every slot NULL.
  default:
    break;
  }
}

} // namespace

void ppmdl_library::close() {
  // Closing can make the looked-up addresses invalid, and entry_points is not cleared here, so no
  // slot may be called afterwards. Resetting the handle lets ppmdl_free close the library and the
  // destructor run later without a second dlclose.
  if (handle) dlclose(handle);
  handle = nullptr;
}

// Copies elements 0 to n, so v must hold n + 1 readable values: n = 360 copies 361.
void ppmdl_saved_vect::take(int32_t n, const double *v) {
  set = true;
  count = n;
  values.assign(v, v + n + 1);
}

// Searches the four tables in turn and returns the first match, so a name must stay unique across
// them. The size test turns away a record whose table has not been made yet. The returned pointer
// holds only while entry_points is not resized.
void **ppmdl_entry_slot(ppi_pmdl &r, const char *name) {
  const auto find = [&](size_t base, const char *const *names, size_t count) -> void ** {
    for (size_t k = 0; k < count; ++k)
      if (std::string(names[k]) == name) return &r.entry_points[base + k];
    return nullptr;
  };
  if (r.entry_points.size() != kSlotCount) return nullptr;
  if (void **p = find(kMbsBase, CMO_PPMDL_ADCO_MBS_SYMBOLS, 8)) return p;
  if (void **p = find(kAbsBase, CMO_PPMDL_ADCO_ABS_SYMBOLS, 11)) return p;
  if (void **p = find(kAdco50Base, CMO_PPMDL_ADCO50_SYMBOLS, 70)) return p;
  return find(kEspielBaseSlot, CMO_PPMDL_ESPIEL_SYMBOLS, 16);
}

// The cast only lets the search be shared; the slot is read and not changed.
void *ppmdl_entry_point(const ppi_pmdl &r, const char *name) {
  void **slot = ppmdl_entry_slot(const_cast<ppi_pmdl &>(r), name);
  return slot ? *slot : nullptr;
}

ppmdl_info *ppmdl_malloc(OCMO *h, int32_t type) {
  ppmdl_check_handle(h, "PPMDL_MALLOC");
  if (h->ocmo_ppmdl_infop) ppmdl_free(h);
  cmop deal = h->ocmo_cmop;
  // The handle holds the information through its plain C word; ppmdl_free takes it back.
  ppmdl_info *info = std::make_unique<ppmdl_info>().release();
  // Stored before the library is loaded, so ppmdl_free can reach the record if load_library raises
  // an error.
  h->ocmo_ppmdl_infop = info;
  info->ppi_pmdlp = std::make_unique<ppi_pmdl>();
  ppi_pmdl &r = *info->ppi_pmdlp;
  // Index numbers are used as subscripts: a highest number of 20 gives 35 entries, 0 to 34.
  r.index_table_len = deal->cmo_nindex_info + 15;
  r.declared.assign(static_cast<size_t>(r.index_table_len), 0);
  r.rate_vects.resize(static_cast<size_t>(r.index_table_len));
  r.model_type = type;
  r.dirpath = deal->altu ? deal->altu->altu_ppmdl_dirpath : nullptr;
  // Must come before load_library, because look_up writes by subscript and does not grow the
  // table.
  r.entry_points.assign(kSlotCount, nullptr);
  load_library(deal, r);
  return info;
}
