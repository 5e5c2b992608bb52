#include "platform/graphics/main_screen.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace corvella::platform {

namespace {
std::atomic<double> screenScale{1.0};
std::mutex sizeMutex;
PixelSize screenSize;
}  // namespace

double MainScreen::scale() { return screenScale.load(); }

bool MainScreen::setScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0) return false;
  screenScale.store(scale);
  return true;
}

PixelSize MainScreen::nativeSize() {
  std::lock_guard lock(sizeMutex);
  return screenSize;
}

void MainScreen::setNativeSize(PixelSize size) {
  std::lock_guard lock(sizeMutex);
  screenSize = size;
}

void MainScreen::reset() {
  screenScale.store(1.0);
  setNativeSize({});
}

}  // namespace corvella::platform
