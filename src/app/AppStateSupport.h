#pragma once

#include <chrono>

#include <QCoroTask>

#include "platform/Date.h"

namespace torrivane {

// A due date that has always passed: the first of January of year 1.
inline constexpr Date distantPast{std::chrono::duration<double>(-62'135'596'800.0)};

// Lets a started task go on by itself; its frame is freed when it ends.
inline void detach(QCoro::Task<> task) {
    static_cast<void>(task);
}

// `date` moved on by `seconds`.
inline Date addingSeconds(Date date, double seconds) {
    return date + std::chrono::duration<double>(seconds);
}

} // namespace torrivane
