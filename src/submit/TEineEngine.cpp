/*
 * Builds one result line from a service's name, message, status code, number and address, in the
 * order and separators the header states.
 */
#include "submit/TEineEngine.h"

namespace pelvaro::submit {

QString resultLine(const QString& name, const QString& message, int statusCode, qint32 nr,
                   const QString& address)
{
    // For example "A", "OK", 200, 7 and "addr" give "A\tOK\t200\r7\taddr".
    return name + QLatin1Char('\t') + message + QLatin1Char('\t') + QString::number(statusCode) +
           QLatin1Char('\r') + QString::number(nr) + QLatin1Char('\t') + address;
}

} // namespace pelvaro::submit
