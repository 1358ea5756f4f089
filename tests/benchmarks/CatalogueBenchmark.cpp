// Figures for the catalogue's bulk operations on the shipped catalogue (604 services) and on
// one ten times larger. Run: build/dev/tests/bench_catalogue
#include "FilledSite.h"
#include "catalogue/CatalogueSiteDates.h"
#include "catalogue/FilterCriteria.h"
#include "catalogue/SelectionFile.h"
#include "catalogue/TDataModule1.h"
#include "catalogue/store/CatalogueDatabase.h"
#include "catalogue/store/Database.h"
#include "cli/ConsoleUiServices.h"
#include "site/SiteRecord.h"
#include "submit/RequestPreparation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using pelvaro::catalogue::SelectionFile;
using pelvaro::catalogue::TDataModule1;
using pelvaro::catalogue::store::CatalogueDatabase;
using pelvaro::catalogue::store::Database;
namespace site = pelvaro::site;
namespace submit = pelvaro::submit;

namespace {

// One temporary folder for the whole process, shared by every benchmark, so each catalogue size is
// built once and removed when the program ends.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The shipped catalogue repeated `times` times, with fresh numbers, in one new database.
QString catalogueOfSize(int times)
{
    // One folder per size; a catalogue database already there from an earlier benchmark is
    // returned as it is.
    const QString data = workDir().path() + QStringLiteral("/x%1/daten").arg(times);
    if (QFile::exists(CatalogueDatabase::filePath(data)))
        return data;
    QDir().mkpath(data);
    // PELVARO_BINARY_DIR is a build-time definition; the shipped catalogue is copied, and the copy
    // is made readable and writable for its owner only.
    const QString sample = CatalogueDatabase::filePath(QStringLiteral(PELVARO_BINARY_DIR "/daten"));
    QFile::copy(sample, CatalogueDatabase::filePath(data));
    QFile::setPermissions(CatalogueDatabase::filePath(data), QFile::ReadOwner | QFile::WriteOwner);
    // With times 1 the shipped catalogue is used unchanged.
    if (times > 1) {
        Database db;
        db.open(CatalogueDatabase::filePath(data), Database::Mode::OpenExisting);
        // All copies go in one transaction, committed after the last one.
        db.begin();
        for (int copy = 1; copy < times; ++copy) {
            // Copy k renumbers the originals by k x 1000 and appends k to the name: for k = 3, Nr
            // 1..604 become 3001..3604. The Nr <= 604 condition copies only the originals, never
            // rows an earlier copy added.
            db.exec(
                QStringLiteral(
                    "INSERT INTO dba (Nr, Name, URL, ManuellURL, Action, Kategorie, Methode, "
                    "Parameter1, Status, NurManuell, Bewertung, KostetGeld, Ausgewaehlt, "
                    "CodeFuerFlagge, Ref, IndexNow) "
                    "SELECT Nr + %1, Name || ' %2', URL, ManuellURL, Action, Kategorie, Methode, "
                    "Parameter1, Status, NurManuell, Bewertung, KostetGeld, Ausgewaehlt, "
                    "CodeFuerFlagge, Ref, IndexNow FROM dba WHERE Nr <= 604")
                    .arg(copy * 1000)
                    .arg(copy));
            // The copies get their own category and form-field rows, so that preparing them
            // costs what preparing the originals does.
            db.exec(QStringLiteral("INSERT INTO dbc (KategorieID, EngineID, KategorieNrInVindrel, "
                                   "KategorieInEngine) SELECT KategorieID + %1, EngineID + %2, "
                                   "KategorieNrInVindrel, KategorieInEngine FROM dbc "
                                   "WHERE EngineID <= 604")
                        .arg(copy * 100000)
                        .arg(copy * 1000));
            // Form-field rows follow the same scheme as the category rows: EngineID moves by k x
            // 1000 like Nr, so each row belongs to its copied service, and FelderID moves by k x
            // 100000.
            db.exec(QStringLiteral("INSERT INTO dbd (FelderID, EngineID, FeldNrInVindrel, "
                                   "FeldNameInEngine) SELECT FelderID + %1, EngineID + %2, "
                                   "FeldNrInVindrel, FeldNameInEngine FROM dbd "
                                   "WHERE EngineID <= 604")
                        .arg(copy * 100000)
                        .arg(copy * 1000));
        }
        db.commit();
    }
    return data;
}

// Console output goes into two strings instead of the terminal. Members are built in declaration
// order, so the streams exist before ui takes them, and the module is made in the constructor once
// ui is ready.
struct Fixture
{
    QString out;
    QString err;
    QTextStream outStream{&out};
    QTextStream errStream{&err};
    pelvaro::cli::ConsoleUiServices ui{outStream, errStream};
    std::unique_ptr<TDataModule1> module;

    explicit Fixture(int times)
    {
        module = std::make_unique<TDataModule1>(ui);
        // Opens the catalogue of the requested size, built on first use.
        module->open(catalogueOfSize(times), QStringLiteral("bench"));
    }
};

void BM_AllesAuswaehlen(benchmark::State& state)
{
    // state.range(0) is the size factor from the registration, 1 or 10.
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        // Deselecting runs outside the timing, so every measured call selects the whole catalogue
        // from nothing.
        state.PauseTiming();
        f.module->AllesNichtAuswaehlen();
        state.ResumeTiming();
        f.module->AllesAuswaehlen();
    }
    // Reports how many services are selected after the last iteration.
    state.counters["services"] = f.module->counters().AnzAusgewaehlt;
}

void BM_AllesNichtAuswaehlen(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        // The mirror case: everything is selected untimed, then the deselection is measured.
        state.PauseTiming();
        f.module->AllesAuswaehlen();
        state.ResumeTiming();
        f.module->AllesNichtAuswaehlen();
    }
}

void BM_FilterAuswahlUebernehmen(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    // The filter is set once, before the loop; each iteration applies its matches to the selection
    // again.
    f.module->TableFilter().setFilter(
        QStringLiteral("((Kategorie = 'V') or (Kategorie = 'S')) and (Bewertung > 1)"));
    f.module->TableFilter().setFiltered(true);
    for (auto _ : state)
        f.module->FilterAuswahlUebernehmen();
    state.counters["selected"] = f.module->counters().AnzAusgewaehlt;
}

// One click in the filter dialog: the expression built from the ticks, given to TableFilter,
// and its matches counted: the three kinds, not yet registered, top rated, two countries.
void BM_FilterLiveCount(benchmark::State& state)
{
    using pelvaro::catalogue::FilterCriteria;
    Fixture f(int(state.range(0)));
    FilterCriteria criteria;
    for (FilterCriteria::Criterion c :
         {FilterCriteria::Directories, FilterCriteria::SpiderEngines, FilterCriteria::Other,
          FilterCriteria::Top100, FilterCriteria::NotRegistered, FilterCriteria::LimitCountries})
        criteria.set(c, true);
    // Zero-initialised, so only the two entries set below are ticked.
    std::array<bool, FilterCriteria::CountryCount> countries{};
    countries[15] = countries[17] = true;
    auto& view = f.module->TableFilter();
    view.open();
    int matches = 0;
    for (auto _ : state) {
        // A click always changes the expression: one country on and off in turn.
        countries[15] = !countries[15];
        criteria.setCountries(countries);
        // viewFilter turns the expression into the text and the filtered flag the view takes.
        const FilterCriteria::ViewFilter filter = FilterCriteria::viewFilter(criteria.expression());
        view.setFilter(filter.text);
        view.setFiltered(filter.filtered);
        // The count of the filtered view is the figure the dialog shows; DoNotOptimize keeps its
        // text from being dropped as unused.
        matches = f.module->AnzahlDatensaetze(QStringLiteral("TableFilter"));
        benchmark::DoNotOptimize(FilterCriteria::matchesText(matches));
    }
    state.counters["matches"] = matches;
}

// OK in the filter dialog with the three kinds ticked: every service becomes selected.
void BM_FilterAuswahlUebernehmenAllKinds(benchmark::State& state)
{
    using pelvaro::catalogue::FilterCriteria;
    Fixture f(int(state.range(0)));
    FilterCriteria criteria;
    for (FilterCriteria::Criterion c :
         {FilterCriteria::Directories, FilterCriteria::SpiderEngines, FilterCriteria::Other})
        criteria.set(c, true);
    auto& view = f.module->TableFilter();
    view.open();
    // Here the expression goes to the view directly, with filtering switched on.
    view.setFilter(criteria.expression());
    view.setFiltered(true);
    for (auto _ : state) {
        state.PauseTiming();
        f.module->AllesNichtAuswaehlen();
        state.ResumeTiming();
        f.module->FilterAuswahlUebernehmen();
    }
    state.counters["selected"] = f.module->counters().AnzAusgewaehlt;
}

void BM_SelectionLoad(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    f.module->AllesAuswaehlen();
    // The file name carries the size factor, so the two sizes keep separate selection files.
    const QString path = workDir().path() + QStringLiteral("/auswahl%1.suc").arg(state.range(0));
    // The full selection is saved once; each iteration clears the selection untimed and measures
    // reading it back.
    SelectionFile::save(*f.module, path);
    for (auto _ : state) {
        state.PauseTiming();
        f.module->AllesNichtAuswaehlen();
        state.ResumeTiming();
        SelectionFile::load(*f.module, path);
    }
}

using pelvaro::test::filledRecord;

// The preparation of a run over every selected automatic service (453 of the shipped
// catalogue; at ten times the size the send list's 701 and the rest reported as not fitting).
void BM_DatenZumSendenVorbereiten(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    const site::SiteRecord record = filledRecord();
    // One send list for all iterations; its count reports the last preparation's figure.
    auto list = std::make_unique<submit::SendList>();
    QStringList failures;
    for (auto _ : state) {
        state.PauseTiming();
        // Selecting everything and clearing the failures happen untimed, so each measured call
        // starts from the same state.
        f.module->AllesAuswaehlen();
        failures.clear();
        state.ResumeTiming();
        // Building a fresh preparation object each iteration is part of the timed work.
        submit::RequestPreparation(*f.module, f.ui, record, workDir().path())
            .DatenZumSendenVorbereiten(*list, failures);
    }
    state.counters["prepared"] = list->count;
    state.counters["failures"] = int(failures.size());
}

// The same without its traces, as "pelvaro-cli prepare" shows it.
void BM_Preview(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    const site::SiteRecord record = filledRecord();
    auto list = std::make_unique<submit::SendList>();
    QStringList failures;
    // Everything is selected once, before the loop, and stays selected while preview runs
    // repeatedly.
    f.module->AllesAuswaehlen();
    for (auto _ : state) {
        failures.clear();
        submit::RequestPreparation(*f.module, f.ui, record, workDir().path())
            .preview(*list, failures);
    }
    state.counters["prepared"] = list->count;
}

// Opening a site file: its dates (one per service, 700 at most) into the catalogue, after
// New cleared them.
void BM_SiteDates(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    pelvaro::catalogue::CatalogueSiteDates dates(*f.module, f.ui);
    // Sets ZuletztRegistriert to 45000.0 before the dates are collected into the record, which
    // applyDates then writes back on each iteration.
    f.module->setFieldMatching(QStringLiteral("ZuletztRegistriert"), 45000.0);
    site::SiteRecord record = filledRecord();
    dates.collectDates(record);
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the dates untimed stands for New, so each measured apply fills an empty set.
        dates.clearDates();
        state.ResumeTiming();
        dates.applyDates(record);
    }
}

// Each benchmark runs on the shipped catalogue (1) and the tenfold one (10), reported in
// milliseconds.
BENCHMARK(BM_SiteDates)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatenZumSendenVorbereiten)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllesAuswaehlen)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllesNichtAuswaehlen)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAuswahlUebernehmen)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAuswahlUebernehmenAllKinds)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterLiveCount)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionLoad)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object exists before any benchmark uses Qt classes; Initialize takes the
    // benchmark library's own command-line options.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
