#pragma once

#include "cli/DemoServer.h"
#include "submit/ConnectionSettings.h"

#include "TestDirs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pelvaro::test {

// Connection settings that use the running demo farm as proxy and trust its certificate
// authority, written to the test's folder.
inline submit::ConnectionSettings throughFarm(const cli::DemoServer& farm)
{
    submit::ConnectionSettings settings;
    settings.proxyHost = QStringLiteral("127.0.0.1:%1").arg(farm.port());
    settings.caFile = TestDirs::root() + QStringLiteral("/farm-ca.pem");
    QFile file(settings.caFile);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(farm.caCertificatePem());
    return settings;
}

} // namespace pelvaro::test
