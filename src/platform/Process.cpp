#include "platform/Process.h"

#include <clocale>
#include <sys/stat.h>

namespace platform {

void SetUpProcess() {
    ::umask(077);
}

void ForceNumericCLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace platform
