// The solvation checks with generalized Born on: the residue table against Gly with its fixed
// reference columns, sane energies (charged residues strongly solvated, hydrophobic ones barely,
// Gly exactly 0), a second run replacing the table, the side-chain table against H2 with both
// force fields, and a "failed" row with a warning where an analogue's file is missing. A model of
// the caller's keeps its force field and atoms.
#include "analysis/solvation_checks.h"

#include "core/own.h"
#include "core/paths.h"
#include "core/prototype_repository.h"
#include "forcefield/force_field.h"
#include "model/model.h"
#include "model/model_kit.h"
#include "solvation/solvation_settings.h"
#include "testing/recording_user.h"
#include "testing/test.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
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
        born_.set_implicit_solvent(true, false);
        const Own<Model> users(prototype<Model>().clone());
        CX_CHECK(users().load(amino_acids_folder() + "Ala.cxm", "auto detect"));
        users().kit().set_force_field("OPLS");
        const int atoms = users().atom_count();
        residues();
        end_sub_test();
        side_chains();
        end_sub_test();
        missing_side_chain();
        end_sub_test();
        CX_CHECK(users().kit().force_field().name == "OPLS" && users().atom_count() == atoms);
    }

private:
    // Generalized Born, as the checks run it from the solvation panel.
    Solvation_settings born_;

    void residues()
    {
        const Text file_name = report_prefix() + "check_AMBER94.xls";
        for (int run = 0; run < 2; ++run) {
            Recording_user messages;
            CX_CHECK_MSG(messages.all_messages(),
                         check_residue_solvation("AMBER94", born_) == 0 && messages.errors.empty());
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

    // Both force fields type every atom of the analogues and of H2: every row has a number, and
    // the numbers follow the measured hydration energies (vap-wat): polar side chains strongly
    // solvated, aliphatic ones barely or repelled, each within a few kcal/mol of experiment.
    void side_chains()
    {
        const char* const polar[] = {"Asn", "Gln", "Ser", "Thr", "Tyr"};
        const char* const aliphatic[] = {"Ala", "Ile", "Leu", "Val"};
        for (const char* force_field : {"AMBER94", "OPLS"}) {
            Recording_user messages;
            CX_CHECK_MSG(messages.all_messages(), check_side_chain_solvation(force_field, born_) == 0);
            CX_CHECK_MSG(messages.all_messages(), messages.errors.empty());
            const QStringList lines = table_lines(report_prefix() + "check_AARes_" + force_field + ".xls");
            CX_CHECK_MSG(force_field, lines.size() == 14);
            if (lines.size() != 14)
                continue;
            CX_CHECK(lines[0] == "res   \t" + QString(force_field) + " \t chx-wat \t vap-wat  ");
            CX_CHECK(lines[1].startsWith("Ala   \t") && lines[1].endsWith("\t 0.8700  \t -0.4500"));
            CX_CHECK(lines[5].endsWith("\t 3.9800  \t  -0.2400")); // Ile
            for (int row = 1; row < 14; ++row) {
                const QString& line = lines[row];
                const QString name = line.section('\t', 0, 0).trimmed();
                bool number = false;
                const double computed = line.section('\t', 1, 1).trimmed().toDouble(&number);
                const double measured = field(line, 3);
                const auto among = [&](const auto& names) {
                    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
                };
                const bool sane = among(polar)       ? computed < -3
                                  : among(aliphatic) ? computed > -1 && computed < 5
                                                     : true;
                CX_CHECK_MSG(Text(force_field) + ": " + Text(line),
                             number && sane && std::abs(computed - measured) < 6);
            }
        }
    }

    // A missing analogue gives its row "failed" and one warning naming the file; the other rows
    // are still computed. The check reads an installation whose AARes folder lacks Trp.cxm.
    void missing_side_chain()
    {
        const Text installed = root_folder();
        const QString root = (tests_rubbish_folder() + "aares_installation/").to_QString();
        QDir(root).removeRecursively();
        QDir().mkpath(root + "data/Tests/AARes");
        const QDir data(data_folder().to_QString());
        for (const QString& entry : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != "Tests")
                QFile::link(data.absoluteFilePath(entry), root + "data/" + entry);
        const QDir aares(tests_aares_folder().to_QString());
        for (const QString& entry : aares.entryList(QDir::Files))
            if (entry != "Trp.cxm")
                QFile::link(aares.absoluteFilePath(entry), root + "data/Tests/AARes/" + entry);
        set_root_folder(Text(root));
        Recording_user messages;
        const int failed = check_side_chain_solvation("AMBER94", born_);
        set_root_folder(installed);
        QDir(root).removeRecursively();
        const QStringList lines = table_lines(report_prefix() + "check_AARes_AMBER94.xls");
        CX_CHECK(failed == 1 && messages.errors.size() == 1 && lines.size() == 14);
        const std::string told = messages.all_messages().c_str();
        CX_CHECK_MSG(messages.all_messages(), told.find("Trp.cxm cannot be read") != std::string::npos);
        for (int row = 1; row < lines.size(); ++row)
            CX_CHECK_MSG(lines[row].toLatin1().constData(),
                         lines[row].section('\t', 1, 1).contains("failed") == lines[row].startsWith("Trp"));
    }
};

static Solvation_checks_test solvation_checks_test;

} // namespace CX
