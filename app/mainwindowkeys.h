#pragma once

namespace Ui {
class TfLanterix;
}

/// Keys of the main window beyond the menus' mnemonics: the standard shortcuts of New
/// (Open), Help and Exit (Quit), F5 for Run, and focus marks shown from the start.
void SetUpMainWindowKeys(Ui::TfLanterix& ui);
