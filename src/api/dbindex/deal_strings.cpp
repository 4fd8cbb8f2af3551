// A caller's free deal string ("DEAL,TRANCHE", "DEAL TRANCHE" with a prefix word, or a CUSIP and
// tranche) turned into the deal and tranche names of the database.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/dbindex/index_desc.h"
#include "api/ocmodb.h"
#include "deal/errors/errdie.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/driver/deal_names.h"

namespace {

bool tranche_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '-';
}

void trim_right(std::string &text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// Where the tranche part starts: after the first ","; without one, after the second run of
// blanks (the first blank, the blanks after it, then the next blank). npos when there is none.
size_t separator(const std::string &text) {
  const size_t comma = text.find(',');
  if (comma != std::string::npos) return comma;
  size_t blank = text.find(' ');
  if (blank == std::string::npos) return blank;
  while (blank + 1 < text.size() && text[blank + 1] == ' ') ++blank;
  return text.find(' ', blank + 1);
}

// The deal name that the deal description formulates, through a temporary deal record in the
// index directory.
void formulate(OCMODB *db, const char *path, const std::string &description, char *dealname_out) {
  cmop deal = cmo_allocate_cmop();
  if (!deal) cm_errdie(nullptr, CMO_ERRCHK_FATAL, nullptr, "out of memory", "", "");
  const std::unique_ptr<cmo, cmodb_deal_release> hold(deal);
  deal->deal_name = description;
  const char *dir = db ? db->ocmodb_desc->dir.c_str() : path;
  deal->cdi_dir = orvexsys_cpymalloc(dir ? dir : "", &deal->ctx);
  if (db && db->ocmodb_desc->altcmop) {
    deal->altu_altfile_fcn = db->ocmodb_desc->altcmop->altu_altfile_fcn;
    deal->altu_altfile_userp = db->ocmodb_desc->altcmop->altu_altfile_userp;
  }
  cm_formulate_deal_name(deal, nullptr);
  std::snprintf(dealname_out, OCMODB_NAME_SIZE, "%s", deal->deal_name.c_str());
}

// A CUSIP looked up in the given index, or in a temporary one of the path.
int32_t by_cusip(OCMODB *db, const char *path, const std::string &cusip, char *dealname_out,
                 char *trname_out) {
  if (db) return ocmodb_cusip_to_bond(db, cusip.c_str(), dealname_out, trname_out);
  OCMODB *temp = ocmodb_init(path, 1, OCMODB_INIT_CUSIPS);
  if (!temp) return 0;
  const int32_t found = ocmodb_cusip_to_bond(temp, cusip.c_str(), dealname_out, trname_out);
  ocmodb_free(&temp);
  return found;
}

int32_t dealstr_to_bond(OCMODB *db, const char *path, const char *dealstr, char *dealname_out,
                        char *trname_out) {
  dealname_out[0] = trname_out[0] = '\0';
  if (!dealstr) return 0;
  std::string text = dealstr;
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                  : text.find_first_not_of(' '));
  if (text.empty()) return 0;
  trim_right(text);
  const size_t sep = separator(text);
  std::string deal = text.substr(0, sep);
  trim_right(deal);
  if (sep != std::string::npos) {
    std::string tranche;
    for (size_t i = sep + 1; i < text.size() && tranche_char(text[i]); ++i) tranche += text[i];
    std::snprintf(trname_out, OCMODB_NAME_SIZE, "%s", tranche.c_str());
  }
  if (!std::isdigit(static_cast<unsigned char>(deal[0]))) {
    formulate(db, path, deal, dealname_out);
    return 1;
  }
  return by_cusip(db, path, deal, dealname_out, trname_out);
}

} // namespace

extern "C" int32_t ocmodb_dealstr_to_bond(OCMODB *db, const char *path, const char *dealstr,
                                          char *dealname_out, char *trname_out) {
  return cmodb_c_boundary([&] { return dealstr_to_bond(db, path, dealstr, dealname_out, trname_out); });
}
