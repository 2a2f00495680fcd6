// The digests of the real CDs' executables. They are not known to this
// project yet: each entry holds a text that no 32-digit hexadecimal digest can
// equal, so no file is recognised until the real values are filled in here.
#include "version.h"

namespace vxr {

const KnownDigests& known_digests() {
  static const KnownDigests table{
      {{{"fr", "unknown"}, {"en", "unknown"}, {"es", "unknown"}, {"pl", "unknown"}, {"de", "unknown"}}},
      "unknown",
      "unknown",
  };
  return table;
}

}  // namespace vxr
