#pragma once
// The exception the SDK throws when it is misused: a call the application must not make
// in the SDK's current state, such as registering location sources before an API key
// was given ("MissingCorvellaAPIKey"). Errors of ordinary operation never come as
// exceptions: they are HXError values handed to completion callbacks and delegates.
#include <stdexcept>
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXException : public std::logic_error {
 public:
  // what() reads "<name>: <reason>".
  HXException(std::string name, std::string reason)
      : std::logic_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}

  // What went wrong, as a fixed word ("MissingCorvellaAPIKey").
  const std::string& name() const noexcept { return name_; }
  // The condition that failed ("[Corvella getCorvellaAPIKey] == nil").
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string name_;
  std::string reason_;
};

}  // namespace corvella
