// The crystal builder: copies laid along the box vectors, rebuilt or moved as the counts and the
// cell change, made permanent with a grown box, and in a triclinic cell every copy of a 2×2×2
// crystal inside the grown box.
#include "model/crystal_builder.h"

#include "core/editor.h"
#include "model/builder.h"
#include "model/cleaner.h"
#include "model/model.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <array>
#include <cmath>

namespace CX
{

class Crystal_builder_test : public Test
{
public:
    Crystal_builder_test() : Test("correctness") {}

    void run() override
    {
        copies_and_counts();
        end_sub_test();
        apply_grows_the_box();
        end_sub_test();
        triclinic_crystal_inside_its_box();
        end_sub_test();
        cell_changes_and_fractions();
        end_sub_test();
    }

private:
    static Atom& add(Model& model, const char* symbol, double x, double y, double z)
    {
        Atom* atom = Default_builder().add_atom(model, Element(symbol));
        atom->set_position_raw(x, y, z);
        return *atom;
    }

    // Three atoms in a cubic 10 Å cell at the origin.
    static void three_atoms(Model& model)
    {
        add(model, "O", 1, 1, 1);
        add(model, "H", 2, 1, 1);
        add(model, "H", 1, 2, 1);
        model.kit().box().set_lattice(10, 10, 10, 90, 90, 90);
    }

    static bool at(const Atom& atom, double x, double y, double z)
    {
        return std::fabs(atom.x() - x) < 1e-9 && std::fabs(atom.y() - y) < 1e-9 && std::fabs(atom.z() - z) < 1e-9;
    }

    void copies_and_counts()
    {
        Model_impl model;
        three_atoms(model);
        Crystal_builder& builder = model.kit().crystal_builder();
        CX_CHECK(&builder.model() == &model && builder.a_copies() == 1 && builder.copies().atom_count() == 0);
        builder.set_copies(2, 1, 1);
        CX_CHECK(model.atom_count() == 6 && builder.copies().atom_count() == 3 && Editor::current() != nullptr);
        for (int i = 0; i < 3; ++i) {
            const Atom& own = model.atom(i);
            CX_CHECK(&builder.copies().atom(i) == &model.atom(i + 3));
            CX_CHECK(at(model.atom(i + 3), own.x() + 10, own.y(), own.z()));
        }
        // Copies along c lie at +c, on the side c points to.
        builder.set_copies(1, 1, 2);
        CX_CHECK(model.atom_count() == 6 && at(model.atom(3), 1, 1, 11));
        builder.set_copies(2, 2, 2);
        CX_CHECK(model.atom_count() == 24);
        builder.set_copies(2, 2, 2);
        CX_CHECK(model.atom_count() == 24);
        // Counts below 1 are refused, with a message.
        {
            Standard_output_capture capture;
            builder.set_copies(0, 2, 2);
            CX_CHECK(model.atom_count() == 24 && builder.a_copies() == 2 && capture.text().size() > 0);
        }
        // Cancelling removes the copies and leaves no current editor.
        Editor::current()->cancel();
        CX_CHECK(model.atom_count() == 3 && builder.copies().atom_count() == 0 && Editor::current() == nullptr);
        CX_CHECK(at(model.atom(2), 1, 2, 1));
        // A copy removed by an edit while the copies are shown: the others still go.
        builder.set_copies(3, 1, 1);
        {
            Cleaner cleaner(model);
            cleaner.atoms.add(&model.atom(4));
        }
        builder.set_copies(1, 1, 1);
        CX_CHECK(model.atom_count() == 3 && at(model.atom(2), 1, 2, 1));
    }

    void apply_grows_the_box()
    {
        Model_impl model;
        three_atoms(model);
        Crystal_builder& builder = model.kit().crystal_builder();
        builder.set_copies(2, 3, 1);
        builder.apply();
        CX_CHECK(model.atom_count() == 18 && builder.copies().atom_count() == 0 && Editor::current() == nullptr);
        CX_CHECK_EQUAL(20, builder.mod_a(), 1e-12);
        CX_CHECK_EQUAL(30, builder.mod_b(), 1e-12);
        CX_CHECK_EQUAL(10, builder.mod_c(), 1e-12);
        CX_CHECK(builder.a_copies() == 1 && builder.b_copies() == 1);
        // The grown cell is what the next copies repeat.
        builder.set_copies(2, 1, 1);
        CX_CHECK(model.atom_count() == 36 && at(model.atom(18), 21, 1, 1));
        builder.set_copies(1, 1, 1);
    }

    // Solves position − origin = f·a + g·b + h·c for the fractions.
    static std::array<double, 3> fractions(const Box& box, const Point_3D& p)
    {
        const Vector_3D& a = box.a();
        const Vector_3D& b = box.b();
        const Vector_3D& c = box.c();
        const double r[3] = {p.x() - box.origin().x(), p.y() - box.origin().y(), p.z() - box.origin().z()};
        const double m[3][3] = {{a.x(), b.x(), c.x()}, {a.y(), b.y(), c.y()}, {a.z(), b.z(), c.z()}};
        auto det = [](const double(&q)[3][3]) {
            return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                   q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                   q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
        };
        std::array<double, 3> f{};
        for (int k = 0; k < 3; ++k) {
            double q[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    q[i][j] = j == k ? r[i] : m[i][j];
            f[k] = det(q) / det(m);
        }
        return f;
    }

    void triclinic_crystal_inside_its_box()
    {
        Model_impl model;
        Box& box = model.kit().box();
        box.set_lattice(9, 10, 11, 70, 80, 100);
        // Atoms at fractions inside the cell, so that they lie inside its box.
        const double cell[][3] = {{0.1, 0.2, 0.3}, {0.9, 0.1, 0.8}, {0.5, 0.95, 0.05}, {0.3, 0.6, 0.97}};
        for (const auto& f : cell) {
            Point_3D_impl p(box.origin());
            p.add_scaled(f[0], box.a());
            p.add_scaled(f[1], box.b());
            p.add_scaled(f[2], box.c());
            add(model, "C", p.x(), p.y(), p.z());
        }
        Crystal_builder& builder = model.kit().crystal_builder();
        builder.set_copies(2, 2, 2);
        builder.apply();
        CX_CHECK(model.atom_count() == 32);
        bool inside = true;
        for (int i = 0; i < model.atom_count(); ++i)
            for (double f : fractions(box, model.atom(i).position()))
                inside = inside && f > 0 && f < 1;
        CX_CHECK_MSG("every atom of the crystal lies inside the grown box", inside);
        // The copy along c of the first atom is the atom shifted by c.
        Point_3D_impl expected(model.atom(0).position());
        expected.add_scaled(1, Vector_3D_impl(box.c().x() / 2, box.c().y() / 2, box.c().z() / 2));
        CX_CHECK(model.atom(4).position().distance(expected) < 1e-9);
    }

    void cell_changes_and_fractions()
    {
        Model_impl model;
        three_atoms(model);
        Crystal_builder& builder = model.kit().crystal_builder();
        builder.set_copies(2, 1, 1);
        Atom* copy = &model.atom(3);
        builder.set_lattice(12, 10, 10, 90, 90, 90);
        CX_CHECK(&model.atom(3) == copy && at(*copy, 13, 1, 1));
        builder.set_vectors(Vector_3D_impl(8, 0, 0), Vector_3D_impl(0, 9, 0), Vector_3D_impl(0, 0, 7));
        CX_CHECK(at(*copy, 9, 1, 1) && builder.mod_c() == 7);
        builder.set_copies(1, 1, 1);

        Model_impl fractional;
        add(fractional, "C", 0.5, 0.5, 0.5);
        fractional.kit().box().set_lattice(10, 10, 10, 90, 90, 90);
        fractional.kit().crystal_builder().from_fractional_to_cartesian();
        CX_CHECK(at(fractional.atom(0), 5, 5, 5));

        // Periodic boundaries over the kit's box, or over a box of their own.
        builder.set_use_PBC(true);
        CX_CHECK(builder.use_PBC() && model.kit().boundary_conditions().type() == "Box");
        builder.set_use_PBC(false);
        CX_CHECK(!builder.use_PBC() && model.kit().boundary_conditions().type() == "Box");
        CX_CHECK(builder.show_border() && Text(builder.border_style()) == "Wireframe");
    }
};

namespace
{
Crystal_builder_test crystal_builder_test;
}

} // namespace CX
