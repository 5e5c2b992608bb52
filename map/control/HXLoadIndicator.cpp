/*
 * Builds a spinner and a text view with fixed frames, puts them on a parent view when one is
 * given, and switches both together. The parent is held weakly, while the indicator shares
 * ownership of its two subviews.
 */
#include "map/control/HXLoadIndicator.h"

namespace corvella {

HXLoadIndicator::HXLoadIndicator()
    : indicatorView_(
          std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray)),
      textView_(std::make_shared<platform::TextView>(platform::Rect{{23, 66}, {250, 40}})) {
  indicatorView_->setFrame({{0, 66}, {30, 30}});
  indicatorView_->setColor(platform::Color(0, 0, 0));
  textView_->setBackgroundColor(std::nullopt);
  textView_->setOpaque(false);
  textView_->setAlpha(0.65);
  textView_->setText(kDefaultText);
}

std::shared_ptr<HXLoadIndicator> HXLoadIndicator::init() {
  // The constructor is private, so `make_shared` cannot reach it.
  return std::shared_ptr<HXLoadIndicator>(new HXLoadIndicator());
}

std::shared_ptr<HXLoadIndicator> HXLoadIndicator::initOnView(const std::shared_ptr<platform::View>& view) {
  auto indicator = init();
  indicator->parentView_ = view;
  if (view) {
    view->addSubview(indicator->indicatorView_);
    view->addSubview(indicator->textView_);
    // The spinner covers x 0 to 30 and the text view starts at 23, so they overlap and their order
    // matters.
    view->bringSubviewToFront(indicator->indicatorView_);
  }
  indicator->stop();
  return indicator;
}

std::shared_ptr<HXLoadIndicator> HXLoadIndicator::initOnView(const std::shared_ptr<platform::View>& view,
                                                             const std::string& text) {
  auto indicator = initOnView(view);
  indicator->textView_->setText(text);
  return indicator;
}

void HXLoadIndicator::start() {
  // The setters accept null, so either view may be missing.
  if (indicatorView_) indicatorView_->startAnimating();
  if (textView_) textView_->setHidden(false);
}

void HXLoadIndicator::stop() {
  if (indicatorView_) indicatorView_->stopAnimating();
  if (textView_) textView_->setHidden(true);
}

}  // namespace corvella
