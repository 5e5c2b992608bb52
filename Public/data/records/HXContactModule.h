/*
 * Holds four shared entries that are filled through the JSON mapping or the setters and read back
 * by reference, with no checks or locking of its own.
 */
#pragma once
// Contact data, each entry a key and value (offered to the application).
#include <memory>

#include "Public/data/records/HXDataField.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXContactModule {
 public:
  // The reference follows the member, so a later setter call changes what it shows; copy the
  // pointer to keep the entry.
  const std::shared_ptr<HXDataField>& email() const { return email_; }
  void setEmail(std::shared_ptr<HXDataField> v) { email_ = std::move(v); }
  const std::shared_ptr<HXDataField>& phone() const { return phone_; }
  void setPhone(std::shared_ptr<HXDataField> v) { phone_ = std::move(v); }
  const std::shared_ptr<HXDataField>& faxNumber() const { return faxNumber_; }
  void setFaxNumber(std::shared_ptr<HXDataField> v) { faxNumber_ = std::move(v); }
  const std::shared_ptr<HXDataField>& website() const { return website_; }
  void setWebsite(std::shared_ptr<HXDataField> v) { website_ = std::move(v); }

  static const corvella::platform::JsonMapping<HXContactModule>& jsonMapping();

 private:
  // Null until set; the entry is shared with whoever else holds it.
  std::shared_ptr<HXDataField> email_;
  std::shared_ptr<HXDataField> phone_;
  std::shared_ptr<HXDataField> faxNumber_;
  std::shared_ptr<HXDataField> website_;
};

}  // namespace corvella
