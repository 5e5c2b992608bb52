#pragma once
// Errors of image decoding, encoding and drawing: the domain, its codes and the
// limit every image is held to.
#include <cstdint>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"

namespace corvella::platform {

CORVELLA_EXPORT extern const char* const HXImageErrorDomain;

namespace ImageErrorCode {
inline constexpr std::int64_t Unreadable = 1;       // the file could not be read
inline constexpr std::int64_t NotAnImage = 2;       // neither PNG nor JPEG
inline constexpr std::int64_t Corrupt = 3;          // the decoder failed (also: truncated data)
inline constexpr std::int64_t Empty = 4;            // a width or height of 0
inline constexpr std::int64_t TooLarge = 5;         // over the limits below
inline constexpr std::int64_t InvalidArgument = 6;  // a bad layout, scale, size or name
inline constexpr std::int64_t EncodingFailed = 7;
inline constexpr std::int64_t NotFound = 8;  // no image of that name
}  // namespace ImageErrorCode

// Every image holds at most this many pixels (8192 x 8192: 256 MiB as 32-bit pixels)
// and at most this many on a side; decoders refuse larger images from their headers,
// before anything is allocated for the pixels.
inline constexpr std::uint64_t kMaxImagePixels = 8192ull * 8192ull;
inline constexpr std::uint64_t kMaxImageSide = 32767;
// Image files larger than this are not read.
inline constexpr std::uint64_t kMaxImageFileBytes = 256ull * 1024 * 1024;

// Whether an image of width x height pixels lies within the limits (a side of 0 does).
CORVELLA_EXPORT bool imageFitsLimits(std::uint64_t width, std::uint64_t height);

// Stores an error of HXImageErrorDomain with `description` in `error`, when given.
CORVELLA_EXPORT void setImageError(HXError* error, std::int64_t code, std::string description);

}  // namespace corvella::platform
