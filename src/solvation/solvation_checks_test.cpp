// The solvation checks with generalized Born on: the residue table against Gly with its fixed
// reference columns, sane energies (charged residues strongly solvated, hydrophobic ones barely,
// Gly exactly 0), a second run replacing the table, and the side-chain table whose rows say
// "failed", with a warning, exactly where an analogue's file is missing. A model of the caller's
// keeps its force field and atoms.
#include "solvation/solvation_checks.h"

#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/force_field.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "solvation/solvation_settings.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <string>

namespace CX
{

namespace
{

QStringList table_lines(const Text& file_name)
{
    QFile file(file_name.to_QString());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(file.readAll());
    if (!text.endsWith('\n'))
        return {};
    text.chop(1);
    return text.split('\n');
}

double field(const QString& line, int i) { return line.split('\t').value(i).trimmed().toDouble(); }

} // namespace

class Solvation_checks_test : public Test
{
public:
    Solvation_checks_test() : Test("correctness") {}

    void run() override
    {
        const Solvation_settings kept = solvation_settings();
        set_implicit_solvent(true, false);
        const Own<Model> users(prototype<Model>().clone());
        CX_CHECK(users().load(amino_acids_folder() + "Ala.cxm", "auto detect"));
        users().kit().set_force_field("OPLS");
        const int atoms = users().atom_count();
        residues();
        end_sub_test();
        side_chains();
        end_sub_test();
        CX_CHECK(users().kit().force_field().name == "OPLS" && users().atom_count() == atoms);
        set_implicit_solvent(kept.solvation_on, kept.Sheffield_model);
    }

private:
    void residues()
    {
        const Text file_name = report_prefix() + "check_AMBER94.xls";
        for (int run = 0; run < 2; ++run) {
            Recording_user messages;
            CX_CHECK_MSG(messages.all_messages(), check_residue_solvation("AMBER94") == 0 && messages.errors.empty());
        }
        const QStringList lines = table_lines(file_name);
        CX_CHECK(lines.size() == 20);
        if (lines.size() != 20)
            return;
        CX_CHECK(lines[0] == "res   \t chx-wat \t me   \t OPLS     \t AMBER \t vap-wat  ");
        CX_CHECK(lines[1].startsWith("Ala   \t  0.87   \t") && lines[1].endsWith("\t 0.6293 \t 0.8151   \t  -0.45"));
        CX_CHECK(lines[8] == "Gly   \t  0       \t0       \t 0       \t 0       \t  0");
        for (int row = 1; row < 20; ++row) {
            const QString name = lines[row].section('\t', 0, 0).trimmed();
            const double computed = field(lines[row], 2), AMBER = field(lines[row], 4);
            const bool charged = name.endsWith('+') || name.endsWith('-');
            // The ions' solvation is tens of kcal/mol, as the AMBER reference says; a neutral side
            // chain adds a few at most.
            const bool sane = charged ? computed < -20 && AMBER < -20 : std::abs(computed) < 20;
            CX_CHECK_MSG(lines[row].toLatin1().constData(), sane && lines[row].split('\t').size() == 6);
        }
    }

    void side_chains()
    {
        Recording_user messages;
        const int failed = check_side_chain_solvation("AMBER94");
        const QStringList lines = table_lines(report_prefix() + "check_AARes_AMBER94.xls");
        CX_CHECK(lines.size() == 14);
        if (lines.size() != 14)
            return;
        CX_CHECK(lines[0] == "res   \tAMBER94 \t chx-wat \t vap-wat  ");
        CX_CHECK(lines[1].startsWith("Ala   \t") && lines[1].endsWith("\t 0.8700  \t -0.4500"));
        CX_CHECK(lines[5].endsWith("\t 3.9800  \t  -0.2400")); // Ile
        int missing = 0;
        for (int row = 1; row < 14; ++row) {
            const QString name = lines[row].section('\t', 0, 0).trimmed();
            const bool absent = !QFileInfo::exists((tests_aares_folder() + Text(name) + ".cxm").to_QString()) ||
                                !QFileInfo::exists((tests_aares_folder() + "H2.cxm").to_QString());
            missing += absent;
            CX_CHECK_MSG(lines[row].toLatin1().constData(), lines[row].section('\t', 1, 1).contains("failed") == absent);
        }
        CX_CHECK(failed == missing && static_cast<int>(messages.errors.size()) == (missing > 0 ? 1 : 0));
        if (missing > 0)
            CX_CHECK(std::string(messages.all_messages().c_str()).find("cannot be read") != std::string::npos);
    }
};

static Solvation_checks_test solvation_checks_test;

} // namespace CX
