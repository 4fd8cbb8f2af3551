// The field tables of the record conversion: one row per keyword that fills a scalar member of
// the raw pool-info record, with the member's shape and place. The conversion walks the groups'
// rows in their fixed order, each field reached by the number the reader keeps for its code.
#pragma once

#include <cstddef>
#include <cstdint>

// The shape of a member decides which value kinds it takes and its missing marker.
enum pp_shape : uint8_t {
  PP_TEXT,   // char[width]: string or character; empty string
  PP_OWNED,  // owned text: string or character; null
  PP_CHAR,   // one character: character only; the zero character
  PP_INT,    // int32: int only; -32761
  PP_DATE,   // yyyymmdd int32: date only; 0
  PP_DOUBLE, // double only; -1e29
  PP_UNITS,  // double read as a double from a FLOAT field, else as an int; -1e29 or -32761
};

struct pp_field_row {
  int32_t code;      // keyword code, the position in poolpipe_keyword_list
  pp_shape shape;
  size_t offset;     // of the member in rpi
  size_t width;      // of a fixed text, with its terminating zero; else the member's size
  const char *member; // the member's name, the keyword in lower case
};

struct rpi;
struct poolpipe;

struct pp_field_group {
  const pp_field_row *rows;
  size_t count;
  // Derives members from the group's values after its rows, on every record; may be null.
  void (*derive)(rpi *r);
  // A group that builds list records converts itself in place of the row walk (its rows then
  // only name the keywords it reads); null for the groups of the record's own members.
  void (*convert)(poolpipe *pp, int32_t continuation);
};

// Converts rows into the record at `base`: with `with_defaults` each member first takes its
// missing marker, then every field present stores its value by the common rule.
void pp_convert_rows(poolpipe *pp, const pp_field_row *rows, size_t count, char *base,
                     int32_t with_defaults);
// The int value of keyword `code` of the current record by the common rule; the missing marker
// -32761 when the file lacks the field, the value is missing or its kind does not match.
int32_t pp_get_int_value(poolpipe *pp, int32_t code);

// The identification and origination fields, the current-state, day-count, schedule and formula
// fields, and the loan attribute and code fields.
extern const pp_field_group pp_identification_fields;
extern const pp_field_group pp_current_state_fields;
extern const pp_field_group pp_loan_attribute_fields;
// The reverse-mortgage, prepayment-history, prefunding, amortisation-type and forbearance fields.
extern const pp_field_group pp_student_loan_fields;
extern const pp_field_group pp_reverse_mortgage_fields;
// The substitution, loan-modification and next-stage fields, with the substitution month.
extern const pp_field_group pp_substitution_fields;
// The ARM flag, then the pool's ARM stages (read while the flag is not 0).
extern const pp_field_group pp_armflag_fields;
extern const pp_field_group pp_arm_fields;
// A rate step and a component a record at most, whatever the ARM flag.
extern const pp_field_group pp_stepup_fields;
extern const pp_field_group pp_armc_fields;
// One balloon-extension row and one geographic row a record at most, then the loss, prepayment,
// shortfall and payment amounts with their flags and the inherit and balloon-schedule words.
extern const pp_field_group pp_balloon_ext_fields;
extern const pp_field_group pp_geo_fields;
extern const pp_field_group pp_amount_fields;
// The annual history (element m of five month-indexed arrays), then the accrual, CDO,
// pool-history and constant-payment fields.
extern const pp_field_group pp_annual_history_fields;
extern const pp_field_group pp_accrual_cdo_fields;

// The groups in the order the conversion reads them. A first record empties the record's lists
// before the group at `pp_first_group_after_lists`, where the list-building groups begin.
extern const pp_field_group *const pp_field_groups[];
extern const size_t pp_n_field_groups;
extern const size_t pp_first_group_after_lists;

// The keywords that no conversion reads: a file may carry them, but they never reach the record.
extern const int32_t pp_unread_keywords[];
extern const size_t pp_n_unread_keywords;
