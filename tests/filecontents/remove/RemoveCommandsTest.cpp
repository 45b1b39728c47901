#include "RemovalFixture.h"

namespace testsupport {
namespace {} // namespace
} // namespace testsupport
