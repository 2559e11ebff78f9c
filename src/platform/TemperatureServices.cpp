/*
 * Looks up one field of a copied temperature event, answering NaN when the field is absent.
 */
#include "platform/TemperatureServices.h"

#include <limits>

namespace torrivane {

double TemperatureServiceEvent::floatValue(std::int64_t field) const {
    const auto found = floatValues.find(field);
    return found == floatValues.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

} // namespace torrivane
