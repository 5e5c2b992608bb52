#pragma once
// A URL template whose "{name}" placeholders are filled one parameter at a time. Each
// fill applies to the result so far, so a value that itself holds a placeholder is filled
// by a later call for that name; a placeholder never given stays as it is.
#include <cstdint>
#include <string>

namespace corvella {

class HXURITemplate {
 public:
  explicit HXURITemplate(std::string templateString);

  // Replaces every "{name}" in the result by `value`.
  void addParam(const std::string& name, const std::string& value);
  // The same with the integer in decimal ("-3").
  void addIntParam(const std::string& name, std::int32_t value);
  // The result becomes the template again.
  void resetParams();

  const std::string& templateURI() const { return templateURI_; }
  // Changes the template only; the result keeps what was filled in so far.
  void setTemplateURI(std::string templateURI) { templateURI_ = std::move(templateURI); }
  const std::string& resultURI() const { return resultURI_; }

 private:
  std::string templateURI_;
  std::string resultURI_;
};

}  // namespace corvella
