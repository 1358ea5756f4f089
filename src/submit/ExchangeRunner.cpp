/*
 * Builds an ExchangeRunner that, for each request, copies it, applies the connection settings to
 * the copy and runs it on a new HttpExchange, fitted with the body sink if one is given.
 */
#include "submit/ExchangeRunner.h"

namespace pelvaro::submit {

ExchangeRunner plainExchangeRunner(const ConnectionSettings& connection, int cancelEvent)
{
    return [connection, cancelEvent](const ExchangeRequest& request,
                                     const HttpExchange::BodySink& sink) {
        ExchangeRequest full = request;
        connection.applyTo(full);
        // A negative cancelEvent gives the exchange an event of its own, while zero and up share
        // the caller's event.
        std::unique_ptr<HttpExchange> exchange = cancelEvent >= 0
                                                     ? std::make_unique<HttpExchange>(cancelEvent)
                                                     : std::make_unique<HttpExchange>();
        if (sink)
            exchange->setBodySink(sink);
        return exchange->run(full);
    };
}

} // namespace pelvaro::submit
