#pragma once

#include <QString>

namespace pelvaro::base {

// The system's reason for a failed call, told in German. The program runs in the C locale,
// so the system's own wording is English; it follows in brackets, because that is the text a
// search or an administrator recognises: "Zugriff verweigert (Permission denied)".
class SystemError
{
public:
    // The reason behind an errno value.
    static QString text(int errorNumber);
    // The same for a text a Qt file class took from the system (QFileDevice::errorString()),
    // which keeps no number: recognised by the system's wording. Any other text is returned
    // as it is.
    static QString fromSystemText(const QString& systemText);
};

} // namespace pelvaro::base
