#pragma once
// The load indicator: a grey spinner with a line of text beside it, shown over a parent
// view while content loads. It is not a view itself: it adds its spinner and its text view
// to the parent view and shows or hides them. The map control keeps one on its map view,
// with no text, running until the map content is ready. Main thread only.
#include <memory>
#include <string>

#include "platform/foundation/export.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view.h"

namespace corvella {

class CORVELLA_EXPORT HXLoadIndicator {
 public:
  // The text shown when none is given.
  static constexpr char kDefaultText[] = "Processing...";

  // A black spinner at (0, 66), 30 x 30, hidden while stopped; the text view at (23, 66),
  // 250 x 40, on a clear background at alpha 0.65, showing kDefaultText. Not on any view.
  static std::shared_ptr<HXLoadIndicator> init();
  // As init(), with the spinner and the text view added to `view`, the spinner in front,
  // and stopped.
  static std::shared_ptr<HXLoadIndicator> initOnView(const std::shared_ptr<platform::View>& view);
  // As initOnView(view), showing `text` (an empty text shows nothing).
  static std::shared_ptr<HXLoadIndicator> initOnView(const std::shared_ptr<platform::View>& view,
                                                     const std::string& text);

  // Spins the spinner and shows the text.
  void start();
  // Stops and hides the spinner and hides the text.
  void stop();

  const std::shared_ptr<platform::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }
  void setIndicatorView(std::shared_ptr<platform::ActivityIndicatorView> view) {
    indicatorView_ = std::move(view);
  }
  // The view the spinner and the text view were added to; none when it is gone. The
  // indicator does not keep it alive: the application's view tree owns it.
  std::shared_ptr<platform::View> parentView() const { return parentView_.lock(); }
  void setParentView(const std::shared_ptr<platform::View>& view) { parentView_ = view; }
  const std::shared_ptr<platform::TextView>& textView() const { return textView_; }
  void setTextView(std::shared_ptr<platform::TextView> view) { textView_ = std::move(view); }

 private:
  HXLoadIndicator();

  std::shared_ptr<platform::ActivityIndicatorView> indicatorView_;
  std::weak_ptr<platform::View> parentView_;
  std::shared_ptr<platform::TextView> textView_;
};

}  // namespace corvella
