// Text encodings of binary data and the small self-inverse text substitution.
//
// Binary values (a CRC, packed data) are written as printable names and strings in 5-bit digits:
// '0'-'9' for 0 to 9 and 'a'-'v' for 10 to 31, the bits taken from the least significant bit of
// each byte up, so 4 bytes become 7 digits. Unit widths are 1 to 8 bits, one unit a byte.
// The encoders allocate their results from the C heap (release them with
// orvexsys_free(block, 0, nullptr)); running out of memory there ends the process.
#pragma once

#include <cstdint>

// Repacks a stream of `in_count` units of `in_bits` bits into `out_count` units of `out_bits`
// bits. The output is zeroed first; bits are read from each input unit's least significant bit up
// and written into each output unit from its least significant bit up, until either the input or
// the output units are used up. Widths outside 1 to 8 leave the output zeroed.
void cryp_byte_conv(int in_bits, int32_t in_count, const unsigned char *input, int out_bits,
                    int32_t out_count, unsigned char *output);

// A new digit text of ceiling(count x in_bits / out_bits) digits encoding the bytes. The
// alphabet arguments are reserved: callers pass NULL and 0, and the digits above are used.
char *cryp_data2str_v2(const unsigned char *bytes, int32_t count, int in_bits, int out_bits,
                       const char *alphabet, int alphabet_length);

// Reverses cryp_data2str_v2: new bytes, floor(length x in_bits / out_bits) units of `out_bits`,
// their count stored at `count` (when given). Characters other than '0'-'9' and 'a'-'v' (the
// upper-case 'A'-'V' included) read as 0. The alphabet arguments are reserved as above.
unsigned char *cryp_str2data_v2(const char *text, int32_t *count, int out_bits, int in_bits,
                                const char *alphabet, int alphabet_length);

// Bytes to 5-bit digits: cryp_data2str_v2 with widths 8 and 5.
char *cryp_data2str(const unsigned char *bytes, int32_t count);
// 5-bit digits to bytes: cryp_str2data_v2 with widths 8 and 5.
unsigned char *cryp_str2data(const char *text, int32_t *count);

// Upper-cases the text and applies a self-inverse substitution in place: letters A-Z become Z-A
// and digits 0-9 become 9-0; every other character stays.
void coder(char *text);
// When the text begins with one of the two coder markers, blanks the marker and applies coder to
// the rest; any other text is left alone.
void uncoder(char *text);
// 1 when the text begins with the first coder marker "#~", 2 with the second "~#", else 0.
int ifcoder(const char *text);
