// The packed form of a DBL series text. A plain series uses only sixteen characters (the
// digits, ".", "|", "<", ">", "^" and "-"), so each is a 4-bit code; three codes (12 bits) are
// written as two characters of a 64-character alphabet that holds neither "=" (the end of the
// record's value field) nor "|" nor "!". The packed text is "!", the number (0-2) of padding
// codes at the end, then the character pairs: two thirds of the plain length.
#include <cstring>

#include "pooldata/cdl/cdl_file.h"

namespace {

// The plain characters, the index is the 4-bit code.
constexpr char kPlain[] = "0123456789.|<>^-";
// The packed characters, the index is the 6-bit value.
constexpr char kPacked[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int code_of(const char *table, char c) {
  const char *at = c ? std::strchr(table, c) : nullptr;
  return at ? static_cast<int>(at - table) : -1;
}

// The packed text, or false when a character of the text has no code.
bool pack(const char *text, std::string &out) {
  std::string codes;
  for (const char *p = text; *p; ++p) {
    const int c = code_of(kPlain, *p);
    if (c < 0) return false;
    codes += static_cast<char>(c);
  }
  const size_t pad = (3 - codes.size() % 3) % 3;
  codes.append(pad, 0);
  out.assign(1, '!');
  out.push_back(static_cast<char>('0' + pad));
  for (size_t i = 0; i < codes.size(); i += 3) {
    const int bits = codes[i] << 8 | codes[i + 1] << 4 | codes[i + 2];
    out.push_back(kPacked[bits >> 6]);
    out.push_back(kPacked[bits & 63]);
  }
  return true;
}

// The plain text, or false when the packed text is not one that pack() makes.
bool unpack(const char *text, std::string &out) {
  out.clear();
  const size_t length = std::strlen(text);
  if (length < 2 || text[0] != '!' || text[1] < '0' || text[1] > '2' || (length - 2) % 2) return false;
  for (size_t i = 2; i < length; i += 2) {
    const int hi = code_of(kPacked, text[i]);
    const int lo = code_of(kPacked, text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    const int bits = hi << 6 | lo;
    out += kPlain[bits >> 8];
    out += kPlain[bits >> 4 & 15];
    out += kPlain[bits & 15];
  }
  const size_t pad = static_cast<size_t>(text[1] - '0');
  if (pad > out.size()) return false;
  out.resize(out.size() - pad);
  return true;
}

} // namespace

void cm_cdl_compress_dbldata(cmop, const char *text, std::string &out, int32_t direction) {
  if (direction) {
    if (!pack(text, out)) out = text;
  } else if (!unpack(text, out)) {
    out.clear();
  }
}
