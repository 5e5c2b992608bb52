/*
 * Keeps the screen's scale and size as process-wide state, each guarded on its own, so a reader
 * running alongside reset() can see the new scale with the old size.
 */
#include "platform/graphics/main_screen.h"

#include <atomic>
#include <cmath>

#include "platform/foundation/mutex.h"

namespace corvella::platform {

namespace {
std::atomic<double> screenScale{1.0};
Mutex sizeMutex;  // screenSize
PixelSize screenSize CORVELLA_GUARDED_BY(sizeMutex);
}  // namespace

double MainScreen::scale() { return screenScale.load(); }

bool MainScreen::setScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0) return false;
  screenScale.store(scale);
  return true;
}

PixelSize MainScreen::nativeSize() {
  MutexLock lock(sizeMutex);
  return screenSize;
}

void MainScreen::setNativeSize(PixelSize size) {
  MutexLock lock(sizeMutex);
  screenSize = size;
}

void MainScreen::reset() {
  screenScale.store(1.0);
  // setNativeSize takes sizeMutex itself, so it must not be held here.
  setNativeSize({});
}

}  // namespace corvella::platform
