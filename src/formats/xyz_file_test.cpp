// The XYZ format: the exact text written, what each kind of atom line gives, the box on the
// comment line, and broken files that leave the open model as it was.
#include "formats/test_support/file_support.h"
#include "formats/xyz_file.h"
#include "model/box.h"
#include "testing/test.h"

#include <string>

namespace CX
{

using namespace file_test;

// Checks the format through files in a scratch folder, from the exact bytes written to a full save
// and load. Most models are made new for their check, so one case does not lean on another.
class Xyz_file_test : public Test
{
public:
    Xyz_file_test() : Test("correctness") {}

    void run() override
    {
        written_text();
        end_sub_test();
        atom_lines();
        end_sub_test();
        broken_files();
        end_sub_test();
        round_trip();
        end_sub_test();
    }

private:
    // One small model that covers both kinds of row: two atoms with a charge only, and one with a
    // charge and a velocity. The box has a third edge of another length, so a mix-up with that
    // edge would show.
    static void water(Model& model)
    {
        add_atom(model, "O", 0, 0, 0.1173).set_charge(-0.834);
        add_atom(model, "H", 0.7572, 0, -0.4692).set_charge(0.417);
        Atom& h = add_atom(model, "H", -0.7572, 0, -0.4692);
        h.set_charge(0.417);
        h.kit().set_velocity(0.5, -0.25, 0);
        model.kit().boundary_conditions().set_type("Box");
        model.kit().boundary_conditions().box().set_lengths(20, 20, 30);
    }

    void written_text()
    {
        Own<Model> model = new_model();
        water(model());
        const Text path = scratch_path("water.xyz");
        CX_CHECK(save_as(model(), path).done);
        // Compared byte by byte, with the space that ends each row. The last hydrogen shows its
        // velocity, and its charge of 0.417 appears nowhere.
        CX_CHECK(read_file(path) ==
                 "3\n"
                 " BOX:  20  20  30 \n"
                 "    O     0.000000     0.000000     0.117300 -0.83400 \n"
                 "    H     0.757200     0.000000    -0.469200  0.41700 \n"
                 "    H    -0.757200     0.000000    -0.469200      0.50000000     -0.25000000      0.00000000 \n");
        CX_CHECK(save_as(model(), path, true).done);
        const std::string with_comments = read_file(path);
        // Only the part before the first atom row is compared; the search for "    O" finds where
        // that row begins.
        CX_CHECK(with_comments.substr(0, with_comments.find("    O")) ==
                 "3\n BOX:  20  20  30 <Element> <X>          <Y>          <Z>       [Charge] [Comment] \n");
        // The name check is case-sensitive, detection is not.
        const Outcome upper = save_as(model(), scratch_path("water.XYZ"));
        CX_CHECK(!upper.done && upper.told("water.XYZ is a wrong file name."));
    }

    void atom_lines()
    {
        Own<Model> model = new_model();
        // Each atom line has a different tail: one number, three numbers with a comment, two
        // numbers, the value 1e9, and a word before the numbers.
        Outcome read = load(model(), write_file("lines.xyz", "5\nframe 1 BOX: 20 20 30\nC 0 0 0 -0.5\n"
                                                             "O 1 2 3 0.1 0.2 0.3 trailing words\n"
                                                             "N 0 0 0 0.25 7\nC 0 0 0 1e9\nS 0 0 0 x 1 2\n"));
        CX_CHECK(read.done && model().atom_count() == 5);
        const Box& box = model().kit().boundary_conditions().box();
        CX_CHECK(model().kit().boundary_conditions().is_box() && box.a_length() == 20 && box.c_length() == 30);
        CX_CHECK(model().atom(0).own_charge() == -0.5);
        const Vector_3D_impl& v = model().atom(1).kit().velocity();
        // Three numbers went to the velocity, so the charge must stay 0; "trailing words" is taken
        // as a comment.
        CX_CHECK(model().atom(1).own_charge() == 0 && v.x() == 0.1 && v.y() == 0.2 && v.z() == 0.3);
        CX_CHECK(model().atom(1).x() == 1 && model().atom(1).y() == 2 && model().atom(1).z() == 3);
        // Of "0.25 7" only the first number counts.
        CX_CHECK(model().atom(2).own_charge() == 0.25);
        // The atom with 1e9 gets no charge, and for the last atom the word "x" ends the numbers,
        // so the 1 and 2 after it are not read.
        CX_CHECK(model().atom(3).own_charge() == 0 && model().atom(4).own_charge() == 0);

        struct Case {
            const char* symbol;
            const char* element;
        };
        // "CA" must give carbon by its first letter, as the match of two letters minds their case.
        // "Unknown" and "Dummy" are elements by their whole names and must not be shortened.
        for (Case c : {Case{"CA", "C"}, Case{"H12", "H"}, Case{"Cl", "Cl"}, Case{"Unknown", "Unknown"},
                       Case{"Dummy", "Dummy"}, Case{"Fe2", "Fe"}}) {
            Element element;
            CX_CHECK_MSG(c.symbol, Xyz_file::element_of(c.symbol, element) && element == Element(c.element));
        }
        // Neither "9Q" nor "9" is an element, so all candidates fail.
        Element none;
        CX_CHECK(!Xyz_file::element_of("9Q", none));

        // A file without atoms is refused, not read as an empty model.
        for (const char* empty : {"0\n", "none\n", ""}) {
            Outcome nothing = load(model(), write_file("empty.xyz", empty));
            CX_CHECK_MSG(empty, !nothing.done && nothing.told("broken at line 1"));
        }
    }

    void broken_files()
    {
        struct Case {
            const char* content;
            const char* message;
        };
        const Case cases[] = {
            {"3\nthree\nC 0 0 0\nC 1 0 0\n", "is broken at line 5:"},
            {"1\n\n9Q 0 0 0\n", "is broken at line 3:\n'9Q' is not an element symbol."},
            {"1\n\nC 0 zero 0\n", "is broken at line 3:"},
            {"1\nBOX: 20 x 30\nC 0 0 0\n", "is broken at line 2:"},
        };
        for (const Case& c : cases) {
            // The model starts with a single nitrogen, an element that no broken file contains, so
            // anything left over from a failed load would show.
            Own<Model> model = new_model();
            add_atom(model(), "N", 1, 1, 1);
            const Text path = write_file("broken.xyz", c.content);
            Outcome read = load(model(), path);
            // The message must name the file as well as the line.
            CX_CHECK_MSG(c.content,
                         !read.done && read.told(std::string("File ") + path.c_str()) && read.told(c.message));
            // In the first case two good carbon lines come before the error, and even those must
            // not reach the model.
            CX_CHECK_MSG(c.content, model().atom_count() == 1 && model().atom(0).element() == Element("N"));
        }
        Own<Model> model = new_model();
        // A missing file fails when it is opened, before any line is read, so the message has no
        // line number.
        Outcome missing = load(model(), scratch_path("no such file.xyz"));
        CX_CHECK(!missing.done && missing.told("Cannot open file "));
    }

    void round_trip()
    {
        Own<Model> model = new_model();
        water(model());
        const Text path = scratch_path("round.xyz");
        CX_CHECK(save_as(model(), path).done);
        Own<Model> copy = new_model();
        CX_CHECK(load(copy(), path).done);
        CX_CHECK(copy().atom_count() == 3);
        // The count is tested again in the loop's condition, so no atom is asked for that a short
        // copy does not have.
        for (int i = 0; i < 3 && copy().atom_count() == 3; ++i) {
            const Atom& a = model().atom(i);
            const Atom& b = copy().atom(i);
            CX_CHECK(a.element() == b.element());
            // The tolerances follow the digits written: six decimals for coordinates and eight for
            // velocities.
            CX_CHECK_EQUAL(a.x(), b.x(), 1e-6);
            CX_CHECK_EQUAL(a.z(), b.z(), 1e-6);
            CX_CHECK_EQUAL(a.kit().velocity().x(), b.kit().velocity().x(), 1e-8);
        }
        // Exact comparison works here because "-0.83400" reads back as the same double as -0.834.
        // The third atom is left out, since its row holds a velocity in place of the charge.
        CX_CHECK(copy().atom(0).own_charge() == -0.834 && copy().atom(1).own_charge() == 0.417);
        CX_CHECK(copy().kit().boundary_conditions().is_box());
        // XYZ holds no bonds: loading finds them from the distances.
        CX_CHECK(copy().bond_count() == 2);
    }
};

namespace
{
Xyz_file_test xyz_file_test;
}

} // namespace CX
