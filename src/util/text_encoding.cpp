// Text encodings of binary data in 5-bit digits, the bit repacking beneath them, and the small
// self-inverse text substitution with its markers.
#include "util/text_encoding.h"

#include <cstring>

#include "util/fatal_stop.h"
#include "util/alloc.h"
#include "util/text.h"

namespace {

// The markers that introduce a coded text, in the order ifcoder numbers them (from 1).
const char *const kCoderMarkers[] = {
    "#~", // 1
    "~#", // 2
    nullptr,
};

// Running out of memory while encoding ends the process through the fatal stop: the encoders
// have no context to report through, and their callers cannot carry on without the text.
void encoding_fatal_stop(const char *message, int) { errdie(message); }

// Units are held one to a byte, so no width above 8 fits; rejecting 0 also keeps it out of the
// division in scaled_count.
bool valid_width(int bits) { return bits >= 1 && bits <= 8; }

// ceil(count x numerator / denominator), or floor when `round_up` is false, without overflow.
int32_t scaled_count(int64_t count, int numerator, int denominator, bool round_up) {
  if (count <= 0 || !valid_width(numerator) || !valid_width(denominator)) return 0;
  // The product is formed in 64 bits. Encoding 4 bytes gives 32 bits and (32 + 4) / 5 = 7 digits;
  // decoding those 7 digits gives 35 / 8 = 4 bytes, the 3 padding bits falling away.
  const int64_t bits = count * numerator;
  return static_cast<int32_t>(round_up ? (bits + denominator - 1) / denominator
                                       : bits / denominator);
}

// Values above 31 all become 'z', which value_of reads as 0, so only units of up to 5 bits survive
// a round trip.
char digit_of(unsigned value) {
  if (value <= 9) return static_cast<char>('0' + value);
  if (value <= 31) return static_cast<char>('a' + (value - 10));
  return 'z';
}

unsigned char value_of(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'v') return static_cast<unsigned char>(c - 'a' + 10);
  return 0;
}

// Mirrors a character within its own range: 'C' becomes 'X' and '3' becomes '6', and a second pass
// restores both. Lower-case letters pass through, which is why coder upper-cases first.
char coder_substitute(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>('Z' - (c - 'A'));
  if (c >= '0' && c <= '9') return static_cast<char>('9' - (c - '0'));
  return c;
}

} // namespace

// Moves one bit per turn with a separate unit and bit cursor for each side. A single byte 0xFF
// going from 8 to 5 bits becomes the units 31 (bits 0 to 4) and 7 (bits 5 to 7).
void cryp_byte_conv(int in_bits, int32_t in_count, const unsigned char *input, int out_bits,
                    int32_t out_count, unsigned char *output) {
  if (out_count <= 0 || !output) return;
  // The loop only sets bits, so the clearing supplies the zero bits and the padding of a last unit
  // that is not filled.
  std::memset(output, 0, static_cast<size_t>(out_count));
  if (!valid_width(in_bits) || !valid_width(out_bits) || in_count <= 0 || !input) return;
  int32_t in_unit = 0, out_unit = 0;
  int in_bit = 0, out_bit = 0;
  while (in_unit < in_count && out_unit < out_count) {
    if ((input[in_unit] >> in_bit) & 1) output[out_unit] |= static_cast<unsigned char>(1 << out_bit);
    if (++in_bit == in_bits) in_bit = 0, ++in_unit;
    if (++out_bit == out_bits) out_bit = 0, ++out_unit;
  }
}

char *cryp_data2str_v2(const unsigned char *bytes, int32_t count, int in_bits, int out_bits,
                       const char *alphabet, int alphabet_length) {
  const int32_t digits = scaled_count(count, in_bits, out_bits, true);
  auto *text = static_cast<char *>(
      orvexsys_sizemalloc_raw(digits + 2, nullptr, encoding_fatal_stop));
  if (!text) return nullptr;
  auto *units = reinterpret_cast<unsigned char *>(text);
  // The units are unpacked into the text block itself. Each digit depends only on the unit at its
  // own position, so the next loop can overwrite them in place.
  cryp_byte_conv(in_bits, count, bytes, out_bits, digits, units);
  for (int32_t i = 0; i < digits; ++i) text[i] = digit_of(units[i]);
  text[digits] = '\0';
  return text;
}

// The output width comes before the input width here, the reverse of cryp_data2str_v2, so both
// short forms pass 8 and then 5.
unsigned char *cryp_str2data_v2(const char *text, int32_t *count, int out_bits, int in_bits,
                                const char *alphabet, int alphabet_length) {
  // A null text counts as empty: the caller still gets a block, with a count of 0.
  const auto length = static_cast<int32_t>(text ? std::strlen(text) : 0);
  const int32_t bytes = scaled_count(length, in_bits, out_bits, false);
  auto *result = static_cast<unsigned char *>(
      orvexsys_sizemalloc_exact(bytes + 2, nullptr, encoding_fatal_stop));
  auto *work = static_cast<unsigned char *>(
      orvexsys_sizemalloc_exact(length + 1, nullptr, encoding_fatal_stop));
  // One block may exist without the other, so both are handed back; `count` is left unwritten on
  // this path.
  if (!result || !work) {
    orvexsys_free(result, 0, nullptr);
    orvexsys_free(work, 0, nullptr);
    return nullptr;
  }
  for (int32_t i = 0; i < length; ++i) work[i] = value_of(text[i]);
  cryp_byte_conv(in_bits, length, work, out_bits, bytes, result);
  orvexsys_free(work, 0, nullptr);
  if (count) *count = bytes;
  return result;
}

char *cryp_data2str(const unsigned char *bytes, int32_t count) {
  return cryp_data2str_v2(bytes, count, 8, 5, nullptr, 0);
}

unsigned char *cryp_str2data(const char *text, int32_t *count) {
  return cryp_str2data_v2(text, count, 8, 5, nullptr, 0);
}

// Case is not recovered by a second call: "ab9" becomes "ZY0", and that becomes "AB9".
void coder(char *text) {
  if (!text) return;
  upcasestr(text);
  for (char *p = text; *p; ++p) *p = coder_substitute(*p);
}

void uncoder(char *text) {
  if (!ifcoder(text)) return;
  // A matched marker proves that two characters are present, so text + 2 is at worst the
  // terminator. Blanking keeps the length and stops a second call from decoding again.
  text[0] = text[1] = ' ';
  coder(text + 2);
}

int ifcoder(const char *text) {
  if (!text) return 0;
  for (int i = 0; kCoderMarkers[i]; ++i)
    if (std::strncmp(text, kCoderMarkers[i], 2) == 0) return i + 1;
  return 0;
}
