#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torrivane {

// The temperature services of the machine, shaped like an event system: a
// client is made, told which services to match, and lists them; each service
// has string properties ("Product") and a current event whose fields hold
// float values.

// The event type of a temperature event and its temperature level field
// (15 shifted left by 16), in degrees Celsius.
inline constexpr std::int64_t temperatureEventType = 15;
inline constexpr std::int64_t temperatureLevelField = std::int64_t{15} << 16;

struct TemperatureServiceMatching {
    std::int64_t primaryUsagePage = 0;
    std::int64_t primaryUsage = 0;

    bool operator==(const TemperatureServiceMatching&) const = default;
};

// The chip's temperature sensors.
inline constexpr TemperatureServiceMatching temperatureSensorMatching{0xff00, 5};

// One event copied from a service: the float value of each field it carries.
struct TemperatureServiceEvent {
    std::map<std::int64_t, double> floatValues;

    // NaN for a field the event does not carry, so no made-up value passes as
    // a temperature.
    double floatValue(std::int64_t field) const;
};

class TemperatureService {
public:
    virtual ~TemperatureService() = default;

    // The service's current event of `eventType`; no value when it has none.
    virtual std::optional<TemperatureServiceEvent> copyEvent(std::int64_t eventType) const = 0;

    // A property that is a string; no value when it is missing or not a
    // string. "Product" names the sensor; "Location", where a service has
    // one, tells it apart from every other service while the machine runs.
    virtual std::optional<std::string> copyStringProperty(std::string_view key) const = 0;
};

class TemperatureServiceClient {
public:
    virtual ~TemperatureServiceClient() = default;

    virtual void setMatching(const TemperatureServiceMatching& matching) = 0;

    // The matching services, in the platform's order; no value when the list
    // cannot be had.
    virtual std::optional<std::vector<std::unique_ptr<TemperatureService>>> copyServices() = 0;
};

class TemperatureEventSystem {
public:
    virtual ~TemperatureEventSystem() = default;

    // A new client, owned by the caller; null when none can be made.
    virtual std::unique_ptr<TemperatureServiceClient> createClient() const = 0;
};

// The one installed at start-up (PlatformSources.h); the null platform's until then.
TemperatureEventSystem& systemTemperatureEventSystem();

} // namespace torrivane
