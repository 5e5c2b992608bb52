/*
 * Fills placeholders by plain text replacement on a working copy, so the template itself stays
 * intact for another round.
 */
#include "Private/data/backend/HXURITemplate.h"

#include "platform/foundation/text.h"

namespace corvella {

// templateURI_ is declared first and so copies the text before resultURI_ moves it away.
HXURITemplate::HXURITemplate(std::string templateString)
    : templateURI_(templateString), resultURI_(std::move(templateString)) {}

void HXURITemplate::addParam(const std::string& name, const std::string& value) {
  resultURI_ = corvella::platform::replacingOccurrences(std::move(resultURI_), "{" + name + "}", value);
}

void HXURITemplate::addIntParam(const std::string& name, std::int32_t value) {
  addParam(name, std::to_string(value));
}

void HXURITemplate::resetParams() { resultURI_ = templateURI_; }

}  // namespace corvella
