#pragma once

#include "submit/ConnectionSettings.h"
#include "submit/HttpExchange.h"

#include <functional>

namespace pelvaro::submit {

// Runs one exchange to its end, with an optional body sink. The IndexNow steps take one of
// these instead of making their own HttpExchange, so a run can hand in one that uses its
// proxy settings and its cancel event.
using ExchangeRunner =
    std::function<ExchangeResult(const ExchangeRequest& request, const HttpExchange::BodySink&)>;

// A fresh HttpExchange per request over `connection`; cancelEvent as HttpExchange(int), or
// -1 for an own event.
ExchangeRunner plainExchangeRunner(const ConnectionSettings& connection = {}, int cancelEvent = -1);

} // namespace pelvaro::submit
