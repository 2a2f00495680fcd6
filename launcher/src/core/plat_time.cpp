// Local dates for the saves, F12-menu saves and reports lists, and for the
// backup folders' names. The UTC offset is asked once from `date +%z` and
// applied to every time (the offset of now, not of that time).
#include "plat_time.h"

#include <charconv>
#include <cstdio>

#include "plat_process.h"
#include "plat_system.h"

namespace vxl {

namespace {

int read_two(std::string_view s, std::size_t at) {
  if (s.size() < at + 2) return 0;
  int v = 0;
  const auto r = std::from_chars(s.data() + at, s.data() + at + 2, v);
  if (r.ec != std::errc() || r.ptr != s.data() + at + 2) return 0;
  return v;
}

// Days since 1970-01-01 to a proleptic Gregorian date (eras of 400 years,
// years starting on 1 March).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

}  // namespace

std::int32_t parse_utc_offset(std::string_view answer) {
  if (answer.empty()) return 0;
  int sign;
  if (answer[0] == '+')
    sign = -1;
  else if (answer[0] == '-')
    sign = 1;
  else
    return 0;
  return sign * (read_two(answer, 1) * 60 + read_two(answer, 3));
}

std::int32_t utc_offset_minutes() {
  static const std::int32_t offset = [] {
    Command c;
    c.program = "date";
    c.args = {"+%z"};
    return parse_utc_offset(run_capture(c).value_or(""));
  }();
  return offset;
}

std::string format_time_with_offset(std::int64_t t, bool with_seconds, std::int32_t offset_minutes) {
  const std::int64_t s = t < 0 ? 0 : t;
  const std::int64_t local = s - 60 * static_cast<std::int64_t>(offset_minutes);
  std::int64_t days = local / 86400;
  std::int64_t sod = local % 86400;
  if (sod < 0) {
    sod += 86400;
    --days;
  }
  std::int64_t year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  const int hh = static_cast<int>(sod / 3600), mm = static_cast<int>(sod / 60 % 60), ss = static_cast<int>(sod % 60);
  char buf[64];
  if (with_seconds)
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u_%02d-%02d-%02d", static_cast<long long>(year), month, day, hh,
                  mm, ss);
  else
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04lld %02d:%02d", day, month, static_cast<long long>(year), hh, mm);
  return buf;
}

std::string format_local_time(std::int64_t t, bool with_seconds) {
  return format_time_with_offset(t, with_seconds, utc_offset_minutes());
}

}  // namespace vxl
