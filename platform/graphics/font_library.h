#pragma once
// The fonts behind Font and the text functions. A fontconfig configuration of the SDK's
// own, made once, holds only the font files in the folders named when the SDK was built
// (CORVELLA_FONT_DIRS) and keeps its font cache in the SDK's caches folder; the machine's
// fontconfig configuration is never read. Each thread gets its own pango font map over
// it, as pango's font maps must not be shared between threads.
#include <pango/pango.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/export.h"

namespace corvella::platform {

struct CORVELLA_EXPORT FontFace {
  std::string family;
  std::string fullName;
  std::string postScriptName;
  int weight;   // 100 to 900
  int style;    // PangoStyle
  int stretch;  // PangoStretch
};

// Every face of the SDK's fonts.
CORVELLA_EXPORT const std::vector<FontFace>& sdkFontFaces();

struct CORVELLA_EXPORT GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// A new pango context over the calling thread's font map, set up so that text measures
// the same at every scale: no hinting, glyph positions not rounded to pixels.
CORVELLA_EXPORT GObjectPtr<PangoContext> newSdkPangoContext();

}  // namespace corvella::platform
