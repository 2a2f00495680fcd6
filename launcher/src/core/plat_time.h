// Local dates: the UTC offset (asked once from `date +%z`) and a time written
// for the lists and the backup folders' names. Nothing here fails: what
// cannot be read of `date`'s answer counts as 0, so no answer means UTC, and
// a time before 1970 is written as its start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vxl {

// Minutes to add to local time to get UTC; computed once (`date +%z`).
std::int32_t utc_offset_minutes();
// The offset of a `date +%z` answer ("+0200" gives -120).
std::int32_t parse_utc_offset(std::string_view answer);
// "dd/mm/yyyy hh:mm", or with seconds "yyyy-mm-dd_hh-mm-ss", local time.
std::string format_local_time(std::int64_t unix_seconds, bool with_seconds);
std::string format_time_with_offset(std::int64_t unix_seconds, bool with_seconds,
                                    std::int32_t offset_minutes);

}  // namespace vxl
