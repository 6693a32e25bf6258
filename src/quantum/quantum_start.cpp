#include "quantum/quantum_start.h"

#include "builders_panels/panel_free_drawing.h"
#include "quantum/panel_nwchem.h"
#include "quantum/panel_orca.h"
#include "shell/model_commands.h"
#include "shell/panel.h"

#include <QComboBox>
#include <QListWidget>

namespace CX
{

namespace
{

// An electrostatics run of the current model at the SCF level, with the basis set of the row; the
// charges fitted to the potential reach the atoms when NWChem's output is read. A run in progress
// is stopped instead, as the panel's Run does.
void potential_derived_charges(int basis_row)
{
    Panel_NWChem& panel = *Panel_NWChem::instance();
    panel.bring_to_front();
    panel.comboBox_RUNTYP->setCurrentIndex(panel.comboBox_RUNTYP->findText("Electrostatics"));
    panel.comboBox_Task->setCurrentIndex(panel.comboBox_Task->findText("scf"));
    panel.listWidget_Basis->setCurrentRow(basis_row);
    panel.run();
}

} // namespace

void start_quantum()
{
    register_charge_calculation(potential_derived_charges);
    register_panel_opener("Panel_NWChem", bring_panel_to_front<Panel_NWChem>);
    register_panel_opener("Panel_ORCA", bring_panel_to_front<Panel_ORCA>);
}

} // namespace CX
