// The deal information requests built so far: texts of the deal's records, copied into the
// deal's text buffer, and the part lists of the PREVIOUS_* and MANAGER_COLLATERAL records, whose
// texts stay the deal's.
#include "api/addlinfo/deal_info.h"

#include <string>
#include <vector>

#include "api/addlinfo/addl_info_results.h"
#include "deal/errors/not_supported.h"
#include "parser/records/deal_texts.h"

namespace {

// A text of the deal's records; an absent (empty) one leaves retval_ptr NULL.
int deal_text(cmop deal, OCMO_ADDL_INFO *info, const std::string &text) {
  if (!text.empty()) cm_addlinfo_text(deal, info, text.c_str());
  return 0;
}

// The parts of a split record: their count and the list of the deal's own texts.
int text_parts(cmop deal, OCMO_ADDL_INFO *info, const std::vector<std::string> &parts) {
  const auto n = static_cast<int32_t>(parts.size());
  info->retval_int = n;
  if (n == 0) return 0;
  char **list = cm_addlinfo_vstr(deal, info, n);
  if (!list) return 1;
  for (int32_t k = 0; k < n; ++k)
    list[k] = const_cast<char *>(parts[static_cast<size_t>(k)].c_str());
  return 0;
}

int32_t text_code(int32_t type) {
  switch (type) {
  case OCMOADDLINFO_DEAL_FULL_NAME: return CMO_TEXT_FULL_DEALNAME;
  case OCMOADDLINFO_TRUSTEE_DEAL: return CMO_TEXT_TRUSTEE_DEAL;
  case OCMOADDLINFO_TRUSTEE_INDENTURE: return CMO_TEXT_TRUSTEE_INDENTURE;
  case OCMOADDLINFO_TRUSTEE_OWNER: return CMO_TEXT_TRUSTEE_OWNER;
  case OCMOADDLINFO_SERVICER_SUB: return CMO_TEXT_SERVICER_SUB;
  case OCMOADDLINFO_SERVICER_MASTER: return CMO_TEXT_SERVICER_MASTER;
  case OCMOADDLINFO_SERVICER_SPECIAL: return CMO_TEXT_SERVICER_SPECIAL;
  default: return -1;
  }
}

int32_t parts_code(int32_t type) {
  switch (type) {
  case OCMOADDLINFO_PREVIOUS_SERVICER_MASTER: return CMO_PARTS_PREVIOUS_SERVICER_MASTER;
  case OCMOADDLINFO_PREVIOUS_SERVICER_SPECIAL: return CMO_PARTS_PREVIOUS_SERVICER_SPECIAL;
  case OCMOADDLINFO_PREVIOUS_TRUSTEE_DEAL: return CMO_PARTS_PREVIOUS_TRUSTEE_DEAL;
  case OCMOADDLINFO_PREVIOUS_FULL_DEALNAME: return CMO_PARTS_PREVIOUS_FULL_DEALNAME;
  default: return -1;
  }
}

// The first part of MANAGER_COLLATERAL as a text, with all its parts.
int manager_collateral(cmop deal, OCMO_ADDL_INFO *info) {
  const std::vector<std::string> &parts = deal->hdr.deal_text_parts[CMO_PARTS_MANAGER_COLLATERAL];
  if (!parts.empty()) cm_addlinfo_text(deal, info, parts.front().c_str());
  return text_parts(deal, info, parts);
}

int master_trust(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no != 0)
    return cm_addlinfo_fail_text(deal, info, "Third argument to ocmo_addl_info must be 0.");
  if (cm_addlinfo_inputs_zero(deal, info, 63)) return 1;
  info->retval_int = deal->hdr.master_trust ? 1 : 0;
  return 0;
}

} // namespace

int cm_addlinfo_deal_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                          int32_t no) {
  // A handle opened on one agency pool names the deal by the pool's description.
  if (type == OCMOADDLINFO_DEAL_FULL_NAME && deal->coll.mbs_pool_mode)
    return cm_addlinfo_not_supported(deal, info, "Deal request",
                                     "OCMOADDLINFO_DEAL_FULL_NAME of an agency pool");
  const cmo_deal_header &h = deal->hdr;
  if (const int32_t t = text_code(type); t >= 0) return deal_text(deal, info, h.deal_texts[t]);
  if (const int32_t p = parts_code(type); p >= 0)
    return text_parts(deal, info, h.deal_text_parts[p]);
  switch (type) {
  case OCMOADDLINFO_MANAGER_COLLATERAL: return manager_collateral(deal, info);
  case OCMOADDLINFO_DEAL_COUNTRY: {
    const std::string &country = h.deal_texts[CMO_TEXT_COUNTRY];
    cm_addlinfo_text(deal, info, country.empty() ? "USA" : country.c_str());
    return 0;
  }
  case OCMOADDLINFO_DEAL_CMOVER: return deal_text(deal, info, h.lib_version);
  case OCMOADDLINFO_IS_MASTER_TRUST: return master_trust(deal, info, no);
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
