#pragma once
// The solution's categories, as the "categories" sync endpoint sends them.
#include <memory>
#include <string_view>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXDataField.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXCategories {
 public:
  const std::vector<std::shared_ptr<HXDataField>>& list() const { return list_; }
  void setList(std::vector<std::shared_ptr<HXDataField>> v) { list_ = std::move(v); }

  // From the endpoint's bytes: an object is read as the record, an array as its "list";
  // other content gives none. One category that cannot be read fails the whole list.
  // A failure puts its reason in *error, as for the venue collection.
  static std::shared_ptr<HXCategories> initWithData(std::string_view data, HXError* error = nullptr);

  static const corvella::platform::JsonMapping<HXCategories>& jsonMapping();

 private:
  std::vector<std::shared_ptr<HXDataField>> list_;  // required
};

}  // namespace corvella
