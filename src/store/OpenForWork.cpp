#include "store/OpenForWork.h"

namespace store {

std::optional<OpenedDatabase> OpenForWork(const session::StoreContext&, const std::string&,
                                          const OpenNeeds&, const OpenStopTeller&) {
    return std::nullopt;
}

} // namespace store
