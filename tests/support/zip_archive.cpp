/*
 * Writes a zip archive to a temporary file through minizip, reads it back as bytes, and can alter
 * header fields in such bytes. Each entry is opened, written and closed in turn; closing the
 * archive then writes the directory, so the file is read only after that.
 * withFirstEntryDeclaring() leaves the compressed data alone, so the declared values part from the
 * real ones.
 */
#include "tests/support/zip_archive.h"

#include <minizip/zip.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace corvella::testing {
namespace {

tm_zip zipDate(std::chrono::sys_seconds time) {
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(time - day);
  tm_zip result{};
  result.tm_sec = static_cast<unsigned>(clock.seconds().count());
  result.tm_min = static_cast<unsigned>(clock.minutes().count());
  result.tm_hour = static_cast<unsigned>(clock.hours().count());
  result.tm_mday = static_cast<unsigned>(date.day());
  // Months count from 0 here but from 1 in chrono, while minizip takes the full year: January 2024
  // becomes 0 and 2024.
  result.tm_mon = static_cast<unsigned>(date.month()) - 1;
  result.tm_year = static_cast<unsigned>(static_cast<int>(date.year()));
  return result;
}

}  // namespace

std::string zipArchive(const std::vector<ZipEntry>& entries, std::chrono::sys_seconds modified) {
  TempDir folder("corvella-zip");
  const std::string file = (folder / "archive.zip").string();
  zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (!zip) throw std::runtime_error("zip: cannot create " + file);
  bool written = true;
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date = zipDate(modified);
    // "Made by" Unix (3) when a mode is given: readers take the mode from the upper half of
    // the external attributes then.
    uLong madeBy = 0;
    if (entry.unixMode) {
      // The mode of a plain file, 0100644 or 0x81A4, becomes 0x81A40000.
      info.external_fa = static_cast<uLong>(*entry.unixMode) << 16;
      madeBy = (3u << 8) | 20u;
    }
    // The chain stops at the first call that fails. The negative window size asks for raw deflate
    // data without a zlib header, the form zip entries hold.
    written = zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0) == ZIP_OK &&
              zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())) ==
                  ZIP_OK &&
              zipCloseFileInZip(zip) == ZIP_OK;
    if (!written) break;
  }
  // zipClose() stands first in the condition so that it also runs after a failed entry and frees
  // the handle.
  if (zipClose(zip, nullptr) != ZIP_OK || !written) throw std::runtime_error("zip: cannot write " + file);
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Works on its own copy of the archive, so the caller's stays as it was.
std::string withFirstEntryDeclaring(std::string zip, std::uint32_t crcDelta, std::uint32_t sizeDelta) {
  auto add = [&zip](std::size_t at, std::uint32_t delta) {
    if (at + 4 > zip.size()) throw std::runtime_error("zip: no such header field");
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(zip[at + i]);
    // Wraps modulo 2^32, so a delta of 0xFFFFFFFF lowers the field by one.
    value += delta;
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(value >> (8 * i));
  };
  // Little-endian fields: the local header's checksum at 14 and size at 22, the directory
  // entry's at 16 and 24.
  const std::size_t local = zip.find("PK\x03\x04");
  const std::size_t central = zip.find("PK\x01\x02");
  if (local == std::string::npos || central == std::string::npos) throw std::runtime_error("zip: no entry");
  add(local + 14, crcDelta);
  add(local + 22, sizeDelta);
  add(central + 16, crcDelta);
  add(central + 24, sizeDelta);
  return zip;
}

}  // namespace corvella::testing
