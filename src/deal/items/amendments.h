// Deal amendments and related deals. A DEAL_AMENDED_ON section is an amendment: its date, the
// update-file (CDU) date from which it is in force and its actions, each with its parameters;
// a parameter's value is a typed record, and a second record of the same type receives the
// amended item's previous value when the amendment is applied. DEAL_RELATED_TO lists related
// deals as (name, relation) pairs; the same pairs serve SET_DEAL_REPLACED.
//
// The deal keeps them in `deal->items.records.amends`, made on first use; everything here is
// drawn from the deal's allocation context and released by cm_free_amendments.
#pragma once

#include <cstdint>

struct definevar;

struct cmo;

// The action table (index = code) and the relation table.
extern const char *const deal_amend_actions_list[];
extern const char *const deal_related_type_list[];
enum : int32_t {
  CMO_AMEND_TERMINATE = 0,
  CMO_AMEND_REINV_END_DATE = 1,
  CMO_AMEND_STANDARDIZE = 2,
  CMO_AMEND_OPTR_DATE = 3,
  CMO_AMEND_COLLAT_BALANCE = 4,
  CMO_AMEND_TRANCHE_DISPLAY_ORDER = 5,
  CMO_AMEND_SET_DEAL_REPLACED = 6,
};
enum : int32_t {
  CMO_RELATED_TO = 0,
  CMO_REISSUE_OF = 1,
  CMO_AMENDS = 2,
  CMO_REPLACES = 3,
  CMO_REISSUED_AS = 4,
  CMO_AMENDED_AS = 5,
  CMO_REPLACED_BY = 6,
};
// Value types (dav_type).
enum : int32_t {
  CMO_DAV_NONE = 0,
  CMO_DAV_POINTER = 1, // a name vector (display order), a related-deal pair or a variable
  CMO_DAV_TEXT = 2,
  CMO_DAV_INTEGER = 3,
  CMO_DAV_DOUBLE = 4,
  CMO_DAV_DATE = 6,
};

// A related deal: its name and its relation (position in deal_related_type_list).
struct cmo_related_deal {
  char *rel_name = nullptr; // owned
  int32_t rel_type = CMO_RELATED_TO;
};

// A parameter value. Each type has a field of its own, so that a date, a number and a name
// never share storage: types 3 and 6 use dav_int, 4 dav_double, 2 dav_text; type 1 holds
// the display order's names or a related-deal pair.
struct cmo_amend_value {
  int32_t dav_type = CMO_DAV_NONE;
  int32_t dav_int = 0;
  double dav_double = 0.0;
  char *dav_text = nullptr;
  int32_t dav_owned = 0; // the text is the record's own
  char **dav_names = nullptr; // owned names and vector
  int32_t dav_n_names = 0;
  cmo_related_deal *dav_pair = nullptr; // owned
  definevar *dav_stdvar = nullptr;      // the standardized variable a name resolved to
};

struct cmo_amend_param {
  cmo_amend_param *dap_next = nullptr;
  int32_t dap_index = 0;              // position 0, 1 or 2 within its action
  cmo_amend_value *dap_value = nullptr; // NULL for a parameter without value
  cmo_amend_value *dap_saved = nullptr; // the amended item's previous value
};

struct cmo_amend_action {
  cmo_amend_action *dac_next = nullptr;
  int32_t dac_code = 0;
  cmo_amend_param *dac_params = nullptr;
};

struct cmo_amendment {
  cmo_amendment *da_next = nullptr;
  int32_t da_date = 0;     // yyyymmdd
  int32_t da_cdu_date = 0; // in force from this update date
  int32_t da_applied = 0;
  cmo_amend_action *da_actions = nullptr;
};

// The deal's amendments and related deals.
struct cmo_amendments {
  cmo_amendment *list = nullptr;          // file order
  cmo_related_deal **related = nullptr;   // DEAL_RELATED_TO pairs (owned)
  int32_t n_related = 0;
  cmo_related_deal **replaced_by = nullptr; // applied SET_DEAL_REPLACED pairs (the params own them)
  int32_t n_replaced_by = 0;
  double amended_coll_orig_bal = -1e20; // -1e20 until an application sets it
  int32_t n_applied = 0;
  int32_t max_actions = 0; // of an applied amendment
  int32_t max_params = 0;  // of an applied action
};

// The deal's amendment record, made on first use (NULL when the allocation fails and returns).
cmo_amendments *cm_deal_amends(cmo *deal);

// Appends a parameter to the action; a type other than 0 gets its value record and its saved
// record, both of that type, the value copied in: `text` for type 2 (owned), `number` for
// types 3 and 6 (as an integer) and 4.
cmo_amend_param *cm_add_cmoda_act_param(cmo *deal, cmo_amend_action *action, int32_t index,
                                        int32_t type, double number, char *text);

// Releases a value record with what it owns.
void cm_free_amend_value(cmo *deal, cmo_amend_value *&value);
// Releases a related-deal pair.
void cm_free_related_deal(cmo *deal, cmo_related_deal *&pair);
// Releases the deal's amendments and related deals.
void cm_free_amendments(cmo *deal);
