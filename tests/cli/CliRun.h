#pragma once

#include "cli/CliCommands.h"

#include "ProcessRunner.h"
#include "TestDirs.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace pelvaro::test {

// Every test that runs a pelvaro-cli command goes through these: in this process through the
// command dispatcher, or through the built program in a process of its own.

// What one pelvaro-cli command printed.
struct Output
{
    int code = -1;
    QString out;
    QString err;
};

// One command in this process, the arguments exactly as typed.
inline Output cliAsTyped(const QStringList& args, const QByteArray& input = {})
{
    Output o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    pelvaro::cli::CliCommands commands(out, err);
    commands.setStandardInput(input);
    o.code = commands.run(args);
    return o;
}

// One command in this process with the test's program folder as --home.
inline Output cli(const QStringList& args, const QByteArray& input = {})
{
    return cliAsTyped(QStringList{QStringLiteral("--home"), TestDirs::programDir()} + args, input);
}

// One command through the built pelvaro-cli, run to its end; the arguments as typed.
inline Output cliProcess(const QStringList& args, const QByteArray& input = {})
{
    const ProcessResult result = runProgram(QStringLiteral("pelvaro-cli"), args, input);
    EXPECT_TRUE(result.finished) << args.join(u' ').toStdString();
    return {result.exitCode, QString::fromUtf8(result.out), QString::fromUtf8(result.err)};
}

// Starts the built pelvaro-cli in `process`, for a test that works with it while it runs;
// the environment holds the test's folders unless the test takes some away.
inline void startCli(QProcess& process, const QStringList& args,
                     const QProcessEnvironment& environment = testEnvironment())
{
    process.setProcessEnvironment(environment);
    process.start(binaryDir() + QStringLiteral("/pelvaro-cli"), args);
}

// A site with every field the run's checks ask for.
inline const QByteArray completeSite =
    R"({"FirstNameEdit":"Jürgen","LastNameEdit":"Weiß","title_personEdit":"Dr.",
 "mobileEdit":"0170 1","tollfreeEdit":"0800 1","FaxEdit":"030 1","phoneEdit":"030 2","PostcodeEdit":"10115",
 "CityEdit":"Berlin","AddressEdit":"Weg 1","emailEdit":"info@muster.example","CompanyEdit":"Muster & Söhne",
 "productsEdit":"Äpfel","StateEdit":"Berlin","TitleEdit":"Muster Obst","URLEdit":"http://www.muster.example/",
 "DescriptionShortEdit":"Obst","NameVornameWebMasterEdit":"Weiß, Jürgen","WebmasterEmailEdit":"webmaster@muster.example",
 "passwordedit":"geheim123","ageEdit":"42","KeywordsMemo":"obst","DescriptionMemo":"Frisches Obst.",
 "LanguageCombo":16,"webtypeCombo":2,"CategoryCombo":20,"countryCombo":80,"GreetingCombo":1,"sexCombo":0})";

} // namespace pelvaro::test
