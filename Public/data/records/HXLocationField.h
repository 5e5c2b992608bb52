#pragma once
// A free field of a location, venue, building or type: its key or kind, a label and a value.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXLocationField {
 public:
  HXLocationField() = default;
  HXLocationField(std::optional<std::string> type, std::optional<std::string> text,
                  std::optional<std::string> value)
      : type_(std::move(type)), text_(std::move(text)), value_(std::move(value)) {}

  const std::optional<std::string>& type() const { return type_; }
  void setType(std::optional<std::string> v) { type_ = std::move(v); }
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> v) { text_ = std::move(v); }
  const std::optional<std::string>& value() const { return value_; }
  void setValue(std::optional<std::string> v) { value_ = std::move(v); }

  // An independent copy with the same type, text and value.
  std::shared_ptr<HXLocationField> copy() const { return std::make_shared<HXLocationField>(*this); }

  static const corvella::platform::JsonMapping<HXLocationField>& jsonMapping();

 private:
  std::optional<std::string> type_;
  std::optional<std::string> text_;
  std::optional<std::string> value_;
};

// The free fields of a record, by field key.
using HXLocationFields = std::map<std::string, std::shared_ptr<HXLocationField>>;

// A table whose fields are copies of the given ones.
CORVELLA_EXPORT HXLocationFields HXCopyLocationFields(const HXLocationFields& fields);

}  // namespace corvella
