#include "Private/data/backend/HXURITemplate.h"

namespace corvella {

HXURITemplate::HXURITemplate(std::string templateString)
    : templateURI_(templateString), resultURI_(std::move(templateString)) {}

void HXURITemplate::addParam(const std::string& name, const std::string& value) {
  const std::string placeholder = "{" + name + "}";
  for (auto pos = resultURI_.find(placeholder); pos != std::string::npos;
       pos = resultURI_.find(placeholder, pos + value.size())) {
    resultURI_.replace(pos, placeholder.size(), value);
  }
}

void HXURITemplate::addIntParam(const std::string& name, std::int32_t value) {
  addParam(name, std::to_string(value));
}

void HXURITemplate::resetParams() { resultURI_ = templateURI_; }

}  // namespace corvella
