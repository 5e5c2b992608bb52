/*
 * Ties four JSON keys to the members of the contact record; none is marked as required, so a
 * contact may carry just some of them.
 */
#include "Public/data/records/HXContactModule.h"

#include "platform/json/json_mapping.h"

namespace corvella {

const corvella::platform::JsonMapping<HXContactModule>& HXContactModule::jsonMapping() {
  static const corvella::platform::JsonMapping<HXContactModule> mapping{
      {"email", &HXContactModule::email_},
      {"phone", &HXContactModule::phone_},
      {"faxNumber", &HXContactModule::faxNumber_},
      {"website", &HXContactModule::website_},
  };
  return mapping;
}

}  // namespace corvella
