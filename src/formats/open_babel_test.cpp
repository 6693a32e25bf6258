// Cross-check with Open Babel, a program we did not write: files read by our readers and by
// obabel give the same atoms, elements, coordinates and bonds, and obabel reads back what our
// writers write. obabel is started with an argument list, never through a shell; without it
// the test says so and checks nothing.
#include "formats/test_support/file_support.h"
#include "model/bond.h"
#include "testing/test.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace CX
{

using namespace file_test;

class Open_babel_test : public Test
{
public:
    Open_babel_test() : Test("correctness") {}

    void run() override
    {
        program_ = QStandardPaths::findExecutable("obabel");
        if (program_.isEmpty()) {
            skip("obabel (Debian package openbabel) is not installed: no cross-check");
            end_sub_test();
            return;
        }
        readers();
        end_sub_test();
        writers();
        end_sub_test();
    }

private:
    // Converts a file with obabel into SYBYL mol2 and reads that with our reader.
    bool read_with_obabel(const Text& file, const char* format, Model& model)
    {
        const Text out = scratch_path("obabel.mol2");
        std::remove(out.c_str());
        QProcess obabel;
        obabel.start(program_,
                     QStringList{QString("-i") + format, file.to_QString(), "-omol2", "-O", out.to_QString()});
        const bool finished =
            obabel.waitForFinished(120000) && obabel.exitStatus() == QProcess::NormalExit && obabel.exitCode() == 0;
        CX_CHECK_MSG(Text("obabel converts ") + file, finished);
        return finished && load(model, out).done;
    }

    static std::set<std::pair<int, int>> bond_pairs(Model& model)
    {
        Atom_numerator numbered(model);
        std::set<std::pair<int, int>> pairs;
        for (int i = 0; i < model.bond_count(); ++i) {
            const int a = model.bond(i).atom(0).kit().number(), b = model.bond(i).atom(1).kit().number();
            pairs.insert({std::min(a, b), std::max(a, b)});
        }
        return pairs;
    }

    void compare(const Text& what, Model& ours, Model& theirs, double tolerance, bool bonds)
    {
        CX_CHECK_MSG(what + ": atom count", ours.atom_count() == theirs.atom_count() && ours.atom_count() > 0);
        if (ours.atom_count() != theirs.atom_count())
            return;
        int elements = 0, positions = 0;
        for (int i = 0; i < ours.atom_count(); ++i) {
            elements += ours.atom(i).element() != theirs.atom(i).element();
            positions += ours.atom(i).position().distance(theirs.atom(i).position()) > tolerance;
        }
        CX_CHECK_MSG(what + ": elements differ at " + Text(elements) + " atoms", elements == 0);
        CX_CHECK_MSG(what + ": coordinates differ at " + Text(positions) + " atoms", positions == 0);
        if (!bonds)
            return;
        const auto a = bond_pairs(ours), b = bond_pairs(theirs);
        std::vector<std::pair<int, int>> differing;
        std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differing));
        Text listed;
        for (const auto& [i, j] : differing)
            listed += Text(" ") + Text(i) + "-" + Text(j);
        CX_CHECK_MSG(what + ": bonds that only one of the readers made:" + listed, differing.empty());
    }

    void readers()
    {
        struct Fixture {
            const char* file;
            const char* format;
        };
        for (Fixture f : {Fixture{"C20.hin", "hin"}, Fixture{"B_DNA_6.hin", "hin"}, Fixture{"HNCCO.hin", "hin"},
                          Fixture{"CONH-0.hin", "hin"}, Fixture{"1crn.pdb", "pdb"}}) {
            const Text file = tests_folder() + f.file;
            Own<Model> ours = new_model();
            Own<Model> theirs = new_model();
            CX_CHECK_MSG(Text("our reader reads ") + f.file, load(ours(), file).done);
            if (read_with_obabel(file, f.format, theirs()))
                compare(Text("reading ") + f.file, ours(), theirs(), mol2_precision, true);
        }
    }

    void writers()
    {
        Own<Model> model = new_model();
        CX_CHECK(load(model(), tests_folder() + "B_DNA_6.hin").done);
        struct Written {
            const char* file;
            const char* format;
            double tolerance;
            bool bonds;
        };
        // HyperChem keeps six significant digits, PDB three decimals. Where the file holds no
        // bonds, obabel's own perception of them is no measure of the writer.
        for (Written w : {Written{"dna.hin", "hin", mol2_precision, true}, Written{"dna.pdb", "pdb", 2e-3, false},
                          Written{"dna.xyz", "xyz", mol2_precision, false}}) {
            const Text path = scratch_path(w.file);
            CX_CHECK(save_as(model(), path).done);
            Own<Model> theirs = new_model();
            if (read_with_obabel(path, w.format, theirs()))
                compare(Text("writing ") + w.file, model(), theirs(), w.tolerance, w.bonds);
        }
    }

    // obabel writes mol2 coordinates with four decimals.
    static constexpr double mol2_precision = 2e-4;
    QString program_;
};

namespace
{
Open_babel_test open_babel_test;
}

} // namespace CX
