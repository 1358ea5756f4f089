/*
 * Each menu entry builds a window-backed display and an UpdateSequence on the stack, runs the
 * sequence inside ui.guarded() and hands back only the outcome. The failed flag is dropped here,
 * because the user has already been told.
 */
#include "updates/ui/UpdateMenu.h"

#include "base/UiServices.h"
#include "updates/CatalogueArchive.h"
#include "updates/ui/WindowTransferDisplay.h"

namespace pelvaro::updates::ui {

UpdateOutcome UpdateMenu::updateCatalogue(base::UiServices& ui, base::SettingsStore& settings,
                                          catalogue::TDataModule1& module, QWidget* parent)
{
    WindowTransferDisplay display(parent);
    UpdateSequence sequence(ui, settings, display);
    // Only the catalogue entry sets an installer; without it, updateCatalogue() reports that
    // archives cannot be installed.
    sequence.setCatalogueInstaller(&CatalogueArchive::install);
    UpdateOutcome outcome = UpdateOutcome::Nothing;
    ui.guarded([&] { outcome = sequence.updateCatalogue(module).outcome; });
    return outcome;
}

UpdateOutcome UpdateMenu::updateProgram(base::UiServices& ui, base::SettingsStore& settings,
                                        QWidget* parent)
{
    WindowTransferDisplay display(parent);
    UpdateSequence sequence(ui, settings, display);
    UpdateOutcome outcome = UpdateOutcome::Nothing;
    ui.guarded([&] { outcome = sequence.updateProgram().outcome; });
    return outcome;
}

} // namespace pelvaro::updates::ui
