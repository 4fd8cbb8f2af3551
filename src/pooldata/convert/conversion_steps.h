// The stages of the raw-record conversion, shared by its two source files. Each stage reads the
// raw record and what the earlier stages wrote; a stage that fails returns false after its
// message (or after the failing sub-record conversion).
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/pipe/raw_pool_info.h"

struct rpi_conversion {
  mpl *m;
  rpi *raw;
  int32_t override_flag;
};

bool rpi_given(double v);
bool rpi_given(int32_t v);
// "Copy": the raw value is stored when it is given.
void copy_if(int32_t &to, int32_t v);
void copy_if(double &to, double v);
bool is_agency_pool(int32_t agency);
// Copies a fixed text of at most `width` characters, ended by a NUL, when it is not empty.
void copy_fixed_text(char *to, const char *from, int32_t width);
// The message rule: the line, cut to the 2000-character working buffer, is appended to
// `mpl_msg` and the message flag is set.
void conversion_error(mpl *m, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Asset classes of the requesting deal's handle that the conversion treats apart; each counts
// only in asset family 2 (whole-loan deals).
enum : uint8_t {
  RPI_CLASS_STUDENT_LOAN = 7,
  RPI_CLASS_NO_STATE = 9,
  RPI_CLASS_WHOLE_BUSINESS = 16,
  RPI_CLASS_REVERSE_MORTGAGE = 28,
};
// True when the request carries a deal handle of asset family 2 and asset class `asset_class`;
// `with_addl_info` also asks for the handle's additional-information record.
bool rpi_deal_asset_class(const mpl *m, uint8_t asset_class, bool with_addl_info = false);

void convert_identity(rpi_conversion &c);  // stage A
void convert_given_flags(rpi_conversion &c); // stage B
void convert_terms(rpi_conversion &c);     // stage C
void convert_substitution(rpi_conversion &c); // stage D
bool convert_forbearance(rpi_conversion &c); // stage E
void convert_agency_values(rpi_conversion &c); // stage F
void convert_texts(rpi_conversion &c);     // stage G
void convert_ages(rpi_conversion &c);      // stage H
void convert_factors(rpi_conversion &c);   // stage I
bool convert_arm_data(rpi_conversion &c);  // stage J
void convert_amounts(rpi_conversion &c);   // stage K
void convert_delinquency(rpi_conversion &c); // stage L
void convert_attributes(rpi_conversion &c); // stage M
void convert_loan_data(rpi_conversion &c); // stage N
void convert_asset_classes(rpi_conversion &c); // stage O
void convert_accrual_days(rpi_conversion &c); // stage P
