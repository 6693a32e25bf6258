// The free-drawing panel's charge commands through the NWChem panel: "Potential Derived Charges"
// sets up an SCF electrostatics run with the minimal basis set and starts it, and a missing
// NWChem is named in a message instead; with NWChem installed, the water kernel gets charges
// fitted to its potential. The ad hoc model optimises first, then asks for the same run with
// def2-tzvp.
#include "builders_panels/panel_free_drawing.h"
#include "builders_panels/test_support/panel_support.h"
#include "quantum/panel_nwchem.h"
#include "quantum/test_support/quantum_support.h"
#include "testing/test.h"
#include "testing/text_checks.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <string>

namespace CX
{

namespace
{

double charge_sum(Model& model)
{
    double sum = 0;
    for (int i = 0; i < model.atom_count(); ++i)
        sum += model.atom(i).own_charge();
    return sum;
}

bool all_zero(Model& model)
{
    for (int i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).own_charge() != 0)
            return false;
    return true;
}

} // namespace

class Free_drawing_charges_test : public Test
{
public:
    Free_drawing_charges_test() : Test("correctness") {}

    void run() override
    {
        panel_test::start();
        panel_ = Panel_free_drawing::instance();
        panel_test::Current_model current;
        panel_->toolButton_H2O->click();
        Model& model = current();
        CX_CHECK(model.atom_count() == 3 && all_zero(model));
        without_program(model);
        end_sub_test();
        with_nwchem(model);
        end_sub_test();
        ad_hoc_model();
        end_sub_test();
        panel_->close();
        shell_test::let_deletions_happen();
    }

private:
    Panel_free_drawing* panel_ = nullptr;

    static bool shows(Panel_NWChem& nwchem, const char* basis)
    {
        return nwchem.comboBox_RUNTYP->currentText() == "Electrostatics" &&
               nwchem.comboBox_Task->currentText() == "scf" && nwchem.listWidget_Basis->currentItem() != nullptr &&
               nwchem.listWidget_Basis->currentItem()->text() == basis;
    }

    void without_program(Model& model)
    {
        set_nwchem_program((tests_rubbish_folder() + "no-such-folder/nwchem").to_QString());
        Recording_user user;
        panel_->pushButton_PDC->click();
        Panel_NWChem* nwchem = Dynamic_singleton<Panel_NWChem>::existing();
        CX_CHECK(nwchem != nullptr && shows(*nwchem, "MINI_(Huzinaga)"));
        CX_CHECK_MSG(user.all_messages(), text_has(user.all_messages(), "Can not start NWChem"));
        CX_CHECK(all_zero(model) && !nwchem->calculation.control.is_running());
        set_nwchem_program("");
    }

    void with_nwchem(Model& model)
    {
        if (!QFileInfo(nwchem_program()).isExecutable()) {
            skip("NWChem (Debian package nwchem) is not installed: the charges are not computed");
            return;
        }
        Panel_NWChem& nwchem = *Panel_NWChem::instance();
        bool unchanged_at_return = false;
        const bool ended = quantum_test::run_until_idle(
            nwchem.calculation.control,
            [&] {
                panel_->pushButton_PDC->click();
                unchanged_at_return = all_zero(model);
            },
            120000);
        CX_CHECK(ended && unchanged_at_return);
        const Atom& o = model.atom(0);
        CX_CHECK_MSG(Text(o.element().symbol()), Text(o.element().symbol()) == "O");
        CX_CHECK_MSG(Text(o.own_charge()), o.own_charge() < -0.6 && o.own_charge() > -1.0);
        CX_CHECK_EQUAL(model.atom(1).own_charge(), model.atom(2).own_charge(), 0.01);
        CX_CHECK_EQUAL(charge_sum(model), 0.0, 1e-3);
    }

    // The hidden "Make ad hoc model" button: the optimisation's and the charges' messages in
    // this order, and the run asked for with def2-tzvp (NWChem missing, so it ends at once).
    void ad_hoc_model()
    {
        panel_test::Current_model current;
        panel_->toolButton_H2O->click();
        Model& model = current();
        model.atom(1).set_position_raw(0.3, 1.2, -0.2);
        const double before = model.atom(0).position().distance(model.atom(1).position());
        set_nwchem_program((tests_rubbish_folder() + "no-such-folder/nwchem").to_QString());
        Recording_user user;
        panel_->make_ad_hoc_model();
        const std::string messages = user.all_messages().c_str();
        const auto optimise = messages.find("1. optimize geometry"), charges = messages.find("2. calc charges");
        CX_CHECK_MSG(messages.c_str(),
                     optimise != std::string::npos && charges != std::string::npos && optimise < charges);
        CX_CHECK(shows(*Panel_NWChem::instance(), "def2-tzvp"));
        const double after = model.atom(0).position().distance(model.atom(1).position());
        CX_CHECK_MSG(Text(before) + " " + Text(after), std::abs(after - before) > 0.05);
        set_nwchem_program("");
    }
};

Free_drawing_charges_test free_drawing_charges_test;

} // namespace CX
