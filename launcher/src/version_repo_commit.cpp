// The commit this launcher was built from, recorded by the build.
#include "build_commit.h"
#include "version_repo.h"

namespace vxl {

std::string_view launcher_build_commit() { return VXL_BUILD_COMMIT; }

}  // namespace vxl
